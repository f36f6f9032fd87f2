#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <vector>

// A Qt date-time pattern taken apart once into its fields, so that lists of thousands of values are
// formatted by appending digits and literal text instead of Qt parsing the pattern again for every
// value. It gives the text QLocale::toString(QDateTime(date, time), pattern) gives, and only where
// that is certain: a pattern with names of months or days, a zone, or a letter Qt may read as a field
// is not compiled; a locale that writes other digits than ASCII's is not compiled; values outside
// the years 1..9999 or not valid are left to Qt (append() says so).
class DateTextPattern {
public:
  DateTextPattern() = default;
  DateTextPattern(QStringView qtPattern, const QLocale& locale);

  // Whether the pattern and the locale have a compiled form at all.
  bool compiled() const { return compiled_; }

  // Appends the text of the date and time to `out`; false (and nothing appended) where Qt's own
  // formatting must make it.
  bool append(QString& out, const QDate& date, const QTime& time) const;

  // The longest text the compiled form appends, to reserve for once.
  qsizetype maxLength() const { return maxLength_; }

  // Replaces `from` by `to` in every literal and am/pm text, as a replace over Qt's whole result would
  // (the digits are never `from`).
  void replaceInTexts(QChar from, QChar to);

  // Whether `locale` writes the numbers of date-time patterns with the ASCII digits.
  static bool WritesAsciiDigits(const QLocale& locale);

private:
  enum class Field : quint8 {
    Literal,
    Year2,
    Year4,
    Month,
    Day,
    Hour24,
    Hour12,
    Minute,
    Second,
    Millisecond,
    AmPm
  };
  struct Item {
    Field field;
    quint8 width;   // digits at least (zero-padded); 1 means as many as the number has
    QString text;   // a literal's text, or the morning text of an am/pm field
    QString pmText; // the afternoon text of an am/pm field
  };

  std::vector<Item> items_;
  qsizetype maxLength_ = 0;
  bool compiled_ = false;
  bool writesDate_ = false; // a time-only pattern needs no calendar fields
};
