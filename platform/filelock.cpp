/*
 * Takes an flock on the folder of a file and counts nested takes per thread. The constructor looks
 * the folder up in the thread's own map: a hit raises the depth, a miss opens the folder and polls
 * for the lock until the deadline. The destructor lowers the depth and closes the descriptor at
 * zero, which releases the lock. Since the map is per thread, a FileLock has to be destroyed on
 * the thread that made it.
 */
#include "platform/filelock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <map>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

struct HeldLock {
  int fd = -1;
  int depth = 0;
};

// Locks of separate opens of one file exclude each other even within one process, so each
// thread keeps its own opens and counts its nested takes of one file.
std::map<QString, HeldLock>& heldLocks() {
  thread_local std::map<QString, HeldLock> held;
  return held;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

FileLockError::FileLockError(const QString& message) : std::runtime_error(message.toStdString()) {}

FileLock::FileLock(const QString& fileName, int waitMilliseconds) : key_(QFileInfo(fileName).absolutePath()) {
  auto& held = heldLocks();
  if (auto found = held.find(key_); found != held.end()) {
    ++found->second.depth;
    return;
  }
  if (!QDir().mkpath(key_)) {
    throw FileLockError(QStringLiteral("The folder %1 cannot be made.").arg(key_));
  }
  const int fd = ::open(QFile::encodeName(key_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw FileLockError(QStringLiteral("The folder %1 cannot be opened: %2").arg(key_, systemError(error)));
  }
  const QDeadlineTimer deadline(waitMilliseconds);
  for (;;) {
    // The non-blocking try lets the loop keep its own deadline. One try is made even with a wait
    // of 0, and a busy lock is asked for again every 10 ms.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      break;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EWOULDBLOCK || deadline.hasExpired()) {
      ::close(fd);
      throw FileLockError(
          error == EWOULDBLOCK
              ? QStringLiteral("The file %1 is being changed by another program; nothing "
                               "was changed. Try again when it has finished.")
                    .arg(fileName)
              : QStringLiteral("The file %1 cannot be locked: %2").arg(fileName, systemError(error)));
    }
    QThread::msleep(10);
  }
  held.emplace(key_, HeldLock{fd, 1});
}

FileLock::~FileLock() {
  auto& held = heldLocks();
  const auto found = held.find(key_);
  // With two nested locks the first destructor takes the depth from 2 to 1 and leaves the folder
  // locked.
  if (found == held.end() || --found->second.depth > 0) {
    return;
  }
  ::close(found->second.fd);
  held.erase(found);
}

} // namespace platform
