// The compiled form of a date-time pattern is held to Qt's own formatting of the same converted
// pattern: for every pattern, date-time and locale below it either gives QLocale::toString's text to
// the letter or leaves the value to Qt.
#include "core/config/dateformat.h"
#include "core/config/datetext.h"
#include "core/config/registryprefs.h"

#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <ostream>
#include <string>
#include <tuple>

namespace {

// One pattern in the class library's notation, before it is converted to Qt's.
struct PatternCase {
  const char* name;
  const char* pattern;
  bool compiles; // in a locale with ASCII digits, under the default short date format
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// The entries marked false put out day or month names or use the long date format, and these are
// expected to stay with Qt. The rest go through single fields, upper and lower case, the two
// meanings of m, am/pm in its spellings, quoting and nested formats, alone and side by side.
const PatternCase kPatterns[] = {
    {"Day", "d", true},
    {"DayTwoDigits", "dd", true},
    {"ShortDayName", "ddd", false},
    {"LongDayName", "dddd", false},
    {"ShortDateFormat", "ddddd", true},
    {"LongDateFormat", "dddddd", false},
    {"Month", "m", true},
    {"MonthTwoDigits", "mm", true},
    {"ShortMonthName", "mmm", false},
    {"LongMonthName", "mmmm", false},
    {"MonthUpperCase", "MM", true},
    {"YearOneLetter", "y", true},
    {"YearTwoDigits", "yy", true},
    {"YearThreeLetters", "yyy", true},
    {"YearFourDigits", "yyyy", true},
    {"YearFiveLetters", "yyyyy", true},
    {"YearUpperCase", "YYYY", true},
    {"Hour", "h", true},
    {"HourTwoDigits", "hh", true},
    {"HourUpperCase", "HH", true},
    {"MinutesN", "n", true},
    {"MinutesNN", "nn", true},
    {"MinutesAfterHour", "h:m", true},
    {"MinutesAfterHourTwoDigits", "hh:mm", true},
    {"MinutesAfterHourUpperCase", "HH:MM:SS", true},
    {"Seconds", "s", true},
    {"SecondsTwoDigits", "ss", true},
    {"Milliseconds", "z", true},
    {"MillisecondsThree", "zzz", true},
    {"MillisecondsUpperCase", "ZZZ", true},
    {"ShortTime", "t", true},
    {"LongTime", "tt", true},
    {"ShortDateLongTime", "c", true},
    {"ShortDateLongTimeUpperCase", "C", true},
    {"AmPmLower", "h:nn am/pm", true},
    {"AmPmUpper", "hh:nn:ss AM/PM", true},
    {"AmPmMixedCase", "h Am/Pm", true},
    {"APLower", "h a/p", true},
    {"APUpper", "hh A/P", true},
    {"AmPmJoined", "h:nn ampm", true},
    {"AmPmJoinedUpper", "h:nn AMPM", true},
    {"AmPmAlone", "am/pm", true},
    {"AmPmBeforeHour", "AM/PM h:nn", true},
    {"AmPmWithTimeFormat", "t am/pm", true},
    {"AmPmWithDateAndTime", "c am/pm", true},
    {"AmPmWithLongTime", "tt a/p", true},
    {"LoneA", "a", true},
    {"LoneAUpperWithText", "A yyyy", true},
    {"AmWithoutPm", "am yyyy", true},
    {"LoneLetters", "x q b e g", true},
    {"LoneLettersUpperCase", "X Q B E G", true},
    {"SlashSeparator", "yyyy/mm/dd", true},
    {"SlashSeparatorShort", "d/m/yy", true},
    {"DotsAndDashes", "dd.mm.yyyy-hh", true},
    {"SingleQuotedText", "'Day' d", true},
    {"DoubleQuotedText", "\"of\" yyyy", true},
    {"QuoteInsideDoubleQuotes", "\"It's\" yyyy", true},
    {"DoubleQuoteInsideSingleQuotes", "'say \"hi\"' d", true},
    {"QuoteAfterField", "yyyy\"'\"", true},
    {"EmptyQuotes", "''d", true},
    {"UnterminatedQuote", "d 'open", true},
    {"QuotedLettersThatAreFields", "'dd mm yyyy hh nn ss am/pm' d", true},
    {"QuotedAmPmLeavesTwentyFourHours", "h 'am/pm'", true},
    {"LiteralTextWithLetters", "yyyy 'at' hh:nn 'o''clock'", true},
    {"TextAroundNestedFormat", "'x'ddddd'y'", true},
    {"NestedFormatsSideBySide", "ddddd t", true},
    {"NestedFormatsJoined", "dddddtt", true},
    {"LongTimeThenSeconds", "tts", true},
    {"ShortTimeThenMinutes", "tn", true},
    {"EverythingNumeric", "dd/mm/yyyy hh:nn:ss.zzz", true},
    {"NamesAmongNumbers", "dddd d mmmm yyyy hh:nn", false},
    {"NonAsciiText", "\xC3\xA5r yyyy", true},
    {"Empty", "", true},
};

// The flag matters as much as the pattern: a locale with other digits rules out the compiled form
// for each pattern, even an empty one.
struct LocaleCase {
  const char* name;
  bool asciiDigits;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

// fi_FI, el_GR and ko_KR have morning and afternoon texts other than "AM" and "PM" (the first two
// changing under upper case); ar_EG writes the Arabic-Indic digits.
const LocaleCase kLocales[] = {{"C", true},     {"en_US", true}, {"de_DE", true}, {"fi_FI", true},
                               {"el_GR", true}, {"ko_KR", true}, {"ar_EG", false}};

struct Moment {
  QDate date;
  QTime time;
};

const Moment kMoments[] = {
    {QDate(2024, 1, 1), QTime(0, 0)},              // midnight, 1 January
    {QDate(2024, 2, 29), QTime(12, 0)},            // noon, 29 February
    {QDate(2023, 12, 31), QTime(0, 0, 1)},         // 31 December, a second after midnight
    {QDate(1999, 12, 31), QTime(23, 59, 59, 999)}, // the last millisecond of the day
    {QDate(2000, 2, 29), QTime(12, 30, 5, 50)},    // just after noon
    {QDate(2005, 3, 7), QTime(4, 5, 6, 7)},        // single-digit fields
    {QDate(2026, 11, 22), QTime(13, 14, 15, 160)}, // two-digit fields, afternoon
    {QDate(2026, 6, 9), QTime(0, 30)},             // half an hour after midnight
    {QDate(1000, 1, 1), QTime(1, 2, 3, 4)},        // the first year of four digits
    {QDate(9999, 12, 31), QTime(23, 59, 59, 999)}, // the last one
    {QDate(1, 1, 1), QTime(11, 59, 59)},           // years of fewer digits
    {QDate(999, 7, 4), QTime(12, 59)},             //
    {QDate(10000, 1, 1), QTime(9, 0)},             // years outside: left to Qt
    {QDate(-44, 3, 15), QTime(10, 0)},             //
    {QDate(), QTime(10, 0)},                       // no date
    {QDate(2026, 5, 5), QTime()},                  // no time
};

// States when a compiled pattern has to accept a value: both parts valid and the year from 1 to
// 9999. The years 10000 and -44 and the moments without a date or a time fall outside and must be
// refused.
bool InCompiledRange(const Moment& m) {
  return m.date.isValid() && m.time.isValid() && m.date.year() >= 1 && m.date.year() <= 9999;
}

// Labels a failure with its value. An invalid part gives no text, so the moment without a date
// reads T10:00:00.000.
std::string Describe(const Moment& m) {
  return (m.date.toString(Qt::ISODate) + QLatin1Char('T') + m.time.toString(QStringLiteral("HH:mm:ss.zzz")))
      .toStdString();
}

class ScopedDefaultLocale {
public:
  // The saved locale is a default-constructed member and is initialized before this body runs, so
  // it holds the default from before the change.
  explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedDefaultLocale() { QLocale::setDefault(saved_); }
  // A copy would restore the default a second time, at the wrong moment, so copying is ruled out.
  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
  QLocale saved_;
};

// Qt's text of a value for a class-library pattern, as the formatting did before it had fields of its own.
QString QtText(const QString& pattern, const QDateTime& value) {
  return QLocale().toString(value, QtDateTimePattern(pattern)).replace(DateQuoteStandIn(), QLatin1Char('\''));
}

// The short date format and the date separator are global settings. They are put into a known
// state before each test and reset after it, so no test depends on what an earlier one set.
class DateTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_DateFormat.clear();
    SetDateSeparator(QLatin1Char('/'));
  }
  void TearDown() override {
    g_DateFormat.clear();
    SetDateSeparator(QChar());
  }
};

class CompiledPattern : public DateTextTest,
                        public ::testing::WithParamInterface<std::tuple<PatternCase, LocaleCase>> {};

TEST_P(CompiledPattern, GivesQtsTextOrLeavesTheValueToQt) {
  const auto& [pattern, localeCase] = GetParam();
  const QLocale locale(QString::fromLatin1(localeCase.name));
  // The compiled pattern is given its locale directly, but FormatDateTime and QtText take none and
  // use the default, so both have to agree.
  ScopedDefaultLocale scoped(locale);
  const QString qtPattern = QtDateTimePattern(QString::fromUtf8(pattern.pattern));
  SCOPED_TRACE(qtPattern.toStdString());
  const DateTextPattern compiled(qtPattern, locale);
  // Compiling takes both a suitable pattern and ASCII digits: DayTwoDigits compiles in de_DE but
  // not in ar_EG, and ShortDayName in neither.
  EXPECT_EQ(compiled.compiled(), pattern.compiles && localeCase.asciiDigits);
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(Describe(m));
    const QDateTime value(m.date, m.time, Qt::UTC);
    // Starts with text already in place, so the test sees that append adds to the end, and leaves
    // the text untouched when it refuses a value.
    QString text = QStringLiteral("before ");
    const bool appended = compiled.append(text, m.date, m.time);
    // A pattern that did not compile must refuse every moment, and a compiled one just those
    // outside its range.
    EXPECT_EQ(appended, compiled.compiled() && InCompiledRange(m));
    if (appended) {
      EXPECT_EQ(text.toStdString(),
                (QStringLiteral("before ") + locale.toString(value, qtPattern)).toStdString());
      // The 7 is the length of the text put in beforehand. What was added may not exceed the
      // stated maximum, whichever value was formatted.
      EXPECT_LE(text.size(), qsizetype(7) + compiled.maxLength());
    } else {
      EXPECT_EQ(text.toStdString(), "before ");
    }
    // The public function is compared for all moments, including those that append refused, so the
    // way back to Qt is covered as well.
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(pattern.pattern), value).toStdString(),
              QtText(QString::fromUtf8(pattern.pattern), value).toStdString());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompiledPattern,
                         ::testing::Combine(::testing::ValuesIn(kPatterns), ::testing::ValuesIn(kLocales)),
                         [](const auto& info) {
                           // Joins both names, as in DayTwoDigits_ar_EG, so each combination can
                           // be picked out by a test filter.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::string(std::get<1>(info.param).name);
                         });

// Guards the assumptions behind the locale list. If the installed locale data lost these
// differences, the comparisons above would still pass but would no longer test anything special.
TEST_F(DateTextTest, TheLocalesHoldWhatTheCasesRelyOn) {
  EXPECT_NE(QLocale(QStringLiteral("ar_EG")).zeroDigit(), QStringLiteral("0"));
  EXPECT_FALSE(DateTextPattern::WritesAsciiDigits(QLocale(QStringLiteral("ar_EG"))));
  for (const char* name : {"fi_FI", "el_GR", "ko_KR"}) {
    EXPECT_NE(QLocale(QString::fromLatin1(name)).amText(), QStringLiteral("AM")) << name;
  }
  for (const char* name : {"fi_FI", "el_GR"}) {
    const QLocale locale(QString::fromLatin1(name));
    // Different upper and lower case forms mean that the case of am/pm in the pattern really
    // changes the text written.
    EXPECT_NE(locale.amText().toUpper(), locale.amText().toLower()) << name;
  }
  EXPECT_TRUE(DateTextPattern::WritesAsciiDigits(QLocale::c()));
}

TEST_F(DateTextTest, AQuoteStandInInTheLiteralTextIsPutBackInTheCompiledTexts) {
  const QLocale locale = QLocale::c();
  const QString qtPattern = QStringLiteral("'it") + DateQuoteStandIn() + QStringLiteral("s' yyyy AP");
  DateTextPattern compiled(qtPattern, locale);
  compiled.replaceInTexts(DateQuoteStandIn(), QLatin1Char('\''));
  QString text;
  ASSERT_TRUE(compiled.append(text, QDate(2026, 1, 2), QTime(15, 0)));
  const QDateTime value(QDate(2026, 1, 2), QTime(15, 0), Qt::UTC);
  EXPECT_EQ(text.toStdString(),
            locale.toString(value, qtPattern).replace(DateQuoteStandIn(), QLatin1Char('\'')).toStdString());
  // Also held to a fixed text, so an error shared by both ways would still be noticed. 15:00 gives
  // PM.
  EXPECT_EQ(text.toStdString(), "it's 2026 PM");
}

// The date separator and the short date format change what the converted patterns hold.
struct SettingsCase {
  const char* name;
  char separator;
  const char* shortDateFormat;
  bool compiles; // the short date format, in a locale with ASCII digits
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Each combination sets separator, short date format and default locale before any text is made,
// since the formatting functions read all three when called.
class FormatSettings : public DateTextTest,
                       public ::testing::WithParamInterface<std::tuple<SettingsCase, LocaleCase>> {};

// Includes a value half a second after midnight and one a full second after it, on either side of
// the rule that decides whether a time is shown.
const platform::TDateTime kValues[] = {
    platform::EncodeDate(2024, 1, 1),
    platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(12, 0, 0),
    platform::EncodeDate(2025, 9, 1) + platform::EncodeTime(9, 16, 0),
    platform::EncodeDate(2023, 12, 31) + platform::EncodeTime(0, 0, 1),
    platform::EncodeDate(1999, 12, 31) + platform::EncodeTime(23, 59, 59, 999),
    platform::EncodeDate(2000, 1, 1) + platform::EncodeTime(0, 0, 0, 500),
    platform::EncodeDate(2005, 3, 7) + platform::EncodeTime(4, 5, 6),
    platform::EncodeDate(1000, 1, 1) + platform::EncodeTime(13, 2, 3),
    platform::EncodeDate(9999, 12, 31) + platform::EncodeTime(23, 59, 59),
};

TEST_P(FormatSettings, DateTimeDateAndTimeTextsAreQts) {
  const auto& [settings, localeCase] = GetParam();
  ScopedDefaultLocale scoped{QLocale(QString::fromLatin1(localeCase.name))};
  SetDateSeparator(QLatin1Char(settings.separator));
  g_DateFormat = QString::fromUtf8(settings.shortDateFormat);
  // Converted only after both settings are in place, because the short date format and the
  // separator shape the resulting pattern.
  EXPECT_EQ(DateTextPattern(QtDateTimePattern(ShortDateFormat()), QLocale()).compiled(),
            settings.compiles && localeCase.asciiDigits);
  for (const platform::TDateTime value : kValues) {
    const QDateTime local = platform::toQDateTime(value);
    SCOPED_TRACE(local.toString(Qt::ISODateWithMs).toStdString());
    // Milliseconds are left out on purpose of the comparison: 00:00:00.500 still counts as
    // midnight and shows the date alone, while 00:00:01 shows date and time.
    const bool midnight =
        local.time().hour() == 0 && local.time().minute() == 0 && local.time().second() == 0;
    // The date of a date and time is formatted with its time (a short date format may show am/pm).
    const std::string dateAndTime =
        (QtText(ShortDateFormat(), local) + QLatin1Char(' ') + QtText(LongTimeFormat(), local)).toStdString();
    // A date on its own is formatted as of the start of its day. With the format that holds am/pm
    // it therefore shows the morning text, even for a value in the afternoon, unlike the date and
    // time text above.
    const std::string date = QtText(ShortDateFormat(), local.date().startOfDay()).toStdString();
    EXPECT_EQ(DateTimeToStr(value).toStdString(), midnight ? date : dateAndTime);
    // Both overloads, for a date-time value and for a plain date, must give the same text.
    EXPECT_EQ(DateToStr(value).toStdString(), date);
    EXPECT_EQ(DateToStr(local.date()).toStdString(), date);
    EXPECT_EQ(TimeToStr(value).toStdString(), QtText(LongTimeFormat(), local).toStdString());
    // Patterns such as ddddd and c take in the short date format chosen by the case, so they are
    // tried again under each setting. The last one takes the path through Qt.
    for (const char* pattern : {"ddddd", "c", "dd/mm/yyyy", "'x'ddddd'y'", "ddddd tt am/pm", "dddddd"}) {
      EXPECT_EQ(FormatDateTime(QString::fromLatin1(pattern), local),
                QtText(QString::fromLatin1(pattern), local))
          << pattern;
    }
  }
}

// The locales are one with ordinary AM and PM, one with its own texts for them, and one without
// ASCII digits, where nothing is expected to compile.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSettings,
    ::testing::Combine(::testing::Values(SettingsCase{"Default", '/', "", true},
                                         SettingsCase{"DefaultWithDots", '.', "", true},
                                         SettingsCase{"DayMonthYearDots", '/', "dd.MM.yyyy", true},
                                         SettingsCase{"ShortFieldsDashes", '-', "d/M/yy", true},
                                         SettingsCase{"MonthName", '/', "mmm d, yyyy", false},
                                         SettingsCase{"EndsInQuotedText", '/', "yyyy/mm/dd\"r\"", true},
                                         SettingsCase{"HoldsAmPm", '/', "yyyy-mm-dd am/pm", true}),
                       ::testing::Values(LocaleCase{"en_US", true}, LocaleCase{"fi_FI", true},
                                         LocaleCase{"ar_EG", false})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::string(std::get<1>(info.param).name);
    });

} // namespace
