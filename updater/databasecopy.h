#pragma once

#include <QSqlDatabase>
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

// Opens the installed SQLite database `path` under `connection` for reading only. It is opened
// as the engine opens any database, so that the last connection to close takes its "-wal" and
// "-shm" files away again (a connection opened read-only leaves them behind), and every
// statement but VACUUM INTO is refused when `allowVacuumInto` is false. A folder or file that
// the user cannot write is opened read-only instead. A file that is no SQLite database is
// refused here, not at the first query. platform::DbError naming the file when it cannot be opened.
QSqlDatabase OpenInstalledSQLite(const QString& path, const QString& connection,
                                 bool allowVacuumInto = false);
