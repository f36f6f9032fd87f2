#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "support/doubles/recording_messageboxes.h"

namespace testsupport {

// The folders of the running test; every test gets new empty ones.
struct TestFolders {
  QString root;
  QString machineDir; // QELDB_MACHINE_DIR
  QString userDir;    // QELDB_USER_DIR
  QString programDir; // QELDB_PROGRAM_DIR ("plintor.ini")
  QString dataDir;    // XDG_DATA_HOME/qeldb
  QString scratch;    // free for the test
};

const TestFolders& folders();

// A strict run (CI=true, in any letter case, as .ci/run sets it): a service or tool that a
// test needs and cannot find fails the test instead of skipping it.
bool StrictRun();

// Every test runs with a recorder in place of the widget message boxes, so no
// test can block on a modal box; tests read and script it here.
platform::RecordingMessageBoxes& messages();

// Before each test: new folders and environment; after it: the real clock and
// the message recorder emptied, the folders removed.
class FreshFoldersListener : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo& info) override;
  void OnTestEnd(const ::testing::TestInfo& info) override;
};

} // namespace testsupport
