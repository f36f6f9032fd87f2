#include "platform/db.h"
#include "support/db_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <functional>
#include <vector>

#include <sys/types.h>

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

// The statements a desk keeps prepared for its visits were made on the connection the restart ended; the
// logout and the exercises after it are stored through the new one.
TEST_P(ServerRestartTest, AVisitLoggedInBeforeARestartIsLoggedOutAndItsExercisesStoredAfterIt) {
  exec("INSERT INTO Persons (ID, FirstName, LastName) VALUES ('PERSONAA', 'Anna', 'Aalto')");
  MemberCard card;
  card.CardID = 4711;
  card.PersonID = QStringLiteral("PERSONAA");
  Qel_Training_Exercise planned;
  planned.name = QStringLiteral("Press");
  planned.machineID = 4;
  planned.numberOfSets = 1;
  planned.sets[0] = {60, 5, 120};
  Qel_Performed_Exercise performed;
  performed.name = planned.name;
  performed.machineID = planned.machineID;
  performed.numberOfSets = 1;
  performed.sets[0] = {60, 5, 130, 120, QStringLiteral("01:30")};
  const auto storeExercises = [&](int visitID) {
    std::vector<Monark_Training_Exercise> bikes(1);
    bikes[0].name = QStringLiteral("Intervals");
    std::vector<Monark_Performed_Exercise> bikesDone;
    std::vector<Qel_Training_Exercise> plannedList{planned};
    std::vector<Qel_Performed_Exercise> performedList{performed};
    return dm().SaveVisitExercises(visitID, card, bikes, bikesDone, plannedList, performedList);
  };
  const auto visitOf = [&](double day) {
    VisitData visit;
    visit.Card = &card;
    visit.PersonID = card.PersonID;
    visit.Login = day + 0.4;
    return visit;
  };
  // An earlier visit, stored whole, makes the desk keep its statements; its logout, a statement that
  // commits by itself, is the last before the restart.
  VisitData earlier = visitOf(46000);
  dm().SaveVisit(earlier, true);
  ASSERT_TRUE(storeExercises(earlier.VisitID));
  VisitData visit = visitOf(46001);
  dm().SaveVisit(visit, true);
  earlier.Logout = earlier.Login + 0.05;
  dm().SaveVisit(earlier, false);

  ASSERT_TRUE(restart());
  visit.Logout = visit.Login + 0.05;
  visit.Comments = QStringLiteral("after the restart");
  EXPECT_NO_THROW(dm().SaveVisit(visit, false));
  EXPECT_TRUE(storeExercises(visit.VisitID));
  VisitData later = visitOf(46002);
  EXPECT_NO_THROW(dm().SaveVisit(later, true));
  EXPECT_GT(later.VisitID, visit.VisitID);

  EXPECT_EQ(scalar("SELECT Comments FROM Visits WHERE VisitID = :v", {{":v", visit.VisitID}}).toString(),
            "after the restart");
  for (const char* table : {"ExercC", "ExercP", "ExercCM"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VisitID = :v").arg(table),
                     {{":v", visit.VisitID}})
                  .toInt(),
              1);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercPSets S INNER JOIN ExercP P ON (P.ExercPID = S.ExercPID) "
                   "WHERE P.VisitID = :v",
                   {{":v", visit.VisitID}})
                .toInt(),
            1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerRestartTest, ::testing::Values(DbEngine::PostgreSQL),
                         testsupport::engineName);

// --- A server that does not answer in time ----------------------------------------

// The processes of the server of the test run: the postmaster (from its pid file) and its children.
std::vector<pid_t> serverProcesses(const ServerControl& control) {
  std::vector<pid_t> processes;
  QFile pidFile(control.data + QStringLiteral("/postmaster.pid"));
  if (!pidFile.open(QIODevice::ReadOnly)) {
    return processes;
  }
  const pid_t postmaster = QString::fromLatin1(pidFile.readLine()).trimmed().toInt();
  if (postmaster <= 0) {
    return processes;
  }
  processes.push_back(postmaster);
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
  for (const QString& entry : entries) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!number || !stat.open(QIODevice::ReadOnly)) {
      continue;
    }
    // "pid (name) state ppid ...": the name may hold blanks, the fields after its ')' do not.
    const QString line = QString::fromLatin1(stat.readAll());
    const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() > 1 && fields[1].toInt() == postmaster) {
      processes.push_back(pid);
    }
  }
  return processes;
}

// Stops processes with SIGSTOP for its scope (or until resume()), as a host under load or a debugger
// would; whatever happens, they go on afterwards.
class PausedProcesses {
public:
  explicit PausedProcesses(std::vector<pid_t> processes) : processes_(std::move(processes)) {
    for (const pid_t pid : processes_) {
      ::kill(pid, SIGSTOP);
    }
  }
  ~PausedProcesses() { resume(); }
  void resume() {
    for (const pid_t pid : processes_) {
      ::kill(pid, SIGCONT);
    }
    processes_.clear();
  }

private:
  std::vector<pid_t> processes_;
};

constexpr int kResponseTimeout = 2;

// The data module connected through an alias whose ResponseTimeout is a few seconds.
class ServerTimeLimitTest : public ServerRestartTest {
protected:
  void SetUp() override {
    ServerRestartTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    platform::DbAlias limited = alias();
    limited.responseTimeoutSeconds = kResponseTimeout;
    platform::writeAlias(limited);
    dm().ConnectToAlias(limited.name);
    dm().InsertGroup(group("GROUPAAA", "Mornings"));
  }

  // Runs `operation`, which must fail with a message that holds `cause`, within the time limit and
  // a little more for the machine; the message's text is given back.
  QString expectFailsInTime(const std::function<void()>& operation, const char* cause, qint64 atLeastMs) {
    QElapsedTimer waited;
    waited.start();
    QString message;
    try {
      operation();
      ADD_FAILURE() << "the operation succeeded";
    } catch (const platform::DbError& error) {
      message = error.message();
    } catch (const QELDBError& error) {
      message = error.Message;
    }
    const qint64 elapsed = waited.elapsed();
    EXPECT_TRUE(message.contains(QLatin1String(cause))) << message.toStdString();
    if (atLeastMs > 0) {
      EXPECT_TRUE(message.contains(QStringLiteral("%1 seconds").arg(kResponseTimeout)))
          << message.toStdString();
    }
    EXPECT_GE(elapsed, atLeastMs);
    EXPECT_LE(elapsed, kResponseTimeout * 1000 + 1500) << message.toStdString();
    return message;
  }

  QString groupName(const QString& id) {
    QELDB::GroupInfo read;
    dm().ReadGroupInfo(id, read);
    return read.Name;
  }

  // A session of another desk on the test's database.
  QSqlDatabase otherDesk() {
    return platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {}, platform::OpenMode::Existing,
                                  QStringLiteral("other_desk"));
  }
};

TEST_P(ServerTimeLimitTest, APausedBackendIsGivenUpAndTheTransactionStoresNothing) {
  const int backend = scalar("SELECT pg_backend_pid()").toInt();
  ASSERT_GT(backend, 0);
  {
    platform::Transaction transaction(db());
    exec("INSERT INTO Groups (ID, Name) VALUES ('GROUPBBB', 'Half stored')");
    PausedProcesses paused({static_cast<pid_t>(backend)});
    expectFailsInTime([&] { exec("UPDATE Groups SET Name = 'Changed' WHERE ID = 'GROUPAAA'"); },
                      "did not answer within", kResponseTimeout * 1000 - 200);
    // The transaction guard goes while the server is still paused.
  }
  EXPECT_NO_THROW(dm().InsertGroup(group("GROUPCCC", "Stored")));
  EXPECT_EQ(groupName("GROUPCCC"), "Stored");
  EXPECT_EQ(groupName("GROUPAAA"), "Mornings");
  EXPECT_FALSE(scalar("SELECT Name FROM Groups WHERE ID = 'GROUPBBB'").isValid());
}

TEST_P(ServerTimeLimitTest, APausedServerIsGivenUpAndTheNextOperationWorksWhenItAnswers) {
  std::vector<pid_t> processes = serverProcesses(*control_);
  ASSERT_GE(processes.size(), 2u) << "the server's processes were not found";
  PausedProcesses paused(std::move(processes));
  expectFailsInTime([&] { groupName("GROUPAAA"); }, "did not answer within", kResponseTimeout * 1000 - 200);
  // Connecting again to a server that still does not answer is bounded too, and so is the key
  // allocator's own connection.
  expectFailsInTime([&] { dm().InsertGroup(group("GROUPBBB", "Paused")); }, "cannot be made again", 0);
  expectFailsInTime([&] { dm().NextKey("Visits"); }, "did not answer within", kResponseTimeout * 1000 - 200);
  paused.resume();
  EXPECT_NO_THROW(dm().InsertGroup(group("GROUPCCC", "Stored")));
  EXPECT_EQ(groupName("GROUPCCC"), "Stored");
  EXPECT_GT(dm().NextKey("Visits"), 0);
}

struct HeldLockCase {
  const char* name;
  const char* otherDesksLock; // statement of the other desk's open transaction
  std::function<void(TDMForm&)> operation;
};

TEST_P(ServerTimeLimitTest, ALockHeldByAnotherDeskEndsTheWaitNamingIt) {
  const HeldLockCase cases[] = {
      {"a group's row", "UPDATE Groups SET Name = 'Other desk' WHERE ID = 'GROUPAAA'",
       [](TDMForm& dm) {
         QELDB::GroupInfo info;
         info.ID = "GROUPAAA";
         info.Name = "This desk";
         dm.UpdateGroup(info);
       }},
      {"a key counter", "UPDATE SKeys SET NextKey = NextKey WHERE TableName = 'Visits'",
       [](TDMForm& dm) { dm.NextKey("Visits"); }},
      {"a table", "LOCK TABLE Persons IN ACCESS EXCLUSIVE MODE",
       [](TDMForm& dm) {
         QELDB::PersonInfo read;
         dm.ReadPersonInfo("PERSONAA", read);
       }},
  };
  dm().NextKey("Visits"); // the counter row
  for (const HeldLockCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      QSqlDatabase other = otherDesk();
      QSqlQuery lock(other);
      ASSERT_TRUE(lock.exec("BEGIN")) << lock.lastError().text().toStdString();
      ASSERT_TRUE(lock.exec(QLatin1String(c.otherDesksLock))) << lock.lastError().text().toStdString();
      const QString message =
          expectFailsInTime([&] { c.operation(dm()); }, "Another user of the database held the data needed",
                            kResponseTimeout * 1000 * 8 / 10 - 100);
      // The server waits 0.8 of the limit for a lock; the message says how long that was.
      EXPECT_TRUE(message.contains(QStringLiteral("for longer than %1 seconds").arg(kResponseTimeout * 0.8)))
          << message.toStdString();
      ASSERT_TRUE(lock.exec("ROLLBACK"));
    }
    platform::closeDatabase(QStringLiteral("other_desk"));
    EXPECT_NO_THROW(c.operation(dm()));
  }
}

TEST_P(ServerTimeLimitTest, AStatementLongerThanTheLimitIsEndedByTheServer) {
  const QString message =
      expectFailsInTime([&] { exec("SELECT pg_sleep(30)"); }, "did not finish the statement within",
                        kResponseTimeout * 1000 * 9 / 10 - 100);
  // The server ends a statement at 0.9 of the limit; the message says how long that was.
  EXPECT_TRUE(message.contains(QStringLiteral("within %1 seconds").arg(kResponseTimeout * 0.9)))
      << message.toStdString();
  EXPECT_EQ(groupName("GROUPAAA"), "Mornings");
  EXPECT_FALSE(platform::connectionLost(db()));
}

struct SlowReadCase {
  const char* name;
  bool plain; // run as a plain statement (prepareDirect) rather than a prepared one
};

// A desk that reads a long result more slowly than the limit is not a server that does not answer:
// neither the server's limit on the statement nor the desk's own watch ends it, however long the
// reading takes, and every row arrives in order.
TEST_P(ServerTimeLimitTest, ADeskReadingALongResultSlowlyIsNotCutOff) {
  const SlowReadCase cases[] = {{"prepared", false}, {"plain", true}};
  // Far more than the sockets' buffers hold, so that a server sending rows as the desk asks for them
  // would be kept waiting by the desk.
  constexpr int kRows = 24000;
  const QString sql = QStringLiteral(
      "SELECT g AS N, repeat('x', 2000) AS Filler FROM generate_series(1, :Rows) g ORDER BY g");
  for (const SlowReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DbQuery query(db());
    if (c.plain) {
      query.prepareDirect(sql);
    } else {
      query.prepare(sql);
    }
    QElapsedTimer reading;
    reading.start();
    query.bind(QStringLiteral(":Rows"), kRows).exec();
    int rows = 0;
    try {
      while (query.next()) {
        ++rows;
        ASSERT_EQ(query.integer(0), rows);
        // At least 0.125 ms a row, as a desk that draws what it reads: the whole reading takes longer
        // than the limit.
        if (rows % 8 == 0) {
          QThread::usleep(1000);
        }
      }
    } catch (const platform::DbError& error) {
      ADD_FAILURE() << "after " << rows << " rows: " << error.message().toStdString();
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_GT(reading.elapsed(), kResponseTimeout * 1000 + 500);
    EXPECT_FALSE(platform::connectionLost(db()));
  }
  EXPECT_EQ(groupName("GROUPAAA"), "Mornings");
}

TEST_P(ServerTimeLimitTest, AMaintenanceProgramsLeastTimeOutlastsTheAliasLimit) {
  struct Restore {
    ~Restore() { platform::setMinimumResponseTimeout(0); }
  } restore;
  platform::setMinimumResponseTimeout(kResponseTimeout + 3);
  platform::closeDatabase();
  dm().ConnectToAlias(alias().name);
  EXPECT_NO_THROW(exec("SELECT pg_sleep(2.5)"));
  EXPECT_EQ(groupName("GROUPAAA"), "Mornings");
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerTimeLimitTest, ::testing::Values(DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
