// The bike history summary: one row per planned bike exercise of a person, keyed by person, visit and
// store index, with the performed bike exercises of the same visit and name as record texts, kept exact
// by triggers on ExercCM and ExercPM.
#include "core/data/schema.h"
#include "core/data/schematriggers.h"

#include "platform/db.h"

#include <vector>

namespace Schema {

namespace {

using platform::DbEngine;

const QString kTable = QLatin1String(kBikeHistoryTable);
constexpr const char* kColumns =
    "PersonID, VisitID, StoreIndex, ExerciseName, MachineID, NOfSets, Sets, Performed";

// The record of the performed row `row` (an alias, NEW or OLD): "<index>,<count>,<sets as hex>;". A NULL
// index is an empty field, so that the reader can place it where the join's order places a NULL.
QString performedRecord(DbEngine engine, const QString& row) {
  if (engine == DbEngine::PostgreSQL)
    return QStringLiteral(
               "COALESCE(CAST(%1.PerformedIndex AS TEXT), '') || ',' || "
               "CAST(COALESCE(%1.NOfSets, 0) AS TEXT) || ',' || COALESCE(encode(%1.Sets, 'hex'), '') "
               "|| ';'")
        .arg(row);
  // Whatever another program stored in a number column is taken as a whole number, so that a field never
  // holds a separator; hex() of NULL is empty.
  return QStringLiteral(
             "COALESCE(CAST(CAST(%1.PerformedIndex AS INTEGER) AS TEXT), '') || ',' || "
             "CAST(CAST(COALESCE(%1.NOfSets, 0) AS INTEGER) AS TEXT) || ',' || hex(%1.Sets) || ';'")
      .arg(row);
}

// Every performed row of the visit `visitID` named `name` (expressions), as the join pairs them: by SQL
// `=`, so that a NULL name pairs with nothing.
QString performedOf(DbEngine engine, const QString& visitID, const QString& name) {
  const QString record = performedRecord(engine, QStringLiteral("P"));
  const QString joined = engine == DbEngine::PostgreSQL
                             ? QStringLiteral("string_agg(%1, '' ORDER BY P.PerformedIndex)").arg(record)
                             : QStringLiteral("group_concat(%1, '')").arg(record);
  return QStringLiteral(
             "COALESCE((SELECT %1 FROM ExercPM P WHERE P.VisitID = %2 AND P.ExerciseName = %3), '')")
      .arg(joined, visitID, name);
}

// The summary row of the planned row `row`.
QString summaryRowOf(DbEngine engine, const QString& row) {
  QStringList values;
  for (const char* column :
       {"PersonID", "VisitID", "StoreIndex", "ExerciseName", "MachineID", "NOfSets", "Sets"})
    values << row + u'.' + QLatin1String(column);
  values << performedOf(engine, row + QStringLiteral(".VisitID"), row + QStringLiteral(".ExerciseName"));
  return values.join(QStringLiteral(", "));
}

// Whether the planned row `row` has a summary row: a person, and on SQLite (where a key column of
// ExercCM may hold NULL) a whole key. The reader of a person with a row without key reads the tables.
QString hasRow(DbEngine engine, const QString& row) {
  if (engine == DbEngine::PostgreSQL)
    return QStringLiteral("%1.PersonID IS NOT NULL").arg(row);
  return QStringLiteral("%1.PersonID IS NOT NULL AND %1.VisitID IS NOT NULL AND %1.StoreIndex IS NOT NULL")
      .arg(row);
}

QString insertRow(DbEngine engine, const QString& row) {
  QString statement =
      QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE %4")
          .arg(kTable, QLatin1String(kColumns), summaryRowOf(engine, row), hasRow(engine, row));
  if (engine == DbEngine::PostgreSQL)
    statement += QStringLiteral(" ON CONFLICT (PersonID, VisitID, StoreIndex) DO UPDATE SET ExerciseName = "
                                "excluded.ExerciseName, MachineID = excluded.MachineID, NOfSets = "
                                "excluded.NOfSets, Sets = excluded.Sets, Performed = excluded.Performed");
  return statement;
}

// The summary rows whose performed column holds the rows of visit `visitID` named `name` (every row of
// the visit for no name), made again.
QString sqliteRebuild(const QString& visitID, const QString& name) {
  return QStringLiteral("UPDATE %1 SET Performed = %2 WHERE VisitID = %3%4")
      .arg(kTable,
           performedOf(DbEngine::SQLite, kTable + QStringLiteral(".VisitID"),
                       kTable + QStringLiteral(".ExerciseName")),
           visitID, name.isEmpty() ? QString() : QStringLiteral(" AND ExerciseName = ") + name);
}

// A performed row is added to the end of the column of each planned row it pairs with: the reader
// orders the records, so the column need not be made again.
QString appendPerformed(DbEngine engine) {
  return QStringLiteral("UPDATE %1 SET Performed = Performed || %2 WHERE VisitID = NEW.VisitID AND "
                        "ExerciseName = NEW.ExerciseName")
      .arg(kTable, performedRecord(engine, QStringLiteral("NEW")));
}

struct Trigger {
  QString name;
  QString table;
  QString event;
  QStringList body;    // statements
  QString referencing; // PostgreSQL: the transition tables of a statement trigger; empty for a row trigger
};

// SQLite has only row triggers. PostgreSQL uses them for the inserts (a desk stores a visit one row at a
// time, and a row trigger costs less than a statement trigger with its transition table).
//
// On SQLite a REPLACE (INSERT OR REPLACE, UPDATE OR REPLACE) removes the row it displaces without its
// delete trigger, so a new planned row first removes the summary row of its key, whichever person it
// had, and a new performed row makes the columns of its whole visit again.
std::vector<Trigger> sqliteTriggers() {
  const DbEngine e = DbEngine::SQLite;
  const QString deleteOld = QStringLiteral("DELETE FROM %1 WHERE PersonID = OLD.PersonID AND VisitID = "
                                           "OLD.VisitID AND StoreIndex = OLD.StoreIndex")
                                .arg(kTable);
  const QString deleteNewKey =
      QStringLiteral("DELETE FROM %1 WHERE VisitID = NEW.VisitID AND StoreIndex = NEW.StoreIndex")
          .arg(kTable);
  const QString rebuildNewVisit = sqliteRebuild(QStringLiteral("NEW.VisitID"), {});
  return {
      {QStringLiteral("PlannedInsert"),
       QStringLiteral("ExercCM"),
       QStringLiteral("INSERT"),
       {deleteNewKey, insertRow(e, QStringLiteral("NEW"))},
       {}},
      {QStringLiteral("PlannedDelete"), QStringLiteral("ExercCM"), QStringLiteral("DELETE"), {deleteOld}, {}},
      {QStringLiteral("PlannedUpdate"),
       QStringLiteral("ExercCM"),
       QStringLiteral("UPDATE"),
       {deleteOld, deleteNewKey, insertRow(e, QStringLiteral("NEW"))},
       {}},
      {QStringLiteral("PerformedInsert"),
       QStringLiteral("ExercPM"),
       QStringLiteral("INSERT"),
       {rebuildNewVisit},
       {}},
      {QStringLiteral("PerformedDelete"),
       QStringLiteral("ExercPM"),
       QStringLiteral("DELETE"),
       {sqliteRebuild(QStringLiteral("OLD.VisitID"), QStringLiteral("OLD.ExerciseName"))},
       {}},
      {QStringLiteral("PerformedUpdate"),
       QStringLiteral("ExercPM"),
       QStringLiteral("UPDATE"),
       {sqliteRebuild(QStringLiteral("OLD.VisitID"), QStringLiteral("OLD.ExerciseName")), rebuildNewVisit},
       {}},
  };
}

// Makes the performed column again for the summary rows of the pairs (VisitID, ExerciseName) of `pairs`.
QString pgRebuild(const QString& pairs) {
  return QStringLiteral("UPDATE %1 H SET Performed = %2 FROM (%3) A WHERE H.VisitID = A.VisitID AND "
                        "H.ExerciseName = A.ExerciseName")
      .arg(kTable,
           performedOf(DbEngine::PostgreSQL, QStringLiteral("H.VisitID"), QStringLiteral("H.ExerciseName")),
           pairs);
}

QString pairsOf(const QString& rows) {
  return QStringLiteral("SELECT DISTINCT VisitID, ExerciseName FROM %1").arg(rows);
}

std::vector<Trigger> pgTriggers() {
  const DbEngine e = DbEngine::PostgreSQL;
  const QString deleteOld =
      QStringLiteral("DELETE FROM %1 H USING OldRows O WHERE H.PersonID = O.PersonID AND "
                     "H.VisitID = O.VisitID AND H.StoreIndex = O.StoreIndex")
          .arg(kTable);
  return {
      {QStringLiteral("PlannedInsert"),
       QStringLiteral("ExercCM"),
       QStringLiteral("INSERT"),
       {insertRow(e, QStringLiteral("NEW"))},
       {}},
      {QStringLiteral("PerformedInsert"),
       QStringLiteral("ExercPM"),
       QStringLiteral("INSERT"),
       {appendPerformed(e)},
       {}},
      {QStringLiteral("PlannedDelete"),
       QStringLiteral("ExercCM"),
       QStringLiteral("DELETE"),
       {deleteOld},
       QStringLiteral("OLD TABLE AS OldRows")},
      {QStringLiteral("PlannedUpdate"),
       QStringLiteral("ExercCM"),
       QStringLiteral("UPDATE"),
       {deleteOld, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM NewRows N WHERE %4")
                       .arg(kTable, QLatin1String(kColumns), summaryRowOf(e, QStringLiteral("N")),
                            hasRow(e, QStringLiteral("N")))},
       QStringLiteral("OLD TABLE AS OldRows NEW TABLE AS NewRows")},
      {QStringLiteral("PerformedDelete"),
       QStringLiteral("ExercPM"),
       QStringLiteral("DELETE"),
       {pgRebuild(pairsOf(QStringLiteral("OldRows")))},
       QStringLiteral("OLD TABLE AS OldRows")},
      {QStringLiteral("PerformedUpdate"),
       QStringLiteral("ExercPM"),
       QStringLiteral("UPDATE"),
       {pgRebuild(pairsOf(QStringLiteral("OldRows")) + QStringLiteral(" UNION ") +
                  pairsOf(QStringLiteral("NewRows")))},
       QStringLiteral("OLD TABLE AS OldRows NEW TABLE AS NewRows")},
      // Emptying the planned table empties the summary; emptying the performed one empties its columns.
      {QStringLiteral("TruncatePlanned"),
       QStringLiteral("ExercCM"),
       QStringLiteral("TRUNCATE"),
       {QStringLiteral("DELETE FROM %1").arg(kTable)},
       {}},
      {QStringLiteral("TruncatePerformed"),
       QStringLiteral("ExercPM"),
       QStringLiteral("TRUNCATE"),
       {QStringLiteral("UPDATE %1 SET Performed = '' WHERE Performed <> ''").arg(kTable)},
       {}},
  };
}

QString functionName(const QString& trigger) { return QStringLiteral("%1_%2").arg(kTable, trigger); }

// On SQLite, an index of the planned rows that have no summary row for want of a key (normally none),
// so that the reader finds them without reading the person's rows.
const QString kUnkeyedIndex = kTable + QStringLiteral("_Unkeyed");

QStringList dropStatements(DbEngine engine) {
  QStringList statements;
  if (engine == DbEngine::PostgreSQL) {
    statements << QStringLiteral("SET LOCAL client_min_messages = warning");
    // Dropping the functions drops the triggers that call them.
    for (const Trigger& trigger : pgTriggers())
      statements << DropPgTriggerFunction(functionName(trigger.name));
  } else {
    for (const Trigger& trigger : sqliteTriggers())
      statements << DropSqliteTrigger(functionName(trigger.name));
    statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(kUnkeyedIndex);
  }
  statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(kTable);
  return statements;
}

} // namespace

QStringList BikeHistoryStatements(const QSqlDatabase& db) {
  const DbEngine engine = platform::engineOf(db);
  const bool pg = engine == DbEngine::PostgreSQL;
  QStringList statements;
  // Keyed by person first, so that a person's bike history is one range of the key; on SQLite the rows
  // themselves lie in key order (a table without rowid), where ExercCM keeps them in visit order.
  statements << QStringLiteral("CREATE TABLE %1 (PersonID VARCHAR(8) NOT NULL, VisitID INTEGER NOT NULL, "
                               "StoreIndex SMALLINT NOT NULL, ExerciseName VARCHAR(30), MachineID SMALLINT, "
                               "NOfSets SMALLINT, Sets %2, Performed TEXT NOT NULL, "
                               "PRIMARY KEY (PersonID, VisitID, StoreIndex))%3")
                    .arg(kTable, pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"),
                         pg ? QString() : QStringLiteral(" WITHOUT ROWID"));
  // The performed rows find the planned rows of their visit.
  statements << QStringLiteral("CREATE INDEX %1_VisitID ON %1 (VisitID)").arg(kTable);
  // The triggers come before the filling: on PostgreSQL creating them locks out writers of the tables
  // until the summary is committed, so no change is missed or made twice.
  if (pg) {
    for (const Trigger& trigger : pgTriggers()) {
      const QString name = functionName(trigger.name);
      statements << PgTriggerFunction(name, trigger.body)
                 << PgTrigger(name, name, trigger.event, trigger.table, trigger.referencing);
    }
  } else {
    for (const Trigger& trigger : sqliteTriggers())
      statements << SqliteTrigger(functionName(trigger.name), trigger.event, trigger.table, trigger.body);
    statements << QStringLiteral(
                      "CREATE INDEX %1 ON ExercCM (PersonID) WHERE VisitID IS NULL OR StoreIndex IS "
                      "NULL")
                      .arg(kUnkeyedIndex);
  }
  // Filled in key order, so that a person's rows fill their pages together. On PostgreSQL only the rows
  // there at the filling keep that order: a row added later lies where the server puts it, as a visit's
  // row of ExercCM does (the summary still spares the read of the performed rows).
  statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM ExercCM C WHERE %4 ORDER BY C.PersonID, "
                               "C.VisitID, C.StoreIndex")
                    .arg(kTable, QLatin1String(kColumns), summaryRowOf(engine, QStringLiteral("C")),
                         hasRow(engine, QStringLiteral("C")));
  return statements;
}

void InstallBikeHistory(const QSqlDatabase& db) {
  RunInOneTransaction(db, dropStatements(platform::engineOf(db)) + BikeHistoryStatements(db));
}

void DropBikeHistory(const QSqlDatabase& db) {
  RunInOneTransaction(db, dropStatements(platform::engineOf(db)));
}

bool HasBikeHistory(const QSqlDatabase& db) {
  platform::DbQuery query(db);
  if (platform::engineOf(db) == DbEngine::PostgreSQL)
    query.run(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(kTable.toLower()));
  else
    // The reader needs the index of the rows without key as well.
    query.run(QStringLiteral("SELECT COUNT(*) = 2 FROM sqlite_master WHERE (type = 'table' AND name = '%1' "
                             "COLLATE NOCASE) OR (type = 'index' AND name = '%2' COLLATE NOCASE)")
                  .arg(kTable, kUnkeyedIndex));
  return query.next() && query.value(0).toBool();
}

} // namespace Schema
