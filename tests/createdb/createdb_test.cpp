/*
 * Runs the database creation tool as a separate process and judges it from outside: exit code,
 * error text, files left on disk, and the alias and registry entries read back through the
 * platform library. The usual path is to arrange a state in the scratch folder, take a snapshot
 * with `Tree` and `fileBytes`, call `RunTool`, then compare. Exit code 2 stands for refused
 * arguments, 1 for a failure during the work, 0 for success. The later tests start runs side by
 * side with `StartTool`, kill them part-way or plant leftovers by hand, and check that a database
 * and its alias appear together or not at all. The parameter tables are built before the test
 * folders exist, so paths in them are resolved late.
 */
#include "platform/db.h"
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// The registry key that holds the preferred alias; the tests read its value `OptionalAlias` after
// a run with `--set-preferred`. The doubled backslashes are C++ escapes for single ones.
const QString kKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

// The defaults describe a failed run, so a tool that did not start or did not end in time fails
// both the crash check and any exit code check without special handling in the tests.
struct ToolRun {
  bool crashed = true;
  int exitCode = -1;
  QString errors;
};

QString scratch(const QString& name) { return testsupport::folders().scratch + u'/' + name; }

// Case tables are made before any test folder exists: "@/name" stands for a file in the test's scratch
// folder.
QStringList Resolved(QStringList arguments) {
  // The list was passed by value, so changing it in place leaves the caller's table as it was.
  for (QString& argument : arguments) {
    // `@/new/folders/gym.sqlite` loses its first two characters and becomes
    // `new/folders/gym.sqlite` below the scratch folder. Arguments without the prefix, such as
    // `--sqlite` or a full path, pass through unchanged.
    if (argument.startsWith(QStringLiteral("@/"))) {
      argument = scratch(argument.mid(2));
    }
  }
  return arguments;
}

// Starts the tool, blocks until it ends and collects its error output. It allows ten seconds to
// start and sixty to finish; on a timeout the `QProcess` is destroyed on return, which kills a
// tool that is still running.
ToolRun RunTool(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(CREATEDB_PROGRAM), Resolved(arguments));
  if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
    return {};
  }
  // The exit code means something only after a normal exit, so the crash flag is kept beside it
  // and the tests check both.
  return ToolRun{process.exitStatus() != QProcess::NormalExit, process.exitCode(),
                 QString::fromUtf8(process.readAllStandardError())};
}

ToolRun RunTool(const QStringList& arguments) {
  return RunTool(arguments, QProcessEnvironment::systemEnvironment());
}

// A file that is missing or can't be opened gives the same empty result as an empty one.
// Before-and-after comparisons therefore also work where the file does not exist yet; whether it
// exists is seen through `Tree`.
QByteArray fileBytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `root`, so a test sees what a run left behind.
QStringList Tree(const QString& root) {
  // Recursive, with paths relative to `root`. Folders end in a slash and come before their
  // contents: a file `new/folders/a` gives `new/`, `new/folders/`, `new/folders/a`. An empty
  // folder left behind thus shows up too, and a missing root gives an empty list.
  QStringList entries;
  const QDir dir(root);
  // Hidden entries are asked for because the home folder tests must notice `.config` and `.local`.
  // Sorting by name makes the result comparable with a fixed list.
  for (const QFileInfo& info :
       dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    entries.append(info.fileName() + (info.isDir() ? QStringLiteral("/") : QString()));
    if (info.isDir()) {
      for (const QString& below : Tree(info.filePath())) {
        entries.append(info.fileName() + u'/' + below);
      }
    }
  }
  return entries;
}

// Stores an alias without making its database. The path differs from those the tests pass to the
// tool, so a replaced entry can be told from an untouched one.
void WriteExistingAlias() {
  writeAlias({QStringLiteral("QelGym"), DbEngine::SQLite, QStringLiteral("/srv/gym.sqlite"), {}, 5432, {}});
}

// --- Bad arguments: refused before anything is made ---------------------------

struct RefusalCase {
  const char* name;
  QStringList arguments;
  // When true, the test stores the alias `QelGym` before the run, for the cases where the name is
  // already taken.
  bool existingAlias = false;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CreateDbRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CreateDbRefuses, WithAMessageAndNothingMade) {
  const RefusalCase& c = GetParam();
  if (c.existingAlias) {
    WriteExistingAlias();
  }
  // Both snapshots come after the optional alias is written, so that the test's own preparation
  // does not count as a change by the tool.
  const QByteArray aliasesBefore = fileBytes(aliasFilePath());
  const QStringList machineBefore = Tree(testsupport::folders().machineDir);
  // A valid SQLite target goes in front of each case's arguments, so the case's own fault is what
  // gets refused. `BothEngines` depends on this: its `--pg-host` conflicts with the `--sqlite`
  // added here.
  const ToolRun run = RunTool(QStringList{QStringLiteral("--sqlite"), scratch("gym.sqlite")} + c.arguments);
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith(QStringLiteral("qeldb-createdb: "))) << run.errors.toStdString();
  EXPECT_EQ(Tree(testsupport::folders().scratch), QStringList{});
  EXPECT_EQ(Tree(testsupport::folders().machineDir), machineBefore);
  EXPECT_EQ(fileBytes(aliasFilePath()), aliasesBefore);
}

// An alias becomes a `[name]` heading in the alias file, which is why line breaks, brackets and
// the equals sign are covered: `Gym\nDriver=x` would put a line of its own into the file. The
// lambda turns `name` into part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDbRefuses,
    ::testing::Values(
        RefusalCase{"EmptyAlias", {QStringLiteral("--alias"), QString()}},
        RefusalCase{"AliasWithLineBreak", {QStringLiteral("--alias"), QStringLiteral("Gym\nDriver=x")}},
        RefusalCase{"AliasWithCarriageReturn", {QStringLiteral("--alias"), QStringLiteral("Gym\r")}},
        RefusalCase{"AliasWithEqualsSign", {QStringLiteral("--alias"), QStringLiteral("Gym=1")}},
        RefusalCase{"AliasWithOpeningBracket", {QStringLiteral("--alias"), QStringLiteral("[Gym")}},
        RefusalCase{"AliasWithClosingBracket", {QStringLiteral("--alias"), QStringLiteral("Gym]")}},
        RefusalCase{"AliasWithLeadingBlank", {QStringLiteral("--alias"), QStringLiteral(" Gym")}},
        RefusalCase{"AliasWithTrailingBlank", {QStringLiteral("--alias"), QStringLiteral("Gym ")}},
        RefusalCase{
            "ExistingAliasInOtherLetterCase", {QStringLiteral("--alias"), QStringLiteral("qelgym")}, true},
        RefusalCase{"ExistingAliasSameSpelling", {QStringLiteral("--alias"), QStringLiteral("QelGym")}, true},
        RefusalCase{"BothEngines", {QStringLiteral("--pg-host"), QStringLiteral("localhost")}},
        RefusalCase{"UnexpectedArgument", {QStringLiteral("gym.sqlite")}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Failures after the start: nothing of the run is left --------------------

struct FailureCase {
  const char* name;
  // Prepares the failure; may change the tool's environment.
  std::function<void(QProcessEnvironment&)> arrange;
  // May use the `@/` form, which `RunTool` resolves when the test runs. `arrange` needs no such
  // form, since its body is executed inside the test and can call `scratch` directly.
  QStringList arguments;
  // What must be left, below the scratch folder, after the failed run.
  QStringList scratchAfter;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CreateDbFails : public ::testing::TestWithParam<FailureCase> {};

// Root may write anywhere, so an unwritable place is a path through a plain file.
void MachineFolderBelowAFile(QProcessEnvironment& environment) {
  QFile blocker(scratch("blocker"));
  // A fatal GoogleTest assertion returns from the enclosing function and compiles only where that
  // returns void; functions and lambdas used as `arrange` therefore return nothing.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  environment.insert(QStringLiteral("QELDB_MACHINE_DIR"), scratch("blocker/machine"));
}

TEST_P(CreateDbFails, WithAMessageAndRemovesOnlyWhatItMade) {
  const FailureCase& c = GetParam();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Must come before the snapshots, because the preparation itself creates files and may write an
  // alias; otherwise these would look like leftovers of the run.
  c.arrange(environment);
  const QStringList scratchBefore = Tree(testsupport::folders().scratch);
  const QStringList machineBefore = Tree(testsupport::folders().machineDir);
  const QByteArray aliasesBefore = fileBytes(aliasFilePath());
  // In the case where a folder stands in place of the registry file, this is empty before and
  // after the run; the comparison of the machine folder's tree covers that case.
  const QByteArray registryBefore = fileBytes(Registry::fileName(RegistryScope::Machine));
  const ToolRun run = RunTool(c.arguments, environment);
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith(QStringLiteral("qeldb-createdb: "))) << run.errors.toStdString();
  // Compared with the list written in the case and not with `scratchBefore`, so the check also
  // proves that the prepared files were really there. The earlier state is printed only to explain
  // a mismatch.
  EXPECT_EQ(Tree(testsupport::folders().scratch), c.scratchAfter)
      << "before: " << scratchBefore.join(u' ').toStdString();
  EXPECT_EQ(Tree(testsupport::folders().machineDir), machineBefore);
  EXPECT_EQ(fileBytes(aliasFilePath()), aliasesBefore);
  EXPECT_EQ(fileBytes(Registry::fileName(RegistryScope::Machine)), registryBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDbFails,
    ::testing::Values(FailureCase{"AliasFileCannotBeWritten",
                                  MachineFolderBelowAFile,
                                  {QStringLiteral("--sqlite"), QStringLiteral("@/gym.sqlite")},
                                  {QStringLiteral("blocker")}},
                      FailureCase{"PreferredAliasCannotBeWritten",
                                  [](QProcessEnvironment&) {
                                    // A folder where the registry file should be: the registry refuses to
                                    // write.
                                    QDir().mkpath(Registry::fileName(RegistryScope::Machine));
                                    // Gives the alias file an entry of its own beforehand. The run
                                    // uses another name, so undoing its alias has to bring the
                                    // file back byte for byte with this entry still in it.
                                    WriteExistingAlias();
                                  },
                                  {QStringLiteral("--sqlite"), QStringLiteral("@/gym.sqlite"),
                                   QStringLiteral("--set-preferred")},
                                  {}},
                      FailureCase{"BadCatalogueInNewFolders",
                                  [](QProcessEnvironment&) {},
                                  {QStringLiteral("--sqlite"), QStringLiteral("@/new/folders/gym.sqlite"),
                                   QStringLiteral("--catalogue"), QStringLiteral("@/no-catalogue")},
                                  {}},
                      FailureCase{"JournalOfAnEarlierDatabaseIsKept",
                                  [](QProcessEnvironment&) {
                                    // These are the names SQLite gives to the write-ahead log and
                                    // shared memory file of `gym.sqlite`. The database itself is
                                    // absent, yet the run must fail and keep both. The expected
                                    // list names `-shm` first because `Tree` sorts by name.
                                    for (const char* suffix : {"-wal", "-shm"}) {
                                      QFile leftover(scratch("gym.sqlite") + QLatin1String(suffix));
                                      ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
                                      leftover.write("committed pages of an earlier database");
                                    }
                                  },
                                  {QStringLiteral("--sqlite"), QStringLiteral("@/gym.sqlite")},
                                  {QStringLiteral("gym.sqlite-shm"), QStringLiteral("gym.sqlite-wal")}},
                      FailureCase{"DatabaseFileExists",
                                  [](QProcessEnvironment&) {
                                    QFile existing(scratch("gym.sqlite"));
                                    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
                                    existing.write("someone's data");
                                  },
                                  {QStringLiteral("--sqlite"), QStringLiteral("@/gym.sqlite")},
                                  {QStringLiteral("gym.sqlite")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first run fails on the machine folder, the second gets the same arguments with the usual
// environment. Had the first left its database behind, the second would end with 1, as in the
// `DatabaseFileExists` case.
TEST(CreateDb, FailedRunCanBeRepeated) {
  QProcessEnvironment blocked = QProcessEnvironment::systemEnvironment();
  MachineFolderBelowAFile(blocked);
  const QStringList arguments{QStringLiteral("--sqlite"), scratch("gym.sqlite"),
                              QStringLiteral("--set-preferred")};
  ASSERT_EQ(RunTool(arguments, blocked).exitCode, 1);
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  // No `--alias` was given, so this is the name the tool takes by default.
  const auto alias = readAlias(QStringLiteral("QelDB"));
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(alias->path, scratch("gym.sqlite"));
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  EXPECT_EQ(registry.readString(QStringLiteral("OptionalAlias")), QStringLiteral("QelDB"));
}

TEST(CreateDb, ReplaceKeepsOneAliasInItsSpelling) {
  WriteExistingAlias();
  const ToolRun run = RunTool({QStringLiteral("--sqlite"), scratch("gym.sqlite"), QStringLiteral("--alias"),
                               QStringLiteral("QELGYM"), QStringLiteral("--replace")});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QByteArray aliases = fileBytes(aliasFilePath());
  // The search is case-sensitive, so together with the next check it shows that the entry was
  // changed under its old spelling and that no second one was added for `QELGYM`.
  EXPECT_EQ(aliases.count("[QelGym]"), 1);
  EXPECT_FALSE(aliases.contains("[QELGYM]"));
  const auto alias = readAlias(QStringLiteral("QelGym"));
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(alias->path, scratch("gym.sqlite"));
}

// --- A fresh account: no ~/.local, no ~/.config ------------------------------

// The environment of a newcomer's first login: only HOME, whose folder is empty.
QProcessEnvironment FreshAccount(const QString& home) {
  // Starts from the real environment so that the tool still finds what it needs to run, then drops
  // the variables that would point it to folders other than those below `HOME`.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"QELDB_MACHINE_DIR", "QELDB_USER_DIR", "QELDB_PROGRAM_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    environment.remove(QLatin1String(name));
  }
  environment.insert(QStringLiteral("HOME"), home);
  return environment;
}

// Whether the SQLite file holds a complete database: the machine catalogue, which is filled last.
int CatalogueMachines(const QString& path) {
  // The connection name is fixed, so this connection has to be closed before the function is
  // called again.
  const QString connection = QStringLiteral("createdb_test_check");
  int machines = -1;
  try {
    DbAlias alias{QStringLiteral("Check"), DbEngine::SQLite, path, {}, 5432, {}};
    const QSqlDatabase db = openDatabase(alias, QString(), QString(), OpenMode::Existing, connection);
    DbQuery count(db);
    count.run(QStringLiteral("SELECT COUNT(*) FROM Mach"));
    // Tells an empty catalogue, 0, from a database that can't be opened or queried, -1. The
    // callers ask for more than 0, which rejects both.
    machines = count.next() ? count.value(0).toInt() : -1;
  } catch (const DbError&) {
    machines = -1;
  }
  // Placed after the `try` block on purpose: the database handle and the query are gone by then,
  // and Qt wants no users left when a connection is removed. It is also reached after a `DbError`.
  closeDatabase(connection);
  return machines;
}

TEST(CreateDbOnAFreshAccount, MakesEveryMissingFolder) {
  ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/etc/qeldb")))
      << "an installation's folder decides the paths";
  const QString home = scratch("home");
  ASSERT_TRUE(QDir().mkpath(home));
  // Neither an alias nor a database path is given, so the run shows the defaults: the database
  // below `.local/share`, the alias file and registry below `.config`.
  const ToolRun run =
      RunTool({QStringLiteral("--if-none"), QStringLiteral("--set-preferred")}, FreshAccount(home));
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QString database = home + QStringLiteral("/.local/share/qeldb/qeldb.sqlite");
  EXPECT_GT(CatalogueMachines(database), 0);
  const QByteArray aliases = fileBytes(home + QStringLiteral("/.config/qeldb/machine/QelDBAliases.ini"));
  EXPECT_TRUE(aliases.contains("Path=" + database.toUtf8())) << aliases.toStdString();
  EXPECT_TRUE(fileBytes(home + QStringLiteral("/.config/qeldb/machine/registry.reg")).contains("\"QelDB\""));
  // The run command's second start keeps what the first made.
  const ToolRun again =
      RunTool({QStringLiteral("--if-none"), QStringLiteral("--set-preferred")}, FreshAccount(home));
  // The database and alias exist by now, which fails a plain run; with `--if-none` it counts as
  // success.
  EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
}

TEST(CreateDbOnAFreshAccount, FailureLeavesNoFolderBehind) {
  const QString home = scratch("home");
  ASSERT_TRUE(QDir().mkpath(home));
  const ToolRun run =
      RunTool({QStringLiteral("--set-preferred"), QStringLiteral("--catalogue"), scratch("no-catalogue")},
              FreshAccount(home));
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  // The home folder was made by the test and stays, but must be empty again, hidden folders
  // included.
  EXPECT_EQ(Tree(home), QStringList{});
}

// --- Several runs at once --------------------------------------------------------

QProcess* StartTool(const QStringList& arguments, QObject* parent) {
  // Returns without waiting, so several runs can overlap. The parent owns the process, and
  // destroying the parent kills a run still going. Arguments are not passed through `Resolved`, so
  // callers give full paths.
  auto* process = new QProcess(parent);
  process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  process->start(QStringLiteral(CREATEDB_PROGRAM), arguments);
  return process;
}

// Twelve aliases are written to one shared file, four runs at a time. A run that read the file,
// changed it and wrote it back without regard to the others would drop their entries.
TEST(CreateDbConcurrently, RunsOfDifferentAliasesLoseNone) {
  constexpr int kRounds = 3;
  constexpr int kAtOnce = 4;
  QObject owner;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<QProcess*> runs;
    for (int i = 0; i < kAtOnce; ++i) {
      const QString name = QStringLiteral("Gym%1_%2").arg(round).arg(i);
      runs.push_back(StartTool(
          {QStringLiteral("--alias"), name, QStringLiteral("--sqlite"), scratch(name + ".sqlite")}, &owner));
    }
    // Waiting begins only after all runs of the round have been started; waiting inside the first
    // loop would run them one by one.
    for (QProcess* run : runs) {
      ASSERT_TRUE(run->waitForFinished(120000));
      EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
  }
  // Checked after the last round, so an alias of an early round that a later run wiped out is
  // noticed as well.
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kAtOnce; ++i) {
      const QString name = QStringLiteral("Gym%1_%2").arg(round).arg(i);
      const auto alias = readAlias(name);
      ASSERT_TRUE(alias.has_value()) << name.toStdString();
      EXPECT_EQ(alias->path, scratch(name + ".sqlite"));
    }
  }
}

// `Gym` and `GYM` count as one name, but the database paths differ, so the alias is the one thing
// the two runs compete for.
TEST(CreateDbConcurrently, OneAliasNameGoesToOneRun) {
  QObject owner;
  QProcess* first = StartTool(
      {QStringLiteral("--alias"), QStringLiteral("Gym"), QStringLiteral("--sqlite"), scratch("first.sqlite")},
      &owner);
  QProcess* second = StartTool({QStringLiteral("--alias"), QStringLiteral("GYM"), QStringLiteral("--sqlite"),
                                scratch("second.sqlite")},
                               &owner);
  ASSERT_TRUE(first->waitForFinished(120000));
  ASSERT_TRUE(second->waitForFinished(120000));
  const bool firstWon = first->exitCode() == 0;
  const bool secondWon = second->exitCode() == 0;
  // Fails when both runs succeed and also when neither does; exactly one may win.
  ASSERT_NE(firstWon, secondWon) << first->readAllStandardError().toStdString()
                                 << second->readAllStandardError().toStdString();
  // Either spelling may have been stored, depending on the winner, so the stored one is looked up
  // first.
  const auto alias = findAliasName(QStringLiteral("gym"));
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(readAlias(*alias)->path, scratch(firstWon ? "first.sqlite" : "second.sqlite"));
  EXPECT_EQ(Tree(testsupport::folders().scratch),
            QStringList{firstWon ? QStringLiteral("first.sqlite") : QStringLiteral("second.sqlite")});
}

// --- A run killed at any moment leaves nothing or everything -------------------

TEST(CreateDbKilled, LeavesNothingOrEverything) {
  const QStringList arguments{QStringLiteral("--alias"), QStringLiteral("Gym"), QStringLiteral("--sqlite"),
                              scratch("gym.sqlite")};
  // How long a whole run takes here, so the kills fall all over it.
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(RunTool(arguments).exitCode, 0);
  // At least 20 ms, so that the delays computed from it still differ when the tool is very fast.
  const qint64 whole = std::max<qint64>(clock.elapsed(), 20);
  constexpr int kKills = 12;
  int leftEverything = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    removeAlias(QStringLiteral("Gym"));
    // The file must exist here: the timing run made it, and each later round ends either with a
    // finished database or with a completed `next` run.
    ASSERT_TRUE(QFile::remove(scratch("gym.sqlite")));
    QObject owner;
    QProcess* run = StartTool(arguments, &owner);
    ASSERT_TRUE(run->waitForStarted(10000));
    // Spreads the kills from the start to just past the measured end. With `whole` at 200 ms the
    // delays are 0, 20, 40 and so on up to 200 and 220 ms, so the last ones may meet a run that is
    // already done.
    QThread::msleep(static_cast<unsigned long>(whole * kill / (kKills - 2)));
    run->kill();
    ASSERT_TRUE(run->waitForFinished(10000));
    const bool hasAlias = readAlias(QStringLiteral("Gym")).has_value();
    const bool hasFile = QFileInfo::exists(scratch("gym.sqlite"));
    // An alias without its file is the one forbidden combination; a file without an alias is dealt
    // with below.
    EXPECT_TRUE(hasFile || !hasAlias) << "an alias to a database that is not there";
    if (hasAlias) {
      ++leftEverything;
      EXPECT_GT(CatalogueMachines(scratch("gym.sqlite")), 0);
      // With the alias in place another run under the same name would be refused, so the repeat
      // below is skipped.
      continue;
    }
    if (hasFile) {
      // Killed between moving the database into place and writing its alias: its temporary
      // name is still beside it, marking it unfinished for the next run.
      const QStringList left = Tree(testsupport::folders().scratch);
      // The filter matches any name containing this text, so a journal of the temporary file would
      // count too. Exactly one match means its journals are already gone at this point.
      EXPECT_EQ(left.filter(QStringLiteral("gym.sqlite.creating-")).size(), 1)
          << left.join(u' ').toStdString();
    }
    // Nothing (or nothing finished) was left: the next run is not refused, and takes away what
    // the killed one left.
    const ToolRun next = RunTool(arguments);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_GT(CatalogueMachines(scratch("gym.sqlite")), 0);
    EXPECT_EQ(Tree(testsupport::folders().scratch), QStringList{QStringLiteral("gym.sqlite")});
  }
  // Goes into the test report without being checked, since the number depends on timing.
  RecordProperty("KillsThatLeftEverything", leftEverything);
}

// A run killed after moving its database into place and before writing the alias leaves the
// database under both names; the next run takes the unfinished database away, while one whose
// alias was written stays.
TEST(CreateDbKilled, AfterTheMoveTheNextRunKnowsWhetherTheAliasWasWritten) {
  const QStringList arguments{QStringLiteral("--alias"), QStringLiteral("Gym"), QStringLiteral("--sqlite"),
                              scratch("gym.sqlite")};
  // Built like a temporary name of the tool: the database name, `.creating-` and digits where a
  // process ID stands.
  const QString leftover = scratch("gym.sqlite.creating-4194303");
  ASSERT_EQ(RunTool(arguments).exitCode, 0);

  // The alias was written: the database stays, only its temporary name goes.
  ASSERT_EQ(::link(QFile::encodeName(scratch("gym.sqlite")), QFile::encodeName(leftover)), 0);
  // Uses another alias, so the refusal can come only from the database file, which still belongs
  // to `Gym`.
  const ToolRun other = RunTool({QStringLiteral("--alias"), QStringLiteral("Other"),
                                 QStringLiteral("--sqlite"), scratch("gym.sqlite")});
  EXPECT_EQ(other.exitCode, 1) << other.errors.toStdString();
  EXPECT_TRUE(other.errors.contains(QStringLiteral("exists already"))) << other.errors.toStdString();
  EXPECT_EQ(Tree(testsupport::folders().scratch), QStringList{QStringLiteral("gym.sqlite")});
  EXPECT_GT(CatalogueMachines(scratch("gym.sqlite")), 0);

  // The alias was not written: the next run is not refused and makes the database anew.
  removeAlias(QStringLiteral("Gym"));
  // The link has to be made again because the run above took it away.
  ASSERT_EQ(::link(QFile::encodeName(scratch("gym.sqlite")), QFile::encodeName(leftover)), 0);
  const ToolRun next = RunTool(arguments);
  EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
  EXPECT_EQ(Tree(testsupport::folders().scratch), QStringList{QStringLiteral("gym.sqlite")});
  EXPECT_TRUE(readAlias(QStringLiteral("Gym")).has_value());
}

// The process ID of a process that has ended.
qint64 EndedProcess() {
  QProcess process;
  process.start(QStringLiteral("true"), QStringList{});
  if (!process.waitForStarted(10000)) {
    return 0;
  }
  // Read before waiting for the end, since `QProcess` gives 0 once the process has finished. The
  // wait also reaps the process, so its ID does not linger as a zombie.
  const qint64 id = process.processId();
  return process.waitForFinished(10000) ? id : 0;
}

struct Leftover {
  const char* name;     // the temporary file; "<ended>" stands for a process that has ended
  bool withJournals;    // its -wal and -shm beside it
  const char* linkedTo; // the database file it was linked into, or nullptr
  bool heldLocked;      // a running creation (here the test) holds it locked
  bool cleared;         // whether the next creation in the folder takes it away
};

// With 4711 as the ended process, `first.sqlite.creating-<ended>` becomes
// `first.sqlite.creating-4711`; a name without the placeholder, such as `notes.creating-draft`,
// stays as it is.
QString LeftoverName(const char* name, qint64 ended) {
  return QString::fromUtf8(name).replace(QStringLiteral("<ended>"), QString::number(ended));
}

// A killed creation of one database leaves its temporary file (and its journals) behind; the next
// creation of any database in that folder takes away what processes that no longer live left, and
// nothing of a creation that may still run or of another program.
TEST(CreateDbKilled, TheNextRunInTheFolderClearsWhatEndedRunsLeft) {
  const qint64 ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const QString living = QString::number(QCoreApplication::applicationPid());
  // The rows part the conditions: an ended process with journals, one already linked into a
  // database without an alias, one whose ended ID is outweighed by a held lock, and a name that
  // does not end in a number.
  const Leftover cases[] = {
      {"first.sqlite.creating-<ended>", true, nullptr, false, true},
      {"linked.sqlite.creating-<ended>", false, "linked.sqlite", false, true},
      {"locked.sqlite.creating-<ended>", false, nullptr, true, false},
      {"notes.creating-draft", false, nullptr, false, false},
  };
  // The descriptors stay open until the tool has ended, because closing them gives up the locks.
  std::vector<int> held;
  QStringList kept{QStringLiteral("gym.sqlite")};
  for (const Leftover& c : cases) {
    const QString file = scratch(LeftoverName(c.name, ended));
    // As a killed creation leaves it: the engine's file header and part of a page.
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    // The explicit length of 16 keeps the zero byte that ends the header text; without it the
    // array would stop before that byte. With the 84 filler bytes the file has 100 bytes.
    made.write(QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\x01'));
    made.close();
    QStringList files{file};
    if (c.withJournals) {
      for (const char* suffix : {"-wal", "-shm"}) {
        QFile journal(file + QLatin1String(suffix));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(32, '\x02'));
        files.append(journal.fileName());
      }
    }
    if (c.linkedTo) {
      ASSERT_EQ(::link(QFile::encodeName(file), QFile::encodeName(scratch(QLatin1String(c.linkedTo)))), 0);
      files.append(scratch(QLatin1String(c.linkedTo)));
    }
    if (c.heldLocked) {
      // Reading access is enough for `flock`. The close-on-exec flag keeps the tool from
      // inheriting the descriptor and with it the test's lock.
      const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      held.push_back(fd);
    }
    // `files` also holds the journals and the linked database, so for a cleared row all of these
    // are expected to vanish.
    if (!c.cleared) {
      for (const QString& left : files) {
        kept.append(QFileInfo(left).fileName());
      }
    }
  }
  // One of a creation whose process lives (the test's own) stays.
  const QString runningName = QStringLiteral("running.sqlite.creating-") + living;
  // Empty and not locked: the living process ID in its name has to be enough to protect it.
  QFile running(scratch(runningName));
  ASSERT_TRUE(running.open(QIODevice::WriteOnly));
  running.close();
  kept.append(runningName);
  // `Tree` lists by name, so the expected names need the same order.
  kept.sort();

  const ToolRun run = RunTool(
      {QStringLiteral("--alias"), QStringLiteral("Gym"), QStringLiteral("--sqlite"), scratch("gym.sqlite")});
  for (const int fd : held) {
    ::close(fd);
  }
  // Checked after the descriptors are closed, so that a failed run does not leave them open for
  // the tests that follow.
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(Tree(testsupport::folders().scratch), kept);
  EXPECT_GT(CatalogueMachines(scratch("gym.sqlite")), 0);
}

// The same after real kills of a creation of another database in the folder.
TEST(CreateDbKilled, ARunOfAnotherDatabaseClearsWhatAKilledRunLeft) {
  const QStringList first{QStringLiteral("--alias"), QStringLiteral("First"), QStringLiteral("--sqlite"),
                          scratch("first.sqlite")};
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(RunTool(first).exitCode, 0);
  const qint64 whole = std::max<qint64>(clock.elapsed(), 20);
  constexpr int kKills = 6;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    removeAlias(QStringLiteral("First"));
    // The result is not checked, unlike in the test above: the other database's run may have
    // cleared this file already.
    QFile::remove(scratch("first.sqlite"));
    QObject owner;
    QProcess* run = StartTool(first, &owner);
    ASSERT_TRUE(run->waitForStarted(10000));
    // Keeps the kills inside the run and leaves out both ends: with `whole` at 210 ms they fall at
    // 30, 60 and so on up to 180 ms.
    QThread::msleep(static_cast<unsigned long>(whole * (kill + 1) / (kKills + 1)));
    run->kill();
    ASSERT_TRUE(run->waitForFinished(10000));
    // A new name and alias each round, so the finished databases of earlier rounds do not get this
    // run refused.
    const QString second = QStringLiteral("second-%1.sqlite").arg(kill);
    const ToolRun next = RunTool({QStringLiteral("--alias"), QStringLiteral("Second%1").arg(kill),
                                  QStringLiteral("--sqlite"), scratch(second)});
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    const QStringList left = Tree(testsupport::folders().scratch);
    EXPECT_TRUE(left.filter(QStringLiteral(".creating-")).isEmpty()) << left.join(u' ').toStdString();
    // A database whose alias was not written goes with its temporary name; a finished one stays.
    EXPECT_EQ(left.contains(QStringLiteral("first.sqlite")), readAlias(QStringLiteral("First")).has_value())
        << left.join(u' ').toStdString();
  }
}

} // namespace
