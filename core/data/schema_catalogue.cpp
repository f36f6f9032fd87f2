#include "core/data/schema.h"

#include "platform/inifile.h"
#include "platform/jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <set>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// What a creation made on the file system, so that a failure removes exactly
// that and nothing that was there before.
class CreatedFiles {
public:
  CreatedFiles() = default;
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;

  // Makes the missing folders of `folder`, remembering each.
  void makeFolders(const QString& folder) {
    QStringList missing;
    for (QDir dir(QDir::cleanPath(QDir(folder).absolutePath())); !dir.exists();) {
      missing.prepend(dir.absolutePath());
      if (!dir.cdUp()) {
        break;
      }
    }
    for (const QString& path : missing) {
      if (!QDir().mkdir(path)) {
        throw platform::DbError(QStringLiteral("The folder '%1' cannot be made.").arg(path));
      }
      folders_.prepend(path);
    }
  }

  // Creates `path` as a new empty file; fails when anything is there already.
  void createFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int error = errno;
      throw platform::DbError(error == EEXIST
                                  ? QStringLiteral("The database file '%1' exists already.").arg(path)
                                  : QStringLiteral("The database file '%1' cannot be made: %2")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(fd);
    files_.append(path);
  }

  // Files that the engine makes beside the database while it is open.
  void expect(const QString& path) { files_.append(path); }

  void removeAll() noexcept {
    for (const QString& file : files_) {
      QFile::remove(file);
    }
    for (const QString& folder : folders_) {
      QDir().rmdir(folder); // only when empty
    }
    files_.clear();
    folders_.clear();
  }

private:
  QStringList files_;
  QStringList folders_; // deepest first
};

// The alias file as it was before the creation registered its alias.
class AliasFileSnapshot {
public:
  AliasFileSnapshot() : existed_(QFileInfo::exists(platform::aliasFilePath())) {
    QFile file(platform::aliasFilePath());
    if (existed_ && file.open(QIODevice::ReadOnly)) {
      bytes_ = file.readAll();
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

} // namespace

void CreateDatabase(const platform::DbAlias& alias, const QString& user, const QString& password,
                    const QString& catalogueFolder, const std::function<void()>& beforeCommit) {
  const QString connection = QStringLiteral("qeldb_create");
  CreatedFiles created;
  std::optional<AliasFileSnapshot> aliasFile;
  try {
    if (alias.engine == platform::DbEngine::SQLite) {
      if (alias.path.isEmpty()) {
        throw platform::DbError(QStringLiteral("The alias '%1' names no database file.").arg(alias.name));
      }
      // A journal left by an earlier database would be played into the new one by the engine.
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (QFileInfo::exists(alias.path + QLatin1String(suffix))) {
          throw platform::DbError(
              QStringLiteral("The file '%1' of an earlier database is in the way; move it elsewhere first.")
                  .arg(alias.path + QLatin1String(suffix)));
        }
      }
      created.makeFolders(QFileInfo(alias.path).absolutePath());
      created.createFile(alias.path);
      created.expect(alias.path + QStringLiteral("-wal"));
      created.expect(alias.path + QStringLiteral("-shm"));
      created.expect(alias.path + QStringLiteral("-journal"));
    }
    {
      QSqlDatabase db =
          platform::openDatabase(alias, user, password, platform::OpenMode::CreateIfMissing, connection);
      if (!db.tables(QSql::Tables).isEmpty()) {
        throw platform::DbError(QStringLiteral("The database of alias '%1' is not empty.").arg(alias.name));
      }
      platform::Transaction transaction(db);
      CreateSchema(db);
      InstallMachineCatalogue(db, catalogueFolder);
      aliasFile.emplace();
      platform::writeAlias(alias);
      if (beforeCommit) {
        beforeCommit();
      }
      transaction.commit();
    }
    platform::closeDatabase(connection);
  } catch (...) {
    platform::closeDatabase(connection);
    if (aliasFile) {
      aliasFile->restore();
    }
    created.removeAll();
    throw;
  }
}

} // namespace Schema
