#include "core/config/datetext.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Text in single quotes is taken as it stands, two quotes in a row standing for one quote (also as
// the whole of a quoted run: "''" outside quotes is a quote); a quote left open runs to the end.
QString ReadQuoted(QStringView pattern, qsizetype& i) {
  ++i;
  if (i == pattern.size()) {
    return QString();
  }
  if (pattern.at(i) == QLatin1Char('\'')) {
    ++i;
    return QStringLiteral("'");
  }
  QString text;
  while (i < pattern.size()) {
    if (pattern.at(i) == QLatin1Char('\'')) {
      if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
        text += QLatin1Char('\'');
        i += 2;
      } else {
        break;
      }
    } else {
      text += pattern.at(i++);
    }
  }
  if (i < pattern.size()) {
    ++i;
  }
  return text;
}

qsizetype RunLength(QStringView pattern, qsizetype i) {
  qsizetype end = i + 1;
  while (end < pattern.size() && pattern.at(end) == pattern.at(i)) {
    ++end;
  }
  return end - i;
}

// Qt writes 'h' on a 12-hour clock when an 'a' or 'A' stands anywhere outside quotes.
bool HasAmPmOutsideQuotes(QStringView pattern) {
  qsizetype i = 0;
  while (i < pattern.size()) {
    if (pattern.at(i) == QLatin1Char('\'')) {
      ReadQuoted(pattern, i);
      continue;
    }
    if (pattern.at(i).toLower() == QLatin1Char('a')) {
      return true;
    }
    ++i;
  }
  return false;
}

bool IsAsciiLetter(QChar ch) {
  const char16_t c = ch.unicode();
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Writes the number with at least `width` digits at `out` and returns the position after it.
char16_t* WriteNumber(char16_t* out, int value, int width) {
  constexpr int kSize = 12;
  char16_t digits[kSize];
  int first = kSize;
  do {
    digits[--first] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value > 0 && first > 0);
  while (kSize - first < width && first > 0) {
    digits[--first] = u'0';
  }
  for (int i = first; i < kSize; ++i) {
    *out++ = digits[i];
  }
  return out;
}

char16_t* WriteText(char16_t* out, const QString& text) {
  std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), text.size(), out);
  return out + text.size();
}

} // namespace

bool DateTextPattern::WritesAsciiDigits(const QLocale& locale) {
  if (locale.zeroDigit() != QLatin1String("0")) {
    return false;
  }
  // Every digit once, zero-padded and not, through the very formatting the compiled form stands in for.
  const QDateTime probe(QDate(1234, 5, 6), QTime(7, 8, 9), Qt::UTC);
  return locale.toString(probe, u"yyyy MM dd HH mm ss M") == QLatin1String("1234 05 06 07 08 09 5");
}

DateTextPattern::DateTextPattern(QStringView qtPattern, const QLocale& locale) {
  if (!WritesAsciiDigits(locale)) {
    return;
  }
  const bool twelveHour = HasAmPmOutsideQuotes(qtPattern);
  QString literal;
  const auto flushLiteral = [&] {
    if (!literal.isEmpty()) {
      maxLength_ += literal.size();
      items_.push_back(Item{Field::Literal, 0, literal, QString()});
      literal.clear();
    }
  };
  const auto addField = [&](Field field, qsizetype width, qsizetype longest) {
    flushLiteral();
    writesDate_ = writesDate_ || field == Field::Year2 || field == Field::Year4 || field == Field::Month ||
                  field == Field::Day;
    maxLength_ += longest;
    items_.push_back(Item{field, quint8(width), QString(), QString()});
  };
  const auto addAmPm = [&](bool upper) {
    flushLiteral();
    Item item{Field::AmPm, 0, locale.amText(), locale.pmText()};
    item.text = upper ? item.text.toUpper() : item.text.toLower();
    item.pmText = upper ? item.pmText.toUpper() : item.pmText.toLower();
    maxLength_ += std::max(item.text.size(), item.pmText.size());
    items_.push_back(std::move(item));
  };
  qsizetype i = 0;
  while (i < qtPattern.size()) {
    const QChar ch = qtPattern.at(i);
    if (ch == QLatin1Char('\'')) {
      literal += ReadQuoted(qtPattern, i);
      continue;
    }
    qsizetype run = RunLength(qtPattern, i);
    switch (ch.unicode()) {
    case u'y':
      // A lone 'y' is read differently by Qt versions: left to Qt.
      if (run < 2) {
        return;
      }
      run = run >= 4 ? 4 : 2;
      addField(run == 4 ? Field::Year4 : Field::Year2, run, run);
      break;
    case u'M':
    case u'd':
      // Three or more letters are the month's or the day's name.
      if (run > 2) {
        return;
      }
      addField(ch == QLatin1Char('M') ? Field::Month : Field::Day, run, 2);
      break;
    case u'h':
    case u'H':
    case u'm':
    case u's': {
      run = std::min<qsizetype>(run, 2);
      Field field = Field::Minute;
      if (ch == QLatin1Char('h')) {
        field = twelveHour ? Field::Hour12 : Field::Hour24;
      } else if (ch == QLatin1Char('H')) {
        field = Field::Hour24;
      } else if (ch == QLatin1Char('s')) {
        field = Field::Second;
      }
      addField(field, run, 2);
      break;
    }
    case u'z':
      // Fewer than three drop trailing zeros in some Qt versions: left to Qt.
      if (run < 3) {
        return;
      }
      run = 3;
      addField(Field::Millisecond, 3, 3);
      break;
    case u'a':
    case u'A': {
      // "AP" is the upper-case text, "ap" the lower-case one; Qt versions differ on the other spellings.
      const QChar partner = ch == QLatin1Char('A') ? QLatin1Char('P') : QLatin1Char('p');
      if (i + 1 >= qtPattern.size() || qtPattern.at(i + 1) != partner) {
        return;
      }
      run = 2;
      addAmPm(ch == QLatin1Char('A'));
      break;
    }
    default:
      // Any other letter may be a field of some Qt version ('t' the zone, for one).
      if (IsAsciiLetter(ch)) {
        return;
      }
      literal += QString(run, ch);
      break;
    }
    i += run;
  }
  flushLiteral();
  compiled_ = true;
}

void DateTextPattern::replaceInTexts(QChar from, QChar to) {
  for (Item& item : items_) {
    item.text.replace(from, to);
    item.pmText.replace(from, to);
  }
}

bool DateTextPattern::append(QString& out, const QDate& date, const QTime& time) const {
  if (!compiled_ || !date.isValid() || !time.isValid()) {
    return false;
  }
  static const qint64 kFirstDay = QDate(1, 1, 1).toJulianDay();
  static const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay();
  if (date.toJulianDay() < kFirstDay || date.toJulianDay() > kLastDay) {
    return false;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  if (writesDate_) {
    date.getDate(&year, &month, &day);
  }
  const int hour = time.hour();
  // The text is written in place into room made once; the room left over is cut off at the end.
  const qsizetype start = out.size();
  out.resize(start + maxLength_);
  char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
  char16_t* at = begin + start;
  for (const Item& item : items_) {
    switch (item.field) {
    case Field::Literal:
      at = WriteText(at, item.text);
      break;
    case Field::Year2:
      at = WriteNumber(at, year % 100, 2);
      break;
    case Field::Year4:
      at = WriteNumber(at, year, 4);
      break;
    case Field::Month:
      at = WriteNumber(at, month, item.width);
      break;
    case Field::Day:
      at = WriteNumber(at, day, item.width);
      break;
    case Field::Hour24:
      at = WriteNumber(at, hour, item.width);
      break;
    case Field::Hour12:
      at = WriteNumber(at, hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour), item.width);
      break;
    case Field::Minute:
      at = WriteNumber(at, time.minute(), item.width);
      break;
    case Field::Second:
      at = WriteNumber(at, time.second(), item.width);
      break;
    case Field::Millisecond:
      at = WriteNumber(at, time.msec(), 3);
      break;
    case Field::AmPm:
      at = WriteText(at, hour < 12 ? item.text : item.pmText);
      break;
    }
  }
  out.truncate(at - begin);
  return true;
}
