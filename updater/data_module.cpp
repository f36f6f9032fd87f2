/*
 * Finds the version of an installed database and brings a copy of it to version 2.4. The version
 * is told from the table names and the rows of SKeys, read through a short-lived read-only
 * connection or straight from Paradox files. UpgradeDatabase opens a connection of its own, starts
 * a transaction and chains the steps, committing when the last one has returned true. Most steps
 * work through RunSqlStep or RunRestructure, which log the work and turn a database error into
 * false. Steps use tables and columns that earlier ones made or still need, so their order is
 * fixed.
 */
#include "updater/data_module.h"

#include "core/config/registryprefs.h"
#include "core/data/schema.h"
#include "platform/db.h"
#include "platform/messagebox.h"
#include "updater/databasecopy.h"
#include "updater/paradoxalias.h"
#include "updater/paradoxtable.h"
#include "updater/schemashape.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

// Differs from kConnectionName, so closing the probe cannot close the connection of an upgrade. As
// the name is fixed, one ReadOnlyConnection can exist at a time; a second one would close the
// first.
constexpr const char* kProbeConnection = "migrel_probe";

void showPlain(const QString& text) {
  platform::ShowMessage(text, platform::MsgIcon::None, platform::MbOk, platform::MbOk);
}

// The connection of an installed database that may only be read. SQLite refuses
// every change on it; PostgreSQL refuses writes for the whole session.
class ReadOnlyConnection {
public:
  explicit ReadOnlyConnection(const platform::DbAlias& alias) {
    // When this constructor throws after opening, for example at the SET SESSION statement, the
    // destructor does not run. Whatever is left under the name is therefore closed before the name
    // is used again.
    platform::closeDatabase(QLatin1String(kProbeConnection));
    if (alias.engine == platform::DbEngine::SQLite) {
      OpenInstalledSQLite(alias.path, QLatin1String(kProbeConnection));
    } else {
      DBTools::ReadConnectionSettings();
      platform::openDatabase(alias, g_DBUser, g_DBPassword, platform::OpenMode::Existing,
                             QLatin1String(kProbeConnection));
      platform::DbQuery(db()).run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
  }
  ~ReadOnlyConnection() { platform::closeDatabase(QLatin1String(kProbeConnection)); }
  // A copy would share the connection name, and the first of the two to be destroyed would close
  // the connection under the other.
  ReadOnlyConnection(const ReadOnlyConnection&) = delete;
  ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

  QSqlDatabase db() const { return platform::database(QLatin1String(kProbeConnection)); }
};

// The ".db" files of a Paradox folder, by table name.
std::map<QString, QString, std::less<>> paradoxTables(const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists()) {
    throw platform::DbError(QStringLiteral("The database folder %1 does not exist.").arg(folder));
  }
  std::map<QString, QString, std::less<>> tables;
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (file.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0) {
      // The extension is matched in any case and just the last one is cut off: SKeys.DB is listed
      // as SKeys, a.b.db as a.b.
      tables[file.completeBaseName()] = file.absoluteFilePath();
    }
  }
  return tables;
}

// The field name is matched without regard to case but the value exactly, as the SQL query in
// GetDatabaseVersion does for the other engines.
bool hasVisitsRow(const QString& skeysFile) {
  const paradox::Table table = paradox::Table::open(skeysFile);
  int column = -1;
  for (int i = 0; i < int(table.fields().size()); ++i) {
    if (table.fields()[i].name.compare(QLatin1String("TableName"), Qt::CaseInsensitive) == 0) {
      column = i;
    }
  }
  // A missing field is an error and not a plain false, which GetDatabaseVersion would take for
  // version 2.3.
  if (column < 0) {
    throw platform::DbError(QStringLiteral("The table SKeys has no field TableName."));
  }
  for (const QVariantList& record : table.records()) {
    if (record.at(column).toString() == QLatin1String("Visits")) {
      return true;
    }
  }
  return false;
}

// The alias's settings, or DbError naming why there are none.
platform::DbAlias sqlAlias(const QString& alias) {
  const std::optional<platform::DbAlias> settings = platform::readAlias(alias);
  if (!settings) {
    throw platform::DbError(
        QStringLiteral("No alias %1 with a known driver in %2.").arg(alias, platform::aliasFilePath()));
  }
  return *settings;
}

// PostgreSQL folds an unquoted name to lower case, so a quoted name must be spelt as the database
// holds it. RestructureTable therefore passes names that it has read from the database, or the new
// name of a column.
QString quoted(const QSqlDatabase& db, const QString& identifier) {
  return db.driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

} // namespace

QString SchemaTableStatement(const QSqlDatabase& db, const QString& table) {
  // The blank and the bracket after the name keep a longer name from matching: ExercC does not
  // find the statement of ExercCM.
  const QString prefix = QStringLiteral("CREATE TABLE %1 (").arg(table);
  for (const QString& statement : Schema::SchemaStatements(db)) {
    if (statement.startsWith(prefix, Qt::CaseInsensitive)) {
      return statement;
    }
  }
  throw platform::DbError(QStringLiteral("The schema has no table %1.").arg(table));
}

// --- Version ------------------------------------------------------------------

bool TDModule::GetAliasTableNames(const QString& alias, QStringList& names) {
  names.clear();
  try {
    // A Paradox folder is looked for first; the alias is read as an SQL database when there is
    // none.
    if (const std::optional<QString> folder = readParadoxAliasFolder(alias)) {
      for (const auto& [name, file] : paradoxTables(*folder)) {
        names << name;
      }
      return true;
    }
    const ReadOnlyConnection connection(sqlAlias(alias));
    for (const QString& table : connection.db().tables(QSql::Tables)) {
      // SQLite's internal tables, such as sqlite_sequence, would make a database without tables of
      // its own look filled to GetDatabaseVersion.
      if (!table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
        names << table;
      }
    }
    return true;
  } catch (const std::exception&) {
    // An error can come after some names were added; the caller gets an empty list, not a part of
    // one.
    names.clear();
    return false;
  }
}

// Lists the tables first and looks into SKeys when it is there. The 'Visits' row that marks
// version 2.4 is written by FillSKeysEntries, so an upgraded copy is recognised as such; the
// 'TrProgs' row from CreateSKeysTable does not count. The argument version is set just before true
// is returned and keeps its old value on false.
bool TDModule::GetDatabaseVersion(const QString& alias, QString& version) {
  QStringList tables;
  // A database without a single table is no database of this system, whatever its engine says.
  if (!GetAliasTableNames(alias, tables) || tables.isEmpty()) {
    return false;
  }
  if (!tables.contains(QStringLiteral("SKeys"), Qt::CaseInsensitive)) {
    version = QStringLiteral("2.01");
    return true;
  }
  try {
    bool visits = false;
    if (const std::optional<QString> folder = readParadoxAliasFolder(alias)) {
      const auto files = paradoxTables(*folder);
      for (const auto& [name, file] : files) {
        if (name.compare(QLatin1String("SKeys"), Qt::CaseInsensitive) == 0) {
          visits = hasVisitsRow(file);
        }
      }
    } else {
      // Declared before the query, so the query is destroyed first and the connection closes with
      // no query open on it.
      const ReadOnlyConnection connection(sqlAlias(alias));
      platform::DbQuery query(connection.db());
      query.run(QStringLiteral("SELECT TableName FROM SKeys WHERE TableName = 'Visits'"));
      visits = query.next();
    }
    version = visits ? QStringLiteral("2.4") : QStringLiteral("2.3");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- Steps ----------------------------------------------------------------------

bool TDModule::RunSqlStep(const QSqlDatabase& db, UpgradeLog& log,
                          const std::vector<SqlStatement>& statements) {
  // The log line is written before the statement runs, so the log names the statement that failed.
  // Statements that ran before a failure are not undone here; that is left to the caller's
  // transaction, which must not be committed after a false.
  for (const SqlStatement& statement : statements) {
    log.addLine(statement.logLine);
    try {
      if (!statement.replacesTable.isEmpty()) {
        platform::DbQuery(db).run(QStringLiteral("DROP TABLE IF EXISTS ") + statement.replacesTable);
      }
      platform::DbQuery(db).run(statement.sql);
    } catch (const platform::DbError& error) {
      log.failed();
      showPlain(error.message());
      return false;
    }
    log.ok();
  }
  return true;
}

bool TDModule::RunRestructure(const QSqlDatabase& db, UpgradeLog& log, const QString& logLine,
                              const std::function<void()>& restructure) {
  // The callable brings its own connection, captured by the step that made it. It runs before this
  // method returns, so capturing the step's locals by reference is fine.
  Q_UNUSED(db);
  log.addLine(logLine);
  try {
    restructure();
  } catch (const platform::DbError& error) {
    log.failed();
    // The engine's own report first, then what the step makes of it.
    platform::MessageRequest engine;
    engine.caption = QStringLiteral("BDE Error");
    engine.text = QStringLiteral("  ERROR %1").arg(error.message());
    engine.icon = platform::MsgIcon::Warning;
    platform::messageBoxes().show(engine);
    showPlain(QStringLiteral("Restructure error!"));
    return false;
  }
  log.ok();
  return true;
}

// Comes before MoveSupervisorsToUsers, which fills the table Users made here.
bool TDModule::CreateNewTables(const QSqlDatabase& db, UpgradeLog& log) {
  std::vector<SqlStatement> statements;
  for (const char* table : {"Users", "ExercCM", "ExercSM", "ExercPM"}) {
    statements.push_back({QStringLiteral("Creating %1 Table...").arg(QLatin1String(table)),
                          SchemaTableStatement(db, QLatin1String(table))});
  }
  return RunSqlStep(db, log, statements);
}

// The order of the statements counts: Cards needs its new column before the update, Temp_First_TP
// must exist while the update reads it, and Superv is dropped after its names have gone to Users
// and its person IDs to Cards. For a person with programs 7 and 12, Temp_First_TP holds 7, and the
// card gets the PersonID of the supervisor of program 7. MIN makes the inner query yield exactly
// one value, which is NULL when nothing matches. Names are cut to 20 characters for Users.
bool TDModule::MoveSupervisorsToUsers(const QSqlDatabase& db, UpgradeLog& log) {
  // The card's supervisor is the one of the person's first program (the lowest
  // program ID); a person without programs, or a program whose supervisor is
  // unknown, leaves the card without one.
  return RunSqlStep(
      db, log,
      {{QStringLiteral("Upper table Cards with SupervisorID field..."),
        QStringLiteral("ALTER TABLE Cards ADD SupervisorID VARCHAR(8)")},
       {QStringLiteral("Copy data from 2.01 table Superv to Users..."),
        QStringLiteral("INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) "
                       "SELECT DISTINCT SUBSTR(Superv.Name, 1, 20), Superv.PersonID, '', 2 FROM Superv")},
       {QStringLiteral("Fill out SupervisorID field in Cards (create temp table -Temp_First_TP-)..."),
        QStringLiteral("CREATE TABLE Temp_First_TP AS SELECT TrProgs.PersonID AS Person_ID, "
                       "MIN(TrProgs.ID) AS Training_ID FROM TrProgs GROUP BY TrProgs.PersonID"),
        QStringLiteral("Temp_First_TP")},
       {QStringLiteral("Update Cards..."),
        QStringLiteral("UPDATE Cards SET SupervisorID = (SELECT MIN(Superv.PersonID) FROM TrProgs "
                       "INNER JOIN Temp_First_TP ON Temp_First_TP.Training_ID = TrProgs.ID "
                       "INNER JOIN Superv ON Superv.ID = TrProgs.SupervisorID "
                       "WHERE TrProgs.PersonID = Cards.PersonID)")},
       {QStringLiteral("Delete temp Table Temp_First_TP..."), QStringLiteral("DROP TABLE Temp_First_TP")},
       {QStringLiteral("Delete Superv Table..."), QStringLiteral("DROP TABLE Superv")},
       {QStringLiteral("Delete Superv Entry in TestRef Table..."),
        QStringLiteral("DELETE FROM testref WHERE TableName = 'Superv'")}});
}

// Must follow MoveSupervisorsToUsers, which still reads TrProgs.SupervisorID under its old name.
// The column keeps its type and its values when it becomes QelLoadUpdate, so the values are
// cleared next; after a failed restructure that is skipped, since the new name would not exist.
bool TDModule::RestructureTrProgs(const QSqlDatabase& db, UpgradeLog& log) {
  const bool restructured =
      RunRestructure(db, log, QStringLiteral("Restructure TrProgs table fields..."), [&] {
        RestructureTable(db, QStringLiteral("TrProgs"),
                         {{QStringLiteral("ID"), QStringLiteral("INTEGER"), QString()},
                          {QStringLiteral("SupervisorID"), QString(), QStringLiteral("QelLoadUpdate")}});
      });
  return restructured && ClearLoadUpdateField(db, log);
}

bool TDModule::ClearLoadUpdateField(const QSqlDatabase& db, UpgradeLog& log) {
  // The old supervisor numbers are no load steps.
  return RunSqlStep(db, log,
                    {{QStringLiteral("Cleaning QelLoadUpdate Field..."),
                      QStringLiteral("UPDATE TrProgs SET QelLoadUpdate = NULL")}});
}

// NextKey is one above the highest ID in use: with programs up to 41 it becomes 42.
// FillSKeysEntries adds the rows of the other tables later, to the table made here.
bool TDModule::CreateSKeysTable(const QSqlDatabase& db, UpgradeLog& log) {
  return RunSqlStep(
      db, log,
      {{QStringLiteral("Creating SKeys Table..."), SchemaTableStatement(db, QStringLiteral("SKeys"))},
       {QStringLiteral("Creating TrProgs Entry in SKeys Table..."),
        QStringLiteral("INSERT INTO SKeys (TableName, NextKey) SELECT 'TrProgs', MAX(ID) + 1 FROM "
                       "TrProgs")}});
}

bool TDModule::RestructureKeyFields(const QSqlDatabase& db, UpgradeLog& log) {
  // The same four tables and key fields as in FillSKeysEntries; a table added to one list probably
  // belongs in the other too.
  static const std::pair<const char*, const char*> keys[] = {
      {"Visits", "VisitID"}, {"Cards", "CardID"}, {"ExercC", "ExercCID"}, {"ExercP", "ExercPID"}};
  for (const auto& [table, field] : keys) {
    if (!RunRestructure(db, log,
                        QStringLiteral("Changing %1 table's properties...").arg(QLatin1String(table)),
                        [&] { ChangeFieldToLongInteger(db, QLatin1String(table), QLatin1String(field)); })) {
      return false;
    }
  }
  // The stored password verifiers need 96 characters; a table made by this
  // upgrade has them already.
  constexpr int kPasswordWidth = 96;
  const std::optional<TableShape> users = DescribeTable(db, QStringLiteral("Users"));
  const ColumnShape* password = users ? users->column(QStringLiteral("UserPassword")) : nullptr;
  // A Users table without a known password width of at least 96 goes on to the restructure. If the
  // table is missing altogether, RestructureTable throws and the step ends as failed.
  if (password && password->width >= kPasswordWidth) {
    return true;
  }
  return RunRestructure(db, log, QStringLiteral("Changing Users table's properties..."), [&] {
    RestructureTable(
        db, QStringLiteral("Users"),
        {{QStringLiteral("UserPassword"), QStringLiteral("VARCHAR(%1)").arg(kPasswordWidth), {}}});
  });
}

// Works in three passes: it saves the old rows, replaces the whole table by the new catalogue,
// then merges the saved rows by ID. With old machines 1 and 2 and new machines 2 and 3, the result
// is 1 as it was, 2 from the new catalogue with its old IsInGym, and 3 as delivered.
bool TDModule::CopyMachineTable(const QSqlDatabase& db, const QString& catalogueFolder, UpgradeLog& log) {
  log.addLine(QStringLiteral("Copying new Mach Table..."));
  try {
    // The gym's own rows: its "in gym" marks stay for machines of both
    // catalogues, and a machine the new catalogue lacks stays as it was, so no
    // defined exercise loses its machine.
    struct OldMachine {
      QVariantList values;
      QString inGym;
    };
    // The order matters: the reading loop below takes the ID from position 0 and IsInGym from
    // position 4, and the saved values are put back by the same positions.
    static const QStringList columns = {QStringLiteral("ID"),          QStringLiteral("Name"),
                                        QStringLiteral("Model"),       QStringLiteral("Direction"),
                                        QStringLiteral("IsInGym"),     QStringLiteral("MachineExerciseType"),
                                        QStringLiteral("Description"), QStringLiteral("Picture")};
    std::map<int, OldMachine> old;
    {
      // The inner block ends the query before the rows it reads are deleted.
      platform::DbQuery query(db);
      query.run(QStringLiteral("SELECT %1 FROM Mach").arg(columns.join(QStringLiteral(", "))));
      while (query.next()) {
        OldMachine machine;
        for (int i = 0; i < columns.size(); ++i) {
          machine.values << query.value(i);
        }
        machine.inGym = query.text(4);
        old[query.integer(0)] = machine;
      }
    }
    platform::DbQuery(db).run(QStringLiteral("DELETE FROM Mach"));
    Schema::InstallMachineCatalogue(db, catalogueFolder);
    // The new IDs are read back from the table after the installation, so the merge goes by what
    // is really there and cannot insert an ID twice.
    std::set<int> fresh;
    {
      platform::DbQuery query(db);
      query.run(QStringLiteral("SELECT ID FROM Mach"));
      while (query.next()) {
        fresh.insert(query.integer(0));
      }
    }
    platform::DbQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE Mach SET IsInGym = :InGym WHERE ID = :ID"));
    platform::DbQuery keep(db);
    QStringList parameters;
    for (const QString& column : columns) {
      // Each parameter carries its column's name, such as :Model, which lets the loop below bind
      // the values by column name.
      parameters << u':' + column;
    }
    keep.prepare(QStringLiteral("INSERT INTO Mach (%1) VALUES (%2)")
                     .arg(columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", "))));
    for (const auto& [id, machine] : old) {
      if (fresh.count(id)) {
        mark.bind(QStringLiteral("InGym"), machine.inGym).bind(QStringLiteral("ID"), id).exec();
      } else {
        for (int i = 0; i < columns.size(); ++i) {
          keep.bind(columns[i], machine.values[i]);
        }
        keep.exec();
      }
    }
  } catch (const platform::DbError& error) {
    log.failed();
    // The files of the machine table could not be put in place: what the system said of it.
    platform::ShowError(error.message());
    return false;
  }
  log.ok();
  return true;
}

// Needs the table SKeys, which a 2.3 database has and CreateSKeysTable makes for 2.01. Each row
// gets the key after the highest in use: visits up to 350 give a NextKey of 351.
bool TDModule::FillSKeysEntries(const QSqlDatabase& db, UpgradeLog& log) {
  std::vector<SqlStatement> statements;
  for (const auto& [table, key] : {std::pair{"Visits", "VisitID"},
                                   {"Cards", "CardID"},
                                   {"ExercC", "ExercCID"},
                                   {"ExercP", "ExercPID"}}) {
    statements.push_back(
        {QStringLiteral("Creating %1 Entry in SKeys Table...").arg(QLatin1String(table)),
         QStringLiteral("INSERT INTO SKeys (TableName, NextKey) SELECT '%1', MAX(%2) + 1 FROM %1")
             .arg(QLatin1String(table), QLatin1String(key))});
  }
  return RunSqlStep(db, log, statements);
}

// The indexes, the machine usage summary and the visit and bike history summaries that the schema of
// version 2.4 has and the old versions had not (a restructure also drops a table's indexes).
bool TDModule::CompleteSchema(const QSqlDatabase& db, UpgradeLog& log) {
  try {
    // The bike summary's indexes come with the summary itself, below.
    const QStringList bikeSummary = Schema::BikeHistoryStatements(db);
    // The statement is taken by value because it is changed below; the comparison with the bike
    // statements must come first, while the text is still the schema's own.
    for (QString statement : Schema::SchemaStatements(db)) {
      if (bikeSummary.contains(statement))
        continue;
      // Other statements of the schema, such as those that create tables, are passed over; the
      // tables themselves are the work of the earlier steps.
      if (statement.startsWith(QLatin1String("CREATE INDEX ")) ||
          statement.startsWith(QLatin1String("CREATE UNIQUE INDEX "))) {
        // Turns "CREATE INDEX x" into "CREATE INDEX IF NOT EXISTS x", since a table that was not
        // rebuilt may still have its index.
        statement.replace(QLatin1String(" INDEX "), QLatin1String(" INDEX IF NOT EXISTS "));
        platform::DbQuery(db).run(statement);
      }
    }
    Schema::InstallMachineUsage(db);
    Schema::InstallVisitHistory(db);
    Schema::InstallBikeHistory(db);
  } catch (const platform::DbError& error) {
    // This step writes to the log when it fails; a success leaves no line.
    log.addLine(QStringLiteral("Completing the indexes of version 2.4...Failed"));
    showPlain(error.message());
    return false;
  }
  return true;
}

// --- Restructure ------------------------------------------------------------------

void TDModule::ChangeFieldToLongInteger(const QSqlDatabase& db, const QString& table, const QString& field) {
  RestructureTable(db, table, {{field, QStringLiteral("INTEGER"), QString()}});
}

// PostgreSQL alters the columns in place, while SQLite gets a new table that the rows are copied
// into before it takes the old one's name. Several statements are run on either way, so the
// caller's transaction is what makes the change all or nothing.
void TDModule::RestructureTable(const QSqlDatabase& db, const QString& table,
                                const std::vector<FieldChange>& changes) {
  // The name as the database spells it, which may differ in case from the argument; it is quoted
  // from here on and so has to be exact.
  const std::optional<QString> actual = platform::findTable(db, table);
  if (!actual) {
    throw platform::DbError(QStringLiteral("Table '%1' does not exist in the database.").arg(table));
  }
  const std::optional<TableShape> shape = DescribeTable(db, *actual);
  const auto changeOf = [&](const QString& column) -> const FieldChange* {
    for (const FieldChange& change : changes) {
      if (change.name.compare(column, Qt::CaseInsensitive) == 0) {
        return &change;
      }
    }
    return nullptr;
  };
  const QString tableName = db.driver()->escapeIdentifier(*actual, QSqlDriver::TableName);

  if (platform::engineOf(db) == platform::DbEngine::PostgreSQL) {
    for (const ColumnShape& column : shape->columns) {
      const FieldChange* change = changeOf(column.name);
      if (!change) {
        continue;
      }
      const QString name = quoted(db, *platform::findColumn(db, *actual, column.name));
      // The type is changed before the name, because both statements address the column by its old
      // name. PostgreSQL accepts the new type without a USING clause when it can cast the old
      // values by assignment, as from SMALLINT to INTEGER.
      if (!change->newType.isEmpty()) {
        platform::DbQuery(db).run(
            QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(tableName, name, change->newType));
      }
      if (!change->newName.isEmpty()) {
        platform::DbQuery(db).run(
            QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(tableName, name, change->newName));
      }
    }
    return;
  }

  // SQLite changes a column's type only by building the table anew.
  platform::DbQuery info(db);
  // The column pk is 0 for a column outside the primary key, else its place in the key counted
  // from 1.
  info.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(:t) ORDER BY cid"))
      .bind(QStringLiteral("t"), *actual)
      .exec();
  QStringList definitions, newNames, oldNames;
  std::vector<std::pair<int, QString>> key;
  while (info.next()) {
    const QString name = info.text(0);
    const FieldChange* change = changeOf(name);
    const QString newName = change && !change->newName.isEmpty() ? change->newName : name;
    const QString type = change && !change->newType.isEmpty() ? change->newType : info.text(1);
    definitions << QStringLiteral("%1 %2").arg(quoted(db, newName), type);
    // Both lists grow in step, so each old column is copied into its new counterpart: for TrProgs,
    // SupervisorID is selected at the place where QelLoadUpdate is inserted.
    newNames << quoted(db, newName);
    oldNames << quoted(db, name);
    if (const int position = info.integer(2); position > 0) {
      key.emplace_back(position, quoted(db, newName));
    }
  }
  // Columns arrive in table order, which need not be the order of the key. If the first column has
  // place 2 and the third has place 1, sorting puts the third one first in PRIMARY KEY.
  std::sort(key.begin(), key.end());
  if (!key.empty()) {
    QStringList keyColumns;
    for (const auto& [position, name] : key) {
      keyColumns << name;
    }
    definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keyColumns.join(QStringLiteral(", ")));
  }
  const QString scratch = QStringLiteral("qeldb_restructure");
  // Clears away a scratch table that an earlier restructure may have left, as the CREATE TABLE
  // below would fail on it.
  platform::DbQuery(db).run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratch));
  platform::DbQuery(db).run(
      QStringLiteral("CREATE TABLE %1 (%2)").arg(scratch, definitions.join(QStringLiteral(", "))));
  platform::DbQuery(db).run(
      QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
          .arg(scratch, newNames.join(QStringLiteral(", ")), oldNames.join(QStringLiteral(", ")), tableName));
  // The old table goes after its rows are copied and before the rename, which needs the name to be
  // free.
  platform::DbQuery(db).run(QStringLiteral("DROP TABLE %1").arg(tableName));
  platform::DbQuery(db).run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(scratch, tableName));
}

// --- The whole upgrade ------------------------------------------------------------

bool TDModule::UpgradeDatabase(const QString& alias, const QString& version, const QString& catalogueFolder,
                               UpgradeLog& log) {
  const bool from201 = version == QLatin1String("2.01");
  // Anything else, 2.4 included, is refused before a connection is opened.
  if (!from201 && version != QLatin1String("2.3")) {
    showPlain(QStringLiteral("A database of version %1 cannot be updated to 2.4.").arg(version));
    return false;
  }
  const QString connection = QLatin1String(kConnectionName);
  bool done = false;
  try {
    DBTools::ReadConnectionSettings();
    QSqlDatabase db = platform::openDatabase(sqlAlias(alias), g_DBUser, g_DBPassword,
                                             platform::OpenMode::Existing, connection);
    platform::Transaction transaction(db);
    // The first four steps bring a 2.01 database to the point where a 2.3 one starts, and are
    // skipped for 2.3. The rest run for both, and && stops at the first false. CompleteSchema
    // comes last because the SQLite restructures drop tables together with their indexes.
    done = (!from201 || (CreateNewTables(db, log) && MoveSupervisorsToUsers(db, log) &&
                         RestructureTrProgs(db, log) && CreateSKeysTable(db, log))) &&
           RestructureKeyFields(db, log) && CopyMachineTable(db, catalogueFolder, log) &&
           FillSKeysEntries(db, log) && CompleteSchema(db, log);
    // Without the commit, the transaction is rolled back when it goes out of scope at the end of
    // the try block.
    if (done) {
      transaction.commit();
    }
  } catch (const platform::DbError& error) {
    // Opening the copy, or ending its transaction, failed.
    showPlain(error.message());
    done = false;
  }
  // The transaction and the database handle lived in the try block and are gone by now; Qt wants
  // no handle in use when a connection is removed. Success, a failed step and an exception all
  // pass through here.
  platform::closeDatabase(connection);
  return done;
}
