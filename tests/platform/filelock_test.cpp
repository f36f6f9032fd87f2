/*
 * Checks a lock that is taken by constructing a FileLock and given up when the object goes,
 * between threads, within one thread and between processes. The optional second argument limits
 * the wait, after which the constructor throws FileLockError. Promises or a polling loop first
 * make sure that the other side really holds the lock.
 */
#include "platform/filelock.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

QString lockedFile() { return testsupport::folders().scratch + QStringLiteral("/shared/QelDBAliases.ini"); }

TEST(FileLock, AnotherHolderIsWaitedForThenRefusedWithAMessage) {
  // The promises fix the order: the holder reports only after it has the lock, and keeps it until
  // told to let go.
  std::promise<void> taken;
  std::promise<void> release;
  std::thread holder([&] {
    const FileLock lock(lockedFile());
    taken.set_value();
    release.get_future().wait();
  });
  taken.get_future().wait();
  try {
    const FileLock lock(lockedFile(), 50);
    ADD_FAILURE() << "a second holder got the lock";
  } catch (const FileLockError& error) {
    EXPECT_TRUE(error.message().contains(lockedFile())) << error.what();
  }
  // This must come before join(), as the holder waits for it and would never end.
  release.set_value();
  holder.join();
  EXPECT_NO_THROW(FileLock(lockedFile(), 50));
}

TEST(FileLock, NestedTakesInOneThreadDoNotWaitForThemselves) {
  const FileLock outer(lockedFile(), 50);
  EXPECT_NO_THROW(FileLock(lockedFile(), 50));
  // Another file of the same folder is covered by the same lock.
  EXPECT_NO_THROW(FileLock(QFileInfo(lockedFile()).absolutePath() + QStringLiteral("/registry.reg"), 50));
}

TEST(FileLock, AKilledHolderLeavesNothingHeldAndNoFile) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(lockedFile()).absolutePath()));
  // The folder must exist by now: a missing one lists nothing, while an existing one lists at
  // least "." and "..", so the final comparison would fail.
  const QStringList before =
      QDir(QFileInfo(lockedFile()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const FileLock lock(lockedFile());
    ::pause(); // killed while holding it
    ::_exit(0);
  }
  // Until the child holds it, a short wait may still get it; once refused, it is held.
  bool held = false;
  // Allows 500 tries 20 ms apart, about ten seconds. A probe that succeeds is destroyed before the
  // pause, which leaves the lock free for the child.
  for (int attempt = 0; attempt < 500 && !held; ++attempt) {
    try {
      const FileLock probe(lockedFile(), 0);
    } catch (const FileLockError&) {
      held = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  // Reaping the child before the assertions makes sure that it has ended when the lock is tried
  // again, and leaves no process behind if one fails.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(held);
  EXPECT_NO_THROW(FileLock(lockedFile(), 1000));
  EXPECT_EQ(QDir(QFileInfo(lockedFile()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

TEST(FileLock, AMissingFolderIsMadeAndOneThatCannotBeIsAnError) {
  EXPECT_NO_THROW(FileLock(lockedFile(), 50));
  EXPECT_TRUE(QFileInfo(QFileInfo(lockedFile()).absolutePath()).isDir());
  // A plain file now stands where the next path needs a folder, so that folder cannot be made.
  QFile plain(lockedFile());
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_THROW(FileLock(lockedFile() + QStringLiteral("/below/a/file"), 50), FileLockError);
}

} // namespace
