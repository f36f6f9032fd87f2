#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cmath>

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

// Values at a column position, NULL read as 0 or the empty text, as every reader of the tables does.
inline int IntAt(const platform::DbQuery& query, int column) {
  const QVariant value = query.value(column);
  return value.isNull() ? 0 : static_cast<int>(std::trunc(value.toDouble()));
}
inline QString TextAt(const platform::DbQuery& query, int column) {
  const QVariant value = query.value(column);
  return value.isNull() ? QString() : value.toString();
}
inline platform::TDateTime DateTimeAt(const platform::DbQuery& query, int column) {
  return platform::fromSqlDate(query.value(column));
}
