/*
 * Reaches past Qt's SQL layer to SQLite's C interface: it takes the raw connection from an open
 * QSQLITE database and compiles statements on it.
 */
#include "platform/sqlite_direct.h"

#include <QSqlDriver>

#include <cstring>

#include "platform/db.h"

namespace platform::sqlitedirect {

sqlite3* connectionOf(const QSqlDatabase& db) {
  if (!db.isValid() || !db.isOpen() || db.driverName() != QLatin1String("QSQLITE")) {
    return nullptr;
  }
  const QVariant handle = db.driver()->handle();
  // The type name is checked first because the cast below would reinterpret any other handle.
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
    return nullptr;
  }
  return *static_cast<sqlite3* const*>(handle.constData());
}

QString messageOf(sqlite3* connection) { return QString::fromUtf8(sqlite3_errmsg(connection)); }

Statement prepare(sqlite3* connection, const QString& sql) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    // Copied before the finalize, since a later call on the connection may replace SQLite's error
    // text.
    const QString message = messageOf(connection);
    sqlite3_finalize(prepared);
    throw DbError(message);
  }
  return Statement(prepared);
}

} // namespace platform::sqlitedirect
