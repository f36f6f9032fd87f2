#include "core/data/keyallocator.h"

#include "platform/db.h"

#include <limits>

CQelSKeyCtrl::CQelSKeyCtrl(const QSqlDatabase& database) : database_(database) {
  platform::DbQuery(database_).run(QStringLiteral("SELECT TableName, NextKey FROM SKeys WHERE 1 = 0"));
}

CQelSKeyCtrl::~CQelSKeyCtrl() = default;

int CQelSKeyCtrl::GetNextKey(const QString& tableName) {
  lastError_.clear();
  try {
    // The update comes first so that it takes the row's write lock before the
    // counter is read; two desks allocating at once then wait for each other
    // instead of both reading the same number.
    platform::Transaction transaction(database_);
    platform::DbQuery update(database_);
    update
        .prepare(QStringLiteral("UPDATE SKeys SET NextKey = CASE WHEN NextKey IS NULL OR NextKey <= 0 "
                                "THEN 2 ELSE NextKey + 1 END WHERE TableName = :TableName"))
        .bind(QStringLiteral("TableName"), tableName)
        .exec();
    int key = 1;
    if (update.rowsAffected() == 0) {
      platform::DbQuery insert(database_);
      insert.prepare(QStringLiteral("INSERT INTO SKeys (TableName, NextKey) VALUES (:TableName, 2)"))
          .bind(QStringLiteral("TableName"), tableName)
          .exec();
    } else {
      platform::DbQuery read(database_);
      read.prepare(QStringLiteral("SELECT NextKey FROM SKeys WHERE TableName = :TableName"))
          .bind(QStringLiteral("TableName"), tableName)
          .exec();
      if (!read.next()) {
        throw platform::DbError(QStringLiteral("The key counter of '%1' vanished.").arg(tableName));
      }
      const qint64 next = read.value(QStringLiteral("NextKey")).toLongLong();
      if (next < 2 || next > std::numeric_limits<int>::max()) {
        throw platform::DbError(QStringLiteral("The key counter of '%1' is out of range.").arg(tableName));
      }
      key = static_cast<int>(next - 1);
    }
    transaction.commit();
    return key;
  } catch (const platform::DbError& error) {
    lastError_ = error.message();
    return 0;
  }
}
