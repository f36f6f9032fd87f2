/*
 * Reads the whole result of a statement into memory as rows of text with a fixed number of cells.
 * readTextRows asks for a direct SQLite connection first and, when there is one, steps the
 * statement itself; otherwise a DbQuery runs the same SQL. Both ways refuse a result with too few
 * columns and leave out columns beyond the number asked for. An error part way throws, so a caller
 * gets the complete list or nothing.
 */
#include "platform/db.h"

#include "platform/sqlite_direct.h"

namespace platform {

namespace {

using sqlitedirect::messageOf;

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
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // byte count then belongs to that form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
  }
  }
}

std::vector<QStringList> readSqliteTextRows(sqlite3* connection, const QString& sql, int columns) {
  const sqlitedirect::Statement statement = sqlitedirect::prepare(connection, sql);
  // The count is known once the statement is prepared, so a short one is refused before its first
  // step, even when it would give no rows.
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
      throw DbError(messageOf(connection));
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
  if (sqlite3* connection = sqlitedirect::connectionOf(db)) {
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
