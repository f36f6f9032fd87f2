/*
 * Connects the data module through an alias and checks both the working case and the text and
 * state left by each failure. Every test starts with its own test database and a data module that
 * is not connected. A failure is arranged by changing the alias, the registry settings, the file
 * behind the alias or the tables, and connectError then returns the message of the QELDBError. The
 * failure tests for connections and missing tables also require that the database is closed and
 * that NextKey throws, so no key can come from a connection that was refused.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "platform/registry.h"
#include "support/db_fixture.h"
#include "support/test_env.h"

namespace {

using platform::DbEngine;

class ConnectTest : public ::testing::TestWithParam<DbEngine> {
protected:
  void SetUp() override {
    if (GetParam() == DbEngine::PostgreSQL) {
      const auto configured = testsupport::requirePgServer();
      if (!configured) {
        GTEST_SKIP();
      }
      server_ = *configured;
    }
    database_ = std::make_unique<testsupport::TestDatabase>(GetParam(), server_);
    dm_ = std::make_unique<TDMForm>();
  }
  void TearDown() override {
    // Released before the database, because the data module may still be connected to it.
    dm_.reset();
    database_.reset();
  }

  // Runs a statement on the test database through a connection of its own.
  void alterDatabase(const QString& sql) {
    {
      // The inner block destroys the connection object and the query before closeDatabase is
      // called, since Qt expects no user of a connection when it is removed.
      QSqlDatabase db = platform::openDatabase(database_->alias(), server_.user, server_.password,
                                               platform::OpenMode::Existing, "connect_test");
      platform::DbQuery(db).run(sql);
    }
    platform::closeDatabase("connect_test");
  }

  void writeMachineRegistry(const std::function<void(platform::Registry&)>& write) {
    platform::Registry registry(platform::RegistryScope::Machine);
    // True lets the key be created if it is not there. A failed ASSERT leaves just this helper,
    // and the test goes on with the failure recorded.
    ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
    write(registry);
  }

  // Returns the text of the expected error. If the connection succeeds, a failure is recorded and
  // the empty text makes the caller's checks fail too. An exception of another type is not caught
  // here and ends the test.
  QString connectError(const QString& alias) {
    try {
      dm_->ConnectToAlias(alias);
    } catch (const QELDBError& error) {
      return error.Message;
    }
    ADD_FAILURE() << "connected to " << alias.toStdString();
    return {};
  }

  testsupport::PgServer server_;
  std::unique_ptr<testsupport::TestDatabase> database_;
  std::unique_ptr<TDMForm> dm_;
};

const QString kAlias = testsupport::kTestAlias;

TEST_P(ConnectTest, ConnectsThroughTheAliasWithoutAnyMessage) {
  dm_->ConnectToAlias(kAlias);
  EXPECT_TRUE(dm_->IsReady());
  EXPECT_TRUE(dm_->QELDatabase().isOpen());
  // A successful connection must not show the user anything.
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_P(ConnectTest, AnAliasNameInOtherLetterCaseFindsTheSameAlias) {
  EXPECT_NO_THROW(dm_->ConnectToAlias(kAlias.toUpper()));
}

// A failed connection names the alias and then gives the reason.
struct FailureCase {
  const char* name;
  // Login and port mean nothing to a SQLite file, so these cases run on PostgreSQL alone.
  bool serverOnly;
  // Prepares the failure and returns the alias to connect to.
  std::function<QString()> arrange;
  const char* reason; // a part of the reason, in any letter case
};

TEST_P(ConnectTest, ConnectionFailuresSayWhy) {
  // The table is built anew for each run and is not static: its lambdas capture this test object,
  // and one reason depends on the engine.
  const FailureCase cases[] = {
      {"MissingAlias", false, [] { return QString("NoSuchAlias"); }, "no alias of that name"},
      {"EmptyAlias", false, [] { return QString(); }, "no alias of that name"},
      {"DatabaseGone", false,
       [this] {
         // Both the file path and the database name are made wrong, so the same case serves either
         // engine, whichever of the two it uses.
         platform::DbAlias gone = database_->alias();
         gone.name = "Gone";
         gone.path = testsupport::folders().dataDir + "/gone.sqlite";
         gone.database = "qeldb_no_such_database";
         platform::writeAlias(gone);
         return QString("Gone");
       },
       GetParam() == DbEngine::SQLite ? "not found" : "qeldb_no_such_database"},
      {"WrongLogin", true,
       [this] {
         writeMachineRegistry(
             [](platform::Registry& registry) { registry.writeString("User", "no_such_login"); });
         return kAlias;
       },
       "no_such_login"},
      {"UnreachableServer", true,
       [this] {
         platform::DbAlias unreachable = database_->alias();
         unreachable.name = "Unreachable";
         // The reason has to name the port, so the number set here is the one looked for in the
         // message.
         unreachable.port = 1;
         platform::writeAlias(unreachable);
         return QString("Unreachable");
       },
       "port 1"},
  };
  for (const FailureCase& c : cases) {
    if (c.serverOnly && GetParam() != DbEngine::PostgreSQL) {
      continue;
    }
    SCOPED_TRACE(c.name);
    // Starts from a working connection, so the failed attempt has to close it. Without this, the
    // check that the database is closed would pass on a module that was never connected.
    dm_->ConnectToAlias(kAlias);
    const QString alias = c.arrange();
    const QString message = connectError(alias);
    // For the alias Gone the text starts with "Cannot Connect to QEL Database!", then "Alias:
    // Gone", and the reason begins on the third line. The empty alias still gets its own line.
    const QString prefix = "Cannot Connect to QEL Database!\nAlias: " + alias + "\n";
    EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
    EXPECT_TRUE(message.mid(prefix.size()).contains(c.reason, Qt::CaseInsensitive)) << message.toStdString();
    // This is Qt's text for a missing driver plugin. It would mean that the case failed for
    // another reason than the one arranged.
    EXPECT_FALSE(message.contains("Driver not loaded")) << message.toStdString();
    EXPECT_FALSE(dm_->QELDatabase().isOpen());
    // The key allocator of the closed connection is gone with it.
    try {
      dm_->NextKey("Visits");
      ADD_FAILURE() << "a key without a connection";
    } catch (const platform::DbError& error) {
      EXPECT_TRUE(error.message().contains("not connected")) << error.message().toStdString();
    }
    // Takes back the login written by WrongLogin. Otherwise the next round could not make its
    // first, good connection.
    writeMachineRegistry([](platform::Registry& registry) { registry.deleteValue("User"); });
  }
}

TEST_P(ConnectTest, AGoneDatabaseFileIsNotCreated) {
  platform::DbAlias gone = database_->alias();
  gone.name = "Gone";
  gone.path = testsupport::folders().dataDir + "/gone.sqlite";
  gone.database = "qeldb_no_such_database";
  platform::writeAlias(gone);
  // The message is not needed here, but the call still records a failure if the connection
  // succeeds. SQLite normally creates a missing file on opening, which is what the next line rules
  // out.
  connectError("Gone");
  EXPECT_FALSE(QFile::exists(gone.path));
}

struct BadFileCase {
  const char* name;
  QByteArray content;
};

// Files lie behind SQLite aliases only.
class SQLiteConnectTest : public ConnectTest {};

TEST_P(SQLiteConnectTest, AFileThatIsNoSQLiteDatabaseIsRefusedUnchanged) {
  // SQLite itself accepts an empty file as a new database, so refusing it needs a check of its
  // own. WrongHeader differs from the real header in one character, 2 in place of 3, and is filled
  // up from 16 to 4096 bytes, so neither its size nor its first letters give it away.
  const BadFileCase cases[] = {
      {"EmptyFile", {}},
      {"TextFile", "Driver=SQLite\n"},
      {"WrongHeader", QByteArray("SQLite format 2\0", 16) + QByteArray(4080, 0)},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DbAlias bad = database_->alias();
    bad.name = "BadFile";
    bad.path = testsupport::folders().scratch + "/bad.sqlite";
    {
      // The block closes the file, so its content is written out before the connection reads it.
      QFile file(bad.path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    platform::writeAlias(bad);
    const QString message = connectError("BadFile");
    EXPECT_TRUE(message.contains("not a SQLite database")) << message.toStdString();
    QFile file(bad.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opening must not have written a header or turned the file into a database.
    EXPECT_EQ(file.readAll(), c.content);
    EXPECT_FALSE(QFile::exists(bad.path + "-wal"));
    EXPECT_FALSE(dm_->QELDatabase().isOpen());
  }
}

struct MissingTableCase {
  const char* name;
  const char* table;
  bool recognizedAsQelDb; // whether the first check (Groups, Persons, testref) passes
};

TEST_P(ConnectTest, AMissingTableFailsWithTheEngineMessage) {
  static const MissingTableCase cases[] = {
      {"Groups", "Groups", false},  {"Persons", "Persons", false}, {"Testref", "testref", false},
      {"SKeys", "SKeys", true},     {"ExercP", "ExercP", true},    {"Cards", "Cards", true},
      {"TrProgs", "TrProgs", true}, {"ExercSS", "ExercSS", true},
  };
  for (const MissingTableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A dropped table cannot be put back, so each case gets a new database. The old module goes
    // first to release its connection.
    dm_.reset();
    database_.reset();
    database_ = std::make_unique<testsupport::TestDatabase>(GetParam(), server_);
    dm_ = std::make_unique<TDMForm>();
    alterDatabase(QString("DROP TABLE %1").arg(c.table));
    const QString message = connectError(kAlias);
    // Letter case is ignored because PostgreSQL folds unquoted names to lower case and reports a
    // missing ExercP as exercp.
    EXPECT_TRUE(message.contains(c.table, Qt::CaseInsensitive)) << message.toStdString();
    const QString suffix = "\nAlias: " + kAlias + "\n" + LoadStr(6203);
    // The comparison works both ways. Without Groups the message must end with the alias and
    // string 6203; without Cards, where the first check passes, that ending must be absent.
    EXPECT_EQ(message.endsWith(suffix), !c.recognizedAsQelDb) << message.toStdString();
    EXPECT_FALSE(message.startsWith('\n'));
    // Nothing may be stored in a database that failed the checks.
    EXPECT_FALSE(dm_->QELDatabase().isOpen());
    EXPECT_THROW(dm_->NextKey("Visits"), platform::DbError);
  }
}

TEST_P(ConnectTest, UnreadableConnectionSettingsAreReportedAndTheConnectionGoesOn) {
  // The login is stored as a number where text is expected, so reading it fails. The user gets one
  // message, and the connection is made with the default settings.
  writeMachineRegistry([](platform::Registry& registry) { registry.writeInteger("User", 7); });
  dm_->ConnectToAlias(kAlias);
  // ASSERT stops the test here, because the next lines would read past the end of an empty list.
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].text,
            "Unable to read from file 'QelDBAliases.ini'.\nDefault settings for database used...");
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::None);
  EXPECT_TRUE(dm_->QELDatabase().isOpen());
}

TEST_P(ConnectTest, AllocatingAKeyWithoutConnectionThrows) {
  // Nothing has been connected yet in this test, so the module must answer with an error before
  // any key allocator exists.
  EXPECT_THROW(dm_->NextKey("Cards"), platform::DbError);
}

// Just the bad-file test runs under this name, and just for SQLite; the tests of ConnectTest are
// not run again.
INSTANTIATE_TEST_SUITE_P(Engines, SQLiteConnectTest, ::testing::Values(DbEngine::SQLite),
                         testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, ConnectTest, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
