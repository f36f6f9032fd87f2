// The statistics window on a real database (both engines): its opening period, the period menu, the
// retrieval by group, the three attendance views, the weekday boxes, the marks and the machine list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "core/config/machinesingym.h"
#include "statistics_support.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_groups.h"
#include "ui/main/qeldbtree.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

// Drives the statistics window as a user would: the tests put rows into the fixture's database,
// open the window, work its widgets by object name, and compare the status text, the pickers and
// the chart models with expected values. Order matters, because the window already holds the
// visits of its opening period when openWindow returns, so a fixed clock and the rows have to be
// in place before it. Later changes of dates or group reach the data with a click on the retrieve
// button, while weekday boxes, marks and chart types rework what was retrieved. The static helpers
// take the form as argument and keep no state between tests.
class StatisticsFormTest : public statisticstest::StatisticsFixture {
protected:
  // Searches all descendants of the form for the object name and the type together. A missing or
  // renamed widget throws with its name, so the test fails readably instead of following a null
  // pointer. The form's widget tree keeps ownership of what is returned.
  template <class T> static T& child(TStatisticsForm& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
      throw std::runtime_error(std::string("no child ") + name);
    return *found;
  }
  static QString status(TStatisticsForm& form) {
    return child<QStatusBar>(form, "StatusBar").currentMessage();
  }
  // Looking the widget up as QAbstractButton lets one helper serve push buttons, radio buttons and
  // check boxes alike.
  static void click(TStatisticsForm& form, const char* name) {
    statisticstest::Click(child<QAbstractButton>(form, name));
  }
  // Both pickers are set before the click, since the click is what fetches the visits; the count
  // and the models are those of the new period once this returns.
  static void retrieve(TStatisticsForm& form, const QDate& from, const QDate& to) {
    child<QDateEdit>(form, "FromVisitDateTimePicker").setDate(from);
    child<QDateEdit>(form, "ToDateTimePicker").setDate(to);
    click(form, "GetAttendancyFromDBBitBtn");
  }
  // Reduces one series to its (x, y) pairs, so that a whole chart can be compared in one
  // expectation; labels and colors are left out. An index without a series is a programming error
  // that at() does not forgive.
  static QList<std::pair<double, double>> bars(const platform::ChartModel& model, int series = 0) {
    QList<std::pair<double, double>> points;
    for (const platform::ChartPoint& point : model.series.at(series).points)
      points.append({point.x, point.y});
    return points;
  }
};

TEST_P(StatisticsFormTest, OpensOnTheLast61DaysOfAllGroups) {
  // The opening period counts back from today, so the clock is held at 17 December. 18 October to
  // 17 December is 14 + 30 + 17 = 61 days, both ends included.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addPerson("BBBBBBBB", "GROUPTWO", 2);
  // These sit on the edges of the period: one second before it starts, its first instant, and the
  // last millisecond of its last day. Two of the three count.
  addVisits(1, {EncodeDate(2026, 10, 17) + EncodeTime(23, 59, 59),
                EncodeDate(2026, 10, 18) + EncodeTime(0, 0, 0),
                EncodeDate(2026, 12, 17) + EncodeTime(23, 59, 59, 999)});
  // The November visit counts and the one at midnight after the last day does not, which makes 2 +
  // 1 = 3 and shows that both people's groups are included.
  addVisits(2,
            {EncodeDate(2026, 11, 30) + EncodeTime(8, 0, 0), EncodeDate(2026, 12, 18) + EncodeTime(0, 0, 0)});
  TStatisticsForm& form = openWindow();
  EXPECT_EQ(form.Data().Total(), 3);
  EXPECT_EQ(status(form), QStringLiteral("Number of Visits in Report: 3"));
  EXPECT_EQ(form.FromDate(), QDate(2026, 10, 18));
  EXPECT_EQ(form.ToDate(), QDate(2026, 12, 17));
  EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("System Statistics till ")))
      << form.windowTitle().toStdString();
  EXPECT_EQ(child<QComboBox>(form, "VisitsGroupsListComboBox").currentText(), QStringLiteral("All Groups"));
  EXPECT_EQ(child<QTabWidget>(form, "AttendanceReportsPageControl").currentIndex(), 1)
      << "Visits By Hour first";
  EXPECT_TRUE(child<QTabWidget>(form, "AttendanceReportsPageControl").isVisible());
}

// The count of the visits in the report is the attendance page's own: the equipment page, chosen by a
// click on its tab, shows no status text of the other page.
TEST_P(StatisticsFormTest, TheVisitCountShowsOnTheAttendancePageOnly) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {EncodeDate(2026, 12, 1) + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  // The checks below ask for visible status bars and click at positions on the tab bar, so the
  // window has to be on the screen with its layout done.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Collects the messages of the status bars that are visible, whichever page they belong to. Two
  // visible bars would give a text with a slash in it, so a second one cannot pass unnoticed.
  const auto shownStatus = [&form] {
    QStringList texts;
    for (const QStatusBar* bar : form.findChildren<QStatusBar*>())
      if (bar->isVisible())
        texts.append(bar->currentMessage());
    return texts.join(QStringLiteral(" / ")).toStdString();
  };
  EXPECT_EQ(shownStatus(), "Number of Visits in Report: 1");
  auto& pages = child<QTabWidget>(form, "PageControl");
  QTabBar* tabs = pages.tabBar();
  // The click goes to the middle of the tab itself, so the page changes by the path a user takes
  // and not through setCurrentIndex.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(pages.currentIndex(), 1);
  EXPECT_EQ(shownStatus(), "");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  ASSERT_EQ(pages.currentIndex(), 0);
  EXPECT_EQ(shownStatus(), "Number of Visits in Report: 1");
}

TEST_P(StatisticsFormTest, ThisWeekOnASundayRunsFromMondaySixDaysBefore) {
  // 20 December 2026 is a Sunday, the day on which a week starting on Sunday would give a
  // different answer: it would begin on the 20th, not on Monday the 14th.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 20), QTime(18, 0)));
  addPerson("AAAAAAAA", "GROUPONE", 1);
  // The visit of Sunday the 13th lies in the opening period but one day before this week, so the
  // total has to fall from 3 to 2 once the week is retrieved.
  addVisits(1,
            {EncodeDate(2026, 12, 13) + EncodeTime(9, 0, 0), EncodeDate(2026, 12, 14) + EncodeTime(9, 0, 0),
             EncodeDate(2026, 12, 20) + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  ASSERT_EQ(form.Data().Total(), 3);
  // Triggering the action runs the menu entry without opening the popup.
  form.findChild<QAction*>(QStringLiteral("ThisWeek1"))->trigger();
  EXPECT_EQ(form.FromDate(), QDate(2026, 12, 14));
  EXPECT_EQ(form.ToDate(), QDate(2026, 12, 20));
  EXPECT_EQ(form.Data().Total(), 3) << "the pickers alone retrieve nothing";
  click(form, "GetAttendancyFromDBBitBtn");
  EXPECT_EQ(form.Data().Total(), 2);
  EXPECT_EQ(status(form), QStringLiteral("Number of Visits in Report: 2"));
}

TEST_P(StatisticsFormTest, RetrievesOneGroupChosenFromTheList) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
  // Replaces the source of the group list by two fixed pairs of shown name and group ID, so this
  // test needs no group tree. It is set before the window opens, and the list is already filled
  // when it is first read.
  SetStatisticsGroupSource([] {
    return std::vector<StatisticsGroup>{{QStringLiteral("Morning group"), QStringLiteral("GROUPONE")},
                                        {QStringLiteral("Evening group"), QStringLiteral("GROUPTWO")}};
  });
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addPerson("BBBBBBBB", "GROUPTWO", 2);
  addVisits(1, {EncodeDate(2026, 5, 4) + EncodeTime(9, 0, 0)});
  addVisits(2,
            {EncodeDate(2026, 5, 4) + EncodeTime(19, 0, 0), EncodeDate(2026, 5, 5) + EncodeTime(19, 0, 0)});
  TStatisticsForm& form = openWindow();
  QComboBox& groups = child<QComboBox>(form, "VisitsGroupsListComboBox");
  // "All Groups" comes first, followed by the two groups of the source in their order; index 2 is
  // therefore the evening group with its two visits.
  ASSERT_EQ(groups.count(), 3);
  EXPECT_EQ(groups.itemText(2), QStringLiteral("Evening group"));
  groups.setCurrentIndex(2);
  EXPECT_EQ(form.Data().Total(), 3) << "choosing a group alone retrieves nothing";
  click(form, "GetAttendancyFromDBBitBtn");
  EXPECT_EQ(form.Data().Total(), 2);
  EXPECT_EQ(form.GroupText(), QStringLiteral("Evening group"));
  // Back at index 0 the group filter has to be gone again: 1 morning visit and 2 evening visits
  // make 3.
  groups.setCurrentIndex(0);
  click(form, "GetAttendancyFromDBBitBtn");
  EXPECT_EQ(form.Data().Total(), 3);
}

TEST_P(StatisticsFormTest, OffersTheGroupsOfTheTree) {
  // The evening group is given the ID that sorts last. A list in order of IDs would show "Morning
  // group" first and fail the comparison below.
  exec("INSERT INTO Groups (ID, Name) VALUES ('GROUPTWO', 'Evening group')");
  exec("INSERT INTO Groups (ID, Name) VALUES ('GROUPONE', 'Morning group')");
  addPerson("BBBBBBBB", "GROUPTWO", 2);
  // No clock is fixed here, so the visit is placed yesterday, which is inside the opening period
  // on whatever day the test runs.
  addVisits(2, {platform::Date() - 1 + EncodeTime(19, 0, 0)});
  QWidget panel;
  // Locals are destroyed in reverse order, so this guard, declared after the panel, removes the
  // tree first. It does so on an early return or an exception too.
  struct TreeGone {
    ~TreeGone() { QELDBTreeView::DestroyInstance(); } // before the panel that holds it
  } treeGone;
  QELDBTreeView* tree = QELDBTreeView::Instance(&panel);
  tree->LoadTree();
  TStatisticsForm& form = openWindow();
  QComboBox& groups = child<QComboBox>(form, "VisitsGroupsListComboBox");
  QStringList texts;
  for (int i = 0; i < groups.count(); ++i)
    texts << groups.itemText(i);
  EXPECT_EQ(texts, (QStringList{"All Groups", "Evening group", "Morning group"}));
  // The morning group exists without any person or visit, so the retrieval has to give 0 and not
  // fall back to all groups.
  groups.setCurrentIndex(texts.indexOf(QStringLiteral("Morning group")));
  click(form, "GetAttendancyFromDBBitBtn");
  EXPECT_EQ(form.Data().Total(), 0);
  groups.setCurrentIndex(texts.indexOf(QStringLiteral("Evening group")));
  click(form, "GetAttendancyFromDBBitBtn");
  EXPECT_EQ(form.Data().Total(), 1);
}

TEST_P(StatisticsFormTest, TheXAxisShowsDaysWeeksOrMonths) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime march2025 = EncodeDate(2025, 3, 10) + EncodeTime(9, 0, 0); // week 11
  const TDateTime march2026 = EncodeDate(2026, 3, 9) + EncodeTime(9, 0, 0);  // week 11
  const TDateTime april2026 = EncodeDate(2026, 4, 1) + EncodeTime(9, 0, 0);  // week 14
  addVisits(1, {march2025, march2026, april2026});
  TStatisticsForm& form = openWindow();
  // None of the three visits is in the opening period, which starts on 2 April 2026, so a longer
  // period has to be retrieved first.
  retrieve(form, QDate(2025, 1, 1), QDate(2026, 5, 31));
  ASSERT_EQ(form.Data().Total(), 3);
  using Bars = QList<std::pair<double, double>>;
  // A day's x is the whole part of its date value: int() cuts off the 9:00, and the three visits
  // on three days give three bars of height 1.
  EXPECT_EQ(bars(form.NumberOfVisitsModel()),
            (Bars{{double(int(march2025)), 1}, {double(int(march2026)), 1}, {double(int(april2026)), 1}}));
  EXPECT_EQ(form.NumberOfVisitsModel().series.at(0).points.at(0).label, QStringLiteral("10-Mar 2025"));
  click(form, "WeeksRadioButton");
  // Bars are gathered by week number without the year, so the visits of March 2025 and March 2026
  // both go into week 11, and 1 April stands alone in week 14.
  EXPECT_EQ(bars(form.NumberOfVisitsModel()), (Bars{{11, 2}, {14, 1}}));
  EXPECT_EQ(form.XAxisCaption(), QStringLiteral("As Week Numbers"));
  click(form, "MonthsRadioButton");
  EXPECT_EQ(bars(form.NumberOfVisitsModel()), (Bars{{3, 2}, {4, 1}})) << "March of two years is one bar";
}

// Days, weeks and months without visits keep their place on the axis, written like the others; the
// axis of visits counts in whole steps.
TEST_P(StatisticsFormTest, DaysAndWeeksWithoutVisitsKeepTheirGap) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime first = EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0); // Monday, week 10
  // Visits fall on 2 March, 5 March and twice on 23 March. By day the bars are 1, 1 and 2 high; by
  // week, 2 in week 10 and 2 in week 13.
  addVisits(1, {first, first + 3, first + 21, first + 21 + EncodeTime(2, 0, 0)});
  TStatisticsForm& form = openWindow();
  retrieve(form, QDate(2026, 3, 1), QDate(2026, 3, 31));
  struct Case {
    const char* button;
    QList<double> xs; // the bars' x values
    int firstLabel;   // the axis' labels run from here, one per whole x
    int labels;
    const char* gapLabel; // the label of the first x without a bar
  };
  // The day labels run from 2 to 23 March, which is 21 days on and so 22 labels; the weeks 10 to
  // 13 give 4.
  const int day = int(first);
  for (const Case& c :
       {Case{"DaysRadioButton", {double(day), double(day + 3), double(day + 21)}, day, 22, "03-Mar 2026"},
        Case{"WeeksRadioButton", {10, 13}, 10, 4, "11"}}) {
    SCOPED_TRACE(c.button);
    click(form, c.button);
    const platform::ChartModel& model = form.NumberOfVisitsModel();
    EXPECT_TRUE(model.barsAtValues);
    QList<double> xs;
    for (const platform::ChartPoint& point : model.series.at(0).points)
      xs.append(point.x);
    EXPECT_EQ(xs, c.xs);
    // The size is asserted, not just expected, because the loop and the line after it index into
    // the labels.
    ASSERT_EQ(model.xLabels.size(), c.labels);
    for (int i = 0; i < c.labels; ++i)
      EXPECT_DOUBLE_EQ(model.xLabels[i].x, c.firstLabel + i);
    EXPECT_EQ(model.xLabels[1].label, QString::fromLatin1(c.gapLabel));
    // A bar's place is its distance from the first x, not its index. The second bar is at 3 in
    // both cases, 5 March less 2 March and week 13 less week 10, where bars placed side by side
    // would give 1.
    EXPECT_EQ(platform::BarPosition(model, 1).x(), c.xs[1] - c.xs[0]) << "the second bar after the gap";
    ASSERT_TRUE(model.yStep.has_value());
    EXPECT_DOUBLE_EQ(*model.yStep, 1.0) << "two visits at most: steps of one visit, never half a visit";
    EXPECT_DOUBLE_EQ(*model.yMax, 3.0) << "room for the marks above the highest bar, a whole visit on";
  }
}

// The hour slots' texts are chosen for the view's width as it is: a window made small and then widened
// writes every slot.
TEST_P(StatisticsFormTest, EveryHourSlotIsWrittenWhenTheViewHasRoom) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {platform::Date() - 1 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  child<QTabWidget>(form, "AttendanceReportsPageControl").setCurrentIndex(1);
  // The window is drawn before anybody can resize it; until then its chart waits for its last size.
  QApplication::processEvents();
  auto& view = child<QChartView>(form, "VisitsByHourChart");
  // Reads the slot texts from whichever kind of horizontal axis the chart has, a bar category axis
  // or a category axis. It asks the chart anew at each call, so no axis pointer is held across a
  // resize or a change of type.
  const auto written = [&view] {
    for (QAbstractAxis* axis : view.chart()->axes(Qt::Horizontal)) {
      if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
        return categories->categories();
      if (auto* spans = qobject_cast<QCategoryAxis*>(axis))
        return spans->categoriesLabels();
    }
    return QStringList();
  };
  view.resize(150, 300);
  EXPECT_LT(written().size(), 10) << "a narrow view writes every other slot or fewer";
  view.resize(700, 300);
  // The night is one slot of six hours and the rest of the day nine slots of two hours, ten texts
  // in all.
  EXPECT_EQ(written(), QStringList({"00-06", "06-08", "08-10", "10-12", "12-14", "14-16", "16-18", "18-20",
                                    "20-22", "22-24"}));
  EXPECT_DOUBLE_EQ(*form.VisitsByHourModel().yStep, 1.0);
  // Switching to averages shows the chart again, and that must not bring back the texts chosen for
  // the narrow view.
  click(form, "AverageTypeRadioButton");
  EXPECT_EQ(written().size(), 10) << "the choice of type keeps the view's width";
}

TEST_P(StatisticsFormTest, UncheckingEveryWeekdayLeavesTheLastOne) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {platform::Date() - 1 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  child<QTabWidget>(form, "AttendanceReportsPageControl").setCurrentIndex(1);
  // The boxes stand in the order of the chart's series, Monday at 0 to Sunday at 6, so one index
  // serves both the box and its series.
  const char* boxes[] = {"MondayCheckBox", "TuesdayCheckBox",  "WednesdayCheckBox", "ThursdayCheckBox",
                         "FridayCheckBox", "SaturdayCheckBox", "SundayCheckBox"};
  // All boxes start checked. The first six clicks switch their days off; the seventh meets the
  // last day still on, and the box stays checked.
  for (const char* box : boxes)
    click(form, box);
  for (int weekday = 0; weekday < 6; ++weekday) {
    EXPECT_FALSE(child<QCheckBox>(form, boxes[weekday]).isChecked()) << boxes[weekday];
    EXPECT_FALSE(form.VisitsByHourModel().series.at(weekday).visible) << boxes[weekday];
  }
  EXPECT_TRUE(child<QCheckBox>(form, "SundayCheckBox").isChecked());
  EXPECT_TRUE(form.VisitsByHourModel().series.at(6).visible);
  // With Monday on again Sunday is no longer the last day, so the same click that had no effect
  // before now takes it away.
  click(form, "MondayCheckBox");
  EXPECT_TRUE(form.VisitsByHourModel().series.at(0).visible);
  click(form, "SundayCheckBox");
  EXPECT_FALSE(form.VisitsByHourModel().series.at(6).visible) << "with Monday on, Sunday may go";
  EXPECT_EQ(child<QCheckBox>(form, "MondayCheckBox").text(), QStringLiteral("Monday"));
}

TEST_P(StatisticsFormTest, AverageIsPerVisitedDayOfTheWeekday) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  // 2 November 2026 is a Monday, so adding 7 and 14 gives the next two Mondays and adding 1 gives
  // the Tuesday.
  const TDateTime monday = EncodeDate(2026, 11, 2);
  // Four Monday visits in 08-10 (10:00:00 ends that slot) on three Mondays, one Tuesday visit.
  addVisits(1,
            {monday + EncodeTime(8, 30, 0), monday + EncodeTime(9, 30, 0), monday + 7 + EncodeTime(9, 0, 0),
             monday + 14 + EncodeTime(10, 0, 0), monday + 1 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  retrieve(form, QDate(2026, 11, 1), QDate(2026, 11, 30));
  ASSERT_EQ(form.Data().Total(), 5);
  // Point 2 is the slot 08-10, after 00-06 and 06-08. All four Monday visits are in it.
  EXPECT_EQ(form.VisitsByHourModel().series.at(0).points.at(2).y, 4) << "08-10 in total";
  click(form, "AverageTypeRadioButton");
  const platform::ChartModel& model = form.VisitsByHourModel();
  // The divisor is the number of Mondays with a visit, 3, and not the five Mondays of the
  // retrieved month: 4 / 3 and not 4 / 5.
  EXPECT_DOUBLE_EQ(model.series.at(0).points.at(2).y, 4.0 / 3.0);
  // The visit at exactly 10:00:00 was counted in the slot before, so 10-12 stays empty.
  EXPECT_DOUBLE_EQ(model.series.at(0).points.at(3).y, 0.0);
  EXPECT_DOUBLE_EQ(model.series.at(1).points.at(2).y, 1.0);
  EXPECT_DOUBLE_EQ(model.series.at(2).points.at(2).y, 0.0) << "no Wednesday visited: 0, not a division by 0";
  EXPECT_EQ(form.YAxisTypeCaption(), QStringLiteral("Average"));
}

TEST_P(StatisticsFormTest, AnEmptyPeriodHidesTheChartsAndEmptiesThem) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  addVisits(1, {platform::Date() - 3 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  ASSERT_EQ(form.Data().Total(), 1);
  // A period long before the visit replaces the one visit found at opening, so whatever the charts
  // still show afterwards would be left over from it.
  retrieve(form, QDate(2001, 1, 1), QDate(2001, 12, 31));
  EXPECT_EQ(status(form), QStringLiteral("Number of Visits in Report: 0"));
  EXPECT_FALSE(child<QTabWidget>(form, "AttendanceReportsPageControl").isVisible());
  EXPECT_TRUE(child<QLabel>(form, "NoVisitsLabel").isVisible());
  EXPECT_TRUE(form.NumberOfVisitsModel().series.at(0).points.isEmpty())
      << "no bar of the earlier retrieval stays for a report";
  // The hours chart may keep its slots when there are no visits, unlike the chart of visit
  // numbers, but their heights must all be 0.
  for (const platform::ChartSeries& series : form.VisitsByHourModel().series)
    for (const platform::ChartPoint& point : series.points)
      EXPECT_EQ(point.y, 0);
  // Retrieving a period that holds the visit again shows that the hiding is undone and the label
  // goes away.
  retrieve(form, QDate(2000, 1, 1), platform::Clock::today());
  EXPECT_TRUE(child<QTabWidget>(form, "AttendanceReportsPageControl").isVisible());
  EXPECT_FALSE(child<QLabel>(form, "NoVisitsLabel").isVisible());
}

TEST_P(StatisticsFormTest, MarksFollowVisibleAndStyle) {
  addPerson("AAAAAAAA", "GROUPONE", 1);
  const TDateTime day = platform::Date() - 2;
  // Three visits on one day and one on the next give the marks 3 and 1, and as shares of the 4
  // visits 75 % and 25 %.
  addVisits(1, {day + EncodeTime(9, 0, 0), day + EncodeTime(10, 0, 0), day + EncodeTime(11, 0, 0),
                day + 1 + EncodeTime(9, 0, 0)});
  TStatisticsForm& form = openWindow();
  child<QTabWidget>(form, "AttendanceReportsPageControl").setCurrentIndex(0);
  EXPECT_EQ(form.NumberOfVisitsMarks(), (QStringList{"3", "1"}));
  click(form, "MarksStyle1RadioButton");
  EXPECT_EQ(form.NumberOfVisitsMarks(), (QStringList{"75 %", "25 %"}));
  EXPECT_EQ(form.MarksStyleCaption(), QStringLiteral("Percent of Total"));
  // Without marks there is no style to choose: the list of marks is empty and the group of style
  // buttons is disabled until the box is checked again.
  click(form, "MarksVisibleCheckBox");
  EXPECT_TRUE(form.NumberOfVisitsMarks().isEmpty());
  EXPECT_FALSE(child<QGroupBox>(form, "MarksStyleRadioGroup").isEnabled());
  click(form, "MarksVisibleCheckBox");
  EXPECT_TRUE(child<QGroupBox>(form, "MarksStyleRadioGroup").isEnabled());
  // The third style writes the label of the bar's own point, so the mark is compared with the
  // model and not with a fixed date.
  click(form, "MarksStyle2RadioButton");
  EXPECT_EQ(form.NumberOfVisitsMarks().size(), 2);
  EXPECT_EQ(form.NumberOfVisitsMarks().at(0), form.NumberOfVisitsModel().series.at(0).points.at(0).label);
}

TEST_P(StatisticsFormTest, TheMachineListShowsTheGymsMachinesOnly) {
  // The machine map is shared by the whole program, so entries left by other tests are removed
  // first; each one would add a row.
  MachineMap.clear();
  MachineMap[10] = MachinesInGym::Machine{10, QStringLiteral("Chest press"), QStringLiteral("QP-10"), 0, 'Q'};
  MachineMap[20] = MachinesInGym::Machine{20, QStringLiteral("Leg press"), QStringLiteral("QL-20"), 0, 'Q'};
  // Each pair is a load and its repetitions. The average is taken over the sets, (12 + 12 + 12 +
  // 13) / 4 = 12.25, and usage is the average times the repetitions, 12.25 * 100 = 1225.
  addPerformedSets(10, {{12, 25}, {12, 25}, {12, 25}, {13, 25}}); // average 12.25, 100 repetitions
  // Sets with 0 repetitions still count in the average: (4 * 7 + 8) / 5 = 7.2, where weighting by
  // repetitions would give 7. Usage is 7.2 * 3 = 21.6, shown as 22.
  addPerformedSets(20, {{7, 1}, {7, 1}, {7, 1}, {7, 0}, {8, 0}}); // average 7.2, 3 repetitions
  // Machine 30 has sets in the database but no entry in the map, so it gets no row.
  addPerformedSets(30, {{50, 10}});                               // no longer in the gym
  TStatisticsForm& form = openWindow();
  QTreeWidget& list = child<QTreeWidget>(form, "MachinesListView");
  ASSERT_EQ(list.topLevelItemCount(), 2);
  const QStringList expected[] = {{"Chest press", "QP-10", "4", "100", "12.25", "1225"},
                                  {"Leg press", "QL-20", "5", "3", "7.20", "22"}};
  for (int row = 0; row < 2; ++row) {
    QStringList texts;
    for (int column = 0; column < 6; ++column)
      texts << list.topLevelItem(row)->text(column);
    EXPECT_EQ(texts, expected[row]);
  }
  QStringList headers;
  for (int column = 0; column < 6; ++column)
    headers << list.headerItem()->text(column);
  EXPECT_EQ(headers.join(QLatin1Char('|')),
            QStringLiteral("Machine Name|Type|N.Of Sets|N.Of Reps|Avr Load [kg]|Usage"));
}

TEST_P(StatisticsFormTest, ThePeriodButtonOpensItsMenu) {
  TStatisticsForm& form = openWindow();
  QMenu& menu = child<QMenu>(form, "SelectTimePopupMenu");
  QStringList items;
  for (QAction* action : menu.actions())
    items << action->text();
  EXPECT_EQ(items, (QStringList{"This Year", "This Month", "This Week", "Last 30 days", "Last 120 days",
                                "Last 360 days"}));
  // The menu opens on the press, before any release. The call returns with the menu still showing,
  // which is what lets the next line look at it.
  QTest::mousePress(&child<QAbstractButton>(form, "SelectTimeSpeedButton"), Qt::LeftButton);
  EXPECT_TRUE(menu.isVisible());
  // An open popup takes the mouse input of the application, so it is closed before the test ends.
  menu.hide();
}

// The tests above are parameterized and run through this line, once for each database engine.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(StatisticsFormTest);

} // namespace
