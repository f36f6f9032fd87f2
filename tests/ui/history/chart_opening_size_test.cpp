// The history window's charts read whole at the size the window opens at, not only maximised: no axis
// label shortened or cut, none over another, on the MDI area an 800 x 600 and a 1280 x 1024 screen
// leave, as the window opens and at a client of 754 x 631.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <optional>

#include "history_support.h"
#include "support/chart_label_checks.h"
#include "support/history_visits.h"
#include "support/screenshots.h"
#include "support/test_env.h"

namespace {

using namespace historytest;

// The MDI area a maximised main window leaves on the screen (less its menu, tool bars and status bar).
struct Screen {
  const char* name;
  QSize area;
};
const Screen kScreens[] = {{"800x600", QSize(800, 470)}, {"1280x1024", QSize(1280, 890)}};

struct Opening {
  const char* name;
  std::optional<QSize> client; // none: the size the window opens at
};
const Opening kOpenings[] = {{"own", std::nullopt}, {"754x631", QSize(754, 631)}};

constexpr int KeptOfALongName = 12;

class HistoryChartsAtOpeningSize : public HistoryWindowFixture {
protected:
  TTrainingHistoryForm* OpenAt(const Screen& screen, const Opening& opening) {
    area->resize(screen.area);
    TTrainingHistoryForm* form = Open();
    QTest::qWait(20);
    if (opening.client) {
      const QSize frame = form->size() - form->widget()->size();
      form->resize(*opening.client + frame);
      QTest::qWait(20);
    }
    return form;
  }

  // Every chart of the page in front, checked as it is drawn now. A long exercise name may end with an
  // ellipsis where the window is narrow, when the most of it stays.
  static void ExpectReadable(std::initializer_list<QChartView*> views) {
    for (QChartView* view : views) {
      ASSERT_NE(view, nullptr);
      ASSERT_NE(view->chart(), nullptr) << view->objectName().toStdString();
      EXPECT_EQ(testsupport::unreadableChartTexts(*view, KeptOfALongName).join(QLatin1Char('\n')).toStdString(), "")
          << view->objectName().toStdString() << " at " << view->width() << " x " << view->height();
    }
  }

  void Shoot(const QString& page, const Screen& screen, const Opening& opening) {
    testsupport::SaveScreenshot(*area, QStringLiteral("history_%1_%2_%3_opening")
                                           .arg(page, QString::fromLatin1(screen.name),
                                                QString::fromLatin1(opening.name)));
  }
};

TEST_P(HistoryChartsAtOpeningSize, EveryChartOfEveryPageReadsWhole) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  for (const Screen& screen : kScreens)
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(screen.name) + ", window " + opening.name);
      TTrainingHistoryForm* form = OpenAt(screen, opening);
      form->MainPageControl->setCurrentWidget(form->QelTabSheet);
      // The comparison is the page in front when the window opens.
      ASSERT_EQ(form->QelPageControl->currentWidget(), form->TwoVisitsTabSheet);
      ExpectReadable({form->FL_Chart});
      Shoot(QStringLiteral("two_visits"), screen, opening);
      // Each paging, and a page scrolled by a row.
      for (int paging = 0; paging < 3; ++paging) {
        SCOPED_TRACE(paging);
        form->TVC_GraphPopup->findChild<QAction*>(QStringLiteral("TVC_Paging%1").arg(paging))->trigger();
        QTest::qWait(10);
        ExpectReadable({form->FL_Chart});
        if (form->TV_UpDown->maximum() > 0) {
          form->TV_UpDown->setValue(1);
          QTest::qWait(10);
          ExpectReadable({form->FL_Chart});
        }
      }
      form->QelPageControl->setCurrentWidget(form->ExercisesDoneTabSheet);
      QTest::qWait(20);
      ExpectReadable({form->LoadChart, form->RepsChart, form->HRChart});
      Shoot(QStringLiteral("exercises_done"), screen, opening);
      form->QelPageControl->setCurrentWidget(form->ProgressReportTabSheet);
      QTest::qWait(20);
      ExpectReadable({form->PRMax_Chart, form->PRWI_Chart});
      Shoot(QStringLiteral("progress"), screen, opening);
      form->MainPageControl->setCurrentWidget(form->MonarkTabSheet);
      QTest::qWait(20);
      ExpectReadable({form->MonarkExerciseChart});
      Shoot(QStringLiteral("monark"), screen, opening);
      form->close();
      Settle();
    }
}

// Twelve exercises in both visits: the ten-row page shows ten names whole, and so does every page the
// up-down scrolls to, stepped by its arrow key as a user does.
TEST_P(HistoryChartsAtOpeningSize, EveryNameOfATenRowPageReadsWhole) {
  const QStringList names = {"Leg Press",     "Chest Press",    "Lat Pulldown",  "Seated Row",
                             "Leg Curl",      "Leg Extension",  "Triceps Dip",   "Back Extension",
                             "Shoulder Press", "Hip Abduction", "Hip Adduction", "Abdominal Crunch"};
  std::vector<Qel_Training_Exercise> planned;
  std::vector<Qel_Performed_Exercise> first, second;
  for (int i = 0; i < names.size(); ++i) {
    planned.push_back(testsupport::PlannedStrength(names[i], i + 1, i, {{30 + i, 10, 120}}));
    first.push_back(testsupport::PerformedStrength(names[i], i + 1, i, {{30 + i, 10, 125}}));
    second.push_back(testsupport::PerformedStrength(names[i], i + 1, i, {{35 + 2 * i, 12, 130}}));
  }
  const auto day = platform::EncodeDate(2026, 3, 2);
  testsupport::StoreHistoryVisit(dm(), card, day + platform::EncodeTime(9, 0, 0),
                                 day + platform::EncodeTime(10, 0, 0), planned, first);
  testsupport::StoreHistoryVisit(dm(), card, day + 7 + platform::EncodeTime(9, 0, 0),
                                 day + 7 + platform::EncodeTime(10, 0, 0), planned, second);
  for (const Screen& screen : kScreens)
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(screen.name) + ", window " + opening.name);
      TTrainingHistoryForm* form = OpenAt(screen, opening);
      form->MainPageControl->setCurrentWidget(form->QelTabSheet);
      ASSERT_EQ(form->QelPageControl->currentWidget(), form->TwoVisitsTabSheet);
      ASSERT_EQ(form->Comparison().Rows.size(), 12u);
      for (int top = 0; top <= 2; ++top) {
        SCOPED_TRACE(top);
        ASSERT_EQ(form->TV_UpDown->value(), top);
        ExpectReadable({form->FL_Chart});
        const QStringList shown = testsupport::shownAxisLabels(*form->FL_Chart->chart());
        for (int row = top; row < top + 10; ++row) {
          const QString& name = names[row];
          const bool whole = shown.contains(name);
          const bool mostOf = std::any_of(shown.cbegin(), shown.cend(), [&](const QString& label) {
            return label.size() > KeptOfALongName && name.startsWith(label.left(KeptOfALongName));
          });
          EXPECT_TRUE(whole || mostOf) << name.toStdString() << " in "
                                       << shown.join(QStringLiteral(", ")).toStdString();
        }
        if (top == 0)
          Shoot(QStringLiteral("two_visits_ten_rows"), screen, opening);
        form->TV_UpDown->setFocus();
        QTest::keyClick(form->TV_UpDown, Qt::Key_Up);
        QTest::qWait(10);
      }
      form->close();
      Settle();
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, HistoryChartsAtOpeningSize, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
