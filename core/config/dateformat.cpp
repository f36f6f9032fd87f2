#include "core/config/dateformat.h"

#include "core/config/datetext.h"
#include "core/config/registryprefs.h"

#include <QLocale>

#include <optional>
#include <unordered_map>

namespace {

const QString kShortTimeFormat = QStringLiteral("hh:nn");
const QString kLongTimeFormat = QStringLiteral("hh:nn:ss");

std::optional<QChar> g_dateSeparatorOverride;
std::optional<QChar> g_timeSeparatorOverride;

QChar SystemDateSeparator() {
  const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  for (const QChar ch : format) {
    if (ch == QLatin1Char('/') || ch == QLatin1Char('.') || ch == QLatin1Char('-')) {
      return ch;
    }
  }
  return QLatin1Char('/');
}

// A quote of the literal text travels through Qt's format as a private-use
// character (Qt's own quote escaping is ambiguous next to quoted runs) and is
// put back after formatting.
constexpr QChar kQuoteStandIn(0xE000);

QString QtLiteral(const QString& text) {
  if (text.isEmpty()) {
    return QString();
  }
  QString run = text;
  run.replace(QLatin1Char('\''), kQuoteStandIn);
  return QLatin1Char('\'') + run + QLatin1Char('\'');
}

// Appends a piece of Qt pattern. Two quoted runs side by side would read as one quote character in
// Qt's format ('r''y' is "r'y"), so a run that follows another continues it instead.
void AppendQtPattern(QString& out, const QString& piece) {
  if (out.endsWith(QLatin1Char('\'')) && piece.startsWith(QLatin1Char('\''))) {
    out.chop(1);
    out += QStringView(piece).mid(1);
    return;
  }
  out += piece;
}

bool UsesTwelveHourClock(const QString& pattern) {
  return pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
         pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
         pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

class PatternConverter {
public:
  QString convert(const QString& pattern, int depth) {
    const bool twelveHour = UsesTwelveHourClock(pattern);
    QString out;
    QString literal;
    const auto flushLiteral = [&] {
      AppendQtPattern(out, QtLiteral(literal));
      literal.clear();
    };
    const auto emitToken = [&](const QString& qtToken) {
      flushLiteral();
      AppendQtPattern(out, qtToken);
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
      const QChar ch = pattern.at(i);
      const QChar token = ch.toUpper();
      qsizetype count = 1;
      while (i + count < pattern.size() && pattern.at(i + count).toUpper() == token) {
        ++count;
      }
      if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
        const qsizetype close = pattern.indexOf(ch, i + 1);
        const qsizetype end = close < 0 ? pattern.size() : close;
        literal += pattern.mid(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      QChar current = token;
      if (token.isLetter() && token.unicode() < 0x80) {
        if (token == QLatin1Char('M') && lastToken_ == QLatin1Char('H')) {
          current = QLatin1Char('N');
        }
        lastToken_ = current;
      }
      switch (current.unicode()) {
      case u'Y':
        emitToken(count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
        break;
      case u'M': {
        static const QString kMonth[] = {QStringLiteral("M"), QStringLiteral("MM"), QStringLiteral("MMM"),
                                         QStringLiteral("MMMM")};
        emitToken(kMonth[std::min<qsizetype>(count, 4) - 1]);
        break;
      }
      case u'D':
        if (count <= 4) {
          static const QString kDay[] = {QStringLiteral("d"), QStringLiteral("dd"), QStringLiteral("ddd"),
                                         QStringLiteral("dddd")};
          emitToken(kDay[count - 1]);
        } else if (count == 5) {
          emitToken(nested(ShortDateFormat(), depth));
        } else {
          emitToken(QLocale().dateFormat(QLocale::LongFormat));
        }
        break;
      case u'H':
        emitToken(twelveHour ? (count == 1 ? QStringLiteral("h") : QStringLiteral("hh"))
                             : (count == 1 ? QStringLiteral("H") : QStringLiteral("HH")));
        break;
      case u'N':
        emitToken(count == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
        break;
      case u'S':
        emitToken(count == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
        break;
      case u'Z':
        emitToken(QStringLiteral("zzz"));
        break;
      case u'T':
        emitToken(nested(count == 1 ? kShortTimeFormat : kLongTimeFormat, depth));
        break;
      case u'C': {
        QString dateAndTime = nested(ShortDateFormat(), depth);
        AppendQtPattern(dateAndTime, QtLiteral(QStringLiteral(" ")));
        AppendQtPattern(dateAndTime, nested(kLongTimeFormat, depth));
        emitToken(dateAndTime);
        break;
      }
      case u'A': {
        const QString rest = pattern.mid(i);
        const bool lower = ch.isLower();
        qsizetype length = 0;
        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
          length = 5;
        } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
          length = 4;
        } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
          length = 3;
        }
        if (length > 0) {
          emitToken(lower ? QStringLiteral("ap") : QStringLiteral("AP"));
          i += length;
          continue;
        }
        literal += ch;
        count = 1;
        break;
      }
      case u'/':
        literal += DateSeparator();
        count = 1;
        break;
      default:
        literal += ch;
        count = 1;
        break;
      }
      i += count;
    }
    flushLiteral();
    return out;
  }

private:
  QString nested(const QString& pattern, int depth) {
    if (depth >= 2) {
      return QString();
    }
    PatternConverter inner;
    return inner.convert(pattern, depth + 1);
  }

  QChar lastToken_;
};

} // namespace

QString ShortDateFormat() { return g_DateFormat.isEmpty() ? DefaultDateFormat : g_DateFormat; }

QString LongTimeFormat() { return kLongTimeFormat; }

QChar DateSeparator() { return g_dateSeparatorOverride.value_or(SystemDateSeparator()); }

QChar TimeSeparator() {
  if (g_timeSeparatorOverride) {
    return *g_timeSeparatorOverride;
  }
  // The first mark after the hour in the locale's short time format.
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  const qsizetype hour = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
  for (qsizetype i = hour < 0 ? 0 : hour; i < format.size(); ++i) {
    const QChar ch = format.at(i);
    if (ch == QLatin1Char(':') || ch == QLatin1Char('.')) {
      return ch;
    }
  }
  return QLatin1Char(':');
}

void SetTimeSeparator(QChar separator) {
  if (separator.isNull()) {
    g_timeSeparatorOverride.reset();
  } else {
    g_timeSeparatorOverride = separator;
  }
}

void SetDateSeparator(QChar separator) {
  if (separator.isNull()) {
    g_dateSeparatorOverride.reset();
  } else {
    g_dateSeparatorOverride = separator;
  }
}

namespace {

struct KeptPattern {
  QString converted;        // the Qt pattern
  DateTextPattern compiled; // the same taken apart into fields, where it gives Qt's text
};

struct QStringHasher {
  size_t operator()(const QString& text) const noexcept { return qHash(text); }
};

// The converted pattern depends on the pattern, the date separator, the short date format (nested
// by some letters) and the locale; lists of dates convert the same one or two patterns again and
// again, so the last conversions are kept while those stay the same. A kept pattern stays where it
// is while others are added (a date and a time pattern of one value are used side by side).
struct Conversions {
  QChar separator;
  QString shortDateFormat;
  QLocale locale;
  std::unordered_map<QString, KeptPattern, QStringHasher> byPattern;

  const KeptPattern& find(const QString& pattern) {
    auto kept = byPattern.find(pattern);
    if (kept == byPattern.end()) {
      QString converted = PatternConverter().convert(pattern, 0);
      DateTextPattern compiled(converted, locale);
      compiled.replaceInTexts(kQuoteStandIn, QLatin1Char('\''));
      kept = byPattern.emplace(pattern, KeptPattern{std::move(converted), std::move(compiled)}).first;
    }
    return kept->second;
  }
};

// The kept conversions, emptied first when the separator, the short date format or the locale has
// changed since.
Conversions& CurrentConversions() {
  thread_local Conversions kept;
  const QChar separator = DateSeparator();
  const QString shortDateFormat = ShortDateFormat();
  const QLocale locale;
  if (kept.separator != separator || kept.shortDateFormat != shortDateFormat || !(kept.locale == locale) ||
      kept.byPattern.size() > 16) {
    kept.byPattern.clear();
    kept.separator = separator;
    kept.shortDateFormat = shortDateFormat;
    kept.locale = locale;
  }
  return kept;
}

// Qt's text of the value, for what the compiled form leaves to Qt.
QString QtFormatted(const Conversions& kept, const KeptPattern& pattern, const QDateTime& value) {
  return kept.locale.toString(value, pattern.converted).replace(kQuoteStandIn, QLatin1Char('\''));
}

// The converted patterns hold no time-zone field, so a date and time shown on the local clock format
// the same as a UTC value with the same fields, which costs no zone lookup.
void AppendWallClock(QString& out, const Conversions& kept, const KeptPattern& pattern,
                     const platform::WallClock& clock) {
  if (!pattern.compiled.append(out, clock.date, clock.time)) {
    out += QtFormatted(kept, pattern, QDateTime(clock.date, clock.time, Qt::UTC));
  }
}

QString FormatWallClock(const QString& pattern, const platform::WallClock& clock) {
  Conversions& kept = CurrentConversions();
  const KeptPattern& converted = kept.find(pattern);
  QString text;
  text.reserve(converted.compiled.maxLength());
  AppendWallClock(text, kept, converted, clock);
  return text;
}

} // namespace

QString FormatDateTime(const QString& pattern, const QDateTime& value) {
  Conversions& kept = CurrentConversions();
  const KeptPattern& converted = kept.find(pattern);
  if (value.isValid()) {
    QString text;
    text.reserve(converted.compiled.maxLength());
    if (converted.compiled.append(text, value.date(), value.time())) {
      return text;
    }
  }
  return QtFormatted(kept, converted, value);
}

QString QtDateTimePattern(const QString& pattern) { return CurrentConversions().find(pattern).converted; }

QChar DateQuoteStandIn() { return kQuoteStandIn; }

QString DateToStr(const QDate& date) {
  return FormatWallClock(ShortDateFormat(), platform::toWallClock(date, QTime(0, 0)));
}

QString DateToStr(platform::TDateTime value) { return DateToStr(platform::toQDate(value)); }

QString TimeToStr(platform::TDateTime value) {
  return FormatWallClock(LongTimeFormat(), platform::toWallClock(value));
}

QString DateTimeToStr(platform::TDateTime value) {
  const platform::WallClock clock = platform::toWallClock(value);
  const QTime time = clock.time;
  if (time.hour() == 0 && time.minute() == 0 && time.second() == 0) {
    return DateToStr(clock.date);
  }
  Conversions& kept = CurrentConversions();
  const KeptPattern& date = kept.find(ShortDateFormat());
  const KeptPattern& timeOfDay = kept.find(LongTimeFormat());
  QString text;
  text.reserve(date.compiled.maxLength() + 1 + timeOfDay.compiled.maxLength());
  AppendWallClock(text, kept, date, clock);
  text += QLatin1Char(' ');
  AppendWallClock(text, kept, timeOfDay, clock);
  return text;
}
