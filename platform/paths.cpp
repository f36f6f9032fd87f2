/*
 * Works out the program's folders from environment variables, with fixed fallbacks, afresh on each
 * call. An empty variable counts as unset, and no folder is created here. The settings file
 * depends on whether the program folder is writable, a question that a replaceable check can
 * answer instead of the file system.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::Paths {

namespace {

QString envPath(const char* name) { return qEnvironmentVariable(name); }

std::function<bool(const QString&)>& writableFolderCheck() {
  static std::function<bool(const QString&)> check;
  return check;
}

} // namespace

QString configHome() {
  const QString value = envPath("XDG_CONFIG_HOME");
  return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : value;
}

QString dataHome() {
  const QString value = envPath("XDG_DATA_HOME");
  return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : value;
}

// The variable's folder is returned even if it does not exist; only /etc/qeldb is tested.
QString machineDir() {
  const QString value = envPath("QELDB_MACHINE_DIR");
  if (!value.isEmpty()) {
    return value;
  }
  if (QFileInfo(QStringLiteral("/etc/qeldb")).isDir()) {
    return QStringLiteral("/etc/qeldb");
  }
  return configHome() + QStringLiteral("/qeldb/machine");
}

QString userDir() {
  const QString value = envPath("QELDB_USER_DIR");
  return value.isEmpty() ? configHome() + QStringLiteral("/qeldb") : value;
}

QString dataDir() { return dataHome() + QStringLiteral("/qeldb"); }

QString installDir() {
  const QString value = envPath("QELDB_PROGRAM_DIR");
  if (!value.isEmpty()) {
    return value;
  }
  // Qt knows the executable's folder only once an application object exists, so earlier calls get
  // the current directory.
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString programDir() {
  const QString folder = installDir();
  // An installation an administrator made is not the user's to change: its settings go to the
  // user's configuration folder instead.
  if (isWritableFolder(folder)) {
    return folder;
  }
  return configHome() + QStringLiteral("/qeldb");
}

QString installedSettingsFile(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("plintor.ini"));
}

// With /opt/app as program folder, this gives /opt/app/plintor.ini if writable, else
// qeldb/plintor.ini under configHome(), whatever QELDB_USER_DIR says.
QString ownSettingsFile() { return QDir(programDir()).filePath(QStringLiteral("plintor.ini")); }

bool isWritableFolder(const QString& folder) {
  if (const auto& check = writableFolderCheck()) {
    return check(folder);
  }
  // False for a missing folder as well, which sends programDir() to the user's configuration.
  return QFileInfo(folder).isWritable();
}

void setWritableFolderCheck(std::function<bool(const QString& folder)> check) {
  writableFolderCheck() = std::move(check);
}

} // namespace platform::Paths
