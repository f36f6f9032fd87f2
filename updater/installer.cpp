/*
 * Replaces files by writing a new one and renaming it, writes the tool-bar layout, and keeps the
 * registry values that tie a program folder to a database alias. RegisterNewDatabase writes the
 * alias and the folder that ReadInstalledAlias and RegisteredProgramLocation read at the next
 * update. Registry errors are caught here and become false or an empty text, while an error of the
 * ini file passes on to the caller.
 */
#include "updater/installer.h"

#include "core/config/registryprefs.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Installer {

namespace {

// Reads errno, so it has to run before another system call can overwrite the value.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Holds only what differs between the bars; WriteToolBarLayout gives all of them the same
// "Visible" and "Top".
struct ToolBar {
  const char* section;
  int left;
};
constexpr ToolBar kToolBars[] = {{"TB_FileDB_ToolBar", 11},
                                 {"TB_Group_ToolBar", 293},
                                 {"TB_Person_ToolBar", 399},
                                 {"TB_TrainingSpecToolBar", 575},
                                 {"TB_Visits_ToolBar", 658}};

} // namespace

bool ReplaceFile(const QString& source, const QString& target, unsigned mode, QString& error) {
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(source, input.errorString());
    return false;
  }
  const QString folder = QFileInfo(target).absolutePath();
  QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                           QStringLiteral(".new-XXXXXX"));
  // mkstemp() replaces the six X's in `temporary` itself, so the later calls see the real name,
  // such as "/opt/qeldb/.plintor.new-a1B2c3". It creates the file with mode 0600.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = QStringLiteral("%1: %2").arg(folder, systemError());
    return false;
  }
  // For failures while the descriptor is still open. The argument `why` is built before the lambda
  // runs, so its error text is taken before close() and unlink() can change errno.
  const auto fail = [&](const QString& why) {
    ::close(fd);
    ::unlink(temporary.constData());
    error = why;
    return false;
  };
  while (!input.atEnd()) {
    const QByteArray chunk = input.read(1 << 20);
    if (chunk.isEmpty() && input.error() != QFile::NoError) {
      return fail(QStringLiteral("%1: %2").arg(source, input.errorString()));
    }
    qsizetype written = 0;
    while (written < chunk.size()) {
      // write() may take only part of the chunk, so the loop goes on from `written`. An
      // interrupted call is repeated, and a result of 0 counts as a failure, since repeating it
      // could go on forever.
      const ssize_t n = ::write(fd, chunk.constData() + written, size_t(chunk.size() - written));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return fail(QStringLiteral("%1: %2").arg(target, systemError()));
      }
      written += n;
    }
  }
  // fchmod() sets the mode exactly, whatever the umask is. The sync comes before the rename, so
  // that after a crash the target's name does not lead to data that never reached the disk.
  if (::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0) {
    return fail(QStringLiteral("%1: %2").arg(target, systemError()));
  }
  if (::close(fd) != 0) {
    ::unlink(temporary.constData());
    error = QStringLiteral("%1: %2").arg(target, systemError());
    return false;
  }
  if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
    // The text is made before unlink(), which could overwrite errno.
    error = QStringLiteral("%1: %2").arg(target, systemError());
    ::unlink(temporary.constData());
    return false;
  }
  // Makes the rename itself durable. A failure here is not reported, because the target has
  // already been replaced.
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void WriteToolBarLayout(const QString& programDir) {
  // The installation's file, which every user of the program reads.
  platform::IniFile ini(platform::Paths::installedSettingsFile(programDir), platform::IniEncoding::Utf8,
                        platform::IniFile::SaveMode::OnUpdate);
  for (const ToolBar& bar : kToolBars) {
    const QString section = QLatin1String(bar.section);
    ini.writeInteger(section, QStringLiteral("Visible"), 1);
    ini.writeInteger(section, QStringLiteral("Left"), bar.left);
    ini.writeInteger(section, QStringLiteral("Top"), 2);
  }
  ini.updateFile();
}

bool RegisterNewDatabase(const QString& newAlias, const QString& programDir, const QString& oldVersion,
                         const QString& oldAlias, const QString& archiveName) {
  try {
    platform::Registry registry(platform::RegistryScope::Machine);
    // The second argument lets the key be created when it is missing. A key that still cannot be
    // opened ends the function before anything is written.
    if (!registry.openKey(DatabaseRegistryKey, true)) {
      return false;
    }
    registry.writeString(QStringLiteral("OptionalAlias"), newAlias);
    registry.writeString(QStringLiteral("CurrentVersion"), QStringLiteral("2.4"));
    registry.writeString(QStringLiteral("PlintorProgramLocation"), programDir);
    registry.closeKey();
    platform::Registry old(platform::RegistryScope::Machine);
    // For an old version "2.3" this is the subkey "2.3" below the main key, so the old alias and
    // archive stay on record per version. If it cannot be opened, the result is still true, as the
    // switch above is done.
    if (old.openKey(DatabaseRegistryKey + u'\\' + oldVersion, true)) {
      old.writeString(QStringLiteral("OptionalAlias"), oldAlias);
      old.writeString(QStringLiteral("ProgramArchiveName"), archiveName);
    }
    return true;
  } catch (const platform::RegistryError&) {
    return false;
  }
}

QString ReadInstalledAlias() {
  try {
    platform::Registry registry(platform::RegistryScope::Machine);
    if (!registry.openKeyReadOnly(DatabaseRegistryKey)) {
      return QString();
    }
    // Trimmed, so a value of blanks counts as no alias.
    return registry.readString(QStringLiteral("OptionalAlias")).trimmed();
  } catch (const platform::RegistryError&) {
    return QString();
  }
}

QString RegisteredProgramLocation() {
  try {
    platform::Registry registry(platform::RegistryScope::Machine);
    if (!registry.openKeyReadOnly(DatabaseRegistryKey)) {
      return QString();
    }
    // The folder is returned as it was registered; DefaultProgramLocation in the main form adds a
    // missing slash.
    return registry.readString(QStringLiteral("PlintorProgramLocation"));
  } catch (const platform::RegistryError&) {
    return QString();
  }
}

} // namespace Installer
