#include "updater/paradoximport.h"

#include "platform/db.h"
#include "updater/paradoxtable.h"

#include <QDir>
#include <QTime>

namespace {

// Tables of other applications in the folder are copied too, with names such as
// "Customer #" or "Area Code": every name is quoted as a whole. What no quoting
// carries (a control character, the engine's own prefix) is refused with the
// table and the field it belongs to.
QString nameProblem(const QString& name) {
  if (name.trimmed().isEmpty()) {
    return QStringLiteral("is empty");
  }
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control) {
      return QStringLiteral("holds a control character");
    }
  }
  if (name.size() > 128) {
    return QStringLiteral("is longer than 128 characters");
  }
  return {};
}

QString quotedName(const QString& name) {
  QString inner = name;
  inner.replace(u'"', QStringLiteral("\"\""));
  return u'"' + inner + u'"';
}

void checkTableName(const QString& name, const QString& tableFile) {
  QString problem = nameProblem(name);
  if (problem.isEmpty() && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
    problem = QStringLiteral("starts with the new database's own prefix");
  }
  if (!problem.isEmpty()) {
    throw paradox::TableError(
        QStringLiteral("The table %1 cannot be copied: its name '%2' %3.").arg(tableFile, name, problem));
  }
}

void checkFieldName(const QString& name, const QString& tableFile, const QStringList& earlier) {
  QString problem = nameProblem(name);
  if (problem.isEmpty() && earlier.contains(name, Qt::CaseInsensitive)) {
    problem = QStringLiteral("is another field's name in other letter case");
  }
  if (!problem.isEmpty()) {
    throw paradox::TableError(
        QStringLiteral("The table %1 cannot be copied: its field '%2' has a name that %3.")
            .arg(tableFile, name, problem));
  }
}

// A text of the new database holds no NUL: a memo with one is refused, naming where it is,
// rather than cut or changed.
void checkText(const QVariant& value, const QString& tableFile, const QString& field, std::size_t record) {
  if (value.metaType().id() == QMetaType::QString && value.toString().contains(QChar(u'\0'))) {
    throw paradox::TableError(
        QStringLiteral("The table %1 cannot be copied: the field '%2' of record %3 holds "
                       "a NUL character, which a text of the new database cannot hold.")
            .arg(tableFile, field)
            .arg(record));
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

// Copies one table into a new table of its name.
void copyTable(const QFileInfo& file, const QSqlDatabase& db) {
  const QString tableName = file.completeBaseName();
  checkTableName(tableName, file.fileName());
  const paradox::Table table = paradox::Table::open(file.absoluteFilePath());
  QStringList definitions, names, parameters, keys, fieldNames;
  for (std::size_t i = 0; i < table.fields().size(); ++i) {
    const paradox::Field& field = table.fields()[i];
    checkFieldName(field.name, file.fileName(), fieldNames);
    fieldNames << field.name;
    const QString name = quotedName(field.name);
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
  const QString quotedTable = quotedName(tableName);
  platform::DbQuery(db).run(
      QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, definitions.join(QStringLiteral(", "))));
  platform::DbQuery insert(db);
  insert.prepare(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(quotedTable, names.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", "))));
  const std::vector<QVariantList> records = table.records();
  for (std::size_t r = 0; r < records.size(); ++r) {
    const QVariantList& record = records[r];
    for (int i = 0; i < record.size(); ++i) {
      checkText(record.at(i), file.fileName(), fieldNames.at(i), r + 1);
      insert.bind(QStringLiteral("p%1").arg(i), sqlValue(record.at(i)));
    }
    insert.exec();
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
    if (progress) {
      progress(file.fileName());
    }
    try {
      copyTable(file, db);
    } catch (const platform::DbError& error) {
      // The engine's message names neither the table nor, for another application's table, why it matters.
      throw platform::DbError(
          QStringLiteral("The table %1 cannot be copied: %2").arg(file.fileName(), error.message()));
    }
  }
  transaction.commit();
}
