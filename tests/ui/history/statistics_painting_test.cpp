// How the statistics window draws fast without drawing differently: the tall frames and tabs drawn in
// bands of rows look as the style draws them whole, and a chart view that draws its last drawing again
// follows every change of its chart, its size and its look. A chart view's picture, drawn onto an image
// the way of the window's backing store, is held against the same view drawn anew onto an image of a
// kind from which it keeps nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "statistics_support.h"
#include "support/screenshots.h"
#include "ui/history/bandpainted.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statisticschartview.h"
#include "ui/main/standardicon.h"

namespace {

using platform::EncodeTime;

// The widget drawn onto an image of the given format, as a window is drawn onto its backing store.
QImage DrawnOnImage(QWidget& widget, QImage::Format format, const QRegion& region = QRegion()) {
  QImage picture(widget.size(), format);
  picture.fill(Qt::black);
  widget.render(&picture, QPoint(), region);
  return picture.convertToFormat(QImage::Format_ARGB32);
}

// The widget drawn anew: onto an image of a format from which no chart view keeps its drawing.
QImage DrawnAnew(QWidget& widget) { return DrawnOnImage(widget, QImage::Format_ARGB32); }

// The pixels in which two pictures of one size differ.
int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return a.width() * a.height() + 1;
  int different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      different += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return different;
}

// A page like the statistics window's: a tab widget with tall tabs on one side, a group box of check
// boxes and, in front of the pane, an edit that paints its own opaque background (the pane's area is
// then cut around it).
std::unique_ptr<QWidget> MakePage(QTabWidget::TabPosition position, bool bands) {
  auto page = std::make_unique<QWidget>();
  page->resize(520, 420);
  auto* layout = new QVBoxLayout(page.get());
  auto* tabs = new QTabWidget(page.get());
  tabs->setTabPosition(position);
  auto* first = new QWidget;
  auto* column = new QVBoxLayout(first);
  auto* box = new QGroupBox(QStringLiteral("Graph Options"), first);
  auto* boxColumn = new QVBoxLayout(box);
  for (const char* day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"})
    boxColumn->addWidget(new QCheckBox(QString::fromLatin1(day), box));
  auto* edit = new QLineEdit(QStringLiteral("in front of the pane"), first);
  edit->setAutoFillBackground(true);
  column->addWidget(edit);
  column->addWidget(box, 1);
  tabs->addTab(first, QStringLiteral("Number Of Visits"));
  tabs->addTab(new QLabel(QStringLiteral("hours")), QStringLiteral("Visits By Hour"));
  layout->addWidget(tabs);
  if (bands) {
    UseBandPainting(*tabs);
    UseBandPainting(*tabs->tabBar());
    UseBandPainting(*box);
  }
  page->show();
  QApplication::processEvents();
  return page;
}

TEST(StatisticsBandPainting, FramesAndTabsLookAsTheStyleDrawsThemWhole) {
  struct Case {
    const char* name;
    QTabWidget::TabPosition position;
    QImage::Format format;
    QRegion region; // of the page to draw; empty for all of it
  };
  // Two rectangles make a clip of several runs per row, as widgets in front of a frame make.
  const QRegion cut = QRegion(0, 0, 520, 150) + QRegion(40, 140, 200, 250) + QRegion(300, 200, 180, 200);
  const Case cases[] = {
      {"tabs on the east", QTabWidget::East, QImage::Format_ARGB32_Premultiplied, {}},
      {"tabs on the east, backing store format", QTabWidget::East, QImage::Format_RGB32, {}},
      {"tabs on the west", QTabWidget::West, QImage::Format_ARGB32_Premultiplied, {}},
      {"tabs on the north", QTabWidget::North, QImage::Format_ARGB32_Premultiplied, {}},
      {"tabs on the south", QTabWidget::South, QImage::Format_RGB32, {}},
      {"tabs on the east, part of the page", QTabWidget::East, QImage::Format_ARGB32_Premultiplied, cut},
      {"tabs on the north, part of the page", QTabWidget::North, QImage::Format_RGB32, cut},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<QWidget> whole = MakePage(c.position, false);
    const std::unique_ptr<QWidget> banded = MakePage(c.position, true);
    const QImage expected = DrawnOnImage(*whole, c.format, c.region);
    EXPECT_EQ(DifferentPixels(DrawnOnImage(*banded, c.format, c.region), expected), 0) << c.name;
    EXPECT_EQ(DifferentPixels(banded->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              whole->grab().toImage().convertToFormat(QImage::Format_ARGB32)),
              0)
        << c.name << ", on a pixmap";
  }
}

platform::ChartModel HoursModel(double monday, double tuesday) {
  platform::ChartModel model;
  model.xTitle = QStringLiteral("Day Hours");
  for (const auto& [name, scale, color] : {std::tuple{"Monday", monday, QColor(Qt::gray)},
                                           std::tuple{"Tuesday", tuesday, QColor(Qt::darkCyan)}}) {
    platform::ChartSeries series;
    series.name = QString::fromLatin1(name);
    series.color = color;
    for (int slot = 0; slot < 6; ++slot)
      series.points.append(
          {double(slot), scale * (slot + 1), QStringLiteral("%1-%2").arg(slot * 4).arg(slot * 4 + 2)});
    model.series.append(series);
  }
  return model;
}

// Has the view drawn whole by the event loop, as a window's backing store draws it (a view keeps only
// a drawing of all of itself).
void DrawWhole(StatisticsChartView& view) {
  QApplication::processEvents();
  view.viewport()->update();
  QApplication::processEvents();
}

// A chart view shown alone, holding what the event loop drew.
std::unique_ptr<StatisticsChartView> ShownChart() {
  auto view = std::make_unique<StatisticsChartView>();
  view->resize(480, 360);
  view->ShowModel(HoursModel(10, 20), {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                       QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60")});
  view->show();
  QApplication::processEvents();
  DrawWhole(*view);
  return view;
}

// The program starts with its icon style in front of the application's style; the bands are drawn with
// that same style then, not with another one found by a name the proxy does not have.
TEST(StatisticsBandPainting, BehindTheProgramsIconStyleTheBandsDrawWithTheApplicationsStyle) {
  const QString started = QApplication::style()->name();
  ASSERT_FALSE(started.isEmpty());
  auto* icons = new DeferredIconStyle(started);
  QApplication::setStyle(icons);
  const BandPaintingStyle bands;
  QApplication::setStyle(QStyleFactory::create(started));
  const auto* base = qobject_cast<const DeferredIconStyle*>(bands.baseStyle());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->baseStyle()->name(), started);
}

TEST(StatisticsChartDrawing, AKeptDrawingIsTheChartAsDrawnAnew) {
  const std::unique_ptr<StatisticsChartView> view = ShownChart();
  ASSERT_TRUE(view->HasKeptDrawing()) << "the event loop's drawing of the whole view is kept";
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    EXPECT_EQ(DifferentPixels(DrawnOnImage(*view, format), DrawnAnew(*view)), 0) << format;
}

TEST(StatisticsChartDrawing, EveryChangeIsDrawnInsteadOfTheKeptDrawing) {
  struct Case {
    const char* name;
    std::function<void(StatisticsChartView&)> change;
    bool shows;   // the chart looks different after it
    bool at_once; // the view hears of it at once, not through the event loop
  };
  const Case cases[] = {
      {"other values", [](StatisticsChartView& view) { view.ShowModel(HoursModel(30, 5), view.Marks()); },
       true, true},
      {"no marks", [](StatisticsChartView& view) { view.ShowModel(view.Model()); }, true, true},
      {"a series switched off",
       [](StatisticsChartView& view) {
         platform::ChartModel model = view.Model();
         model.series[1].visible = false;
         view.ShowModel(model, view.Marks());
       },
       true, true},
      {"wider", [](StatisticsChartView& view) { view.resize(640, 360); }, true, true},
      {"taller", [](StatisticsChartView& view) { view.resize(480, 420); }, true, true},
      {"a larger font for the marks",
       [](StatisticsChartView& view) {
         QFont font = view.font();
         font.setPointSize(font.pointSize() + 4);
         view.setFont(font);
       },
       true, true},
      {"another background",
       [](StatisticsChartView& view) {
         QPalette palette = view.palette();
         palette.setColor(QPalette::Base, QColor(250, 230, 200));
         view.setPalette(palette);
       },
       false, true},
      {"disabled", [](StatisticsChartView& view) { view.setEnabled(false); }, false, true},
      {"the chart's own background",
       [](StatisticsChartView& view) { view.chart()->setBackgroundBrush(QColor(255, 255, 200)); }, true,
       false},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<StatisticsChartView> view = ShownChart();
    ASSERT_TRUE(view->HasKeptDrawing()) << c.name;
    const QImage before = DrawnOnImage(*view, QImage::Format_ARGB32_Premultiplied);
    c.change(*view);
    if (c.at_once) {
      EXPECT_FALSE(view->HasKeptDrawing()) << c.name << ": the kept drawing is forgotten at once";
      EXPECT_EQ(DifferentPixels(DrawnOnImage(*view, QImage::Format_ARGB32_Premultiplied), DrawnAnew(*view)),
                0)
          << c.name << ", before the event loop ran";
    }
    QApplication::processEvents();
    EXPECT_EQ(DifferentPixels(DrawnOnImage(*view, QImage::Format_ARGB32_Premultiplied), DrawnAnew(*view)), 0)
        << c.name << ", as the event loop drew it";
    DrawWhole(*view);
    EXPECT_TRUE(view->HasKeptDrawing()) << c.name;
    const QImage after = DrawnOnImage(*view, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(DifferentPixels(after, DrawnAnew(*view)), 0) << c.name;
    if (c.shows) {
      EXPECT_GT(DifferentPixels(after, before), 0) << c.name << ": the change shows";
    }
  }
}

class StatisticsWindowDrawing : public statisticstest::StatisticsFixture {};

// The chart in view of a real window, as the event loop left it and after the weekday boxes, the other
// attendance view and the marks were used: what it draws again is what it would draw anew.
TEST_P(StatisticsWindowDrawing, TheChartInViewDrawsAgainWhatItWouldDrawAnew) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  std::vector<platform::TDateTime> logins;
  for (int day = 1; day <= 50; ++day)
    logins.push_back(platform::Date() - day + EncodeTime(6 + day % 14, 0, 0));
  addVisits(1, logins);
  TStatisticsForm& form = openWindow();
  form.mdiArea()->show();
  const auto check = [&](const char* chartName, const char* when) {
    QApplication::processEvents();
    auto& chart = *form.findChild<StatisticsChartView*>(QString::fromLatin1(chartName));
    DrawWhole(chart);
    EXPECT_TRUE(chart.HasKeptDrawing()) << when;
    EXPECT_EQ(DifferentPixels(DrawnOnImage(chart, QImage::Format_ARGB32_Premultiplied), DrawnAnew(chart)), 0)
        << when;
  };
  check("VisitsByHourChart", "opened");
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MondayCheckBox")));
  check("VisitsByHourChart", "Monday switched off");
  form.findChild<QTabWidget*>(QStringLiteral("AttendanceReportsPageControl"))->setCurrentIndex(0);
  check("NumberOfVisitsChart", "the number of visits");
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MarksStyle1RadioButton")));
  check("NumberOfVisitsChart", "marks as percent of the total");
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("WeeksRadioButton")));
  check("NumberOfVisitsChart", "week numbers");
}

INSTANTIATE_TEST_SUITE_P(SQLite, StatisticsWindowDrawing, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
