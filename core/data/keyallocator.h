#pragma once

#include <QSqlDatabase>
#include <QString>

// Allocates the integer keys of cards, training programs, visits and the
// exercises of a visit from the counters in table SKeys, one per table name.
class CQelSKeyCtrl {
public:
  // Checks that SKeys can be read; throws platform::DbError otherwise.
  explicit CQelSKeyCtrl(const QSqlDatabase& database);
  ~CQelSKeyCtrl();

  CQelSKeyCtrl(const CQelSKeyCtrl&) = delete;
  CQelSKeyCtrl& operator=(const CQelSKeyCtrl&) = delete;

  // The key for a new row of `tableName` (at least 1), or 0 when the database
  // failed; LastError() then tells why. A missing counter row starts at 1.
  int GetNextKey(const QString& tableName);
  QString LastError() const { return lastError_; }

private:
  QSqlDatabase database_;
  QString lastError_;
};
