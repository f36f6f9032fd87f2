#include "core/data/schema.h"

#include "platform/inifile.h"
#include "platform/jpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Schema {

namespace {

constexpr int kMaxMachineId = 1023; // what a card's program record can carry
constexpr int kNameWidth = 30;
constexpr int kModelWidth = 20;

QByteArray ReadPicture(const QString& folder, const QString& machine, const QString& file) {
  if (file.isEmpty()) {
    return {};
  }
  // Pictures lie in the catalogue folder itself, never elsewhere.
  if (file.contains(u'/') || file.contains(u'\\') || file == QLatin1String("..")) {
    throw platform::DbError(
        QStringLiteral("Machine '%1': the picture '%2' is not a file of the catalogue folder.")
            .arg(machine, file));
  }
  QFile picture(QDir(folder).filePath(file));
  if (!picture.open(QIODevice::ReadOnly)) {
    throw platform::DbError(QStringLiteral("Machine '%1': cannot read the picture '%2'.").arg(machine, file));
  }
  const QByteArray data = picture.readAll();
  if (platform::decodeJpeg(data).isNull()) {
    throw platform::DbError(
        QStringLiteral("Machine '%1': the picture '%2' is no JPEG image.").arg(machine, file));
  }
  return data;
}

} // namespace

void InstallMachineCatalogue(const QSqlDatabase& db, const QString& folder) {
  const QString fileName = QDir(folder).filePath(QStringLiteral("machines.ini"));
  if (!QFileInfo(fileName).isFile()) {
    throw platform::DbError(QStringLiteral("The machine catalogue '%1' is missing.").arg(fileName));
  }
  const platform::IniFile catalogue(fileName);
  const QStringList machines = catalogue.readSections();
  if (machines.isEmpty()) {
    throw platform::DbError(QStringLiteral("The machine catalogue '%1' lists no machine.").arg(fileName));
  }

  platform::Transaction transaction(db);
  platform::DbQuery insert(db);
  insert.prepare(QStringLiteral("INSERT INTO Mach (ID, Name, Model, Direction, IsInGym, MachineExerciseType, "
                                "Description, Picture) VALUES (:ID, :Name, :Model, :Direction, :IsInGym, "
                                ":MachineExerciseType, :Description, :Picture)"));
  std::set<int> ids;
  for (const QString& name : machines) {
    const int id = catalogue.readInteger(name, QStringLiteral("ID"), -1);
    const QString model = catalogue.readString(name, QStringLiteral("Model"), QString());
    const QString direction = catalogue.readString(name, QStringLiteral("Direction"), QStringLiteral("0"));
    const QString type = catalogue.readString(name, QStringLiteral("ExerciseType"), QString());
    const bool inGym = catalogue.readBool(name, QStringLiteral("IsInGym"), true);
    const QString description = catalogue.readString(name, QStringLiteral("Description"), QString());
    const auto fail = [&](const QString& why) {
      throw platform::DbError(QStringLiteral("Machine '%1' in '%2': %3").arg(name, fileName, why));
    };
    if (id < 0 || id > kMaxMachineId) {
      fail(QStringLiteral("the ID must be a number from 0 to %1.").arg(kMaxMachineId));
    }
    if (!ids.insert(id).second) {
      fail(QStringLiteral("the ID %1 is used twice.").arg(id));
    }
    if (name.size() > kNameWidth || model.size() > kModelWidth) {
      fail(QStringLiteral("the name holds at most %1 and the model at most %2 characters.")
               .arg(kNameWidth)
               .arg(kModelWidth));
    }
    if (direction.size() != 1 || !direction.at(0).isDigit()) {
      fail(QStringLiteral("the direction must be one digit."));
    }
    if (type != QLatin1String("Q") && type != QLatin1String("M")) {
      fail(QStringLiteral("the exercise type must be Q or M."));
    }
    const QByteArray picture =
        ReadPicture(folder, name, catalogue.readString(name, QStringLiteral("Picture"), QString()));
    insert.bind(QStringLiteral("ID"), id)
        .bind(QStringLiteral("Name"), name)
        .bind(QStringLiteral("Model"), model)
        .bind(QStringLiteral("Direction"), direction)
        .bind(QStringLiteral("IsInGym"), inGym ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral("MachineExerciseType"), type)
        .bind(QStringLiteral("Description"), description)
        .bind(QStringLiteral("Picture"),
              picture.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(picture))
        .exec();
  }
  transaction.commit();
}

namespace {

const char* const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What a creation made on the file system, so that a failure removes exactly
// that and nothing that was there before.
class CreatedFiles {
public:
  CreatedFiles() = default;
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;
  ~CreatedFiles() { release(); }

  // Makes every missing folder of `folder`, from the outermost in, remembering each.
  void makeFolders(const QString& folder) {
    QStringList missing;
    for (QString path = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(path);) {
      missing.prepend(path);
      const QString parent = QFileInfo(path).absolutePath();
      if (parent == path) {
        break;
      }
      path = parent;
    }
    for (const QString& path : missing) {
      if (!QDir().mkdir(path)) {
        throw platform::DbError(QStringLiteral("The folder '%1' cannot be made.").arg(path));
      }
      folders_.prepend(path);
    }
  }

  // Creates `path` as a new empty file and holds a lock on it while the creation runs, so that
  // another run can tell the file of a killed run from one being built; fails when anything is
  // there already.
  void createFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int error = errno;
      throw platform::DbError(
          error == EEXIST
              ? QStringLiteral("The database file '%1' exists already.").arg(path)
              : QStringLiteral("The database file '%1' cannot be made: %2").arg(path, systemError(error)));
    }
    files_.append(path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      throw platform::DbError(QStringLiteral("The database file '%1' cannot be locked.").arg(path));
    }
    lockFd_ = fd;
  }

  // Files that the engine makes beside the database while it is open.
  void expect(const QString& path) { files_.append(path); }

  // The built file is now also `path` (linked there, so it never replaces a file that appeared
  // meanwhile). The temporary name stays until the alias is written (finish()): a run killed
  // between the two leaves the pair, which tells the next run that the file has no alias yet.
  void linkInto(const QString& from, const QString& path) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) != 0) {
      const int error = errno;
      throw platform::DbError(
          error == EEXIST
              ? QStringLiteral("The database file '%1' exists already.").arg(path)
              : QStringLiteral("The database file '%1' cannot be made: %2").arg(path, systemError(error)));
    }
    files_.append(path);
  }

  // The creation is complete: the temporary name goes, and what was made stays.
  void finish(const QString& temporary) noexcept {
    QFile::remove(temporary);
    keep();
  }

  void removeAll() noexcept {
    release();
    for (const QString& file : files_) {
      QFile::remove(file);
    }
    for (const QString& folder : folders_) {
      QDir().rmdir(folder); // only when empty
    }
    files_.clear();
    folders_.clear();
  }

  // What was made stays.
  void keep() noexcept {
    release();
    files_.clear();
    folders_.clear();
  }

private:
  // Closing any descriptor of a file drops the process's record locks on it, so the lock's
  // descriptor is closed only once the engine has closed the database.
  void release() noexcept {
    if (lockFd_ >= 0) {
      ::close(lockFd_);
      lockFd_ = -1;
    }
  }

  QStringList files_;
  QStringList folders_; // deepest first
  int lockFd_ = -1;
};

// The name a SQLite database is built under before it is complete.
QString TemporaryName(const QString& path) {
  return QStringLiteral("%1.creating-%2").arg(path).arg(QCoreApplication::applicationPid());
}

bool SameFile(const QString& a, const QString& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool AnAliasNames(const QString& path) {
  const platform::IniFile aliases(platform::aliasFilePath());
  for (const QString& name : aliases.readSections()) {
    const auto alias = platform::readAlias(name);
    if (alias && alias->engine == platform::DbEngine::SQLite &&
        QDir::cleanPath(alias->path) == QDir::cleanPath(path)) {
      return true;
    }
  }
  return false;
}

// A temporary file of a creation ("<database>.creating-<process ID>"), running or killed.
struct TemporaryFile {
  QString file;
  QString target; // the database file the creation was making
  qint64 process = 0;
};

// The temporary files of creations in `folder`, whatever database each was making; their journals are
// not among them.
std::vector<TemporaryFile> TemporaryFiles(const QString& folder) {
  const QDir dir(folder);
  const QString marker = QStringLiteral(".creating-");
  std::vector<TemporaryFile> files;
  for (const QString& name : dir.entryList({QLatin1Char('*') + marker + QLatin1Char('*')},
                                           QDir::Files | QDir::Hidden | QDir::System)) {
    const qsizetype at = name.lastIndexOf(marker);
    if (at <= 0) {
      continue;
    }
    const QStringView digits = QStringView(name).sliced(at + marker.size());
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      continue;
    }
    files.push_back(TemporaryFile{dir.filePath(name), dir.filePath(name.first(at)), digits.toLongLong()});
  }
  return files;
}

// Whether the process that made a temporary file may still be running it. A process ID that names
// this process is an earlier run's that the system has given again.
bool ProcessMayLive(qint64 process) {
  if (process <= 0 || process > std::numeric_limits<pid_t>::max() ||
      process == QCoreApplication::applicationPid()) {
    return false;
  }
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

// Removes what killed creations left in `folder`, for any database of it: a temporary file whose
// process no longer lives and that no running creation holds locked (a creation holds its own locked
// while it runs). When it is also its database's file (the run was killed after linking its database
// into place), that database stays only when its alias was written; else it goes too, as the run had
// not finished. Called under the alias file's lock.
void RemoveLeftovers(const QString& folder) {
  for (const TemporaryFile& left : TemporaryFiles(folder)) {
    if (ProcessMayLive(left.process)) {
      continue;
    }
    const int fd = ::open(QFile::encodeName(left.file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (SameFile(left.file, left.target) && !AnAliasNames(left.target)) {
        QFile::remove(left.target);
      }
      for (const char* suffix : kJournalSuffixes) {
        QFile::remove(left.file + QLatin1String(suffix));
      }
      QFile::remove(left.file);
    }
    ::close(fd);
  }
}

// The alias file as it was before the creation registered its alias; taken and
// put back while the alias file's lock is held, so no other writer's change is lost.
class AliasFileSnapshot {
public:
  AliasFileSnapshot() : existed_(QFileInfo::exists(platform::aliasFilePath())) {
    if (!existed_) {
      return;
    }
    QFile file(platform::aliasFilePath());
    if (file.open(QIODevice::ReadOnly)) {
      bytes_ = file.readAll();
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
      throw platform::DbError(
          QStringLiteral("The alias file %1 cannot be read.").arg(platform::aliasFilePath()));
    }
  }

  void restore() const noexcept {
    if (!existed_) {
      QFile::remove(platform::aliasFilePath());
      return;
    }
    QSaveFile file(platform::aliasFilePath());
    if (file.open(QIODevice::WriteOnly) && file.write(bytes_) == bytes_.size()) {
      file.commit();
    }
  }

private:
  bool existed_ = false;
  QByteArray bytes_;
};

// Refuses an alias of the same name (in any letter case) when it may not be replaced; called
// under the alias file's lock, so that of two creations of one alias name only one gets it.
void CheckAliasIsNew(const platform::DbAlias& alias, AliasReplacement replacement) {
  if (replacement == AliasReplacement::Refuse) {
    if (const auto existing = platform::findAliasName(alias.name)) {
      throw platform::DbError(
          QStringLiteral("The alias '%1' exists already in %2.").arg(*existing, platform::aliasFilePath()));
    }
  }
}

// Runs `beforeAlias`, registers the alias, then runs `afterAlias`, all under the alias file's
// lock; what throws puts the alias file back as it was.
void RegisterAlias(const platform::DbAlias& alias, AliasReplacement replacement,
                   const std::function<void()>& afterAlias, const std::function<void()>& beforeAlias) {
  const platform::AliasFileLock lock;
  const AliasFileSnapshot snapshot;
  try {
    CheckAliasIsNew(alias, replacement);
    if (beforeAlias) {
      beforeAlias();
    }
    platform::writeAlias(alias);
    if (afterAlias) {
      afterAlias();
    }
  } catch (...) {
    snapshot.restore();
    throw;
  }
}

} // namespace

void CreateDatabase(const platform::DbAlias& alias, const QString& user, const QString& password,
                    const QString& catalogueFolder, const std::function<void()>& beforeCommit,
                    AliasReplacement replacement) {
  const QString connection = QStringLiteral("qeldb_create");
  CreatedFiles created;
  // Fills the empty database behind `target`, in one transaction; `beforeCommit` runs at its end.
  const auto build = [&](const platform::DbAlias& target, const std::function<void()>& atEnd) {
    QSqlDatabase db =
        platform::openDatabase(target, user, password, platform::OpenMode::CreateIfMissing, connection);
    if (!db.tables(QSql::Tables).isEmpty()) {
      throw platform::DbError(QStringLiteral("The database of alias '%1' is not empty.").arg(alias.name));
    }
    platform::Transaction transaction(db);
    CreateSchema(db);
    InstallMachineCatalogue(db, catalogueFolder);
    if (atEnd) {
      atEnd();
    }
    transaction.commit();
  };
  try {
    if (alias.engine == platform::DbEngine::SQLite) {
      if (alias.path.isEmpty()) {
        throw platform::DbError(QStringLiteral("The alias '%1' names no database file.").arg(alias.name));
      }
      // A journal left by an earlier database would be played into the new one by the engine.
      for (const char* suffix : kJournalSuffixes) {
        if (QFileInfo::exists(alias.path + QLatin1String(suffix))) {
          throw platform::DbError(
              QStringLiteral("The file '%1' of an earlier database is in the way; move it elsewhere first.")
                  .arg(alias.path + QLatin1String(suffix)));
        }
      }
      if (const QString folder = QFileInfo(alias.path).absolutePath(); !TemporaryFiles(folder).empty()) {
        const platform::AliasFileLock lock;
        RemoveLeftovers(folder);
      }
      if (QFileInfo::exists(alias.path) || QFileInfo(alias.path).isSymLink()) {
        throw platform::DbError(QStringLiteral("The database file '%1' exists already.").arg(alias.path));
      }
      // The database is built under a temporary name and moved into place complete, and the
      // alias is written last: a creation stopped at any moment leaves no alias to a database
      // without tables, and a database file under the alias's name without its alias only
      // together with its temporary name, which the next creation takes away.
      created.makeFolders(QFileInfo(alias.path).absolutePath());
      platform::DbAlias building = alias;
      building.path = TemporaryName(alias.path);
      created.createFile(building.path);
      for (const char* suffix : kJournalSuffixes) {
        created.expect(building.path + QLatin1String(suffix));
      }
      build(building, {});
      platform::closeDatabase(connection);
      for (const char* suffix : {"-wal", "-journal"}) {
        if (QFileInfo(building.path + QLatin1String(suffix)).size() > 0) {
          throw platform::DbError(
              QStringLiteral("The new database '%1' was not closed cleanly.").arg(building.path));
        }
      }
      for (const char* suffix : kJournalSuffixes) {
        QFile::remove(building.path + QLatin1String(suffix));
      }
      RegisterAlias(alias, replacement, beforeCommit, [&] { created.linkInto(building.path, alias.path); });
      created.finish(building.path);
    } else {
      // The server's transaction makes the tables all at once; the alias is written within it,
      // just before the commit, so that a failure of either undoes both.
      std::optional<platform::AliasFileLock> lock;
      std::optional<AliasFileSnapshot> snapshot;
      try {
        build(alias, [&] {
          lock.emplace();
          snapshot.emplace();
          CheckAliasIsNew(alias, replacement);
          platform::writeAlias(alias);
          if (beforeCommit) {
            beforeCommit();
          }
        });
      } catch (...) {
        if (snapshot) {
          snapshot->restore();
        }
        throw;
      }
      platform::closeDatabase(connection);
    }
    created.keep();
  } catch (...) {
    platform::closeDatabase(connection);
    created.removeAll();
    throw;
  }
}

} // namespace Schema
