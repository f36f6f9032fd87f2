#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <ostream>

#include "core/data/dmform.h"
#include "platform/db.h"

namespace testsupport {

// The alias that every storage test connects through.
inline constexpr const char* kTestAlias = "QelTest";

// Where a PostgreSQL server for tests is found: QELDB_TEST_PG_HOST,
// QELDB_TEST_PG_PORT, QELDB_TEST_PG_USER (and QELDB_TEST_PG_PASSWORD if any).
struct PgServer {
  QString host;
  int port = 0;
  QString user;
  QString password;
};
// The server named by the environment, or nothing when it names none.
std::optional<PgServer> pgServerFromEnvironment();

// A fresh empty database of the current schema for the running test, with
// the alias kTestAlias in "QelDBAliases.ini" pointing at it. PostgreSQL
// databases are dropped when the object goes.
class TestDatabase {
public:
  TestDatabase(platform::DbEngine engine, const PgServer& server = {});
  ~TestDatabase();

  const platform::DbAlias& alias() const { return alias_; }
  // Creates the database without any table (for tests of the schema itself).
  static std::unique_ptr<TestDatabase> createEmpty(platform::DbEngine engine, const PgServer& server = {});

private:
  TestDatabase() = default;
  void create(platform::DbEngine engine, const PgServer& server, bool withSchema);

  platform::DbAlias alias_;
  PgServer server_;
};

// A storage test on one engine: a fresh database of the current schema,
// DMForm connected to it through kTestAlias. On PostgreSQL the test skips
// with a message when no server is configured, and fails when CI=true.
class DbFixture : public ::testing::TestWithParam<platform::DbEngine> {
protected:
  void SetUp() override;
  void TearDown() override;

  platform::DbEngine engine() const { return GetParam(); }
  bool isPostgres() const { return engine() == platform::DbEngine::PostgreSQL; }
  TDMForm& dm() { return *dmForm_; }
  QSqlDatabase db() const { return platform::database(); }
  const platform::DbAlias& alias() const { return database_->alias(); }

  // Runs a statement with named parameters on the test's database.
  void exec(const QString& sql, const QVariantMap& params = {});
  // The first column of the first row of a query (invalid when no row).
  QVariant scalar(const QString& sql, const QVariantMap& params = {});

private:
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<TDMForm> dmForm_;
};

// Skips (or, under CI, fails) a PostgreSQL case without a configured server.
// Returns the server when there is one.
std::optional<PgServer> requirePgServer();

std::string engineName(const ::testing::TestParamInfo<platform::DbEngine>& info);

} // namespace testsupport

namespace platform {
void PrintTo(const DbEngine& engine, std::ostream* os);
}

namespace QELDB {
void PrintTo(const GroupInfo& group, std::ostream* os);
void PrintTo(const PersonInfo& person, std::ostream* os);
} // namespace QELDB

// Runs every test of `suite` (a DbFixture or a fixture derived from it) on both engines.
#define QELDB_INSTANTIATE_ON_BOTH_ENGINES(suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                                   \
                           ::testing::Values(platform::DbEngine::SQLite, platform::DbEngine::PostgreSQL),    \
                           testsupport::engineName)
