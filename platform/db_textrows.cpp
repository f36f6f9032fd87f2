#include "platform/db.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <memory>

namespace platform {

namespace {

// SQLite's connection under the program's connection, or none on another engine. Qt's driver uses the
// system's SQLite library, the one this program calls.
sqlite3* sqliteConnectionOf(const QSqlDatabase& db) {
  if (!db.isValid() || !db.isOpen() || db.driverName() != QLatin1String("QSQLITE")) {
    return nullptr;
  }
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
    return nullptr;
  }
  return *static_cast<sqlite3* const*>(handle.constData());
}

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

QString errorOf(sqlite3* connection) { return QString::fromUtf8(sqlite3_errmsg(connection)); }

// A column of the current row as DbQuery::text makes it of the driver's value: NULL the empty text,
// numbers as the driver's number converts, a text or a blob from its UTF-8.
QString columnText(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
  case SQLITE_NULL:
    return {};
  case SQLITE_INTEGER:
    return QString::number(sqlite3_column_int64(statement, column));
  case SQLITE_FLOAT:
    return QVariant(sqlite3_column_double(statement, column)).toString();
  case SQLITE_BLOB: {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column));
  }
  default: {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
  }
  }
}

std::vector<QStringList> readSqliteTextRows(sqlite3* connection, const QString& sql, int columns) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    const QString message = errorOf(connection);
    sqlite3_finalize(prepared);
    throw DbError(message);
  }
  const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(prepared);
  if (sqlite3_column_count(statement.get()) < columns) {
    throw DbError(QStringLiteral("The statement gives fewer than %1 columns.").arg(columns));
  }
  std::vector<QStringList> rows;
  for (;;) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
      return rows;
    }
    if (step != SQLITE_ROW) {
      throw DbError(errorOf(connection));
    }
    QStringList& row = rows.emplace_back();
    row.reserve(columns);
    for (int column = 0; column < columns; ++column) {
      row.append(columnText(statement.get(), column));
    }
  }
}

} // namespace

std::vector<QStringList> readTextRows(const QSqlDatabase& db, const QString& sql, int columns) {
  if (sqlite3* connection = sqliteConnectionOf(db)) {
    return readSqliteTextRows(connection, sql, columns);
  }
  DbQuery query(db);
  query.run(sql);
  if (query.raw().record().count() < columns) {
    throw DbError(QStringLiteral("The statement gives fewer than %1 columns.").arg(columns));
  }
  std::vector<QStringList> rows;
  while (query.next()) {
    QStringList& row = rows.emplace_back();
    row.reserve(columns);
    for (int column = 0; column < columns; ++column) {
      row.append(query.text(column));
    }
  }
  return rows;
}

} // namespace platform
