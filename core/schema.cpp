/*
 * Describes the database as one list of tables and turns it into SQL for the engine in use.
 * Tables() holds the description, TypeName and IndexName supply the column types and index names,
 * and SchemaStatements joins them into CREATE statements. CreateSchema runs these in one
 * transaction, and TableNames reads the same list. A table or column added to the list therefore
 * reaches all of them without further changes.
 */
#include "core/schema.h"

#include "platform/db.h"

#include <vector>

namespace Schema {

namespace {

// Column types of the schema; each engine spells them its own way.
enum class Type { Text, Memo, SmallInt, Integer, Date, DateTime, Blob };

struct Column {
  const char* name;
  Type type;
  // A Text column has to give its width: left at 0 it would come out as VARCHAR(0).
  int width = 0; // Text only
};

// One table of the schema. The entries in Tables() fill these members by position, so reordering
// them means reordering every entry. Names and column lists go into the SQL exactly as written.
struct Table {
  const char* name;
  std::vector<Column> columns;
  const char* primaryKey = nullptr;            // column list, or none
  // One string is one index, even over several columns: "TrProgramID, OrderIndex" makes a single
  // index on the pair, not two indexes.
  std::vector<const char*> indexes = {};       // column lists
  std::vector<const char*> uniqueIndexes = {}; // column lists whose values may not repeat
};

// Widths of the text columns that the system does not fix otherwise.
constexpr int kId = 8;
constexpr int kName = 60;
constexpr int kShort = 40;
constexpr int kLong = 120;

// The list is built at the first call and lives until the process ends, so the returned reference
// stays valid. Its order is the order of creation. An entry that skips a member but needs a later
// one fills the gap: Cards has {} for its plain indexes to reach the unique ones, and ExercSS has
// nullptr for its primary key to reach its index.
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
       {"CardID, Login"}},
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

// Spells a column's type for the given engine. Only DateTime and Blob differ between engines, and
// an engine other than PostgreSQL gets the second spelling of each.
QString TypeName(platform::DbEngine engine, const Column& column) {
  const bool pg = engine == platform::DbEngine::PostgreSQL;
  switch (column.type) {
  case Type::Text:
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
  // Not reached for the listed types. With no default in the switch, a compiler can warn when a
  // new Type has no case here.
  return {};
}

// Derives an index name from the table and its columns: for ExercSS and "TrProgramID, OrderIndex"
// the blank goes, the comma becomes an underscore, and the name is
// IX_ExercSS_TrProgramID_OrderIndex. Plain and unique indexes share this scheme, so a table must
// not give the same column list to both, or the two names would collide.
QString IndexName(const Table& table, const QString& columns) {
  QString suffix = columns;
  suffix.remove(u' ');
  suffix.replace(u',', u'_');
  return QStringLiteral("IX_%1_%2").arg(QLatin1String(table.name), suffix);
}

} // namespace

// Gives the names as the list spells them. The CREATE statements do not quote them, so PostgreSQL
// keeps Persons as persons; compare with the names a database reports without regard to letter
// case.
QStringList TableNames() {
  QStringList names;
  for (const Table& table : Tables()) {
    names << QLatin1String(table.name);
  }
  return names;
}

// Only builds the text; the database is asked for nothing but its engine. A table's CREATE TABLE
// comes before its indexes, which need the table to exist. Groups yields one statement, while
// Cards yields two: the table and the unique index on PersonID.
QStringList SchemaStatements(const QSqlDatabase& db) {
  const platform::DbEngine engine = platform::engineOf(db);
  QStringList statements;
  for (const Table& table : Tables()) {
    QStringList parts;
    // A column is defined by name and type alone, with no foreign key or default. Links such as
    // Cards.PersonID to Persons.ID therefore rest on the code that writes the rows.
    for (const Column& column : table.columns) {
      QString definition = QStringLiteral("%1 %2").arg(QLatin1String(column.name), TypeName(engine, column));
      parts << definition;
    }
    // The key is a clause of its own after the columns because it may span several of them:
    // ExercSM ends with PRIMARY KEY (TrProgramID, OrderIndex). A table whose key is nullptr is
    // created without one.
    if (table.primaryKey) {
      parts << QStringLiteral("PRIMARY KEY (%1)").arg(QLatin1String(table.primaryKey));
    }
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), parts.join(", "));
    for (const char* index : table.indexes) {
      const QString columns = QLatin1String(index);
      statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(IndexName(table, columns), QLatin1String(table.name), columns);
    }
    // These indexes also enforce a rule: the database refuses a second Cards row with the same
    // PersonID.
    for (const char* index : table.uniqueIndexes) {
      const QString columns = QLatin1String(index);
      statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                        .arg(IndexName(table, columns), QLatin1String(table.name), columns);
    }
  }
  return statements;
}

// The statements carry no IF NOT EXISTS, so a single table that is already there makes its CREATE
// fail and ends the run.
void CreateSchema(const QSqlDatabase& db) {
  platform::Transaction transaction(db);
  for (const QString& statement : SchemaStatements(db)) {
    platform::DbQuery(db).run(statement);
  }
  // Reached only when every statement has run; an exception from one of them leaves the function
  // before the commit.
  transaction.commit();
}

} // namespace Schema
