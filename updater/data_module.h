#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "updater/upgradelog.h"

// The database work of the updater: it tells the version of an installed
// database and turns a copy of a version 2.01 or 2.3 database into version 2.4,
// the schema that the main program creates. The installed database is only
// ever read; every change is made on the copy, and the whole upgrade of the copy
// is one transaction, so a failure leaves the copy as it was and a second run
// starts from the same place.
class TDModule {
public:
  TDModule() = default;
  TDModule(const TDModule&) = delete;
  TDModule& operator=(const TDModule&) = delete;

  // "2.01" (no table SKeys), "2.3" (SKeys without a 'Visits' row) or "2.4".
  // The database is opened read-only and closed again; false (and a message
  // box) when it cannot be read.
  bool GetDatabaseVersion(const QString& alias, QString& version);
  // The tables of the alias without system tables (for a folder of Paradox
  // tables: the names of its ".db" files without the extension); false on any error.
  bool GetAliasTableNames(const QString& alias, QStringList& names);

  // Runs the upgrade steps of `version` ("2.01" or "2.3") on the database of
  // `alias`, stopping at the first that fails, with `catalogueFolder` holding the
  // new machine catalogue. Every step logs its lines ending in "OK" or
  // "Failed"; a failure shows its message and undoes everything the upgrade did.
  bool UpgradeDatabase(const QString& alias, const QString& version, const QString& catalogueFolder,
                       UpgradeLog& log);

  // The steps, on an open connection inside the caller's transaction.
  bool CreateNewTables(const QSqlDatabase& db, UpgradeLog& log);
  bool MoveSupervisorsToUsers(const QSqlDatabase& db, UpgradeLog& log);
  bool RestructureTrProgs(const QSqlDatabase& db, UpgradeLog& log);
  bool ClearLoadUpdateField(const QSqlDatabase& db, UpgradeLog& log);
  bool CreateSKeysTable(const QSqlDatabase& db, UpgradeLog& log);
  bool RestructureKeyFields(const QSqlDatabase& db, UpgradeLog& log);
  bool CopyMachineTable(const QSqlDatabase& db, const QString& catalogueFolder, UpgradeLog& log);
  bool FillSKeysEntries(const QSqlDatabase& db, UpgradeLog& log);

  // One change of a restructure: the column `name` (found without regard to
  // case, as SQL names are) gets the type `newType` and/or the name `newName`.
  struct FieldChange {
    QString name;
    QString newType; // empty: keeps its type
    QString newName; // empty: keeps its name
  };
  // Restructures `table` in place, keeping every row; platform::DbError on failure.
  // A change whose column the table does not have changes nothing.
  static void RestructureTable(const QSqlDatabase& db, const QString& table,
                               const std::vector<FieldChange>& changes);
  // The ChangeFieldToLongInteger of the old engine.
  static void ChangeFieldToLongInteger(const QSqlDatabase& db, const QString& table, const QString& field);

  // The name of the connection the upgrade uses.
  static constexpr const char* kConnectionName = "migrel_upgrade";

private:
  struct SqlStatement {
    QString logLine;
    QString sql;
    // A table that the statement makes anew: one left from an earlier run is dropped first.
    QString replacesTable = {};
  };
  bool RunSqlStep(const QSqlDatabase& db, UpgradeLog& log, const std::vector<SqlStatement>& statements);
  bool RunRestructure(const QSqlDatabase& db, UpgradeLog& log, const QString& logLine,
                      const std::function<void()>& restructure);
  bool CompleteSchema(const QSqlDatabase& db, UpgradeLog& log);
};

// The "CREATE TABLE" statement of `table` as the schema of version 2.4 spells it
// on the database's engine; platform::DbError when the schema has no such table.
QString SchemaTableStatement(const QSqlDatabase& db, const QString& table);
