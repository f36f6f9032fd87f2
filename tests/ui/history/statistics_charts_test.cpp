// The statistics window's rules as tables: the period menu, the weekday boxes, the marks and the chart
// models built from the statistics.
#include <gtest/gtest.h>

#include "ui/history/statistics_charts.h"

namespace {

struct PeriodCase {
  const char* name;
  PeriodItem item;
  QDate today;
  QDate from;
  QDate to;
};

TEST(StatisticsPeriods, MenuItemsSetBothDates) {
  const PeriodCase cases[] = {
      {"this week on a Sunday", PeriodItem::ThisWeek, QDate(2026, 12, 20), QDate(2026, 12, 14),
       QDate(2026, 12, 20)},
      {"this week on a Monday", PeriodItem::ThisWeek, QDate(2026, 12, 14), QDate(2026, 12, 14),
       QDate(2026, 12, 20)},
      {"this week across a year", PeriodItem::ThisWeek, QDate(2027, 1, 1), QDate(2026, 12, 28),
       QDate(2027, 1, 3)},
      {"this month in a leap February", PeriodItem::ThisMonth, QDate(2028, 2, 10), QDate(2028, 2, 1),
       QDate(2028, 2, 29)},
      {"this year", PeriodItem::ThisYear, QDate(2026, 7, 4), QDate(2026, 1, 1), QDate(2026, 12, 31)},
      {"last 30 days", PeriodItem::Last30Days, QDate(2026, 3, 1), QDate(2026, 1, 30), QDate(2026, 3, 1)},
      {"last 120 days", PeriodItem::Last120Days, QDate(2026, 12, 17), QDate(2026, 8, 19),
       QDate(2026, 12, 17)},
      {"last 360 days", PeriodItem::Last360Days, QDate(2026, 12, 17), QDate(2025, 12, 22),
       QDate(2026, 12, 17)},
  };
  for (const PeriodCase& c : cases) {
    const Period period = PeriodFor(c.item, c.today);
    EXPECT_EQ(period.from, c.from) << c.name;
    EXPECT_EQ(period.to, c.to) << c.name;
  }
}

struct WeekdayCase {
  const char* name;
  std::array<bool, WeekdayCount> afterClick;
  int clicked;
  std::array<bool, WeekdayCount> expected;
};

TEST(StatisticsWeekdays, TheLastCheckedBoxStaysChecked) {
  const WeekdayCase cases[] = {
      {"clearing one of several",
       {false, true, true, true, true, true, true},
       0,
       {false, true, true, true, true, true, true}},
      {"clearing the last one checks it again",
       {false, false, false, false, false, false, false},
       4,
       {false, false, false, false, true, false, false}},
      {"checking a box",
       {true, false, false, false, false, false, true},
       6,
       {true, false, false, false, false, false, true}},
  };
  for (const WeekdayCase& c : cases)
    EXPECT_EQ(WeekdayChecksAfterClick(c.afterClick, c.clicked), c.expected) << c.name;
}

platform::ChartSeries Bars(std::initializer_list<std::pair<double, double>> points) {
  platform::ChartSeries series;
  for (const auto& [x, y] : points)
    series.points.append(platform::ChartPoint{x, y, QStringLiteral("x%1").arg(x)});
  return series;
}

struct MarksCase {
  const char* name;
  platform::ChartSeries series;
  MarksStyle style;
  QStringList expected;
};

TEST(StatisticsMarks, EachStyleWritesItsText) {
  const MarksCase cases[] = {
      {"values", Bars({{1, 3}, {2, 1}}), MarksStyle::Value, {"3", "1"}},
      {"percent of the series' total", Bars({{1, 3}, {2, 1}}), MarksStyle::PercentOfTotal, {"75 %", "25 %"}},
      {"percent rounded half away from zero",
       Bars({{1, 1}, {2, 7}}),
       MarksStyle::PercentOfTotal,
       {"12.5 %", "87.5 %"}},
      {"percent of thirds", Bars({{1, 1}, {2, 2}}), MarksStyle::PercentOfTotal, {"33.33 %", "66.67 %"}},
      {"x labels", Bars({{3, 2}, {4, 5}}), MarksStyle::XLabel, {"x3", "x4"}},
  };
  for (const MarksCase& c : cases)
    EXPECT_EQ(MarkTexts(c.series, c.style), c.expected) << c.name;
}

TEST(StatisticsCharts, HourSlotLabelsRunThroughTheDay) {
  QStringList labels;
  for (int slot = 0; slot < HourSlotCount; ++slot)
    labels << HourSlotLabel(slot);
  EXPECT_EQ(labels.join(QLatin1Char(' ')),
            QStringLiteral("00-06 06-08 08-10 10-12 12-14 14-16 16-18 18-20 20-22 22-24"));
}

TEST(StatisticsCharts, DaysAreWrittenWithTheMonthsShortName) {
  const int day = static_cast<int>(platform::EncodeDate(2004, 3, 5));
  EXPECT_EQ(DayRowText(day), QStringLiteral("05-Mar-2004"));
  EXPECT_EQ(DayAxisText(day), QStringLiteral("05-Mar 2004"));
}

TEST(StatisticsCharts, SwitchedOffSeriesAreLeftOutOfTheShownChart) {
  platform::ChartModel model;
  for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
    platform::ChartSeries series;
    series.name = WeekdaySeriesName(weekday);
    series.visible = weekday % 2 == 0;
    model.series.append(series);
  }
  QStringList shown;
  for (const platform::ChartSeries& series : VisibleSeriesOnly(model).series)
    shown << series.name;
  EXPECT_EQ(shown, (QStringList{"Monday", "Wednesday", "Friday", "Sunday"}));
}

} // namespace
