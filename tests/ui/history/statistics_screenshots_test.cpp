// Pictures of the statistics window on a generated year of visits: the three attendance views, the
// visits by hour and the machine list, under build/screenshots/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QMdiArea>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <random>

#include "core/config/machinesingym.h"
#include "statistics_support.h"
#include "support/chart_label_checks.h"
#include "support/cut_texts.h"
#include "support/screenshots.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_groups.h"
#include "ui/history/statisticschartview.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

class StatisticsScreenshots : public statisticstest::StatisticsFixture {
protected:
  // 60 members in three groups, each visiting two to four times a week through 2026, mornings or
  // evenings as members do, with fewer visits in July.
  void generateYear() {
    // The fixed seed makes the visits the same on each run. The numbers are taken with % from
    // mt19937, whose sequence the standard fixes, while the results of the standard distributions
    // may differ between libraries.
    std::mt19937 random(2026);
    for (int member = 0; member < 60; ++member) {
      // The first letter runs fastest: member 0 is MEMBERAA, 25 is MEMBERZA and 26 is MEMBERAB, so
      // the 60 IDs differ and all have eight characters.
      const QString id =
          QStringLiteral("MEMBER%1").arg(QChar(u'A' + member % 26)) + QChar(u'A' + member / 26);
      addPerson(id, QStringLiteral("GROUP%1AA").arg(QChar(u'A' + member % 3)), member + 1);
      // Zero means a morning visitor. It is the same remainder that picks the group, so the first
      // group comes in the morning and the other two later in the day.
      const int morningPerson = member % 3;
      std::vector<TDateTime> logins;
      // The last day is 16 December, the day before the one the tests pin the clock to.
      for (TDateTime day = EncodeDate(2026, 1, 1); day <= EncodeDate(2026, 12, 16); day += 1) {
        // The chance is in percent per day: 40 gives about 2.8 visits a week, 12 in July about
        // 0.8.
        const int chance = platform::toQDate(day).month() == 7 ? 12 : 40;
        if (int(random() % 100) >= chance)
          continue;
        // Morning logins start in the hours 6 to 10, the others in 15 to 21. A visit lasts one
        // hour, so the latest one ends at 22:59 on the same day.
        const int hour = morningPerson == 0 ? 6 + int(random() % 5) : 15 + int(random() % 7);
        logins.push_back(day + EncodeTime(hour, int(random() % 60), 0));
      }
      addVisits(member + 1, logins);
    }
    const char* names[] = {"Chest press", "Leg press",      "Lat pulldown",
                           "Seated row",  "Shoulder press", "Leg curl"};
    for (int machine = 0; machine < 6; ++machine) {
      MachineMap[machine + 1] = MachinesInGym::Machine{machine + 1, QString::fromLatin1(names[machine]),
                                                       QStringLiteral("QEL %1").arg(100 + machine), 0, 'Q'};
      // The first machine gets three exercises and the sixth eight, so the rows of the machine
      // list differ. Each exercise has three sets with rising load and falling repetitions, for
      // the third machine 30, 35 and 40.
      for (int exercise = 0; exercise < 3 + machine; ++exercise)
        addPerformedSets(machine + 1,
                         {{20 + machine * 5, 12}, {25 + machine * 5, 10}, {30 + machine * 5, 8}});
    }
  }
};

TEST_P(StatisticsScreenshots, AYearOfVisits) {
  // The periods of the window's actions count from today, so the clock is pinned just after the
  // generated visits; otherwise the pictures would change with the day of the run.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  // These IDs must match the groups generateYear gives its members. TearDown takes the source away
  // again.
  SetStatisticsGroupSource([] {
    return std::vector<StatisticsGroup>{{QStringLiteral("Morning group"), QStringLiteral("GROUPAAA")},
                                        {QStringLiteral("Evening group"), QStringLiteral("GROUPBAA")},
                                        {QStringLiteral("Rehabilitation"), QStringLiteral("GROUPCAA")}};
  });
  // Emptied first so that the map holds just the six generated machines, the number the list is
  // checked for at the end. The fixture restores the former map.
  MachineMap.clear();
  generateYear();
  TStatisticsForm& form = openWindow();
  form.showMaximized();
  form.findChild<QAction*>(QStringLiteral("Last120days1"))->trigger();
  form.GetAttendancyFromDBBitBtnClick();
  // 60 members over 120 days at 40 percent come to about 2880 visits, so a total of 1000 or less
  // means that the period or the loading went wrong and the pictures would show little.
  ASSERT_GT(form.Data().Total(), 1000);
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("AttendanceReportsPageControl"));
  pages->setCurrentIndex(0);
  // Pending layout and paint events are handled before each picture, or it could show the state
  // before the last click.
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_per_day"));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MarksStyle1RadioButton")));
  // Triggering the action only chooses the period, so the handler is called after it to load the
  // visits. Changing from weeks to months further down needs no new load.
  form.findChild<QAction*>(QStringLiteral("ThisYear1"))->trigger();
  form.GetAttendancyFromDBBitBtnClick();
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("WeeksRadioButton")));
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_per_week"));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MarksStyle0RadioButton")));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MonthsRadioButton")));
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_per_month"));
  pages->setCurrentIndex(1);
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_by_hour"));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("AverageTypeRadioButton")));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("SaturdayCheckBox")));
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_by_hour_average"));
  form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(form.findChild<QTreeWidget*>(QStringLiteral("MachinesListView"))->topLevelItemCount(), 6);
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_machine_list"));
}

// The window is not maximised here, because a maximised one has room to spare and would hide
// captions cut at its own size.
TEST_P(StatisticsScreenshots, TextsStandWholeAtTheWindowsOwnSize) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  MachineMap.clear();
  generateYear();
  TStatisticsForm& form = openWindow();
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("AttendanceReportsPageControl"));
  pages->setCurrentIndex(1);
  QApplication::processEvents();
  const auto* average = form.findChild<QAbstractButton*>(QStringLiteral("AverageTypeRadioButton"));
  ASSERT_NE(average, nullptr);
  EXPECT_FALSE(testsupport::captionCut(*average)) << average->width() << "x" << average->height();
  // The button lies inside its group and the group inside the window.
  const QWidget* type = average->parentWidget();
  EXPECT_TRUE(type->rect().contains(average->geometry())) << "the button runs out of its group";
  // The group's lower edge is mapped into the window's coordinates, as its own position is
  // relative to its parent.
  EXPECT_LE(type->mapTo(&form, QPoint(0, type->height())).y(), form.height());
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_own_size_visits_by_hour"));

  form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
  QApplication::processEvents();
  const auto* machines = form.findChild<QTreeWidget*>(QStringLiteral("MachinesListView"));
  // Compared with an empty list, so that a failure prints the captions that are cut.
  EXPECT_EQ(testsupport::cutHeaderCaptions(*machines->header()), QStringList());
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_own_size_machine_list"));
}

INSTANTIATE_TEST_SUITE_P(SQLite, StatisticsScreenshots, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace

namespace {

// The MDI area a maximised main window leaves on the screen (less its menu, tool bars and status bar).
struct Screen {
  const char* name;
  QSize area;
};
const Screen kScreens[] = {{"800x600", QSize(800, 470)}, {"1280x1024", QSize(1280, 890)}};

// Gives an empty string when all texts can be read, and otherwise one fault per line for the
// failure message.
std::string Faults(StatisticsChartView& view) {
  return testsupport::unreadableChartTexts(view).join(QLatin1Char('\n')).toStdString();
}

// Each text under the bars of Number of Visits stands under the bar of its own day, week or month:
// its middle within a quarter of a bar's room of that bar's middle.
void ExpectLabelsUnderTheirBars(StatisticsChartView& view) {
  const platform::ChartModel& model = view.Model();
  QChart* chart = view.chart();
  // An ASSERT leaves only this helper, not the test that called it. The ones here guard the
  // front() and first() calls below, which must not run on empty lists.
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(model.series.isEmpty());
  ASSERT_FALSE(chart->series().isEmpty());
  // The model's x values need not start at zero. From 5 to 16, for example, there are 16 - 5 + 1 =
  // 12 bars, and each gets a twelfth of the plot's width.
  const double origin = model.series.front().points.front().x;
  const double bars = model.xLabels.back().x - origin + 1;
  const double room = chart->plotArea().width() / bars;
  int checked = 0;
  for (const testsupport::ChartText& text : testsupport::chartTexts(*chart)) {
    if (!text.axisLabel || text.ink.top() < chart->plotArea().bottom())
      continue; // the value axis' labels stand beside the plot
    const auto own = std::find_if(model.xLabels.cbegin(), model.xLabels.cend(),
                                  [&](const platform::ChartPoint& label) { return label.label == text.text; });
    ASSERT_NE(own, model.xLabels.cend()) << "a text of no bar: " << text.text.toStdString();
    // The chart's own bars are counted from zero, so the first bar's x is taken off before the
    // position is asked for.
    const double middle = chart->mapToPosition(QPointF(own->x - origin, 0), chart->series().first()).x();
    EXPECT_NEAR(text.ink.center().x(), middle, room / 4) << text.text.toStdString();
    ++checked;
  }
  // Keeps the check from passing when no label was found under the plot.
  EXPECT_GE(checked, 2) << "the axis names its bars";
}

TEST_P(StatisticsScreenshots, ChartsReadWholeAtTheWindowsOpeningSize) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  MachineMap.clear();
  generateYear();
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    // The area gets its size before the window is opened, since the test is about how the charts
    // look at the size the window opens with.
    area().resize(screen.area);
    TStatisticsForm& form = openWindow();
    QApplication::processEvents();
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("AttendanceReportsPageControl"));
    auto* visits = form.findChild<StatisticsChartView*>(QStringLiteral("NumberOfVisitsChart"));
    auto* byHour = form.findChild<StatisticsChartView*>(QStringLiteral("VisitsByHourChart"));
    ASSERT_NE(visits, nullptr);
    ASSERT_NE(byHour, nullptr);
    const QString prefix = QStringLiteral("statistics_%1_").arg(QString::fromLatin1(screen.name));

    // Visits By Hour is in front: every one of its ten slots is named.
    ASSERT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(Faults(*byHour), "");
    QStringList slots;
    for (int slot = 0; slot < HourSlotCount; ++slot)
      slots.append(HourSlotLabel(slot));
    // The value axis also has labels; only the slot names contain a dash, as in 08-10, so the
    // filter leaves those. Joining them checks their order along with their number.
    EXPECT_EQ(testsupport::shownAxisLabels(*byHour->chart()).filter(QStringLiteral("-")).join(' ').toStdString(),
              slots.join(' ').toStdString());
    testsupport::SaveScreenshot(form, prefix + QStringLiteral("visits_by_hour_opening"));

    pages->setCurrentIndex(0);
    QApplication::processEvents();
    const struct {
      const char* period;
      const char* axis;
      const char* shot;
    } views[] = {{"Last30days1", "DaysRadioButton", "days_30"},
                 {"Last120days1", "DaysRadioButton", "days_120"},
                 {"ThisYear1", "WeeksRadioButton", "weeks"},
                 {"ThisYear1", "MonthsRadioButton", "months"}};
    // For each view the period is chosen first, then loaded, then grouped by its axis button. The
    // total is checked before the texts, because an empty chart would have few texts to find fault
    // with.
    for (const auto& shown : views) {
      SCOPED_TRACE(shown.shot);
      form.findChild<QAction*>(QString::fromLatin1(shown.period))->trigger();
      form.GetAttendancyFromDBBitBtnClick();
      statisticstest::Click(*form.findChild<QAbstractButton*>(QString::fromLatin1(shown.axis)));
      QApplication::processEvents();
      ASSERT_GT(form.Data().Total(), 0);
      EXPECT_EQ(Faults(*visits), "");
      ExpectLabelsUnderTheirBars(*visits);
      testsupport::SaveScreenshot(form, prefix + QString::fromLatin1(shown.shot) + QStringLiteral("_opening"));
    }
    // This window is closed before the area takes the next screen's size, so the next one opens
    // without it.
    form.close();
    QApplication::processEvents();
  }
}

} // namespace
