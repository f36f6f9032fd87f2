#include "core/data/keyallocator.h"

#include "platform/db.h"

#include <limits>

namespace {

// Takes `count` consecutive keys of `tableName` on `db` and gives the first. The counter row is updated
// and read in one statement, so that two desks taking keys at once wait for each other's row lock
// instead of both reading the same number. When the row is missing, the first desk to insert it takes
// the keys from 1; another desk's insert at the same moment inserts nothing (it waits for the first
// one's row and then finds it), and that desk takes the next keys from the row.
int takeKeys(const QSqlDatabase& db, const QString& tableName, int count) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    platform::DbQuery& update = platform::keptQuery(
        db,
        QStringLiteral("UPDATE SKeys SET NextKey = CASE WHEN NextKey IS NULL OR NextKey <= 0 "
                       "THEN 1 ELSE NextKey END + :Count WHERE TableName = :TableName RETURNING NextKey"));
    update.bind(QStringLiteral("Count"), count).bind(QStringLiteral("TableName"), tableName).exec();
    const bool counted = update.next();
    const qint64 next = counted ? update.value(0).toLongLong() : 0;
    // The statement ends here: on SQLite an unfinished one would keep its write open.
    update.finish();
    if (counted) {
      if (next < 1 + qint64(count) || next > std::numeric_limits<int>::max()) {
        throw platform::DbError(QStringLiteral("The key counter of '%1' is out of range.").arg(tableName));
      }
      return static_cast<int>(next - count);
    }
    platform::DbQuery insert(db);
    insert
        .prepare(QStringLiteral(
            "INSERT INTO SKeys (TableName, NextKey) VALUES (:TableName, :NextKey) ON CONFLICT DO NOTHING"))
        .bind(QStringLiteral("TableName"), tableName)
        .bind(QStringLiteral("NextKey"), 1 + count)
        .exec();
    if (insert.rowsAffected() > 0) {
      return 1;
    }
  }
  throw platform::DbError(
      QStringLiteral("The key counter of '%1' could be neither read nor made.").arg(tableName));
}

} // namespace

CQelSKeyCtrl::CQelSKeyCtrl(const QSqlDatabase& database) : database_(database) {
  platform::DbQuery(database_).run(QStringLiteral("SELECT TableName, NextKey FROM SKeys WHERE 1 = 0"));
  if (platform::engineOf(database_) == platform::DbEngine::PostgreSQL) {
    ownConnectionName_ = database_.connectionName() + QStringLiteral(" keys");
    counterConnection(); // made with the desk's connection, and made again as that one is
  }
}

CQelSKeyCtrl::~CQelSKeyCtrl() {
  if (!ownConnectionName_.isEmpty()) {
    platform::closeDatabase(ownConnectionName_);
  }
}

QSqlDatabase CQelSKeyCtrl::counterConnection() {
  if (ownConnectionName_.isEmpty()) {
    // SQLite has no row locks to wait for, and a second connection would wait for the caller's own
    // write transaction: the key is taken in the caller's transaction.
    return database_;
  }
  QSqlDatabase own = platform::database(ownConnectionName_);
  if (own.isValid() && platform::connectionLost(own)) {
    platform::ensureConnected(own);
  } else if (own.isValid() && own.isOpen()) {
    return own;
  } else {
    own = QSqlDatabase();
    own = platform::openSecondConnection(database_, ownConnectionName_);
  }
  // Each key is committed without waiting for the server's disk: a row that uses the key is
  // committed after it on the server's log, so a crash of the server that keeps that row keeps the
  // counter that handed out its key.
  platform::DbQuery(own).run(QStringLiteral("SET synchronous_commit TO OFF"));
  return own;
}

int CQelSKeyCtrl::GetNextKey(const QString& tableName) { return GetNextKeys(tableName, 1); }

int CQelSKeyCtrl::GetNextKeys(const QString& tableName, int count) {
  lastError_.clear();
  if (count < 1) {
    lastError_ = QStringLiteral("No keys of '%1' were asked for.").arg(tableName);
    return 0;
  }
  try {
    const QSqlDatabase db = counterConnection();
    if (!ownConnectionName_.isEmpty()) {
      return takeKeys(db, tableName, count); // each statement commits by itself
    }
    // A counter out of range is refused after the update: the transaction undoes it.
    platform::Transaction transaction(db);
    const int key = takeKeys(db, tableName, count);
    transaction.commit();
    return key;
  } catch (const platform::DbError& error) {
    lastError_ = error.message();
    return 0;
  }
}
