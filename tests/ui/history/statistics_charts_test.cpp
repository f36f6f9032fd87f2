// The statistics window's rules as tables: the period menu, the weekday boxes, the marks and the chart
// models built from the statistics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>

#include "ui/history/statistics_charts.h"
#include "ui/history/statisticschartview.h"

namespace {

// One row of the table: the item chosen on the day `today` and the two dates it must give, both
// included in the period.
struct PeriodCase {
  const char* name;
  PeriodItem item;
  QDate today;
  QDate from;
  QDate to;
};

TEST(StatisticsPeriods, MenuItemsSetBothDates) {
  // Weeks run from Monday to Sunday, and the current week, month and year reach their last day
  // even when it lies after today. The "last" items count back from today: 30 days before 1 March
  // 2026 is 30 January.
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

// `afterClick` holds the boxes as they stand once the click has already toggled one, and `clicked`
// is the index of that box.
struct WeekdayCase {
  const char* name;
  std::array<bool, WeekdayCount> afterClick;
  int clicked;
  std::array<bool, WeekdayCount> expected;
};

// At least one weekday must stay checked. When clearing box 4 leaves none, box 4 is checked again;
// in the other rows the state passes through unchanged.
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

// Each point's label is made from its x, so x = 3 is labelled "x3", which tells label marks apart
// from value marks.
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
  // Percentages are shares of the series' sum with at most two decimals and no trailing zeros: 3
  // of 4 is "75 %", 1 of 8 is "12.5 %" and 1 of 3 is "33.33 %".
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

// A mark's box 20 pixels wide and 10 high, centred over x with its bottom at y.
QRectF Box(double x, double bottom) { return QRectF(x - 10, bottom - 10, 20, 10); }

// `drawn` has one entry for each box, also where `values` is shorter.
struct CrowdCase {
  const char* name;
  QList<QRectF> boxes;
  QList<double> values;
  QList<bool> drawn;
};

TEST(StatisticsMarks, CrowdedMarksGiveWayToTheLargestBar) {
  // Boxes are 20 wide, so centres 12 apart overlap by 8, centres 20 apart just touch and centres
  // 24 apart are clear. That is why the ends at 10 and 34 can both stay once the middle one at 22
  // gives way. Among equal values the earlier box wins, which leaves the first, third and fifth of
  // the dense run.
  const CrowdCase cases[] = {
      {"no marks", {}, {}, {}},
      {"marks with room are all drawn",
       {Box(10, 50), Box(40, 50), Box(70, 50)},
       {3, 1, 2},
       {true, true, true}},
      {"boxes that only touch both stay", {Box(10, 50), Box(30, 50)}, {1, 2}, {true, true}},
      {"of two overlapping the larger stays", {Box(10, 50), Box(15, 50)}, {1, 2}, {false, true}},
      {"on equal values the earlier stays", {Box(10, 50), Box(15, 50)}, {4, 4}, {true, false}},
      {"the largest in the middle of a crowd silences both neighbours",
       {Box(10, 50), Box(22, 50), Box(34, 50)},
       {2, 5, 3},
       {false, true, false}},
      {"a crowd with small middle keeps both ends",
       {Box(10, 50), Box(22, 50), Box(34, 50)},
       {5, 1, 4},
       {true, false, true}},
      {"marks at different heights over the same stretch both stay",
       {Box(10, 20), Box(15, 50)},
       {9, 2},
       {true, true}},
      {"a dense run keeps every other mark",
       {Box(10, 50), Box(22, 50), Box(34, 50), Box(46, 50), Box(58, 50)},
       {1, 1, 1, 1, 1},
       {true, false, true, false, true}},
      {"a box without a value is not drawn", {Box(10, 50), Box(60, 50)}, {1}, {true, false}},
  };
  for (const CrowdCase& c : cases)
    EXPECT_EQ(MarksToDraw(c.boxes, c.values), c.drawn) << c.name;
}

// `everyMark` tells whether all the marks must fit at the view's fixed size or some have to give
// way.
struct ViewCase {
  const char* name;
  int bars;
  bool everyMark;
};

// The attendance chart as the window shows it, with value marks over a period of `bars` days.
TEST(StatisticsMarks, TheChartDrawsNoTwoMarksOverEachOther) {
  const ViewCase cases[] = {{"a week", 7, true}, {"a month", 30, true}, {"120 days", 120, false}};
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ChartModel model;
    platform::ChartSeries series;
    for (int day = 0; day < c.bars; ++day) {
      const int first = static_cast<int>(platform::EncodeDate(2026, 8, 19));
      // The heights repeat as 20, 22, 24, 21, 23, so crowded neighbours differ while equal bars
      // still occur every five days.
      series.points.append(
          platform::ChartPoint{double(first + day), double(20 + (day * 7) % 5), DayAxisText(first + day)});
    }
    model.series.append(series);
    StatisticsChartView view;
    // At 900 pixels, 30 bars get at most 30 pixels each, but 120 bars get at most 7.5, too few for
    // a two-digit mark over every bar.
    view.resize(900, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ShowModel(model, MarkTexts(series, MarksStyle::Value));
    // Lets pending layout and paint events run before the marks are read from the view.
    QApplication::processEvents();

    const QList<QRectF> boxes = view.MarkBoxes();
    const QList<qsizetype> drawn = view.DrawnMarks();
    // There is a box for every bar, drawn or not, so a bar's index serves both the boxes and the
    // series.
    ASSERT_EQ(boxes.size(), c.bars);
    if (c.everyMark) {
      EXPECT_EQ(drawn.size(), c.bars);
    } else {
      EXPECT_LT(drawn.size(), c.bars);
      // For 120 bars more than 20 marks must remain; without a lower limit, a chart with hardly
      // any marks would pass.
      EXPECT_GT(drawn.size(), c.bars / 6);
    }
    for (qsizetype a = 0; a < drawn.size(); ++a)
      for (qsizetype b = a + 1; b < drawn.size(); ++b)
        EXPECT_FALSE(boxes[drawn[a]].intersects(boxes[drawn[b]])) << drawn[a] << " and " << drawn[b];
    // A mark left out gives way to a drawn mark of a bar at least as large.
    for (qsizetype bar = 0; bar < c.bars; ++bar) {
      if (drawn.contains(bar))
        continue;
      // Both boxes are widened by a pixel on each side, so a mark left out for being within two
      // pixels of another still counts as crowded. Equal heights are accepted, as either bar may
      // win then.
      const bool givesWay = std::any_of(drawn.cbegin(), drawn.cend(), [&](qsizetype other) {
        return boxes[other].adjusted(-1, -1, 1, 1).intersects(boxes[bar].adjusted(-1, -1, 1, 1)) &&
               series.points[other].y >= series.points[bar].y;
      });
      EXPECT_TRUE(givesWay) << bar;
    }
  }
}

// The first slot covers six hours and the other nine cover two each, 6 + 9 x 2 = 24, so the labels
// must join without a gap.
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
    // Keeps the even indexes 0, 2, 4 and 6. Weekday 0 is Monday, which gives the four names
    // expected below, in their original order.
    series.visible = weekday % 2 == 0;
    model.series.append(series);
  }
  QStringList shown;
  for (const platform::ChartSeries& series : VisibleSeriesOnly(model).series)
    shown << series.name;
  // The extra parentheses keep the macro from splitting its argument at the commas in the braces.
  EXPECT_EQ(shown, (QStringList{"Monday", "Wednesday", "Friday", "Sunday"}));
}

} // namespace
