// The checker of a chart's texts as laid out: it finds names shortened to a bare ellipsis, labels
// shortened at all, texts cut by the chart's edge and texts over each other, and passes a chart
// whose texts all stand whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QGraphicsTextItem>
#include <QTest>

#include <algorithm>

#include "platform/chart.h"
#include "support/chart_label_checks.h"
#include "support/screenshots.h"

namespace {

using platform::ChartModel;
using platform::ChartPoint;
using platform::ChartSeries;
using platform::ChartSeriesKind;

// Ten rows of horizontal bars, as the history compares two visits.
ChartModel rowsModel() {
  ChartModel model;
  model.title = QStringLiteral("Rows");
  // Row 0, Leg Press, stands at the top this way; the rows of horizontal bars otherwise count up
  // from the bottom.
  model.reverseCategories = true;
  ChartSeries series;
  series.kind = ChartSeriesKind::HorizontalBar;
  const char* names[] = {"Leg Press",     "Chest Press", "Lat Pull",   "Seated Row",     "Leg Curl",
                         "Leg Extension", "Triceps Dip", "Back Raise", "Shoulder Press", "Hip Abduction"};
  for (int row = 0; row < 10; ++row)
    series.points.append(ChartPoint{double(row), 10.0 + row, QString::fromLatin1(names[row])});
  model.series = {series};
  // The values run from 10 to 19, so the fixed axis holds every bar, with steps at 0, 5, 10, 15
  // and 20.
  model.yMin = 0;
  model.yMax = 20;
  model.yStep = 5;
  return model;
}

// Ten columns of bars named "00-02" to "18-20" under them.
ChartModel columnsModel() {
  ChartModel model;
  ChartSeries series;
  // Each label is twice the column and two more, padded with a zero to two digits: column 0 gives
  // "00-02", column 4 "08-10" and column 9 "18-20". The values run from 5 to 14.
  for (int column = 0; column < 10; ++column)
    series.points.append(ChartPoint{double(column), 5.0 + column,
                                    QStringLiteral("%1-%2")
                                        .arg(column * 2, 2, 10, QLatin1Char('0'))
                                        .arg(column * 2 + 2, 2, 10, QLatin1Char('0'))});
  model.series = {series};
  model.yMin = 0;
  model.yMax = 20;
  model.yStep = 5;
  return model;
}

// Lays the model out in a real window of the given size and returns what the checker finds there.
// The view takes over the released chart and deletes it. A window that is not exposed in time is
// recorded as a failure but does not stop the check, since ASSERT cannot be used in a function
// that returns a value.
QStringList faultsAt(const ChartModel& model, const QSize& size) {
  QChartView view;
  view.setChart(platform::buildChart(model).release());
  view.resize(size);
  view.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  return testsupport::unreadableChartTexts(view);
}

// Only the start is compared because a fault goes on with the text it is about. An empty list
// gives false.
bool anyStartsWith(const QStringList& faults, const QString& start) {
  return std::any_of(faults.cbegin(), faults.cend(),
                     [&](const QString& fault) { return fault.startsWith(start); });
}

class ChartLabelChecks : public ::testing::Test {
protected:
  // Whether a label fits depends on the font it is measured in, so the look is set before a test
  // builds its first chart.
  void SetUp() override { testsupport::PinLook(); }
};

TEST_F(ChartLabelChecks, FindsShortenedLabelsOnlyWhereTheirRoomIsTooSmall) {
  // Each small size leaves too little for ten labels: 150 pixels of height are at most 15 a row,
  // 300 of width at most 30 a column. The fault is a prefix, so plain "shortened" takes any kind
  // of shortening.
  const struct {
    const char* name;
    ChartModel model;
    QSize small;
    QString fault;
  } cases[] = {
      {"ten rows in a low chart", rowsModel(), QSize(500, 150), QStringLiteral("shortened to nothing: ")},
      {"ten columns in a narrow chart", columnsModel(), QSize(300, 300), QStringLiteral("shortened")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList cramped = faultsAt(c.model, c.small);
    EXPECT_TRUE(anyStartsWith(cramped, c.fault)) << cramped.join(QLatin1Char('\n')).toStdString();
    // Joined to one string, so that a failure prints the faults themselves; no faults give "".
    EXPECT_EQ(faultsAt(c.model, QSize(900, 600)).join(QLatin1Char('\n')).toStdString(), "");
  }
}

TEST_F(ChartLabelChecks, FindsTextsOverEachOtherAndTextsCutByTheEdge) {
  QChartView view;
  view.setChart(platform::buildChart(columnsModel()).release());
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The chart must start without faults, so that those found below come from the two added texts.
  ASSERT_EQ(testsupport::unreadableChartTexts(view), QStringList());
  QChart* chart = view.chart();
  const QStringList labels = testsupport::shownAxisLabels(*chart);
  EXPECT_TRUE(labels.contains(QStringLiteral("00-02"))) << labels.join(' ').toStdString();

  // A text over the first label under the bars, and one running out at the chart's right edge.
  const QList<testsupport::ChartText> texts = testsupport::chartTexts(*chart);
  const auto first = std::find_if(texts.cbegin(), texts.cend(),
                                  [](const testsupport::ChartText& text) { return text.text == "00-02"; });
  ASSERT_NE(first, texts.cend());
  auto* over = new QGraphicsTextItem(QStringLiteral("over"), chart);
  // The ink is in scene coordinates while a child item is placed in the chart's, hence the
  // mapping. A text item keeps a margin of 4 around its text by default, so the shift puts the
  // letters on the label.
  over->setPos(chart->mapFromScene(first->ink.topLeft()) - QPointF(4, 4));
  auto* cut = new QGraphicsTextItem(QStringLiteral("cut off"), chart);
  // Only 20 pixels are left before the right edge, less than the text needs.
  cut->setPos(chart->size().width() - 20, 100);
  const QStringList faults = testsupport::unreadableChartTexts(view);
  // Which text of the pair is named first does not matter here.
  EXPECT_TRUE(faults.contains(QStringLiteral("overlap: '00-02' | 'over'")) ||
              faults.contains(QStringLiteral("overlap: 'over' | '00-02'")))
      << faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(faults.contains(QStringLiteral("cut by the chart's edge: 'cut off'")))
      << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
