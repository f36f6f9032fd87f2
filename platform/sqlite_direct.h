#pragma once

#include <QSqlDatabase>
#include <QString>

#include <sqlite3.h>

#include <memory>

// Long reads stepped through SQLite's own interface on the connection under the program's connection,
// for the platform's readers that take the engine's stored bytes as they are.
namespace platform::sqlitedirect {

// SQLite's connection under an open connection of the program, or none on another engine. Qt's
// driver uses the system's SQLite library, the one this program calls.
sqlite3* connectionOf(const QSqlDatabase& db);

struct StatementEnd {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementEnd>;

QString messageOf(sqlite3* connection);

// The statement compiled on the connection; DbError with the engine's message when it cannot be.
Statement prepare(sqlite3* connection, const QString& sql);

} // namespace platform::sqlitedirect
