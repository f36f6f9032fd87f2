#include "updater/paradoxalias.h"

#include "platform/db.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>

std::optional<QString> readParadoxAliasFolder(const QString& name) {
  const std::optional<QString> section = platform::findAliasName(name);
  if (!section) {
    return std::nullopt;
  }
  const platform::IniFile ini(platform::aliasFilePath());
  const QString driver = ini.readString(*section, QStringLiteral("Driver"), QString());
  if (driver.compare(QLatin1String(kParadoxDriverName), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  const QString folder = ini.readString(*section, QStringLiteral("Path"), QString());
  if (folder.isEmpty()) {
    return std::nullopt;
  }
  return folder;
}

void writeParadoxAlias(const QString& name, const QString& folder) {
  if (const QString problem = platform::aliasNameProblem(name); !problem.isEmpty()) {
    throw platform::DbError(problem);
  }
  if (!QDir().mkpath(platform::Paths::machineDir())) {
    throw platform::DbError(
        QStringLiteral("The folder %1 cannot be made.").arg(platform::Paths::machineDir()));
  }
  const platform::AliasFileLock lock;
  try {
    platform::IniFile ini(platform::aliasFilePath(), platform::IniEncoding::Utf8,
                          platform::IniFile::SaveMode::OnUpdate);
    const QString section = platform::findAliasName(name).value_or(name);
    ini.eraseSection(section);
    ini.writeString(section, QStringLiteral("Driver"), QLatin1String(kParadoxDriverName));
    ini.writeString(section, QStringLiteral("Path"), folder);
    ini.updateFile();
  } catch (const platform::IniFileError& error) {
    throw platform::DbError(QStringLiteral("The alias file %1 cannot be written: %2")
                                .arg(platform::aliasFilePath(), error.message()));
  }
}
