#include "platform/datetime.h"

#include <gtest/gtest.h>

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

TEST(TDateTime, InvalidIsZero) {
  EXPECT_EQ(toTDateTime(QDateTime()), 0.0);
  EXPECT_EQ(toTDateTime(QDate()), 0.0);
}

TEST(TDateTime, DateAndTimeParts) {
  const TDateTime value = EncodeDate(2026, 12, 17) + EncodeTime(18, 30, 0);
  EXPECT_EQ(toQDate(DateOf(value)), QDate(2026, 12, 17));
  EXPECT_NEAR(TimeOf(value), 0.7708333333, 1e-9);
}

TEST(Clock, FixedClockIsSeenByNowAndDate) {
  const QDateTime birthday(QDate(2000, 2, 29), QTime(23, 59, 59));
  {
    ScopedFixedClock fixed(birthday);
    EXPECT_EQ(Clock::now(), birthday);
    EXPECT_EQ(Clock::today(), QDate(2000, 2, 29));
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2000, 2, 29));
    EXPECT_DOUBLE_EQ(Now(), toTDateTime(birthday));
  }
  EXPECT_NE(Clock::today(), QDate(2000, 2, 29));
}

} // namespace
