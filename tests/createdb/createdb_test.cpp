#include "platform/db.h"
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

using namespace platform;

namespace {

const QString kKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

struct ToolRun {
  bool crashed = true;
  int exitCode = -1;
  QString errors;
};

QString scratch(const QString& name) { return testsupport::folders().scratch + u'/' + name; }

// Case tables are made before any test folder exists: "@/name" stands for a file in the test's scratch
// folder.
QStringList Resolved(QStringList arguments) {
  for (QString& argument : arguments) {
    if (argument.startsWith(QStringLiteral("@/"))) {
      argument = scratch(argument.mid(2));
    }
  }
  return arguments;
}

ToolRun RunTool(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(CREATEDB_PROGRAM), Resolved(arguments));
  if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
    return {};
  }
  return ToolRun{process.exitStatus() != QProcess::NormalExit, process.exitCode(),
                 QString::fromUtf8(process.readAllStandardError())};
}

ToolRun RunTool(const QStringList& arguments) {
  return RunTool(arguments, QProcessEnvironment::systemEnvironment());
}

QByteArray fileBytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `root`, so a test sees what a run left behind.
QStringList Tree(const QString& root) {
  QStringList entries;
  const QDir dir(root);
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

void WriteExistingAlias() {
  writeAlias({QStringLiteral("QelGym"), DbEngine::SQLite, QStringLiteral("/srv/gym.sqlite"), {}, 5432, {}});
}

// --- Bad arguments: refused before anything is made ---------------------------

struct RefusalCase {
  const char* name;
  QStringList arguments;
  bool existingAlias = false;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CreateDbRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CreateDbRefuses, WithAMessageAndNothingMade) {
  const RefusalCase& c = GetParam();
  if (c.existingAlias) {
    WriteExistingAlias();
  }
  const QByteArray aliasesBefore = fileBytes(aliasFilePath());
  const QStringList machineBefore = Tree(testsupport::folders().machineDir);
  const ToolRun run = RunTool(QStringList{QStringLiteral("--sqlite"), scratch("gym.sqlite")} + c.arguments);
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith(QStringLiteral("qeldb-createdb: "))) << run.errors.toStdString();
  EXPECT_EQ(Tree(testsupport::folders().scratch), QStringList{});
  EXPECT_EQ(Tree(testsupport::folders().machineDir), machineBefore);
  EXPECT_EQ(fileBytes(aliasFilePath()), aliasesBefore);
}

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
  QStringList arguments;
  // What must be left, below the scratch folder, after the failed run.
  QStringList scratchAfter;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CreateDbFails : public ::testing::TestWithParam<FailureCase> {};

// Root may write anywhere, so an unwritable place is a path through a plain file.
void MachineFolderBelowAFile(QProcessEnvironment& environment) {
  QFile blocker(scratch("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  environment.insert(QStringLiteral("QELDB_MACHINE_DIR"), scratch("blocker/machine"));
}

TEST_P(CreateDbFails, WithAMessageAndRemovesOnlyWhatItMade) {
  const FailureCase& c = GetParam();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  c.arrange(environment);
  const QStringList scratchBefore = Tree(testsupport::folders().scratch);
  const QStringList machineBefore = Tree(testsupport::folders().machineDir);
  const QByteArray aliasesBefore = fileBytes(aliasFilePath());
  const QByteArray registryBefore = fileBytes(Registry::fileName(RegistryScope::Machine));
  const ToolRun run = RunTool(c.arguments, environment);
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.startsWith(QStringLiteral("qeldb-createdb: "))) << run.errors.toStdString();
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

TEST(CreateDb, FailedRunCanBeRepeated) {
  QProcessEnvironment blocked = QProcessEnvironment::systemEnvironment();
  MachineFolderBelowAFile(blocked);
  const QStringList arguments{QStringLiteral("--sqlite"), scratch("gym.sqlite"),
                              QStringLiteral("--set-preferred")};
  ASSERT_EQ(RunTool(arguments, blocked).exitCode, 1);
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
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
  EXPECT_EQ(aliases.count("[QelGym]"), 1);
  EXPECT_FALSE(aliases.contains("[QELGYM]"));
  const auto alias = readAlias(QStringLiteral("QelGym"));
  ASSERT_TRUE(alias.has_value());
  EXPECT_EQ(alias->path, scratch("gym.sqlite"));
}

} // namespace
