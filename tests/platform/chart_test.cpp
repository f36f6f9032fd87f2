// What a chart built from a plain model shows: axis steps, category pages, bars at their values,
// marked lines over categories and the legend's entries.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <memory>
#include <string>

#include "platform/chart.h"

namespace {

using platform::ChartModel;
using platform::ChartPoint;
using platform::ChartSeries;
using platform::ChartSeriesKind;

// One row of the table: the range of the data, whether only whole numbers make sense on the axis,
// and the scale expected as lowest value, highest value and step. The name becomes part of the
// test's name, so it must be unique and hold no blanks.
struct ScaleCase {
  const char* name;
  double low, high;
  bool wholeNumbers;
  platform::AxisScale expected;
};
class RoundScale : public ::testing::TestWithParam<ScaleCase> {};
// The ends move outwards to multiples of the step: 12 to 47 with a step of 10 becomes 10 to 50,
// and 0 to 74.5 with a step of 20 becomes 0 to 80. With whole numbers the step does not fall below
// 1, and an empty range of 0 to 0 still gets one step, so the axis has a length.
TEST_P(RoundScale, StepsByOneTwoOrFiveTimesAPowerOfTen) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(platform::RoundAxisScale(c.low, c.high, c.wholeNumbers), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, RoundScale,
                         ::testing::Values(
                             // 67.7 x 1.1 once made steps of 14.9, 29.8, 44.7 ...
                             ScaleCase{"AboveTheHighestValue", 0, 74.5, false, {0, 80, 20}},
                             ScaleCase{"ExactSteps", 0, 100, false, {0, 100, 20}},
                             ScaleCase{"SmallFractions", 0, 1.3333, false, {0, 1.5, 0.5}},
                             // One visit a day made "0.25 0.50 0.75" visits.
                             ScaleCase{"OneVisitCounts", 0, 1, true, {0, 1, 1}},
                             ScaleCase{"ThreeVisitsCount", 0, 3, true, {0, 3, 1}},
                             ScaleCase{"ManyVisitsCount", 0, 237, true, {0, 250, 50}},
                             ScaleCase{"NothingToShow", 0, 0, true, {0, 1, 1}},
                             ScaleCase{"StartsAboveZero", 12, 47, false, {10, 50, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The format has just the decimals needed to write the step exactly: none for 20, one for 0.5, two
// for 0.25. Fewer would give neighbouring ticks wrong or equal labels.
TEST(AxisLabels, DecimalsOnlyForFractionalSteps) {
  EXPECT_EQ(platform::AxisLabelFormat(20), QStringLiteral("%.0f"));
  EXPECT_EQ(platform::AxisLabelFormat(1), QStringLiteral("%.0f"));
  EXPECT_EQ(platform::AxisLabelFormat(0.5), QStringLiteral("%.1f"));
  EXPECT_EQ(platform::AxisLabelFormat(0.25), QStringLiteral("%.2f"));
}

// Makes a series for the tests below, lines as well as bars, depending on the kind. The colour is
// fixed because the outline test compares the pen with it.
ChartSeries bars(const QString& name, const QList<ChartPoint>& points,
                 ChartSeriesKind kind = ChartSeriesKind::Bar) {
  ChartSeries series;
  series.name = name;
  series.kind = kind;
  series.color = Qt::darkCyan;
  series.points = points;
  return series;
}

TEST(ChartAxes, AStepOfTheModelPutsTheTicksOnItsRoundValues) {
  ChartModel model;
  model.series = {bars("Visits", {{0, 1, "a"}, {1, 3, "b"}})};
  model.yMin = 0;
  model.yMax = 3;
  model.yStep = 1;
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  // value(0) gives null when there is no such axis, and the cast gives null for an axis of another
  // type, so the one ASSERT after it covers both.
  auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  ASSERT_NE(axis, nullptr);
  // Dynamic ticks stand at the anchor plus multiples of the interval, here 0, 1, 2 and 3. A fixed
  // count of ticks would divide the range evenly instead, wherever that falls.
  EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic);
  EXPECT_DOUBLE_EQ(axis->tickInterval(), 1);
  EXPECT_DOUBLE_EQ(axis->tickAnchor(), 0);
  EXPECT_EQ(axis->labelFormat(), QStringLiteral("%.0f")) << "no fractions of a visit";
}

// A page of ten rows with three rows to show keeps the height of a row of ten: blank rows after the
// last, the first row at the top.
TEST(ChartCategories, APageWiderThanItsRowsKeepsItsRowHeight) {
  ChartModel model;
  model.reverseCategories = true;
  model.series = {bars("First", {{0, 5, "Leg Press"}, {1, 6, "Rowing"}, {2, 7, "Lat Pull"}},
                       ChartSeriesKind::HorizontalBar),
                  bars("Second", {{0, 8, "Leg Press"}, {1, 0, "Rowing"}, {2, 9, "Lat Pull"}},
                       ChartSeriesKind::HorizontalBar)};
  // A category reaches half a unit to each side of its number, so -0.5 to 9.5 is room for the ten
  // rows 0 to 9. Three have data, which leaves seven to fill.
  model.xMin = -0.5;
  model.xMax = 9.5;
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
  ASSERT_NE(axis, nullptr);
  const QStringList categories = axis->categories();
  ASSERT_EQ(categories.size(), 10);
  // Drawn from the bottom: the blank rows first, the first exercise last (at the top).
  EXPECT_EQ(categories.mid(7), QStringList({"Lat Pull", "Rowing", "Leg Press"}));
  // A bar category axis does not take the same name twice, so the blank rows cannot all share one
  // name. Trimming accepts names that differ only in their white space.
  for (const QString& blank : categories.mid(0, 7))
    EXPECT_TRUE(blank.trimmed().isEmpty());
  // The axis must show the blank rows too; a range over the three named rows alone would make them
  // taller.
  EXPECT_EQ(axis->min(), categories.front());
  EXPECT_EQ(axis->max(), categories.back());
  auto* series = qobject_cast<QHorizontalBarSeries*>(chart->series().value(0));
  ASSERT_NE(series, nullptr);
  const QBarSet* first = series->barSets().value(0);
  // The bar set is padded and turned round with the categories, as bars are matched to them by
  // index: row 0 is at index 9, row 2 at index 7, and the blank rows hold 0.
  ASSERT_EQ(first->count(), 10);
  EXPECT_DOUBLE_EQ(first->at(9), 5) << "Leg Press's bar in the top row";
  EXPECT_DOUBLE_EQ(first->at(0), 0);
}

TEST(ChartCategories, AFullPageIsNotPadded) {
  ChartModel model;
  model.series = {bars("A", {})};
  for (int i = 0; i < 12; ++i)
    model.series[0].points.append({double(i), 1, QString::number(i)});
  // The page shows ten of the twelve points. All twelve stay categories of the axis and only its
  // range is narrowed, from "0" to "9", so "10" and "11" lie beyond the page.
  model.xMin = -0.5;
  model.xMax = 9.5;
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->count(), 12);
  EXPECT_EQ(axis->min(), QStringLiteral("0"));
  EXPECT_EQ(axis->max(), QStringLiteral("9"));
}

// Bars at their values: an x without a bar keeps its place and its label.
TEST(ChartBarsAtValues, AMissingValueLeavesItsGap) {
  ChartModel model;
  model.barsAtValues = true;
  model.series = {bars("Visits", {{10, 2, "w10"}, {13, 5, "w13"}})};
  // Every x from 10 to 13 gets a label, although only 10 and 13 have a bar. These labels are what
  // gives 11 and 12 a category of their own.
  for (int x = 10; x <= 13; ++x)
    model.xLabels.append({double(x), 0, QStringLiteral("w%1").arg(x)});
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->categories(), QStringList({"w10", "w11", "w12", "w13"}));
  auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
  ASSERT_NE(series, nullptr);
  const QBarSet* set = series->barSets().value(0);
  // One value for each category, not for each point: x 10 is index 0 and x 13 is index 3, with
  // zeros for the two between. A set of two values would draw the second bar over "w11".
  ASSERT_EQ(set->count(), 4);
  EXPECT_DOUBLE_EQ(set->at(0), 2);
  EXPECT_DOUBLE_EQ(set->at(1), 0);
  EXPECT_DOUBLE_EQ(set->at(2), 0);
  EXPECT_DOUBLE_EQ(set->at(3), 5);
  // The position is the index of the bar's category and its value, not the x of the model: the
  // second point, x 13, is found at 3.
  EXPECT_EQ(platform::BarPosition(model, 1), QPointF(3, 5)) << "the second bar stands after the gap";
  EXPECT_EQ(platform::BarPosition(model, 0), QPointF(0, 2));
}

TEST(ChartBars, EveryBarKeepsAOneDotOutlineOfItsColour) {
  ChartModel model;
  model.series = {bars("Visits", {{0, 1, "a"}})};
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
  ASSERT_NE(series, nullptr);
  const QPen pen = series->barSets().value(0)->pen();
  // A cosmetic pen keeps its width whatever the scale of the painter, so the outline stays equally
  // thin at each size.
  EXPECT_TRUE(pen.isCosmetic());
  EXPECT_EQ(pen.color(), QColor(Qt::darkCyan));
  EXPECT_NE(pen.style(), Qt::NoPen);
}

TEST(ChartLines, OverCategoriesEachPointStandsAtItsLabelAndShowsItsMark) {
  ChartModel model;
  model.lineCategories = true;
  model.xLabelsAngle = -90;
  // A single point is the hard case for a line: there is no second point to draw a stroke to, so
  // without a mark nothing would be seen.
  ChartSeries line = bars("Work Indicator", {{0, 400, "417"}}, ChartSeriesKind::Line);
  line.marker = platform::ChartMarker::Diamond;
  model.series = {line};
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->categories(), QStringList({"417"}));
  EXPECT_EQ(axis->labelsAngle(), -90);
  auto* series = qobject_cast<QLineSeries*>(chart->series().value(0));
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->count(), 1);
  EXPECT_FALSE(series->lightMarker().isNull()) << "a single point is drawn by its mark";
  // A series follows an axis only when it is attached to it; having both in the chart does not
  // place the point at its label.
  EXPECT_TRUE(series->attachedAxes().contains(axis));
}

TEST(ChartLines, UprightLabelsAreThinnedUntilTheyStandApart) {
  ChartModel model;
  model.lineCategories = true;
  model.xLabelsAngle = -90;
  ChartSeries line = bars("Max Load [kg]", {}, ChartSeriesKind::Line);
  // The labels run from "1000" to "4887" in steps of 13, so none repeats. 300 of them over 400
  // pixels have about 1.3 pixels each, far less than a line of text.
  for (int i = 0; i < 300; ++i)
    line.points.append({double(i), double(i % 7), QString::number(1000 + i * 13)});
  model.series = {line};
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  platform::ThinCategoryLabels(*chart, 400);
  // Thinning replaces the bar category axis with a QCategoryAxis, whose labels stand at chosen
  // values, so that points can go without one.
  auto* thinned = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(thinned, nullptr);
  EXPECT_EQ(thinned->labelsAngle(), -90);
  const QStringList labels = thinned->categoriesLabels();
  ASSERT_GE(labels.size(), 2);
  EXPECT_LT(labels.size(), 300);
  EXPECT_EQ(labels.front(), QStringLiteral("1000"));
  // The end values count in categories, and 400 / 300 turns them into pixels: labels 12 categories
  // apart would stand 16 pixels apart. Upright labels take up their line height along the axis,
  // not their width, so that is the least distance.
  const double apart = (thinned->endValue(labels[1]) - thinned->endValue(labels[0])) * 400.0 / 300.0;
  EXPECT_GE(apart, QFontMetricsF(thinned->labelsFont()).height()) << "each label a line apart";
}

// A long chart of one point per category is made over a value axis and takes its labels thinned; it
// must end with the axis the category chart ends with once thinned, also when thinned again in place
// for a narrower plot after being laid out.
TEST(ChartLines, ThinnedOverAValueAxisTheLabelsAreTheCategoryChartsThinnedLabels) {
  ChartModel model;
  model.lineCategories = true;
  model.xLabelsAngle = -90;
  model.xTitle = QStringLiteral("Visits");
  ChartSeries line = bars("Max Load [kg]", {}, ChartSeriesKind::Line);
  for (int i = 0; i < 300; ++i)
    line.points.append({double(i), double(i % 7), QString::number(1000 + i * 13)});
  model.series = {line};
  const auto axisOf = [](const QChart& chart) {
    return qobject_cast<QCategoryAxis*>(chart.axes(Qt::Horizontal).value(0));
  };
  const std::unique_ptr<QChart> overValues = platform::buildChart(platform::overValueAxis(model));
  QGraphicsScene scene;
  bool laidOut = false;
  // The same chart over values is used for both widths: 600 before it was ever laid out, then 400
  // in place after its layout. The category chart it is compared with is built anew each time, so
  // it is thinned just once.
  for (const double width : {600.0, 400.0}) {
    SCOPED_TRACE(laidOut ? "thinned again after its layout" : "thinned before its layout");
    const std::unique_ptr<QChart> categories = platform::buildChart(model);
    platform::ThinCategoryLabels(*categories, width);
    ASSERT_TRUE(platform::ThinLineCategoryLabels(*overValues, model, width));
    QCategoryAxis* expected = axisOf(*categories);
    QCategoryAxis* made = axisOf(*overValues);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->categoriesLabels(), expected->categoriesLabels());
    // Equal labels are not enough: each must also end at the same value, or it would name another
    // point.
    for (const QString& label : expected->categoriesLabels())
      EXPECT_EQ(made->endValue(label), expected->endValue(label)) << label.toStdString();
    EXPECT_EQ(made->min(), expected->min());
    EXPECT_EQ(made->max(), expected->max());
    EXPECT_EQ(made->labelsAngle(), expected->labelsAngle());
    EXPECT_EQ(made->titleText(), expected->titleText());
    EXPECT_EQ(made->labelsFont(), expected->labelsFont());
    EXPECT_FALSE(made->isGridLineVisible());
    EXPECT_TRUE(overValues->series().value(0)->attachedAxes().contains(made));
    // Thinning again must take the former axis away; a second one left behind would be drawn as
    // well.
    EXPECT_EQ(overValues->axes(Qt::Horizontal).size(), 1);
    if (!laidOut) {
      scene.addItem(overValues.get());
      overValues->setGeometry(QRectF(0, 0, 700, 300));
      laidOut = true;
    }
  }
  // The scene owns the items added to it, and so does the unique_ptr. Taking the chart out gives
  // it back to the pointer alone, so it is deleted once.
  scene.removeItem(overValues.get());

  // Labels that all stand whole, or labels that repeat, leave the chart to the category axis.
  const std::unique_ptr<QChart> wide = platform::buildChart(platform::overValueAxis(model));
  // 100000 pixels give each of the 300 labels about 333, so nothing needs thinning. The call then
  // answers false and leaves the value axis in place, which tells the caller to use the category
  // chart.
  EXPECT_FALSE(platform::ThinLineCategoryLabels(*wide, model, 100000));
  EXPECT_NE(qobject_cast<QValueAxis*>(wide->axes(Qt::Horizontal).value(0)), nullptr);
  ChartModel repeated = model;
  // A QCategoryAxis needs unique labels, so repeated ones cannot be carried over to it. The change
  // is made on a copy, at a width where the unique labels above were thinned.
  for (ChartPoint& point : repeated.series.front().points)
    point.label = QStringLiteral("same");
  const std::unique_ptr<QChart> same = platform::buildChart(platform::overValueAxis(repeated));
  EXPECT_FALSE(platform::ThinLineCategoryLabels(*same, repeated, 400));
}

TEST(ChartLegend, SeriesLeftOutAndTheOrderInverted) {
  ChartModel model;
  model.legendVisible = true;
  model.legendInverted = true;
  ChartSeries target = bars("RPM", {{0, 60, {}}, {30, 60, {}}}, ChartSeriesKind::Line);
  // The copy has the same name and points and differs only in being left out of the legend, as a
  // planned and a performed curve of one quantity would.
  ChartSeries performed = target;
  performed.inLegend = false;
  model.series = {target, performed};
  const std::unique_ptr<QChart> chart = platform::buildChart(model);
  QGraphicsScene scene; // the legend's items show once the chart is in a scene
  scene.addItem(chart.get());
  chart->setGeometry(QRectF(0, 0, 600, 400));
  // Lets pending layout events run before the markers are looked at.
  QCoreApplication::processEvents();
  const QList<QLegendMarker*> markers = chart->legend()->markers();
  // The series left out still has its marker, only hidden, so both are counted. Their indexes
  // follow the order of the series; the inversion is a setting of the legend.
  ASSERT_EQ(markers.size(), 2);
  EXPECT_TRUE(markers[0]->isVisible());
  EXPECT_FALSE(markers[1]->isVisible()) << "the name once";
  EXPECT_TRUE(chart->legend()->reverseMarkers());
  // As above, the chart leaves the scene before both owners go, so that only the unique_ptr
  // deletes it.
  scene.removeItem(chart.get());
}

} // namespace
