#include "updater/paradoximport.h"

#include "platform/db.h"
#include "updater/paradoxtable.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTime>

namespace {

// Names of tables and fields become SQL identifiers: only plain names pass.
void checkName(const QString& name, const QString& table) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
  if (!plain.match(name).hasMatch()) {
    throw paradox::TableError(
        QStringLiteral("The table %1 has the name '%2', which cannot be a name of the new database.")
            .arg(table, name));
  }
}

QVariant sqlValue(const QVariant& value) {
  if (value.isNull()) {
    return QVariant(value.metaType().id() == QMetaType::QByteArray ? QMetaType::fromType<QByteArray>()
                                                                   : QMetaType::fromType<QString>());
  }
  switch (value.metaType().id()) {
  case QMetaType::QDate:
    return platform::toSqlDate(platform::toTDateTime(value.toDate()), platform::SqlDateKind::Date);
  case QMetaType::QDateTime:
    return platform::toSqlDate(platform::toTDateTime(value.toDateTime()));
  case QMetaType::QTime:
    return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  case QMetaType::Bool:
    return value.toBool() ? 1 : 0;
  default:
    return value;
  }
}

} // namespace

void ImportParadoxFolder(const QString& folder, const QSqlDatabase& db,
                         const std::function<void(const QString& tableFile)>& progress) {
  const QDir dir(folder);
  platform::Transaction transaction(db);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (file.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) != 0) {
      continue;
    }
    const QString tableName = file.completeBaseName();
    if (progress) {
      progress(file.fileName());
    }
    checkName(tableName, file.fileName());
    const paradox::Table table = paradox::Table::open(file.absoluteFilePath());
    QStringList definitions, names, parameters, keys;
    for (std::size_t i = 0; i < table.fields().size(); ++i) {
      const paradox::Field& field = table.fields()[i];
      checkName(field.name, file.fileName());
      const QString name = db.driver()->escapeIdentifier(field.name, QSqlDriver::FieldName);
      definitions << name + u' ' + paradox::sqlTypeOf(field);
      names << name;
      parameters << QStringLiteral(":p%1").arg(i);
      if (int(i) < table.keyFieldCount()) {
        keys << name;
      }
    }
    if (!keys.isEmpty()) {
      definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    const QString quotedTable = db.driver()->escapeIdentifier(tableName, QSqlDriver::TableName);
    platform::DbQuery(db).run(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, definitions.join(QStringLiteral(", "))));
    platform::DbQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quotedTable, names.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", "))));
    for (const QVariantList& record : table.records()) {
      for (int i = 0; i < record.size(); ++i) {
        insert.bind(QStringLiteral("p%1").arg(i), sqlValue(record.at(i)));
      }
      try {
        insert.exec();
      } catch (const platform::DbError& error) {
        throw platform::DbError(
            QStringLiteral("The table %1 cannot be copied: %2").arg(file.fileName(), error.message()));
      }
    }
  }
  transaction.commit();
}
