#pragma once

#include <QString>

#include <optional>

#include "updater/upgradelog.h"

// Where an installed database lies, by the kind of its alias.
struct InstalledDatabase {
  enum class Kind { ParadoxFolder, SQLite, PostgreSQL };
  Kind kind = Kind::SQLite;
  QString location; // the folder (Paradox), the file (SQLite) or "host:port/database"
  QString folder;   // the folder of the tables or of the file, ending with '/'; empty for a server
};

// The installed database behind `alias`, or nothing when the alias names none.
std::optional<InstalledDatabase> FindInstalledDatabase(const QString& alias);

// Copies the installed database of `sourceAlias` into `newFolder` and registers
// `newAlias` for the copy, replacing an alias of that name. The source is only
// read. A folder of Paradox tables is copied raw into a private folder inside
// `newFolder` and then read into a new SQLite database of the old schema there;
// a SQLite database is copied into a fresh file (a leftover of an earlier run is
// removed first, never written over); a PostgreSQL database becomes a new
// database "<name>_24" on its server. A destination that is the source itself is
// refused. Progress goes into one changing line of `log`. False with `error` set
// when the copy cannot be made; what the copy made then stays unregistered.
bool CopyDatabase(const QString& sourceAlias, const QString& newFolder, const QString& newAlias,
                  UpgradeLog& log, QString& error);
