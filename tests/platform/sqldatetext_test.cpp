// Date-time texts as the engines write them, converted without a zone lookup per value: the result
// must equal the conversion through QDateTime in every zone, on the days the clock changes as well.
#include "platform/datetime.h"
#include "platform/db.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using namespace platform;

namespace {

using testsupport::ScopedTimeZone;

// The text parsed by QDateTime and taken to local time: how a date-time text was always converted.
TDateTime parsedByQt(const QString& text) {
  // Ten characters is the length of a plain yyyy-MM-dd date, so such a text goes through QDate and
  // never meets a time zone. An impossible day such as 2026-02-29 gives an invalid QDate, which is
  // passed on as it is.
  if (text.size() == 10)
    return toTDateTime(QDate::fromString(text, Qt::ISODate));
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The second attempt differs only in the separator: "2026-01-15 10:20:30+00" is tried again as
  // "2026-01-15T10:20:30+00". If that fails too, the invalid QDateTime is still handed to
  // toTDateTime, so refused texts have a reference value as well.
  if (!parsed.isValid()) {
    QString normalized = text;
    normalized.replace(u' ', u'T');
    parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
  }
  return toTDateTime(parsed);
}

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so googletest may copy rows freely.
struct TextCase {
  const char* name;
  const char* zone;
  const char* text;
  bool converted; // by fromSqlDateText itself; otherwise fromSqlDate parses it through QDateTime,
                  // which refuses a local hour that does not exist
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failure would show the raw bytes of the row.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class SqlDateText : public ::testing::TestWithParam<TextCase> {};

// Checks each row twice: fromSqlDateText must accept or refuse the text as the row says, and
// fromSqlDate must agree with the reference either way. In Helsinki "2026-10-25T03:30:00" is
// refused because that hour occurs twice, while 00:30 UTC (+3 hours) and 01:30 UTC (+2 hours) are
// both accepted and both read 03:30.
TEST_P(SqlDateText, EqualsTheConversionThroughQDateTime) {
  const TextCase& c = GetParam();
  // Set before the first conversion and kept to the end of the test, so that the tested functions
  // and the reference work in the same zone.
  ScopedTimeZone zone(c.zone);
  const QString text = QString::fromUtf8(c.text);
  // A day number in the 1860s, which no row produces: returning true without writing the result
  // would therefore fail the comparison below.
  TDateTime value = -12345;
  EXPECT_EQ(fromSqlDateText(text, value), c.converted);
  // For a refused text nothing is asked of what is left in `value`.
  if (c.converted) {
    EXPECT_EQ(value, parsedByQt(text)) << qPrintable(toQDateTime(value).toString(Qt::ISODateWithMs));
  }
  // This runs for refused rows too. The reference gets the trimmed text, so " 2026-01-15T10:20:30
  // " must convert like the same text without its spaces, although fromSqlDateText itself refuses
  // it.
  EXPECT_EQ(fromSqlDate(QVariant(text)), parsedByQt(text.trimmed()));
}

// Helsinki sets the clock forward at 01:00 UTC on the last Sunday of March (29 March 2026) and back at
// 01:00 UTC on the last Sunday of October (25 October 2026); Havana sets it forward at local midnight;
// Lord Howe Island sets it back by half an hour.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlDateText,
    ::testing::Values(
        TextCase{"LocalPlain", "Europe/Helsinki", "2026-01-15T10:20:30", true},
        TextCase{"LocalInSummer", "Europe/Helsinki", "2026-07-15T12:00:00", true},
        TextCase{"LocalDayAfterAutumn", "Europe/Helsinki", "2026-10-28T03:30:00", true},
        TextCase{"LocalMilliseconds", "Europe/Helsinki", "2026-01-15T10:20:30.123", true},
        TextCase{"LocalWithSpace", "Europe/Helsinki", "2026-01-15 10:20:30", true},
        TextCase{"OneFractionDigit", "Europe/Helsinki", "2026-01-15T10:20:30.5", true},
        TextCase{"TwoFractionDigits", "Europe/Helsinki", "2026-01-15T10:20:30.25", true},
        TextCase{"MicrosecondsLeftToQt", "Europe/Helsinki", "2026-01-15T10:20:30.123456", false},
        TextCase{"EmptyFractionLeftToQt", "Europe/Helsinki", "2026-01-15T10:20:30.", false},
        TextCase{"LastMillisecondOfTheDay", "Europe/Helsinki", "2026-07-15T23:59:59.999", true},
        TextCase{"FirstMomentOfTheDay", "Europe/Helsinki", "2026-07-15T00:00:00.000", true},
        TextCase{"DateOnly", "Europe/Helsinki", "2026-02-28", true},
        TextCase{"LeapDay", "Europe/Helsinki", "2024-02-29T12:00:00", true},
        TextCase{"NoLeapDayThatYear", "Europe/Helsinki", "2026-02-29T12:00:00", false},
        TextCase{"NoLeapDayDateOnly", "Europe/Helsinki", "2026-02-29", false},
        TextCase{"BeforeTheEpoch", "Europe/Helsinki", "1899-12-29T18:00:00", true},
        TextCase{"TheEpoch", "UTC", "1899-12-30T00:00:00", true},
        TextCase{"YearZeroLeftToQt", "UTC", "0000-01-01T00:00:00", false},
        TextCase{"MidnightAsHour24LeftToQt", "Europe/Helsinki", "2026-01-15T24:00:00", false},
        TextCase{"SecondSixty", "Europe/Helsinki", "2026-01-15T10:20:60", false},
        TextCase{"MinuteSixty", "Europe/Helsinki", "2026-01-15T10:60:00", false},
        TextCase{"MonthThirteen", "Europe/Helsinki", "2026-13-15T10:20:30", false},
        TextCase{"MonthZero", "Europe/Helsinki", "2026-00-15", false},
        TextCase{"NotADate", "Europe/Helsinki", "tomorrow", false},
        TextCase{"Empty", "Europe/Helsinki", "", false},
        TextCase{"LetterInTheHour", "Europe/Helsinki", "2026-01-15T1a:20:30", false},
        TextCase{"SignInTheYear", "Europe/Helsinki", "+026-01-15T10:20:30", false},
        TextCase{"CutShort", "Europe/Helsinki", "2026-01-15T10:20", false},
        TextCase{"SurroundedBySpaces", "Europe/Helsinki", " 2026-01-15T10:20:30 ", false},
        TextCase{"TrailingText", "Europe/Helsinki", "2026-01-15T10:20:30 extra", false},
        TextCase{"SpringMissingHourLocalLeftToQt", "Europe/Helsinki", "2026-03-29T03:30:00", false},
        TextCase{"AutumnRepeatedHourLocalLeftToQt", "Europe/Helsinki", "2026-10-25T03:30:00", false},
        TextCase{"HavanaMissingMidnightLocalLeftToQt", "America/Havana", "2026-03-08T00:30:00", false},
        TextCase{"UtcAsPostgresWritesIt", "Europe/Helsinki", "2026-01-15 10:20:30+00", true},
        TextCase{"UtcWithMilliseconds", "Europe/Helsinki", "2026-01-15 10:20:30.047+00", true},
        TextCase{"UtcAsZ", "Europe/Helsinki", "2026-01-15T10:20:30Z", true},
        TextCase{"UtcWithMinutes", "Europe/Helsinki", "2026-01-15T10:20:30+00:00", true},
        TextCase{"UtcIntoTheNextLocalYear", "Europe/Helsinki", "2026-12-31 23:30:00+00", true},
        TextCase{"UtcJustBeforeSpring", "Europe/Helsinki", "2026-03-29 00:59:59.999+00", true},
        TextCase{"UtcAtSpring", "Europe/Helsinki", "2026-03-29 01:00:00+00", true},
        TextCase{"UtcFirstAutumnPass", "Europe/Helsinki", "2026-10-25 00:30:00+00", true},
        TextCase{"UtcSecondAutumnPass", "Europe/Helsinki", "2026-10-25 01:30:00+00", true},
        TextCase{"UtcHavanaSpring", "America/Havana", "2026-03-08 05:30:00+00", true},
        TextCase{"UtcLordHoweHalfHourBack", "Australia/Lord_Howe", "2026-04-04 14:45:00+00", true},
        TextCase{"UtcBeforeTheEpoch", "America/New_York", "1899-12-30 02:00:00+00", true},
        TextCase{"OtherOffsetLeftToQt", "Europe/Helsinki", "2026-01-15 10:20:30+02", false},
        TextCase{"NegativeZeroLeftToQt", "Europe/Helsinki", "2026-01-15 10:20:30-00", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The local clock of every instant of a walk through three years, forward, backward and in long jumps,
// equals QDateTime's: the offsets kept between values never outlive a change of the clock.
TEST(UtcToWallClock, EqualsQDateTimeInEveryZoneAndOrder) {
  // All zones are walked in one process, so an offset carried over from the previous zone would
  // show up as wrong readings in the next.
  const char* const zones[] = {"Europe/Helsinki",   "America/Havana", "Australia/Lord_Howe",
                               "America/Sao_Paulo", "Pacific/Apia",   "UTC"};
  // The range holds the whole of 2024, 2025 and 2026 with some days to spare at both ends, so each
  // New Year is crossed in local time both east and west of UTC.
  const QDateTime from(QDate(2023, 12, 20), QTime(0, 0), Qt::UTC);
  const QDateTime to(QDate(2027, 1, 10), QTime(0, 0), Qt::UTC);
  std::vector<QDateTime> forward;
  // A step of 25987 seconds does not divide a day, so the time of day keeps shifting: 00:00:00,
  // 07:13:07, 14:26:14, 21:39:21, then 04:52:28 the next day. The walk gives 3714 instants.
  for (QDateTime at = from; at < to; at = at.addSecs(7 * 3600 + 13 * 60 + 7))
    forward.push_back(at);
  std::vector<QDateTime> backward(forward.rbegin(), forward.rend());
  std::vector<QDateTime> jumps;
  // Taking the product modulo the size scatters the picks: with 3714 instants the indexes begin 0,
  // 3059, 2404. Each pick thus lies about 920 days after the one before or about 197 days before
  // it, far beyond a single clock change.
  for (std::size_t i = 0; i < forward.size(); i += 97)
    jumps.push_back(forward[(i * 7919) % forward.size()]);
  for (const char* name : zones) {
    ScopedTimeZone zone(name);
    // The three orders follow each other without resetting the zone, so each one starts with
    // whatever the last instant of the previous order left behind.
    for (const std::vector<QDateTime>* order : {&forward, &backward, &jumps}) {
      int wrong = 0;
      for (const QDateTime& instant : *order) {
        // `instant` is in UTC, so its date() and time() below are the UTC fields that
        // utcToWallClock takes; only this copy is in local time.
        const QDateTime local = instant.toLocalTime();
        const WallClock clock = utcToWallClock(instant.date(), instant.time());
        if (clock.date != local.date() || clock.time != local.time()) {
          // Only the first three differences of an order are written out, but counting goes on, so
          // the check after the loop reports the full number.
          if (++wrong <= 3)
            ADD_FAILURE() << name << ": " << qPrintable(instant.toString(Qt::ISODate)) << " gives "
                          << qPrintable(clock.date.toString(Qt::ISODate)) << ' '
                          << qPrintable(clock.time.toString(Qt::ISODateWithMs)) << " instead of "
                          << qPrintable(local.toString(Qt::ISODateWithMs));
        }
      }
      EXPECT_EQ(wrong, 0) << name;
    }
  }
}

// The same instant is asked for in two zones in a row. Noon UTC on 15 July is 15:00 in Helsinki
// (+3) and 08:00 in New York (-4), so an offset kept from the first zone would give 15:00 again in
// the second.
TEST(UtcToWallClock, FollowsAChangeOfZone) {
  const QDate summer(2026, 7, 15);
  const QTime noon(12, 0);
  {
    ScopedTimeZone zone("Europe/Helsinki");
    EXPECT_EQ(utcToWallClock(summer, noon).time, QTime(15, 0));
  }
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(utcToWallClock(summer, noon).time, QTime(8, 0));
  }
}

} // namespace
