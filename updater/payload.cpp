/*
 * Reads the files of a payload and writes them into a fresh temporary folder. `extract` makes the
 * folder, checks that the required names are listed, then takes each file through the name check,
 * the read and the exclusive write, stopping at the first failure. Whatever was written by then
 * stays in `folder_` until the destructor removes the whole tree, so a failed run needs no cleanup
 * of its own.
 */
#include "updater/payload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kResourceRoot = ":/payload/";

// A relative path that stays inside the folder it is written into.
bool plainRelative(const QString& name) {
  // Splitting at '/' leaves an empty part for a doubled or trailing slash, so "help//a" and
  // "help/" are refused along with "help/../a".
  if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\')) {
    return false;
  }
  for (const QString& part : name.split(u'/')) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
      return false;
    }
  }
  return true;
}

bool writeNewFile(const QString& path, const QByteArray& bytes, mode_t mode, QString& error) {
  // O_EXCL makes the call fail when the path already exists, so a name listed twice ends in an
  // error instead of overwriting the first copy.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    error =
        QStringLiteral("%1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  qsizetype written = 0;
  // write() may take fewer bytes than it was offered: if 4096 of 10000 are accepted, the next turn
  // offers the remaining 5904 from offset 4096. An empty file skips the loop and is still created.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error =
          QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
      ::close(fd);
      return false;
    }
    written += n;
  }
  // Some file systems report a failed write only on close, so its result decides success too.
  if (::close(fd) != 0) {
    error = QStringLiteral("%1 cannot be written.").arg(path);
    return false;
  }
  return true;
}

} // namespace

QStringList ResourcePayload::files() const {
  QStringList names;
  QDirIterator it(QLatin1String(kResourceRoot), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // Cutting the root off turns ":/payload/help/10.html" into "help/10.html", the form that
    // `read` expects back.
    names << it.next().mid(int(qstrlen(kResourceRoot)));
  }
  names.sort();
  return names;
}

std::optional<QByteArray> ResourcePayload::read(const QString& name) const {
  QFile file(QLatin1String(kResourceRoot) + name);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  return file.readAll();
}

ExtractedPayload::~ExtractedPayload() {
  if (!folder_.isEmpty()) {
    QDir(folder_).removeRecursively();
  }
}

bool ExtractedPayload::extract(const PayloadSource& source, QString& error) {
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/migrel-XXXXXX"));
  // mkdtemp replaces the X's in `pattern` itself. `folder_` is set only after it succeeds, so
  // after a failure the destructor has nothing to remove.
  if (!::mkdtemp(pattern.data())) { // mode 0700
    error = QStringLiteral("The temporary folder cannot be made in %1.").arg(QDir::tempPath());
    return false;
  }
  folder_ = QFile::decodeName(pattern) + u'/';
  const QStringList files = source.files();
  bool hasHelp = false;
  for (const char* required : {"plintor", "plintor.version", "machines/machines.ini"}) {
    if (!files.contains(QLatin1String(required))) {
      error = QStringLiteral("The update holds no %1.").arg(QLatin1String(required));
      return false;
    }
  }
  for (const QString& name : files) {
    if (!plainRelative(name)) {
      error = QStringLiteral("The update holds a file of a bad name (%1).").arg(name);
      return false;
    }
    const std::optional<QByteArray> bytes = source.read(name);
    if (!bytes) {
      error = QStringLiteral("The file %1 of the update cannot be read.").arg(name);
      return false;
    }
    const QString path = folder_ + name;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
      error = QStringLiteral("The folder of %1 cannot be made.").arg(path);
      return false;
    }
    // Only the program gets the execute bit, and no file is open to group or others.
    const mode_t mode = name == QLatin1String("plintor") ? 0700 : 0600;
    if (!writeNewFile(path, *bytes, mode, error)) {
      return false;
    }
    if (name == QLatin1String("plintor.version")) {
      version_ = QString::fromUtf8(*bytes).trimmed();
    }
    hasHelp = hasHelp || name.startsWith(QLatin1String("help/"));
  }
  if (!hasHelp) {
    error = QStringLiteral("The update holds no help pages.");
    return false;
  }
  return true;
}
