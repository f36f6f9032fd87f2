#include "core/data/schema.h"

#include "platform/inifile.h"
#include "platform/jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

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

void CreateDatabase(const platform::DbAlias& alias, const QString& user, const QString& password,
                    const QString& catalogueFolder) {
  const QString connection = QStringLiteral("qeldb_create");
  if (alias.engine == platform::DbEngine::SQLite && QFileInfo::exists(alias.path)) {
    throw platform::DbError(QStringLiteral("The database file '%1' exists already.").arg(alias.path));
  }
  if (alias.engine == platform::DbEngine::SQLite) {
    QDir().mkpath(QFileInfo(alias.path).absolutePath());
  }
  try {
    {
      QSqlDatabase db =
          platform::openDatabase(alias, user, password, platform::OpenMode::CreateIfMissing, connection);
      if (!db.tables(QSql::Tables).isEmpty()) {
        throw platform::DbError(QStringLiteral("The database of alias '%1' is not empty.").arg(alias.name));
      }
      platform::Transaction transaction(db);
      CreateSchema(db);
      InstallMachineCatalogue(db, catalogueFolder);
      transaction.commit();
    }
    platform::closeDatabase(connection);
  } catch (const platform::DbError&) {
    platform::closeDatabase(connection);
    if (alias.engine == platform::DbEngine::SQLite) {
      for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(alias.path + suffix);
      }
    }
    throw;
  }
  platform::writeAlias(alias);
}

} // namespace Schema
