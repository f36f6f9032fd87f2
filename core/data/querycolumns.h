#pragma once

#include <QSqlRecord>
#include <QString>

#include "platform/db.h"

// Column positions of an executed query, looked up once: looking a column up by name on every row
// copies the result's record each time, which dominates reading a few thousand rows.
class QueryColumns {
public:
  explicit QueryColumns(platform::DbQuery& query) : record_(query.raw().record()) {}

  int operator[](const char* name) const {
    const int index = record_.indexOf(QLatin1String(name));
    if (index < 0)
      throw platform::DbError(QStringLiteral("Field '%1' not found.").arg(QLatin1String(name)));
    return index;
  }

private:
  QSqlRecord record_;
};
