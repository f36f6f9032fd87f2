#pragma once

#include <QSqlDatabase>
#include <QString>

// Allocates the integer keys of cards, training programs, visits and the
// exercises of a visit from the counters in table SKeys, one per table name.
class CQelSKeyCtrl {
public:
  // Checks that SKeys can be read and, on PostgreSQL, opens the allocator's own
  // connection; throws platform::DbError otherwise.
  explicit CQelSKeyCtrl(const QSqlDatabase& database);
  ~CQelSKeyCtrl();

  CQelSKeyCtrl(const CQelSKeyCtrl&) = delete;
  CQelSKeyCtrl& operator=(const CQelSKeyCtrl&) = delete;

  // The key for a new row of `tableName` (at least 1), or 0 when the database
  // failed; LastError() then tells why. A missing counter row starts at 1.
  // On PostgreSQL the key is taken on a connection of the allocator's own and
  // committed at once, so that no lock on a counter is held while the caller
  // stores its rows; a key that the caller's transaction does not keep is a gap.
  int GetNextKey(const QString& tableName);
  // The first of `count` consecutive keys for new rows of `tableName`, taken
  // with one change of the counter (on PostgreSQL one round trip), or 0 as
  // GetNextKey. The keys are the ones `count` calls of GetNextKey would give.
  int GetNextKeys(const QString& tableName, int count);
  QString LastError() const { return lastError_; }

private:
  QSqlDatabase counterConnection();

  QSqlDatabase database_;
  QString ownConnectionName_; // PostgreSQL
  QString lastError_;
};
