/*
 * Gives each storage test its own database and a data module connected to it. The engine decides
 * the path: SQLite gets a fresh file in the test's data folder, PostgreSQL a new uniquely named
 * database on the server that the environment variables describe. Creation finishes by writing the
 * alias, and SetUp connects DMForm through that alias afterwards, so the order matters. TearDown
 * goes the opposite way: form, connection, database. Setup and administrative work run on two
 * separately named connections, apart from the one the tests use.
 */
#include "support/db_fixture.h"

#include "core/data/schema.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

namespace testsupport {

namespace {

// Separate connection names keep this work from replacing the program's own open connection.
constexpr const char* kAdminConnection = "qeldb_test_admin";
constexpr const char* kSetupConnection = "qeldb_test_setup";

// FAIL() returns from the function it stands in and so compiles only in a void function;
// requirePgServer returns a value and has to call it through here.
void FailFatally(const char* why) { FAIL() << why; }

platform::DbAlias pgAlias(const PgServer& server, const QString& database) {
  platform::DbAlias alias;
  alias.name = QLatin1String(kTestAlias);
  alias.engine = platform::DbEngine::PostgreSQL;
  alias.host = server.host;
  alias.port = server.port;
  alias.database = database;
  return alias;
}

// Runs one statement on the server's maintenance database.
void adminExec(const PgServer& server, const QString& sql) {
  {
    // The inner block ends the life of the QSqlDatabase handle before closeDatabase, because Qt
    // expects no handle in use when a connection is removed.
    QSqlDatabase admin =
        platform::openDatabase(pgAlias(server, QStringLiteral("postgres")), server.user, server.password,
                               platform::OpenMode::Existing, QLatin1String(kAdminConnection));
    platform::DbQuery(admin).run(sql);
  }
  platform::closeDatabase(QLatin1String(kAdminConnection));
}

} // namespace

std::optional<PgServer> pgServerFromEnvironment() {
  PgServer server;
  server.host = qEnvironmentVariable("QELDB_TEST_PG_HOST");
  server.port = qEnvironmentVariableIntValue("QELDB_TEST_PG_PORT");
  server.user = qEnvironmentVariable("QELDB_TEST_PG_USER");
  server.password = qEnvironmentVariable("QELDB_TEST_PG_PASSWORD");
  // An unset or non-numeric port reads as 0 and so counts as no server. An empty password is
  // accepted.
  if (server.host.isEmpty() || server.port <= 0 || server.user.isEmpty()) {
    return std::nullopt;
  }
  return server;
}

std::optional<PgServer> requirePgServer() {
  std::optional<PgServer> server = pgServerFromEnvironment();
  if (!server) {
    const char* why = "no PostgreSQL server for tests: set QELDB_TEST_PG_HOST, QELDB_TEST_PG_PORT and "
                      "QELDB_TEST_PG_USER (scripts/test starts one)";
    if (StrictRun()) {
      // Fatal, so that a fixture's SetUp that sees it does not run the test body.
      FailFatally(why);
    } else {
      GTEST_LOG_(WARNING) << why;
    }
    return std::nullopt;
  }
  // The program's own login comes from the registry preferences, which tests
  // leave empty; the client library then takes the login from here.
  qputenv("PGUSER", server->user.toUtf8());
  // With no password given, PGPASSWORD keeps whatever value the process already has.
  if (!server->password.isEmpty()) {
    qputenv("PGPASSWORD", server->password.toUtf8());
  }
  return server;
}

// --- TestDatabase ----------------------------------------------------------

TestDatabase::TestDatabase(platform::DbEngine engine, const PgServer& server) {
  create(engine, server, true);
}

std::unique_ptr<TestDatabase> TestDatabase::createEmpty(platform::DbEngine engine, const PgServer& server) {
  std::unique_ptr<TestDatabase> database(new TestDatabase);
  database->create(engine, server, false);
  return database;
}

// Shared by the public constructor and createEmpty. The server is kept because the destructor
// needs its login again to drop the database.
void TestDatabase::create(platform::DbEngine engine, const PgServer& server, bool withSchema) {
  server_ = server;
  if (engine == platform::DbEngine::SQLite) {
    alias_.name = QLatin1String(kTestAlias);
    alias_.engine = platform::DbEngine::SQLite;
    alias_.path = folders().dataDir + QStringLiteral("/qeldb-test.sqlite");
    // SQLite keeps recent writes in the -wal and -shm files beside the database, so leftovers of
    // an earlier run must go together with the main file. A file that does not exist is no error
    // here.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      QFile::remove(alias_.path + suffix);
    }
  } else {
    // The process id and a random number in base 36 keep parallel runs apart: process 4242 with
    // the number 35 gives qeldb_t_4242_z. The name holds just lower-case letters, digits and
    // underscores, so it can stand unquoted in the SQL.
    const QString name = QStringLiteral("qeldb_t_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 0, 36);
    // PostgreSQL accepts an encoding that differs from template1's only when the copy is made from
    // template0.
    adminExec(server, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
    alias_ = pgAlias(server, name);
  }
  {
    QSqlDatabase setup =
        platform::openDatabase(alias_, server.user, server.password, platform::OpenMode::CreateIfMissing,
                               QLatin1String(kSetupConnection));
    if (withSchema) {
      Schema::CreateSchema(setup);
    }
  }
  platform::closeDatabase(QLatin1String(kSetupConnection));
  platform::writeAlias(alias_);
}

TestDatabase::~TestDatabase() {
  // An SQLite file stays on disk until the next create removes it.
  if (alias_.engine != platform::DbEngine::PostgreSQL) {
    return;
  }
  try {
    // FORCE ends connections that are still open, which would otherwise make the server refuse the
    // drop. A DbError must not leave the destructor, as that would end the whole test program, so
    // it becomes a test failure.
    adminExec(server_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(alias_.database));
  } catch (const platform::DbError& error) {
    ADD_FAILURE() << "could not drop the test database: " << error.message().toStdString();
  }
}

// --- DbFixture -------------------------------------------------------------

void DbFixture::SetUp() {
  PgServer server;
  if (isPostgres()) {
    std::optional<PgServer> configured = requirePgServer();
    if (!configured) {
      // Returns from SetUp with both pointers still null. GoogleTest calls TearDown all the same,
      // and resetting a null pointer does nothing.
      GTEST_SKIP() << "PostgreSQL server not configured";
    }
    server = *configured;
  }
  database_ = std::make_unique<TestDatabase>(engine(), server);
  dmForm_ = std::make_unique<TDMForm>();
  // Set before connecting, so that code reached from ConnectToAlias already finds the global form.
  DMForm = dmForm_.get();
  dmForm_->ConnectToAlias(QLatin1String(kTestAlias));
}

void DbFixture::TearDown() {
  // The form goes first, while its connection still exists, and the database last, once the test
  // no longer uses it.
  dmForm_.reset();
  platform::closeDatabase();
  database_.reset();
}

void DbFixture::exec(const QString& sql, const QVariantMap& params) {
  platform::DbQuery query(db());
  if (params.isEmpty()) {
    query.run(sql);
    return;
  }
  query.prepare(sql);
  for (auto it = params.begin(); it != params.end(); ++it) {
    query.bind(it.key(), it.value());
  }
  query.exec();
}

QVariant DbFixture::scalar(const QString& sql, const QVariantMap& params) {
  platform::DbQuery query(db());
  query.prepare(sql);
  for (auto it = params.begin(); it != params.end(); ++it) {
    query.bind(it.key(), it.value());
  }
  query.exec();
  // A new result stands before its first row, so next() must succeed before a value is read.
  return query.next() ? query.value(0) : QVariant();
}

// GoogleTest puts this into the test's name, which allows letters, digits and underscores and must
// differ for each parameter.
std::string engineName(const ::testing::TestParamInfo<platform::DbEngine>& info) {
  return info.param == platform::DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

} // namespace testsupport

namespace platform {
// GoogleTest finds PrintTo through the argument's namespace, so it has to be declared beside
// DbEngine and not in testsupport.
void PrintTo(const DbEngine& engine, std::ostream* os) {
  *os << (engine == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite");
}
} // namespace platform

namespace QELDB {
void PrintTo(const GroupInfo& g, std::ostream* os) {
  *os << QStringList{g.ID,           g.Name,           g.ContactFirstName, g.ContactLastName,
                     g.ContactPhone, g.AdditionalInfo, g.ContactEmail}
             .join(" | ")
             .toStdString();
}

void PrintTo(const PersonInfo& p, std::ostream* os) {
  *os << QStringList{p.ID,
                     p.GroupID,
                     p.FirstName,
                     p.LastName,
                     p.StreetAddress,
                     p.PostCode,
                     p.Town,
                     p.Country,
                     p.Phone,
                     p.AdditionalInfo,
                     p.Email,
                     QString::number(p.DateOfBirth),
                     QString::number(p.Weight),
                     QString::number(p.Height),
                     p.Sex}
             .join(" | ")
             .toStdString();
}
} // namespace QELDB
