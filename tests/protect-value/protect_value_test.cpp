/*
 * Runs the program named by PROTECT_VALUE_PROGRAM as a child process, feeds it a secret on
 * standard input and then judges it by its exit code, its error text and what is on disk. Test and
 * tool share the registry files and the machine key file, so each test closes its own Registry
 * before the tool starts and opens a new one to read the result. Refusals and failures are checked
 * by comparing the bytes of the registry file before and after. The last tests hold the file's
 * lock in this process while the tool runs.
 */
#include "platform/filelock.h"
#include "platform/protect.h"
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace platform;

namespace {

// Rows that give no --key are read back from here too, so this must equal the key the tool uses by
// default.
const QString kKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

struct ToolRun {
  // Stays -1 when the tool did not start and is also used for a crash. The tool's own refusals are
  // above zero, so a test can tell the two apart.
  int exitCode = -1;
  QByteArray errors;
};

// Runs the tool from start to end and blocks meanwhile, so a test that has to act while the tool
// is running cannot use it.
ToolRun RunTool(const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.start(QStringLiteral(PROTECT_VALUE_PROGRAM), arguments);
  if (!process.waitForStarted(10000)) {
    return {};
  }
  process.write(input);
  // Gives the tool its end of input once the written bytes are through. An input such as "abc",
  // with no line end, would otherwise leave it waiting for more.
  process.closeWriteChannel();
  process.waitForFinished(30000);
  return ToolRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                 process.readAllStandardError()};
}

// One accepted input. `scope` and `valueName` say where the test looks for the result and are not
// derived from `arguments`, so a row has to keep them in step.
struct StoreCase {
  const char* name;
  QStringList arguments;
  QByteArray input;
  RegistryScope scope;
  QString valueName;
  QString expected;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class ProtectValueTool : public ::testing::TestWithParam<StoreCase> {};

// Reads the value back through the library rather than from the tool's output. For
// "s\xC3\xA4lasana\r\nsecond line\n" the result must be "sälasana": the first line alone, without
// its carriage return, decoded from UTF-8.
TEST_P(ProtectValueTool, StoresTheSecretProtected) {
  const StoreCase& c = GetParam();
  const ToolRun run = RunTool(c.arguments, c.input);
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  Registry registry(c.scope);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  EXPECT_EQ(registry.dataType(c.valueName), RegDataType::Binary);
  EXPECT_EQ(readProtectedValue(registry, c.valueName), c.expected);
  QFile file(Registry::fileName(c.scope));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // An empty byte array is contained in any other, so the search for the plain secret makes sense
  // only when there is one.
  if (!c.expected.isEmpty()) {
    EXPECT_FALSE(file.readAll().contains(c.expected.toUtf8()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectValueTool,
                         ::testing::Values(StoreCase{"DatabasePassword",
                                                     {QStringLiteral("--key"), kKey, QStringLiteral("--name"),
                                                      QStringLiteral("Password")},
                                                     "masterkey\n",
                                                     RegistryScope::Machine,
                                                     QStringLiteral("Password"),
                                                     QStringLiteral("masterkey")},
                                           StoreCase{"DefaultsAndWindowsLineEnd",
                                                     {},
                                                     "s\xC3\xA4lasana\r\nsecond line\n",
                                                     RegistryScope::Machine,
                                                     QStringLiteral("Password"),
                                                     QStringLiteral("sälasana")},
                                           StoreCase{"WithoutLineEnd",
                                                     {QStringLiteral("--name"), QStringLiteral("Other")},
                                                     "abc",
                                                     RegistryScope::Machine,
                                                     QStringLiteral("Other"),
                                                     QStringLiteral("abc")},
                                           StoreCase{"LongestSecret",
                                                     {},
                                                     QByteArray(4096, 'k') + "\r\n",
                                                     RegistryScope::Machine,
                                                     QStringLiteral("Password"),
                                                     QString(4096, u'k')},
                                           StoreCase{"UserScope",
                                                     {QStringLiteral("--scope"), QStringLiteral("user")},
                                                     "pw\n",
                                                     RegistryScope::User,
                                                     QStringLiteral("Password"),
                                                     QStringLiteral("pw")}),
                         [](const auto& info) { return std::string(info.param.name); });

// One input the tool must refuse. The length rows meet the accepted ones at the limit: 4096 bytes
// are stored above, while "masterkey" and 4088 more make 4097 and are refused.
struct RefusalCase {
  const char* name;
  QStringList arguments;
  // Rows with a NUL inside pass the length, 11, explicitly, because a QByteArray made from a plain
  // literal would end at the NUL.
  QByteArray input;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ProtectValueToolRefuses : public ::testing::TestWithParam<RefusalCase> {};

// A file that cannot be opened gives the same empty result as an empty file, so comparisons mean
// something only where the file is known to exist.
QByteArray fileBytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A value is stored first so that there is something to lose, and its block ends before the tool
// runs, so this process no longer has the registry open.
TEST_P(ProtectValueToolRefuses, ChangesNothingStored) {
  {
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(kKey, true));
    writeProtectedValue(registry, QStringLiteral("Password"), QStringLiteral("stored before"));
  }
  const QByteArray machineBefore = fileBytes(Registry::fileName(RegistryScope::Machine));
  const ToolRun run = RunTool(GetParam().arguments, GetParam().input);
  // Above zero, not merely different from zero: a crash or a failed start gives -1 and must not
  // pass for a refusal.
  EXPECT_GT(run.exitCode, 0);
  EXPECT_FALSE(run.errors.isEmpty());
  EXPECT_FALSE(run.errors.contains("masterkey"));
  EXPECT_EQ(fileBytes(Registry::fileName(RegistryScope::Machine)), machineBefore);
  // No row may create the user's registry file either, which would show a write that went to the
  // other scope.
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::User)));
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  // Equal bytes do not prove that the value can still be read: that also takes the machine key,
  // which lies in a file of its own.
  EXPECT_EQ(readProtectedValue(registry, QStringLiteral("Password")), QStringLiteral("stored before"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectValueToolRefuses,
    ::testing::Values(
        RefusalCase{"SecretOnCommandLine", {QStringLiteral("masterkey")}, "masterkey\n"},
        RefusalCase{"UnknownScope", {QStringLiteral("--scope"), QStringLiteral("system")}, "masterkey\n"},
        RefusalCase{"NoInput", {}, ""}, RefusalCase{"EmptyLine", {}, "\nmasterkey\n"},
        RefusalCase{"EmptyWindowsLine", {}, "\r\n"}, RefusalCase{"NotUtf8", {}, "masterkey\xff\xfe\n"},
        RefusalCase{"CutUtf8Sequence", {}, "masterkey\xc3\n"},
        RefusalCase{"NulInTheSecret", {}, QByteArray("master\0key\n", 11)},
        RefusalCase{"NulFirst", {}, QByteArray("\0masterkey\n", 11)},
        RefusalCase{"LongerThan4KiB", {}, "masterkey" + QByteArray(4088, 'k') + "\n"},
        RefusalCase{"LongWithoutLineEnd", {}, "masterkey" + QByteArray(1 << 20, 'k')}),
    [](const auto& info) { return std::string(info.param.name); });

// The machine key cannot be made (its name is taken by a folder): the tool fails and leaves no
// registry file, key or value behind.
TEST(ProtectValueToolWithoutKeyFile, LeavesNoRegistryFileBehind) {
  ASSERT_FALSE(QFile::exists(machineKeyFileName()));
  // mkpath makes a folder of the key file's own name, so no file can be created there. The check
  // before it matters because with a key already present the tool could succeed.
  ASSERT_TRUE(QDir().mkpath(machineKeyFileName()));
  const ToolRun run = RunTool({}, "masterkey\n");
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("protect.key")) << run.errors.toStdString();
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::Machine)));
  // Removes the folder so that a later test can have a key file at this place again.
  QDir(machineKeyFileName()).removeRecursively();
}

// An existing registry file stays byte for byte when the key is missing and cannot be made.
TEST(ProtectValueToolWithoutKeyFile, LeavesTheRegistryFileAsItWas) {
  {
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(QStringLiteral("\\SOFTWARE\\Other"), true));
    registry.writeString(QStringLiteral("Kept"), QStringLiteral("yes"));
  }
  const QByteArray before = fileBytes(Registry::fileName(RegistryScope::Machine));
  ASSERT_FALSE(QFile::exists(machineKeyFileName()));
  ASSERT_TRUE(QDir().mkpath(machineKeyFileName()));
  const ToolRun run = RunTool({}, "masterkey\n");
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  EXPECT_EQ(fileBytes(Registry::fileName(RegistryScope::Machine)), before);
  QDir(machineKeyFileName()).removeRecursively();
}

// Another program holds the registry file's lock the whole time: the tool gives up after its wait,
// says that the file is held by another program (not only that a key cannot be opened), and the
// file stays as it was.
TEST(ProtectValueToolWhileTheRegistryIsHeld, NamesTheOtherProgramAndChangesNothing) {
  {
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(kKey, true));
    writeProtectedValue(registry, QStringLiteral("Password"), QStringLiteral("stored before"));
  }
  const QByteArray before = fileBytes(Registry::fileName(RegistryScope::Machine));
  // Declared outside the block so that the result outlives the lock, which is held until the tool
  // has ended.
  ToolRun run;
  {
    const FileLock held(Registry::fileName(RegistryScope::Machine));
    run = RunTool({}, "masterkey\n");
  }
  EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("being changed by another program")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains(Registry::fileName(RegistryScope::Machine).toUtf8()))
      << run.errors.toStdString();
  EXPECT_FALSE(run.errors.contains("cannot open the key")) << run.errors.toStdString();
  EXPECT_EQ(fileBytes(Registry::fileName(RegistryScope::Machine)), before);
}

// A lock held for a moment only makes the tool wait, and the value is stored once it is free.
TEST(ProtectValueToolWhileTheRegistryIsHeld, WaitsForAShortHoldAndStores) {
  // Started by hand instead of through RunTool because the lock has to be released while the tool
  // is still running; the process is declared first so that it outlives the lock.
  QProcess process;
  {
    const FileLock held(Registry::fileName(RegistryScope::Machine));
    process.start(QStringLiteral(PROTECT_VALUE_PROGRAM), QStringList{});
    ASSERT_TRUE(process.waitForStarted(10000));
    process.write("masterkey\n");
    process.closeWriteChannel();
    // The tool has its whole input by now, so still running after a second means it is waiting for
    // the lock. Ending early, with success or an error, fails here.
    EXPECT_FALSE(process.waitForFinished(1000)) << process.readAllStandardError().toStdString();
  }
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  EXPECT_EQ(readProtectedValue(registry, QStringLiteral("Password")), QStringLiteral("masterkey"));
}

} // namespace
