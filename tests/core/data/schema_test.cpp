/*
 * Checks the database schema from two sides. SchemaTest works on the database its fixture hands
 * over, where the tables must already exist and be empty, and probes keys, text and BLOB storage
 * and a creation that fails part way. EmptyDatabaseTest starts without tables, calls
 * Schema::CreateSchema itself and then looks the tables up, so it opens and closes its own named
 * connection. Both run once per engine, and Schema::TableNames() is the list their existence
 * checks walk.
 */
#include <gtest/gtest.h>

#include "core/data/schema.h"
#include "platform/db.h"
#include "support/db_fixture.h"

namespace {

class SchemaTest : public testsupport::DbFixture {};

TEST_P(SchemaTest, EveryTableExistsAndStartsEmpty) {
  for (const QString& table : Schema::TableNames()) {
    SCOPED_TRACE(table.toStdString());
    ASSERT_TRUE(platform::findTable(db(), table).has_value());
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
  }
}

struct KeyCase {
  const char* name;
  const char* insert; // one row; inserted twice, the second must be refused
};

TEST_P(SchemaTest, KeysRefuseASecondRowWithTheSameKey) {
  static const KeyCase cases[] = {
      {"Groups", "INSERT INTO Groups (ID, Name) VALUES ('AAAAAAAA', 'x')"},
      {"Persons", "INSERT INTO Persons (ID, LastName) VALUES ('AAAAAAAA', 'x')"},
      {"Cards", "INSERT INTO Cards (CardID, PersonID) VALUES (1, 'AAAAAAAA')"},
      {"TrProgs", "INSERT INTO TrProgs (ID, PersonID, Name) VALUES (1, 'AAAAAAAA', 'x')"},
      {"CurTrPrs", "INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('AAAAAAAA', 1)"},
      {"ExercSM", "INSERT INTO ExercSM (TrProgramID, OrderIndex, NOfSets) VALUES (1, 0, 0)"},
      {"Visits", "INSERT INTO Visits (VisitID, CardID) VALUES (1, 1)"},
      {"ExercC", "INSERT INTO ExercC (ExercCID, VisitID) VALUES (1, 1)"},
      {"ExercP", "INSERT INTO ExercP (ExercPID, VisitID) VALUES (1, 1)"},
      {"ExercCM", "INSERT INTO ExercCM (VisitID, StoreIndex) VALUES (1, 0)"},
      {"ExercPM", "INSERT INTO ExercPM (VisitID, PerformedIndex) VALUES (1, 0)"},
      {"Mach", "INSERT INTO Mach (ID, Name) VALUES (28, 'x')"},
      {"Users", "INSERT INTO Users (UserName, ID) VALUES ('admin', 'AAAAAAAA')"},
      {"SKeys", "INSERT INTO SKeys (TableName, NextKey) VALUES ('Cards', 1)"},
  };
  // The rows stay in place from case to case, but each case has its own table, so the second
  // insert can only clash with the first one of the same case. That first insert stands outside
  // EXPECT_THROW: if it is refused, the exception fails the test.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    exec(c.insert);
    EXPECT_THROW(exec(c.insert), platform::DbError);
  }
}

TEST_P(SchemaTest, TextsComeBackAsWrittenWithoutPadding) {
  const QString name = QString::fromUtf8("Äiti Ödön Łukasz 北京 😀");
  // The one-letter mail and the two-letter user name would show padding at once, since a
  // fixed-width character column hands short values back with trailing spaces.
  exec("INSERT INTO Groups (ID, Name, ContactEmail) VALUES (:ID, :Name, :Mail)",
       {{"ID", "AAAAAAAA"}, {"Name", name}, {"Mail", "a"}});
  exec("INSERT INTO Users (UserName, ID, UserPassword) VALUES ('ab', 'AAAAAAAA', :P)",
       {{"P", QString(96, 'p')}});
  EXPECT_EQ(scalar("SELECT Name FROM Groups").toString(), name);
  EXPECT_EQ(scalar("SELECT ContactEmail FROM Groups").toString(), "a");
  EXPECT_EQ(scalar("SELECT UserName FROM Users").toString(), "ab");
  EXPECT_EQ(scalar("SELECT UserPassword FROM Users").toString(), QString(96, 'p'));
  // The upper-case table name finds the same rows: names compare without regard to case.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GROUPS").toInt(), 1);
}

TEST_P(SchemaTest, BlobsKeepEveryByte) {
  QByteArray loads;
  for (int set = 0; set < 15; ++set) {
    // Set 0 gives the bytes 00 00 and set 14 gives FF 0E. The leading zeros would end a C string
    // at once, and FF occurs nowhere in UTF-8, so storing the value as text would damage it. 15
    // sets of two bytes make the 30 checked below.
    loads.append(char(set == 0 ? 0x00 : 0xFF)).append(char(set));
  }
  exec("INSERT INTO ExercSS (TrProgramID, OrderIndex, NOfSets, Loads, TargetHRs, Repetitions) "
       "VALUES (1, 0, 15, :Loads, :Empty, :Empty2)",
       {{"Loads", loads}, {"Empty", QByteArray("")}, {"Empty2", QByteArray("")}});
  EXPECT_EQ(scalar("SELECT Loads FROM ExercSS").toByteArray(), loads);
  EXPECT_EQ(scalar("SELECT Loads FROM ExercSS").toByteArray().size(), 30);
  EXPECT_TRUE(scalar("SELECT TargetHRs FROM ExercSS").toByteArray().isEmpty());
}

TEST_P(SchemaTest, AFailedCreationLeavesNoTableBehind) {
  // Only the last table is left, so every other one is created before the failure.
  const QStringList tables = Schema::TableNames();
  for (const QString& table : tables.mid(0, tables.size() - 1)) {
    exec(QString("DROP TABLE %1").arg(table));
  }
  // Creation fails on the table that is still there. The first table can only be absent afterwards
  // if the creations before the failure are rolled back with it, which both engines can do for
  // CREATE TABLE inside a transaction.
  EXPECT_THROW(Schema::CreateSchema(db()), platform::DbError);
  EXPECT_FALSE(platform::findTable(db(), tables.first()).has_value());
  EXPECT_TRUE(platform::findTable(db(), tables.last()).has_value());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(SchemaTest);

// --- A new database gets the schema in one piece --------------------------

class EmptyDatabaseTest : public ::testing::TestWithParam<platform::DbEngine> {
protected:
  // Runs after a skipped or failed test as well as after a finished one, so closeDatabase is also
  // called here for a name that is not open.
  void TearDown() override { platform::closeDatabase("schema_test"); }
};

TEST_P(EmptyDatabaseTest, CreateSchemaMakesEveryTable) {
  testsupport::PgServer server;
  if (GetParam() == platform::DbEngine::PostgreSQL) {
    const auto configured = testsupport::requirePgServer();
    if (!configured) {
      GTEST_SKIP();
    }
    server = *configured;
  }
  const auto database = testsupport::TestDatabase::createEmpty(GetParam(), server);
  QSqlDatabase db = platform::openDatabase(database->alias(), server.user, server.password,
                                           platform::OpenMode::Existing, "schema_test");
  EXPECT_FALSE(platform::findTable(db, "Groups").has_value());
  Schema::CreateSchema(db);
  for (const QString& table : Schema::TableNames()) {
    EXPECT_TRUE(platform::findTable(db, table).has_value()) << table.toStdString();
  }
  EXPECT_TRUE(platform::findColumn(db, "Cards", "supervisorid").has_value());
  EXPECT_TRUE(platform::findColumn(db, "ExercPSets", "SetTime").has_value());
  // Qt expects no QSqlDatabase copy to be left when its connection is removed, so the local handle
  // is let go before the close. Closing here and not only in TearDown ends the connection while
  // `database` still exists, as the locals are destroyed before TearDown runs.
  db = QSqlDatabase();
  platform::closeDatabase("schema_test");
}

INSTANTIATE_TEST_SUITE_P(Engines, EmptyDatabaseTest,
                         ::testing::Values(platform::DbEngine::SQLite, platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
