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

  // Every chart of the page in front, checked as it is drawn now.
  static void ExpectReadable(std::initializer_list<QChartView*> views) {
    for (QChartView* view : views) {
      ASSERT_NE(view, nullptr);
      ASSERT_NE(view->chart(), nullptr) << view->objectName().toStdString();
      EXPECT_EQ(testsupport::unreadableChartTexts(*view).join(QLatin1Char('\n')).toStdString(), "")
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

INSTANTIATE_TEST_SUITE_P(SQLite, HistoryChartsAtOpeningSize, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
