/*
 * Holds the state that the running test shares with its helpers: a temporary folder tree and a
 * message recorder. The listener rebuilds both before each test and points the environment
 * variables at the new folders, then empties them afterwards. Code that reads these paths has to
 * do so while a test runs.
 */
#include "support/test_env.h"

#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "platform/paths.h"

#include <QDir>

namespace testsupport {

namespace {

std::unique_ptr<QTemporaryDir> g_root;
TestFolders g_folders;
platform::RecordingMessageBoxes g_messages;

QString makeDir(const QString& path) {
  QDir().mkpath(path);
  return path;
}

} // namespace

const TestFolders& folders() { return g_folders; }

bool StrictRun() {
  return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
platform::RecordingMessageBoxes& messages() { return g_messages; }

void FreshFoldersListener::OnTestStart(const ::testing::TestInfo&) {
  // The new tree exists before the assignment destroys an old one, so two tests in a row cannot
  // get the same path.
  g_root = std::make_unique<QTemporaryDir>();
  const QString root = g_root->path();
  g_folders.root = root;
  g_folders.machineDir = makeDir(root + "/machine");
  g_folders.userDir = makeDir(root + "/user");
  g_folders.programDir = makeDir(root + "/program");
  g_folders.scratch = makeDir(root + "/scratch");
  makeDir(root + "/config");
  makeDir(root + "/data");
  g_folders.dataDir = makeDir(root + "/data/qeldb");
  g_messages.clear();
  platform::setMessageBoxes(&g_messages);
  qputenv("QELDB_MACHINE_DIR", g_folders.machineDir.toUtf8());
  qputenv("QELDB_USER_DIR", g_folders.userDir.toUtf8());
  qputenv("QELDB_PROGRAM_DIR", g_folders.programDir.toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
}

void FreshFoldersListener::OnTestEnd(const ::testing::TestInfo&) {
  platform::Clock::reset();
  platform::Paths::setWritableFolderCheck({});
  g_messages.clear();
  // Destroying the QTemporaryDir deletes the folder with its contents; the paths are blanked next
  // so that none points at a removed folder.
  g_root.reset();
  g_folders = TestFolders{};
}

} // namespace testsupport
