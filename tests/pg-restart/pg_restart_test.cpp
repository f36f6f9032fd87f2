#include "platform/db.h"
#include "support/db_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using platform::DbEngine;

// The server of the test run, as scripts/test describes it: pg_ctl, the data
// folder, the log, the server's options and the account that runs it.
struct ServerControl {
  QString pgCtl;
  QString data;
  QString log;
  QString options;
  QString runAs;
};

std::optional<ServerControl> serverControl() {
  ServerControl control{qEnvironmentVariable("QELDB_TEST_PG_CTL"), qEnvironmentVariable("QELDB_TEST_PG_DATA"),
                        qEnvironmentVariable("QELDB_TEST_PG_LOG"),
                        qEnvironmentVariable("QELDB_TEST_PG_OPTIONS"),
                        qEnvironmentVariable("QELDB_TEST_PG_RUN_AS")};
  if (control.pgCtl.isEmpty() || control.data.isEmpty() || control.log.isEmpty()) {
    return std::nullopt;
  }
  return control;
}

// Runs pg_ctl with `arguments` as the server's account; true when it succeeded.
bool PgCtl(const ServerControl& control, QStringList arguments) {
  arguments.prepend(control.data);
  arguments.prepend(QStringLiteral("-D"));
  QString program = control.pgCtl;
  if (!control.runAs.isEmpty()) {
    arguments = QStringList{QStringLiteral("-u"), control.runAs, QStringLiteral("--"), program} + arguments;
    program = QStringLiteral("runuser");
  }
  QProcess process;
  process.start(program, arguments);
  const bool finished = process.waitForStarted(10000) && process.waitForFinished(90000);
  if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "pg_ctl " << arguments.join(u' ').toStdString() << ": "
                  << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

bool StopServer(const ServerControl& control) {
  return PgCtl(control,
               {QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool StartServer(const ServerControl& control) {
  return PgCtl(control,
               {QStringLiteral("-l"), control.log, QStringLiteral("-o"), control.options,
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
}

// The data module connected to a fresh database on the run's server, which the
// test then stops and starts.
class ServerRestartTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    control_ = serverControl();
    if (!control_) {
      if (testsupport::StrictRun()) {
        FAIL() << "scripts/test names no server control (QELDB_TEST_PG_CTL, QELDB_TEST_PG_DATA, "
                  "QELDB_TEST_PG_LOG)";
      }
      GTEST_SKIP() << "no server control; run through scripts/test";
    }
    DbFixture::SetUp();
  }

  void TearDown() override {
    if (control_ && stopped_) {
      StartServer(*control_); // the next test and the fixture's clean-up need the server
    }
    DbFixture::TearDown();
  }

  bool stop() {
    stopped_ = StopServer(*control_);
    return stopped_;
  }
  bool start() {
    const bool started = StartServer(*control_);
    stopped_ = !started;
    return started;
  }
  bool restart() { return stop() && start(); }

  QELDB::GroupInfo group(const QString& id, const QString& name) {
    QELDB::GroupInfo info;
    info.ID = id;
    info.Name = name;
    return info;
  }

  std::optional<ServerControl> control_;
  bool stopped_ = false;
};

TEST_P(ServerRestartTest, NextOperationAfterARestartRunsOnANewConnection) {
  dm().InsertGroup(group("GROUPAAA", "Mornings"));
  const int keyBefore = dm().NextKey("Visits");
  ASSERT_TRUE(restart());
  QELDB::GroupInfo read;
  EXPECT_NO_THROW(dm().ReadGroupInfo("GROUPAAA", read));
  EXPECT_EQ(read.Name, "Mornings");
  EXPECT_EQ(dm().NextKey("Visits"), keyBefore + 1);
  EXPECT_FALSE(platform::connectionLost(db()));
}

TEST_P(ServerRestartTest, KeyAllocatorIsTheFirstToMeetTheNewServer) {
  const int keyBefore = dm().NextKey("Visits");
  ASSERT_TRUE(restart());
  EXPECT_EQ(dm().NextKey("Visits"), keyBefore + 1);
  EXPECT_NO_THROW(dm().InsertGroup(group("GROUPBBB", "Evenings")));
}

TEST_P(ServerRestartTest, OperationWhileTheServerIsDownFailsNamingTheCause) {
  ASSERT_TRUE(stop());
  QELDB::GroupInfo read;
  try {
    dm().ReadGroupInfo("GROUPAAA", read);
    ADD_FAILURE() << "read with the server stopped";
  } catch (const QELDBError& error) {
    EXPECT_TRUE(error.Message.contains("connection to the database server was lost"))
        << error.Message.toStdString();
    EXPECT_FALSE(error.Message.contains("Driver not loaded")) << error.Message.toStdString();
  }
  try {
    dm().NextKey("Visits");
    ADD_FAILURE() << "key allocated with the server stopped";
  } catch (const platform::DbError& error) {
    EXPECT_TRUE(error.message().contains("connection to the database server was lost"))
        << error.message().toStdString();
    EXPECT_FALSE(error.message().contains("Driver not loaded")) << error.message().toStdString();
  }
  ASSERT_TRUE(start());
  EXPECT_NO_THROW(dm().InsertGroup(group("GROUPCCC", "Noon")));
  EXPECT_GT(dm().NextKey("Visits"), 0);
}

TEST_P(ServerRestartTest, TransactionCutByARestartStoresNothingAndTheNextOneDoes) {
  {
    platform::Transaction transaction(db());
    exec("INSERT INTO Groups (ID, Name) VALUES ('GROUPDDD', 'Lost')");
    ASSERT_TRUE(restart());
    EXPECT_THROW(exec("INSERT INTO Groups (ID, Name) VALUES ('GROUPEEE', 'Lost too')"), platform::DbError);
  }
  EXPECT_FALSE(scalar("SELECT Name FROM Groups WHERE ID = 'GROUPDDD'").isValid());
  EXPECT_NO_THROW(dm().InsertGroup(group("GROUPFFF", "Stored")));
  EXPECT_EQ(scalar("SELECT Name FROM Groups WHERE ID = 'GROUPFFF'").toString(), "Stored");
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerRestartTest, ::testing::Values(DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
