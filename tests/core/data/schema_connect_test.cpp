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
    dm_.reset();
    database_.reset();
  }

  // Runs a statement on the test database through a connection of its own.
  void alterDatabase(const QString& sql) {
    {
      QSqlDatabase db = platform::openDatabase(database_->alias(), server_.user, server_.password,
                                               platform::OpenMode::Existing, "connect_test");
      platform::DbQuery(db).run(sql);
    }
    platform::closeDatabase("connect_test");
  }

  void writeMachineRegistry(const std::function<void(platform::Registry&)>& write) {
    platform::Registry registry(platform::RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
    write(registry);
  }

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
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_P(ConnectTest, AnAliasNameInOtherLetterCaseFindsTheSameAlias) {
  EXPECT_NO_THROW(dm_->ConnectToAlias(kAlias.toUpper()));
}

TEST_P(ConnectTest, AMissingAliasCannotConnect) {
  EXPECT_EQ(connectError("NoSuchAlias"), "Cannot Connect to QEL Database!\nAlias: NoSuchAlias");
  EXPECT_FALSE(dm_->QELDatabase().isOpen());
}

TEST_P(ConnectTest, AnEmptyAliasCannotConnect) {
  EXPECT_EQ(connectError(""), "Cannot Connect to QEL Database!\nAlias: ");
}

TEST_P(ConnectTest, AnAliasWhoseDatabaseIsGoneCannotConnect) {
  platform::DbAlias gone = database_->alias();
  gone.name = "Gone";
  gone.path = testsupport::folders().dataDir + "/gone.sqlite";
  gone.database = "qeldb_no_such_database";
  platform::writeAlias(gone);
  EXPECT_EQ(connectError("Gone"), "Cannot Connect to QEL Database!\nAlias: Gone");
  EXPECT_FALSE(QFile::exists(gone.path));
}

// Logins and servers exist on PostgreSQL only.
class ServerConnectTest : public ConnectTest {};

TEST_P(ServerConnectTest, AWrongLoginCannotConnect) {
  writeMachineRegistry([](platform::Registry& registry) { registry.writeString("User", "no_such_login"); });
  EXPECT_EQ(connectError(kAlias), "Cannot Connect to QEL Database!\nAlias: " + kAlias);
}

TEST_P(ServerConnectTest, AnUnreachableServerCannotConnect) {
  platform::DbAlias unreachable = database_->alias();
  unreachable.name = "Unreachable";
  unreachable.port = 1;
  platform::writeAlias(unreachable);
  EXPECT_EQ(connectError("Unreachable"), "Cannot Connect to QEL Database!\nAlias: Unreachable");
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
    dm_.reset();
    database_.reset();
    database_ = std::make_unique<testsupport::TestDatabase>(GetParam(), server_);
    dm_ = std::make_unique<TDMForm>();
    alterDatabase(QString("DROP TABLE %1").arg(c.table));
    const QString message = connectError(kAlias);
    EXPECT_TRUE(message.contains(c.table, Qt::CaseInsensitive)) << message.toStdString();
    const QString suffix = "\nAlias: " + kAlias + "\n" + LoadStr(6203);
    EXPECT_EQ(message.endsWith(suffix), !c.recognizedAsQelDb) << message.toStdString();
    EXPECT_FALSE(message.startsWith('\n'));
  }
}

TEST_P(ConnectTest, UnreadableConnectionSettingsAreReportedAndTheConnectionGoesOn) {
  writeMachineRegistry([](platform::Registry& registry) { registry.writeInteger("User", 7); });
  dm_->ConnectToAlias(kAlias);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown[0].text,
            "Unable to read from file 'QelDBAliases.ini'.\nDefault settings for database used...");
  EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::None);
  EXPECT_TRUE(dm_->QELDatabase().isOpen());
}

TEST_P(ConnectTest, AllocatingAKeyWithoutConnectionThrows) {
  EXPECT_THROW(dm_->NextKey("Cards"), platform::DbError);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectTest, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),
                         testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, ServerConnectTest, ::testing::Values(DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
