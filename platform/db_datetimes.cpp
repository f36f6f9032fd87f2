#include "platform/db.h"

#include <cstring>

#include "platform/sqlite_direct.h"

namespace platform {

namespace {

// As toTDateTime(WallClock) divides.
constexpr double kMsecPerDay = 86400000.0;

using sqlitedirect::messageOf;

// Binds a value as Qt's SQLite driver binds it: numbers as numbers, a date-time as its ISO text with
// milliseconds, anything else as its text.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
  if (value.isNull()) {
    return sqlite3_bind_null(statement, index);
  }
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
    return sqlite3_bind_int64(statement, index, value.toLongLong());
  case QMetaType::Double:
    return sqlite3_bind_double(statement, index, value.toDouble());
  case QMetaType::QByteArray: {
    const QByteArray bytes = value.toByteArray();
    return sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT);
  }
  case QMetaType::QDateTime: {
    const QString text = value.toDateTime().toString(Qt::ISODateWithMs);
    return sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2),
                               SQLITE_TRANSIENT);
  }
  default: {
    const QString text = value.toString();
    if (text.contains(QChar(u'\0'))) {
      throw DbError(QStringLiteral("The text given for a parameter holds a NUL character, which the "
                                   "database cannot store."));
    }
    return sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2),
                               SQLITE_TRANSIENT);
  }
  }
}

// The first column of the current row as fromSqlDate converts what Qt's driver makes of it.
TDateTime columnDateTime(sqlite3_stmt* statement) {
  switch (sqlite3_column_type(statement, 0)) {
  case SQLITE_NULL:
    return 0;
  case SQLITE_INTEGER:
    return fromSqlDate(QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, 0))));
  case SQLITE_FLOAT:
    return fromSqlDate(QVariant(sqlite3_column_double(statement, 0)));
  default:
    break;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  const int length = sqlite3_column_bytes(statement, 0);
  // The engines' date texts are short and ASCII; they convert from a copy on the stack.
  constexpr int kLongest = 40;
  if (bytes && length > 0 && length <= kLongest) {
    char16_t text[kLongest];
    bool ascii = true;
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      ascii = ascii && byte < 0x80;
      text[i] = byte;
    }
    TDateTime value = 0;
    if (ascii && fromSqlDateText(QStringView(text, length), value)) {
      return value;
    }
  }
  return fromSqlDate(QVariant(QString::fromUtf8(bytes, length)));
}

// The digits at [at, at + count) of a text as a number, or -1.
int digitsAt(const char* text, int at, int count) {
  int value = 0;
  for (int i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Converts the local date-time texts of a list ("yyyy-MM-ddTHH:mm:ss" with a fraction of up to three
// digits, as the program stores them on SQLite) as fromSqlDateText does, with what it asks once per
// day (the day's number and whether the clock changes on it) kept for as long as the day's rows last:
// a list's logins come day after day. Any other text or value, and a day on which the clock changes,
// goes the general way.
class LocalTextConverter {
public:
  TDateTime convert(sqlite3_stmt* statement) {
    if (sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      const int length = sqlite3_column_bytes(statement, 0);
      TDateTime value = 0;
      if (text && fastConvert(text, length, value)) {
        return value;
      }
    }
    return columnDateTime(statement);
  }

private:
  bool fastConvert(const char* text, int length, TDateTime& value) {
    if (length < 19 || length > 23 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
      return false;
    }
    if (!dayKnown_ || std::memcmp(day_, text, kDateLength) != 0) {
      const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
      const QDate date = year < 1 || month < 0 || day < 0 ? QDate() : QDate(year, month, day);
      if (!date.isValid()) {
        return false;
      }
      std::memcpy(day_, text, kDateLength);
      dayKnown_ = true;
      days_ = toTDateTime(date);
      clockMayChange_ = ClockMayChangeOn(date);
    }
    if (clockMayChange_) {
      return false;
    }
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
      return false;
    }
    int msec = 0;
    if (length > 19) {
      const int digits = length - 20;
      if (text[19] != '.' || digits < 1) {
        return false;
      }
      msec = digitsAt(text, 20, digits);
      if (msec < 0) {
        return false;
      }
      msec *= digits == 1 ? 100 : digits == 2 ? 10 : 1;
    }
    const qint64 msecOfDay = ((hour * 60 + minute) * 60 + second) * 1000LL + msec;
    const double fraction = static_cast<double>(msecOfDay) / kMsecPerDay;
    value = days_ >= 0 ? days_ + fraction : days_ - fraction;
    return true;
  }

  static constexpr int kDateLength = 10;
  char day_[kDateLength] = {};
  bool dayKnown_ = false;
  TDateTime days_ = 0;
  bool clockMayChange_ = true;
};

std::vector<TDateTime> readSqliteDateTimes(sqlite3* connection, const QString& sql,
                                           const QList<std::pair<QString, QVariant>>& bound) {
  const sqlitedirect::Statement statement = sqlitedirect::prepare(connection, sql);
  for (const auto& [name, value] : bound) {
    const QString placeholder = name.startsWith(u':') ? name : u':' + name;
    const int index = sqlite3_bind_parameter_index(statement.get(), placeholder.toUtf8().constData());
    if (index == 0) {
      throw DbError(QStringLiteral("The statement has no parameter %1.").arg(placeholder));
    }
    if (bindValue(statement.get(), index, value) != SQLITE_OK) {
      throw DbError(messageOf(connection));
    }
  }
  std::vector<TDateTime> values;
  LocalTextConverter converter;
  for (;;) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) {
      return values;
    }
    if (step != SQLITE_ROW) {
      throw DbError(messageOf(connection));
    }
    values.push_back(converter.convert(statement.get()));
  }
}

} // namespace

std::vector<TDateTime> readDateTimes(const QSqlDatabase& db, const QString& sql,
                                     const QList<std::pair<QString, QVariant>>& bound) {
  if (sqlite3* connection = sqlitedirect::connectionOf(db)) {
    return readSqliteDateTimes(connection, sql, bound);
  }
  DbQuery query(db);
  // A long list: on PostgreSQL a plain statement, which the server answers without gathering its rows
  // first as it does for the execution of a prepared one.
  query.prepareDirect(sql);
  for (const auto& [name, value] : bound) {
    query.bind(name, value);
  }
  query.exec();
  std::vector<TDateTime> values;
  while (query.next()) {
    values.push_back(query.dateTime(0));
  }
  query.finish();
  return values;
}

} // namespace platform
