// Pictures of the statistics window on a generated year of visits: the three attendance views, the
// visits by hour and the machine list, under build/screenshots/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <random>

#include "core/config/machinesingym.h"
#include "statistics_support.h"
#include "support/cut_texts.h"
#include "support/screenshots.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_groups.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

class StatisticsScreenshots : public statisticstest::StatisticsFixture {
protected:
  // 60 members in three groups, each visiting two to four times a week through 2026, mornings or
  // evenings as members do, with fewer visits in July.
  void generateYear() {
    std::mt19937 random(2026);
    for (int member = 0; member < 60; ++member) {
      const QString id =
          QStringLiteral("MEMBER%1").arg(QChar(u'A' + member % 26)) + QChar(u'A' + member / 26);
      addPerson(id, QStringLiteral("GROUP%1AA").arg(QChar(u'A' + member % 3)), member + 1);
      const int morningPerson = member % 3;
      std::vector<TDateTime> logins;
      for (TDateTime day = EncodeDate(2026, 1, 1); day <= EncodeDate(2026, 12, 16); day += 1) {
        const int chance = platform::toQDate(day).month() == 7 ? 12 : 40;
        if (int(random() % 100) >= chance)
          continue;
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
      for (int exercise = 0; exercise < 3 + machine; ++exercise)
        addPerformedSets(machine + 1,
                         {{20 + machine * 5, 12}, {25 + machine * 5, 10}, {30 + machine * 5, 8}});
    }
  }
};

TEST_P(StatisticsScreenshots, AYearOfVisits) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
  SetStatisticsGroupSource([] {
    return std::vector<StatisticsGroup>{{QStringLiteral("Morning group"), QStringLiteral("GROUPAAA")},
                                        {QStringLiteral("Evening group"), QStringLiteral("GROUPBAA")},
                                        {QStringLiteral("Rehabilitation"), QStringLiteral("GROUPCAA")}};
  });
  MachineMap.clear();
  generateYear();
  TStatisticsForm& form = openWindow();
  form.showMaximized();
  form.findChild<QAction*>(QStringLiteral("Last120days1"))->trigger();
  form.GetAttendancyFromDBBitBtnClick();
  ASSERT_GT(form.Data().Total(), 1000);
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("AttendanceReportsPageControl"));
  pages->setCurrentIndex(0);
  QApplication::processEvents();
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_visits_per_day"));
  statisticstest::Click(*form.findChild<QAbstractButton*>(QStringLiteral("MarksStyle1RadioButton")));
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
  EXPECT_LE(type->mapTo(&form, QPoint(0, type->height())).y(), form.height());
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_own_size_visits_by_hour"));

  form.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
  QApplication::processEvents();
  const auto* machines = form.findChild<QTreeWidget*>(QStringLiteral("MachinesListView"));
  EXPECT_EQ(testsupport::cutHeaderCaptions(*machines->header()), QStringList());
  testsupport::SaveScreenshot(form, QStringLiteral("statistics_own_size_machine_list"));
}

INSTANTIATE_TEST_SUITE_P(SQLite, StatisticsScreenshots, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
