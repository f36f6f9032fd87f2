/*
 * Checks the conversions between Qt date-times and TDateTime, a count of days from 30 December
 * 1899 whose fraction is the time of day, along with the replaceable clock and the local wall
 * clock around summer time changes. Table rows drive the round trips and the zone cases. Tests
 * that depend on the clock or the zone hold a scoped object for as long as they need it, and it
 * has to exist before the first local time is computed.
 */
#include "platform/datetime.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace platform;

namespace {

struct DateCase {
  const char* name;
  QDateTime value;
  TDateTime expected;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class TDateTimeConversion : public ::testing::TestWithParam<DateCase> {};

TEST_P(TDateTimeConversion, RoundTrips) {
  const DateCase& c = GetParam();
  // Six in the morning is 6/24 = 0.25 of a day, hence 46373.25 for 17 December 2026. The table's
  // fractions are exact in binary, so the way back can be compared for equality.
  EXPECT_DOUBLE_EQ(toTDateTime(c.value), c.expected);
  EXPECT_EQ(toQDateTime(c.expected), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TDateTimeConversion,
    ::testing::Values(DateCase{"Epoch", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
                      DateCase{"Y2K", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 36526.0},
                      DateCase{"NoonOnLeapDay", QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 45351.5},
                      DateCase{"SixInTheMorning", QDateTime(QDate(2026, 12, 17), QTime(6, 0)), 46373.25}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is also the value of midnight on 30 December 1899, so a result of 0.0 alone does not tell
// an invalid date from that day.
TEST(TDateTime, InvalidIsZero) {
  EXPECT_EQ(toTDateTime(QDateTime()), 0.0);
  EXPECT_EQ(toTDateTime(QDate()), 0.0);
}

TEST(TDateTime, DateAndTimeParts) {
  const TDateTime value = EncodeDate(2026, 12, 17) + EncodeTime(18, 30, 0);
  EXPECT_EQ(toQDate(DateOf(value)), QDate(2026, 12, 17));
  // 18:30 is 18.5/24, which has no exact binary form, and adding the day number costs further
  // digits, so this compares within a tolerance.
  EXPECT_NEAR(TimeOf(value), 0.7708333333, 1e-9);
}

TEST(Clock, FixedClockIsSeenByNowAndDate) {
  const QDateTime birthday(QDate(2000, 2, 29), QTime(23, 59, 59));
  {
    // The fixed time holds only inside this block; the check after it shows that the clock has let
    // go of it.
    ScopedFixedClock fixed(birthday);
    EXPECT_EQ(Clock::now(), birthday);
    EXPECT_EQ(Clock::today(), QDate(2000, 2, 29));
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2000, 2, 29));
    EXPECT_DOUBLE_EQ(Now(), toTDateTime(birthday));
  }
  EXPECT_NE(Clock::today(), QDate(2000, 2, 29));
}

// --- The local clock across a change of summer time ------------------------

using testsupport::ScopedTimeZone;

struct WallClockCase {
  const char* name;
  const char* zone;
  QDate date;
  QTime stored;
  QDate expectedDate;
  QTime expectedTime; // what the local clock shows; invalid for an hour that does not exist, which
                      // the zone resolves (the class library's versions differ in how)
  bool clockChanges;  // whether the day is one on which the clock is set
};

void PrintTo(const WallClockCase& c, std::ostream* os) { *os << c.name; }

class WallClockConversion : public ::testing::TestWithParam<WallClockCase> {};

TEST_P(WallClockConversion, ShowsWhatTheLocalClockShows) {
  const WallClockCase& c = GetParam();
  ScopedTimeZone zone(c.zone);
  // January and July must differ in offset, otherwise the zone has no summer time here and the
  // cases below would prove nothing. For this reason UTC cannot be a row of this table.
  ASSERT_NE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(),
            QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc())
      << "zone data missing?";
  // The value is put together from day and time numbers without a QDateTime, so an hour the zone
  // skips, such as 03:30 on 29 March in Helsinki, reaches the conversions unaltered.
  const TDateTime value =
      toTDateTime(c.date) + EncodeTime(c.stored.hour(), c.stored.minute(), c.stored.second());
  const QDateTime local = toQDateTime(value);
  const WallClock clock = toWallClock(value);
  EXPECT_EQ(clock.date, c.expectedDate);
  if (c.expectedTime.isValid())
    EXPECT_EQ(clock.time, c.expectedTime);
  // These comparisons also run for a skipped hour: whatever time the zone resolves it to,
  // toWallClock must agree with toQDateTime, from a TDateTime and from separate fields alike.
  EXPECT_EQ(clock.date, local.date());
  EXPECT_EQ(clock.time, local.time());
  const WallClock fromFields = toWallClock(c.date, c.stored);
  EXPECT_EQ(fromFields.date, local.date());
  EXPECT_EQ(fromFields.time, local.time());
  // The answer belongs to the whole day: 02:59:59 before the spring change and midnight before the
  // autumn one also expect true.
  EXPECT_EQ(ClockMayChangeOn(c.date), c.clockChanges);
}

// Helsinki sets the clock forward at 03:00 on the last Sunday of March and back at 04:00 on the last
// Sunday of October; Havana sets it forward at midnight.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallClockConversion,
    ::testing::Values(WallClockCase{"WinterMorning", "Europe/Helsinki", QDate(2026, 1, 15), QTime(3, 30),
                                    QDate(2026, 1, 15), QTime(3, 30), false},
                      WallClockCase{"SaturdayBeforeSpring", "Europe/Helsinki", QDate(2026, 3, 27),
                                    QTime(3, 30), QDate(2026, 3, 27), QTime(3, 30), false},
                      WallClockCase{"SpringJustBefore", "Europe/Helsinki", QDate(2026, 3, 29),
                                    QTime(2, 59, 59), QDate(2026, 3, 29), QTime(2, 59, 59), true},
                      WallClockCase{"SpringMissingHour", "Europe/Helsinki", QDate(2026, 3, 29), QTime(3, 30),
                                    QDate(2026, 3, 29), QTime(), true},
                      WallClockCase{"SpringAfter", "Europe/Helsinki", QDate(2026, 3, 29), QTime(4, 30),
                                    QDate(2026, 3, 29), QTime(4, 30), true},
                      WallClockCase{"Summer", "Europe/Helsinki", QDate(2026, 7, 15), QTime(23, 59, 59),
                                    QDate(2026, 7, 15), QTime(23, 59, 59), false},
                      WallClockCase{"AutumnRepeatedHour", "Europe/Helsinki", QDate(2026, 10, 25),
                                    QTime(3, 30), QDate(2026, 10, 25), QTime(3, 30), true},
                      WallClockCase{"AutumnMidnight", "Europe/Helsinki", QDate(2026, 10, 25), QTime(0, 0),
                                    QDate(2026, 10, 25), QTime(0, 0), true},
                      WallClockCase{"WeekAfterAutumn", "Europe/Helsinki", QDate(2026, 11, 1), QTime(3, 30),
                                    QDate(2026, 11, 1), QTime(3, 30), false},
                      WallClockCase{"LeapYearSpringMissingHour", "Europe/Helsinki", QDate(2024, 3, 31),
                                    QTime(3, 0), QDate(2024, 3, 31), QTime(), true},
                      WallClockCase{"MidnightThatDoesNotExist", "America/Havana", QDate(2026, 3, 8),
                                    QTime(0, 30), QDate(2026, 3, 8), QTime(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks about the same date under two zones in one process, so an answer remembered from Helsinki
// and reused under UTC would fail here.
TEST(WallClock, FollowsAChangeOfZone) {
  const QDate springInHelsinki(2026, 3, 29);
  {
    ScopedTimeZone zone("Europe/Helsinki");
    EXPECT_TRUE(ClockMayChangeOn(springInHelsinki));
  }
  {
    ScopedTimeZone zone("UTC");
    EXPECT_FALSE(ClockMayChangeOn(springInHelsinki));
    const WallClock clock = toWallClock(toTDateTime(springInHelsinki) + EncodeTime(3, 30, 0));
    EXPECT_EQ(clock.time, QTime(3, 30));
  }
}

TEST(WallClock, AnInvalidDateIsResolvedByTheZone) { EXPECT_TRUE(ClockMayChangeOn(QDate())); }

} // namespace
