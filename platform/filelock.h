#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// The lock could not be had: the file is being changed by another program for longer than
// the wait, or the lock file cannot be made.
class FileLockError : public std::runtime_error {
public:
  explicit FileLockError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// An exclusive lock on a file that several programs read, change and replace (the alias file,
// the registry files). It is held on the file's folder, since replacing the file gives it a new
// inode that a lock on the old one would not cover, and a lock file of its own would be left in
// the folder; so it covers every such file of the folder at once. The system drops the lock
// when its holder ends in any way, so a killed program never leaves it held. Every writer holds
// it for the whole read-change-replace, so no two writers lose each other's change. A thread
// that holds the lock may take it again (nested writers of the folder's files); another thread
// or program waits for it. Readers take no lock: the files are always replaced whole.
class FileLock {
public:
  // How long a writer waits for another before it gives up with a message, so that a stopped
  // program never hangs the next one.
  static constexpr int kDefaultWaitMilliseconds = 10000;

  // Makes the file's folder when it is missing. Throws FileLockError.
  explicit FileLock(const QString& fileName, int waitMilliseconds = kDefaultWaitMilliseconds);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  QString key_;
};

} // namespace platform
