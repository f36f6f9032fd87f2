/*
 * Builds the SQL that creates the database on PostgreSQL or SQLite, and keeps a running summary of
 * the performed sets per machine. One static table list drives the CREATE statements, the list of
 * table names and the lookup of text widths. The summary is a table fed by triggers on ExercPSets
 * and ExercP: small builders compose a signed aggregate and an upsert, and each trigger adds or
 * takes away what its change means. Statement lists are only text until they are run, in their
 * order and inside one transaction, because triggers need their tables and the first filling needs
 * the triggers in place.
 */
#include "core/data/schema.h"
#include "core/data/schematriggers.h"

#include "platform/db.h"

#include <vector>

namespace Schema {

namespace {

// Column types of the schema; each engine spells them its own way.
enum class Type { Text, Memo, SmallInt, Integer, Date, DateTime, Blob };

// A column carries no NOT NULL or default, so outside a primary key its value may be NULL and the
// readers must allow for that.
struct Column {
  const char* name;
  Type type;
  int width = 0; // Text only
};

// The column lists go into the SQL as they are written here, so a list of several columns is one
// string with commas. Members left out at the end of an entry take their defaults; an entry with a
// unique index but no plain one has to pass an empty list between them, as Cards does.
struct Table {
  const char* name;
  std::vector<Column> columns;
  const char* primaryKey = nullptr;            // column list, or none
  std::vector<const char*> indexes = {};       // column lists
  std::vector<const char*> uniqueIndexes = {}; // column lists whose values may not repeat
};

// Widths of the text columns that the system does not fix otherwise.
constexpr int kId = 8;
constexpr int kName = 60;
constexpr int kShort = 40;
constexpr int kLong = 120;

// The order here is the order of creation and of TableNames(). The list is built at the first call
// and shared afterwards, so references into it stay valid while the program runs. A changed entry
// alters only databases created from then on; nothing here alters a table that already exists.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"Groups",
       {{"ID", Type::Text, kId},
        {"Name", Type::Text, kName},
        {"ContactLastName", Type::Text, kName},
        {"ContactFirstName", Type::Text, kName},
        {"ContactPhone", Type::Text, kShort},
        {"ContactEmail", Type::Text, kLong},
        {"Created", Type::DateTime},
        {"AdditionalInfo", Type::Memo}},
       "ID"},
      {"Persons",
       {{"ID", Type::Text, kId},
        {"LastName", Type::Text, kName},
        {"FirstName", Type::Text, kName},
        {"StreetAddress", Type::Text, kLong},
        {"PostCode", Type::Text, 20},
        {"Town", Type::Text, kName},
        {"Country", Type::Text, kName},
        {"Phone", Type::Text, kShort},
        {"Email", Type::Text, kLong},
        {"GroupID", Type::Text, kId},
        {"Sex", Type::Text, 1},
        {"DateOfBirth", Type::Date},
        {"Height", Type::Integer},
        {"Weight", Type::Integer},
        {"AdditionalInfo", Type::Memo},
        {"Created", Type::DateTime}},
       "ID",
       {"GroupID"}},
      {"testref",
       {{"TableName", Type::Text, kName},
        {"KeyName", Type::Text, kName},
        {"Application", Type::Text, kLong}}},
      {"Cards",
       {{"CardID", Type::Integer},
        {"PersonID", Type::Text, kId},
        {"CardType", Type::Text, 1},
        {"StartHour", Type::SmallInt},
        {"EndHour", Type::SmallInt},
        {"CardIssued", Type::DateTime},
        {"CardExpiries", Type::DateTime},
        {"WelcomeName", Type::Text, 15},
        {"Comments", Type::Memo},
        {"SupervisorID", Type::Text, kId}},
       "CardID",
       {},
       {"PersonID"}}, // one card per person
      {"TrProgs",
       {{"ID", Type::Integer},
        {"PersonID", Type::Text, kId},
        {"Name", Type::Text, kName},
        {"UpdateTo", Type::Date},
        {"LastUpdated", Type::Date},
        {"QelLoadUpdate", Type::Integer},
        {"Comments", Type::Memo}},
       "ID",
       {"PersonID"}},
      {"CurTrPrs", {{"PersonID", Type::Text, kId}, {"TrProgramID", Type::Integer}}, "PersonID"},
      {"ExercSS",
       {{"TrProgramID", Type::Integer},
        {"OrderIndex", Type::SmallInt},
        {"ExerciseName", Type::Text, 17},
        {"MachineID", Type::SmallInt},
        {"NOfSets", Type::SmallInt},
        {"TimeBSets", Type::SmallInt},
        {"Loads", Type::Blob},
        {"TargetHRs", Type::Blob},
        {"Repetitions", Type::Blob}},
       nullptr,
       {"TrProgramID, OrderIndex"}},
      {"ExercSM",
       {{"TrProgramID", Type::Integer},
        {"OrderIndex", Type::SmallInt},
        {"ExerciseName", Type::Text, 17},
        {"MachineID", Type::SmallInt},
        {"ExerciseType", Type::SmallInt},
        {"NOfSets", Type::SmallInt},
        {"TimeBSets", Type::SmallInt},
        {"Resistances", Type::Blob},
        {"Speeds", Type::Blob},
        {"Times", Type::Blob},
        {"TargetHRs", Type::Blob}},
       "TrProgramID, OrderIndex"},
      {"Visits",
       {{"VisitID", Type::Integer},
        {"CardID", Type::Integer},
        {"Login", Type::DateTime},
        {"Logout", Type::DateTime},
        {"Card_StartHour", Type::SmallInt},
        {"Card_EndHour", Type::SmallInt},
        {"Comments", Type::Memo}},
       "VisitID",
       // A card's visits by time; and the finished visits of a period as the statistics read them,
       // from the index alone.
       {"CardID, Login", "Login, CardID, Logout"}},
      {"ExercC",
       {{"ExercCID", Type::Integer},
        {"VisitID", Type::Integer},
        {"MachineID", Type::SmallInt},
        {"ExercName", Type::Text, kShort},
        {"NOfSets", Type::SmallInt},
        {"StoreIndex", Type::SmallInt}},
       "ExercCID",
       {"VisitID"}},
      {"ExercCSets",
       {{"ExercCID", Type::Integer},
        {"SetIndex", Type::SmallInt},
        {"Load", Type::SmallInt},
        {"NOfReps", Type::SmallInt},
        {"TargetHR", Type::SmallInt}},
       nullptr,
       {"ExercCID, SetIndex"}},
      {"ExercP",
       {{"ExercPID", Type::Integer},
        {"VisitID", Type::Integer},
        {"MachineID", Type::SmallInt},
        {"ExercName", Type::Text, kShort},
        {"NOfSets", Type::SmallInt},
        {"PerformedIndex", Type::SmallInt}},
       "ExercPID",
       {"VisitID"}},
      {"ExercPSets",
       {{"ExercPID", Type::Integer},
        {"SetIndex", Type::SmallInt},
        {"Load", Type::SmallInt},
        {"NOfReps", Type::SmallInt},
        {"AverageHR", Type::SmallInt},
        {"MaxHR", Type::SmallInt},
        {"SetTime", Type::Text, 8}},
       nullptr,
       {"ExercPID, SetIndex"}},
      {"ExercCM",
       {{"VisitID", Type::Integer},
        {"StoreIndex", Type::SmallInt},
        {"PersonID", Type::Text, kId},
        {"ExerciseName", Type::Text, 30},
        {"MachineID", Type::SmallInt},
        {"ExerciseType", Type::SmallInt},
        {"NOfSets", Type::SmallInt},
        {"Sets", Type::Blob}},
       "VisitID, StoreIndex",
       {"PersonID"}},
      {"ExercPM",
       {{"VisitID", Type::Integer},
        {"PerformedIndex", Type::SmallInt},
        {"ExerciseName", Type::Text, 30},
        {"MachineID", Type::SmallInt},
        {"NOfSets", Type::SmallInt},
        {"Sets", Type::Blob}},
       "VisitID, PerformedIndex"},
      {"Mach",
       {{"ID", Type::SmallInt},
        {"Name", Type::Text, 30},
        {"Model", Type::Text, 20},
        {"Direction", Type::Text, 1},
        {"IsInGym", Type::Text, 1},
        {"MachineExerciseType", Type::Text, 1},
        {"Description", Type::Memo},
        {"Picture", Type::Blob}},
       "ID"},
      {"ExercD",
       {{"IndexInGym", Type::SmallInt}, {"Name", Type::Text, 17}, {"MachineID", Type::SmallInt}},
       nullptr,
       {"IndexInGym"}},
      {"Users",
       {{"UserName", Type::Text, 20},
        {"ID", Type::Text, kId},
        {"UserPassword", Type::Text, 96},
        {"AccessLevel", Type::Integer},
        {"LastLogin", Type::DateTime}},
       "UserName",
       {"ID"}},
      {"SKeys", {{"TableName", Type::Text, 25}, {"NextKey", Type::Integer}}, "TableName"},
  };
  return tables;
}

QString TypeName(platform::DbEngine engine, const Column& column) {
  const bool pg = engine == platform::DbEngine::PostgreSQL;
  switch (column.type) {
  case Type::Text:
    // PostgreSQL refuses a text longer than the width, while SQLite accepts it and ignores the
    // number. TextColumnWidth() gives callers the same limit for either engine.
    return QStringLiteral("VARCHAR(%1)").arg(column.width);
  case Type::Memo:
    return QStringLiteral("TEXT");
  case Type::SmallInt:
    return QStringLiteral("SMALLINT");
  case Type::Integer:
    return QStringLiteral("INTEGER");
  case Type::Date:
    return QStringLiteral("DATE");
  case Type::DateTime:
    // PostgreSQL keeps the instant; the driver turns it back into local time.
    return pg ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("TIMESTAMP");
  case Type::Blob:
    return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
  }
  return {};
}

// Makes the name from the table and its columns: "TrProgramID, OrderIndex" on ExercSS gives
// IX_ExercSS_TrProgramID_OrderIndex. The table name has to be part of it because index names are
// shared by the whole schema, and PersonID is indexed in several tables.
QString IndexName(const Table& table, const QString& columns) {
  QString suffix = columns;
  suffix.remove(u' ');
  suffix.replace(u',', u'_');
  return QStringLiteral("IX_%1_%2").arg(QLatin1String(table.name), suffix);
}

// --- Machine usage summary --------------------------------------------------

constexpr const char* kUsageColumns = "MachineKey, NOfSets, NOfReps, LoadSum, LoadCount";

// The summary's key of a machine column. SQLite keeps whatever another program stored; a machine
// number that is not an integer is taken as the readers take it (its whole part, or 0), so that it
// can never make the key refuse the row and with it the write of the sets.
QString usageKey(const QString& machineColumn) {
  // Exercises without a machine are gathered under kNoMachineKey. A NULL could not serve: the key
  // column refuses it, and ON CONFLICT would not find it equal to an earlier one.
  return QStringLiteral("CAST(COALESCE(%1, %2) AS INTEGER)").arg(machineColumn).arg(kNoMachineKey);
}

// Adds the rows of `select` (key, sets, repetitions, load sum, load count) to the summary.
QString addToUsage(const QString& select) {
  // The first change for a machine inserts its row, later ones add to it: a stored NOfSets of 10
  // and an incoming -3 leave 7. A row whose figures fall to 0 stays. `select` must give a key at
  // most once, since PostgreSQL refuses an upsert that meets the same row twice; the arguments are
  // filled in together so that its text is not searched for placeholders.
  return QStringLiteral(
             "INSERT INTO %1 (%2) %3 ON CONFLICT (MachineKey) DO UPDATE SET "
             "NOfSets = %1.NOfSets + excluded.NOfSets, NOfReps = %1.NOfReps + excluded.NOfReps, "
             "LoadSum = %1.LoadSum + excluded.LoadSum, LoadCount = %1.LoadCount + excluded.LoadCount")
      .arg(QLatin1String(kMachineUsageTable), QLatin1String(kUsageColumns), select);
}

// The aggregate of the sets `sets` joined to their exercises `exercises`, one row per machine in key
// order; `sign` is "" to add and "-" to take away. (The WHERE keeps an upsert after the join's ON
// unambiguous.)
QString usageOf(const char* sets, const char* exercises, const char* sign) {
  // Three sets with repetitions 10, 8, 12 and loads 50, NULL, 40 give 3, 30, 90, 2, and with "-"
  // the same figures negated. COUNT(S.Load) skips the NULL, so an average load is not pulled down
  // by sets without one. The inner join leaves out sets that have no exercise yet. Grouping by the
  // whole key expression, not by MachineID, is what keeps each key to one row.
  return QStringLiteral("SELECT %1, %2COUNT(*), %2COALESCE(SUM(S.NOfReps), 0), %2COALESCE(SUM(S.Load), 0), "
                        "%2COUNT(S.Load) FROM %3 S INNER JOIN %4 P ON (P.ExercPID = S.ExercPID) WHERE 1 = 1 "
                        "GROUP BY %1 ORDER BY %1")
      .arg(usageKey(QStringLiteral("P.MachineID")), QLatin1String(sign), QLatin1String(sets),
           QLatin1String(exercises));
}

// One set row (NEW or OLD of a row trigger) of the machine of its exercise.
QString usageOfSetRow(const char* row, const char* sign) {
  // Without the exercise's row in ExercP the select gives nothing and the summary stays as it is,
  // on adding and on taking away alike. A set of 10 repetitions with a NULL load gives 1, 10, 0,
  // 0.
  const QString r = QLatin1String(row), s = QLatin1String(sign);
  return QStringLiteral("SELECT %1, %2 1, %2 COALESCE(%3.NOfReps, 0), %2 COALESCE(%3.Load, 0), "
                        "%2 (CASE WHEN %3.Load IS NULL THEN 0 ELSE 1 END) FROM ExercP P "
                        "WHERE P.ExercPID = %3.ExercPID")
      .arg(usageKey(QStringLiteral("P.MachineID")), s, r);
}

// The sets of one exercise row (NEW or OLD of a row trigger), under the exercise's machine.
QString usageOfExerciseRow(const char* row, const char* sign) {
  // The machine is read from the trigger's own row and not from ExercP, so that OLD gives the
  // machine before a change and NEW the one after it. The GROUP BY matters for an exercise without
  // sets: an aggregate without it would still return a row of zeros and put a needless machine
  // into the summary.
  const QString r = QLatin1String(row), s = QLatin1String(sign);
  return QStringLiteral(
             "SELECT %1, %2COUNT(*), %2COALESCE(SUM(S.NOfReps), 0), %2COALESCE(SUM(S.Load), 0), "
             "%2COUNT(S.Load) FROM ExercPSets S WHERE S.ExercPID = %3.ExercPID GROUP BY S.ExercPID")
      .arg(usageKey(r + QStringLiteral(".MachineID")), s, r);
}

// One trigger in both its forms. The SQLite body runs for each row and reads NEW and OLD; the
// PostgreSQL body runs once per statement and reads all changed rows from the transition tables.
// Both must come to the same figures, so a change to one body needs its match in the other. The
// names in pgReferencing have to be those used in pgBody.
struct UsageTrigger {
  const char* name;
  const char* table;
  const char* event;
  std::vector<QString> sqliteBody;
  const char* pgReferencing; // transition tables of the statement trigger
  std::vector<QString> pgBody;
};

// An update is written as taking away the old rows and adding the new ones. A set corrected from 8
// to 10 repetitions gives -1 and +1 sets, -8 and +10 repetitions, in the end 2 more repetitions.
// An exercise moved to another machine takes the figures of its sets from the old key to the new
// one in the same way.
const std::vector<UsageTrigger>& UsageTriggers() {
  static const std::vector<UsageTrigger> triggers = {
      {"MachUsage_SetsInsert",
       "ExercPSets",
       "INSERT",
       {addToUsage(usageOfSetRow("NEW", ""))},
       "NEW TABLE AS NewSets",
       {addToUsage(usageOf("NewSets", "ExercP", ""))}},
      {"MachUsage_SetsDelete",
       "ExercPSets",
       "DELETE",
       {addToUsage(usageOfSetRow("OLD", "-"))},
       "OLD TABLE AS OldSets",
       {addToUsage(usageOf("OldSets", "ExercP", "-"))}},
      {"MachUsage_SetsUpdate",
       "ExercPSets",
       "UPDATE",
       {addToUsage(usageOfSetRow("OLD", "-")), addToUsage(usageOfSetRow("NEW", ""))},
       "OLD TABLE AS OldSets NEW TABLE AS NewSets",
       {addToUsage(usageOf("OldSets", "ExercP", "-")), addToUsage(usageOf("NewSets", "ExercP", ""))}},
      // Sets may be stored before their exercise; they count from when the exercise comes.
      {"MachUsage_ExercisesInsert",
       "ExercP",
       "INSERT",
       {addToUsage(usageOfExerciseRow("NEW", ""))},
       "NEW TABLE AS NewExercises",
       {addToUsage(usageOf("ExercPSets", "NewExercises", ""))}},
      {"MachUsage_ExercisesDelete",
       "ExercP",
       "DELETE",
       {addToUsage(usageOfExerciseRow("OLD", "-"))},
       "OLD TABLE AS OldExercises",
       {addToUsage(usageOf("ExercPSets", "OldExercises", "-"))}},
      {"MachUsage_ExercisesUpdate",
       "ExercP",
       "UPDATE OF ExercPID, MachineID",
       {addToUsage(usageOfExerciseRow("OLD", "-")), addToUsage(usageOfExerciseRow("NEW", ""))},
       "OLD TABLE AS OldExercises NEW TABLE AS NewExercises",
       {addToUsage(usageOf("ExercPSets", "OldExercises", "-")),
        addToUsage(usageOf("ExercPSets", "NewExercises", ""))}},
  };
  return triggers;
}

// Emptying either table leaves no set joined to an exercise.
constexpr const char* kPgTruncatedTables[] = {"ExercPSets", "ExercP"};
// TRUNCATE does not fire DELETE triggers, so it needs triggers of its own; one function serves
// both tables.
constexpr const char* kPgTruncateFunction = "MachUsage_Truncate";

// Gives the statements that remove the summary. SET LOCAL holds only until the transaction ends,
// so the list is meant to run inside one.
QStringList dropUsageStatements(platform::DbEngine engine) {
  QStringList statements;
  if (engine == platform::DbEngine::PostgreSQL) {
    // What is not there is no news.
    statements << QStringLiteral("SET LOCAL client_min_messages = warning");
    // Dropping the functions drops the triggers that call them.
    for (const UsageTrigger& trigger : UsageTriggers())
      statements << DropPgTriggerFunction(QLatin1String(trigger.name));
    // This function is not in UsageTriggers() and has to be named separately.
    statements << DropPgTriggerFunction(QLatin1String(kPgTruncateFunction));
  } else {
    for (const UsageTrigger& trigger : UsageTriggers())
      statements << DropSqliteTrigger(QLatin1String(trigger.name));
  }
  // The table goes last. The triggers belong to ExercPSets and ExercP and would outlive it, and
  // each later write of a set would then fail on the missing summary.
  statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kMachineUsageTable));
  return statements;
}

} // namespace

// Gives the statements that make the summary, its triggers and its first figures. ExercP and
// ExercPSets must exist already and the summary must not, since its CREATE TABLE has no IF NOT
// EXISTS; InstallMachineUsage() therefore puts the dropping statements in front.
QStringList MachineUsageStatements(const QSqlDatabase& db) {
  const platform::DbEngine engine = platform::engineOf(db);
  const bool pg = engine == platform::DbEngine::PostgreSQL;
  QStringList statements;
  // NOT NULL guards the running sums: a single NULL added to a figure would make it NULL for good.
  // That is why the selects wrap their sums in COALESCE. BIGINT leaves room for totals beyond 32
  // bits.
  statements << QStringLiteral(
                    "CREATE TABLE %1 (MachineKey INTEGER NOT NULL PRIMARY KEY, NOfSets BIGINT NOT NULL, "
                    "NOfReps BIGINT NOT NULL, LoadSum BIGINT NOT NULL, LoadCount BIGINT NOT NULL)")
                    .arg(QLatin1String(kMachineUsageTable));
  // The triggers come before the filling: on PostgreSQL creating them locks out writers of the sets
  // until the summary is committed, so no set is missed or counted twice.
  for (const UsageTrigger& trigger : UsageTriggers()) {
    const QString name = QLatin1String(trigger.name);
    const QString table = QLatin1String(trigger.table);
    if (pg) {
      // A column list cannot go with transition tables: the function takes every update.
      const QString event = QString::fromLatin1(trigger.event).section(u' ', 0, 0);
      // The function comes before the trigger that names it. "UPDATE OF ExercPID, MachineID" has
      // been cut to "UPDATE" here; an update of other columns then takes away and adds back equal
      // figures, which changes nothing.
      statements << PgTriggerFunction(name, QStringList(trigger.pgBody.begin(), trigger.pgBody.end()))
                 << PgTrigger(name, name, event, table, QLatin1String(trigger.pgReferencing));
    } else {
      // SQLite keeps the column list of the event, so updating other columns of an exercise does
      // not fire the trigger at all.
      statements << SqliteTrigger(name, QLatin1String(trigger.event), table,
                                  QStringList(trigger.sqliteBody.begin(), trigger.sqliteBody.end()));
    }
  }
  if (pg) {
    const QString truncate = QLatin1String(kPgTruncateFunction);
    // Without a WHERE the DELETE clears every machine, which is right because no joined set is
    // left after either table is emptied.
    statements << PgTriggerFunction(
        truncate, {QStringLiteral("DELETE FROM %1").arg(QLatin1String(kMachineUsageTable))});
    // The names become MachUsage_Truncate_ExercPSets and MachUsage_Truncate_ExercP.
    for (const char* table : kPgTruncatedTables)
      statements << PgTrigger(truncate + u'_' + QLatin1String(table), truncate, QStringLiteral("TRUNCATE"),
                              QLatin1String(table), QString());
  }
  // Counts the sets stored before the triggers existed; in a new database there are none and no
  // row is added. A plain INSERT is enough, as the table has just been made and the select gives
  // each key once.
  statements << QStringLiteral("INSERT INTO %1 (%2) %3")
                    .arg(QLatin1String(kMachineUsageTable), QLatin1String(kUsageColumns),
                         usageOf("ExercPSets", "ExercP", ""));
  return statements;
}

// Runs the statements in list order. If one throws, commit() is not reached, so the list takes
// effect as a whole or not at all.
void RunInOneTransaction(const QSqlDatabase& db, const QStringList& statements) {
  platform::Transaction transaction(db);
  for (const QString& statement : statements)
    platform::DbQuery(db).run(statement);
  transaction.commit();
}

// Can be repeated: an existing summary is dropped and counted anew from the stored sets. As both
// lists share one transaction, other connections do not see the time between, when there is no
// summary.
void InstallMachineUsage(const QSqlDatabase& db) {
  RunInOneTransaction(db, dropUsageStatements(platform::engineOf(db)) + MachineUsageStatements(db));
}

// Sets written after this are not counted anywhere, but a later InstallMachineUsage() includes
// them, since it counts from the stored rows.
void DropMachineUsage(const QSqlDatabase& db) {
  RunInOneTransaction(db, dropUsageStatements(platform::engineOf(db)));
}

// Lists the tables in order of creation. The machine usage summary is not among them, because it
// is made by statements of its own and not from Tables().
QStringList TableNames() {
  QStringList names;
  for (const Table& table : Tables()) {
    names << QLatin1String(table.name);
  }
  return names;
}

// Gives the greatest length of a text column, or 0 when there is no limit to apply: for an unknown
// table or column and for any type but Text. Cards.WelcomeName gives 15, Cards.Comments gives 0.
// Letter case is ignored, as it is by both engines for unquoted names, so a name that PostgreSQL
// reports in lower case is found too.
int TextColumnWidth(const QString& table, const QString& column) {
  for (const Table& candidate : Tables()) {
    if (table.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) != 0) {
      continue;
    }
    for (const Column& entry : candidate.columns) {
      if (column.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
        return entry.type == Type::Text ? entry.width : 0;
      }
    }
  }
  return 0;
}

// Only composes the text; CreateSchema() runs it. Each table is followed at once by its indexes,
// which need it to exist.
QStringList SchemaStatements(const QSqlDatabase& db) {
  const platform::DbEngine engine = platform::engineOf(db);
  QStringList statements;
  for (const Table& table : Tables()) {
    QStringList parts;
    for (const Column& column : table.columns) {
      QString definition = QStringLiteral("%1 %2").arg(QLatin1String(column.name), TypeName(engine, column));
      parts << definition;
    }
    if (table.primaryKey) {
      // On SQLite a key of one INTEGER column becomes the row id itself and needs no separate
      // index.
      parts << QStringLiteral("PRIMARY KEY (%1)").arg(QLatin1String(table.primaryKey));
    }
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), parts.join(", "));
    for (const char* index : table.indexes) {
      const QString columns = QLatin1String(index);
      statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(IndexName(table, columns), QLatin1String(table.name), columns);
    }
    // A unique index refuses a second row with the same value, but both engines let NULL repeat:
    // Cards takes one card per PersonID, yet several cards with none.
    for (const char* index : table.uniqueIndexes) {
      const QString columns = QLatin1String(index);
      statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                        .arg(IndexName(table, columns), QLatin1String(table.name), columns);
    }
  }
  // These come after all tables because their statements build on them: the usage triggers are
  // attached to ExercPSets and ExercP.
  return statements + MachineUsageStatements(db) + VisitHistoryStatements(db) + BikeHistoryStatements(db);
}

// Meant for an empty database: the CREATE TABLE statements have no IF NOT EXISTS, so a table that
// is already there makes the run fail. Both engines can undo CREATE statements, so the single
// transaction keeps a failure from leaving half a schema.
void CreateSchema(const QSqlDatabase& db) {
  platform::Transaction transaction(db);
  for (const QString& statement : SchemaStatements(db)) {
    platform::DbQuery(db).run(statement);
  }
  transaction.commit();
}

} // namespace Schema
