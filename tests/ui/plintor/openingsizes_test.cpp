// The history and visit windows as the program opens them in a main window of an 800 x 600 and of a
// 1280 x 1024 screen: each lies inside the main window's area, and every text of its pages (every
// label, caption and cell in view) is whole and lies over no other, at the size the window opens at.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/training/member.h"
#include "core/training/personvisit.h"
#include "platform/datetime.h"
#include "plintor_session.h"
#include "support/history_visits.h"
#include "support/screenshots.h"
#include "support/widget_text_checks.h"
#include "ui/history/trhistory_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/window_helpers.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/trainingform_frm.h"
#include "ui/training/visitobservers.h"

namespace {

const QString kVille = QStringLiteral("VIRTANEN");

struct Screen {
  QSize size;
  const char* name;
};

std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) { return info.param.name; }

class OpeningSizes : public plintortest::PlintorSession, public ::testing::WithParamInterface<Screen> {
protected:
  void prepareGym() override {
    MemberCard ville =
        testsupport::StoreHistoryMember(*DMForm, kVille, QStringLiteral("Ville"), QStringLiteral("Virtanen"));
    testsupport::StoreYearOfVisits(*DMForm, ville, QDate(2025, 9, 1));
  }

  // The program's main window as large as the screen (as it opens, maximised, on a desk of that size).
  void runOnScreen(const std::function<void()>& session) {
    runLoggedIn([&] {
      MainForm->showNormal();
      MainForm->setGeometry(QRect(QPoint(0, 0), GetParam().size));
      QTest::qWait(20);
      ASSERT_EQ(MainForm->size(), GetParam().size);
      session();
    });
  }

  QString shot(const char* what) const {
    return QStringLiteral("%1_%2_opening")
        .arg(QString::fromLatin1(what), QString::fromLatin1(GetParam().name));
  }

  static void expectInsideArea(QMdiSubWindow& window) {
    const QRect room = area()->viewport()->rect();
    EXPECT_TRUE(room.contains(window.geometry()))
        << window.objectName().toStdString() << " at (" << window.x() << ", " << window.y() << ") "
        << window.width() << " x " << window.height() << " in an area of " << room.width() << " x "
        << room.height();
  }

  // A window scrolls its content only when its area has no room for all of it.
  static void expectScrolledOnlyWithoutRoom(QMdiSubWindow& window, const char* where) {
    auto* scroller = qobject_cast<QScrollArea*>(window.widget());
    ASSERT_NE(scroller, nullptr) << where;
    const QSize frame = window.size() - scroller->size();
    const QSize needed = ContentMinimumSize(window) + frame;
    const QSize room = area()->viewport()->size();
    // A scroll bar that one direction needs takes room from the other.
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    const bool tooWide = needed.width() > room.width();
    const bool tooHigh = needed.height() > room.height();
    if (needed.width() + (tooHigh ? bar : 0) <= room.width()) {
      EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible())
          << where << ": needs " << needed.width() << " px wide of " << room.width();
    }
    if (needed.height() + (tooWide ? bar : 0) <= room.height()) {
      EXPECT_FALSE(scroller->verticalScrollBar()->isVisible())
          << where << ": needs " << needed.height() << " px high of " << room.height();
    }
  }

  // Every text of the window readable as it is now.
  static void expectReadable(QWidget& window, const char* where) {
    const QStringList found = testsupport::unreadableTexts(window);
    EXPECT_TRUE(found.isEmpty()) << where << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
  }

  TTrainingHistoryForm* openHistory() {
    selectPerson(kVille);
    browserAction("P_TrHistAction")->trigger();
    auto* history = qobject_cast<TTrainingHistoryForm*>(area()->activeSubWindow());
    if (history != nullptr)
      QTest::qWait(20);
    return history;
  }

  // Opens the visit by double click in the history's tree, as a user does.
  static TPersonVisitForm* doubleClickVisit(TTrainingHistoryForm& history, int visitID) {
    QTreeWidget* tree = history.VisitsTreeView;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = tree->topLevelItem(row);
      if (item->data(0, Qt::UserRole + 1).toInt() != visitID)
        continue;
      tree->setCurrentItem(item);
      tree->scrollToItem(item);
      const QPoint at = tree->visualItemRect(item).center();
      QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::qWait(20);
      return qobject_cast<TPersonVisitForm*>(area()->activeSubWindow());
    }
    return nullptr;
  }

  // Every tab of the visit window, the bike results as a table and as a chart.
  void expectVisitReadable(TPersonVisitForm& visit, const char* road) {
    area()->setActiveSubWindow(&visit);
    QTest::qWait(10);
    expectInsideArea(visit);
    EXPECT_FALSE(visit.OpenedFromCard() && std::string(road) != "card");
    const std::string where = std::string("the visit window from the ") + road;
    QTabWidget* tabs = visit.ResultsPageControl;
    for (int tab = 0; tab < tabs->count(); ++tab) {
      if (!tabs->isTabVisible(tab))
        continue;
      tabs->setCurrentIndex(tab);
      QTest::qWait(10);
      expectReadable(visit, (where + ", tab " + tabs->tabText(tab).toStdString()).c_str());
      expectScrolledOnlyWithoutRoom(visit, (where + ", tab " + tabs->tabText(tab).toStdString()).c_str());
      if (tabs->widget(tab) == visit.MonarkExercisesTabSheet) {
        visit.ShowGraphRadio->click();
        QTest::qWait(10);
        expectInsideArea(visit);
        expectReadable(visit, (where + ", bike chart").c_str());
        expectScrolledOnlyWithoutRoom(visit, (where + ", bike chart").c_str());
        testsupport::SaveScreenshot(*MainForm, shot((std::string("visit_bike_chart_from_") + road).c_str()));
        visit.ShowTableRadio->click();
      }
    }
    tabs->setCurrentIndex(0);
    QTest::qWait(10);
    testsupport::SaveScreenshot(*MainForm, shot((std::string("visit_from_") + road).c_str()));
  }

  // A Saturday's visit: strength exercises and a bike ride.
  static int visitWithBike(const TTrainingHistoryForm& history) {
    return history.History().MonarkExercises.empty() ? -1 : history.History().MonarkExercises.rbegin()->first;
  }
};

TEST_P(OpeningSizes, TheHistoryOpensInsideTheAreaWithEveryPageReadable) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  runOnScreen([&] {
    TTrainingHistoryForm* history = openHistory();
    ASSERT_NE(history, nullptr);
    expectInsideArea(*history);
    // Its drawn client, grown only as far as its pages need and the area allows.
    const QSize frame = history->size() - history->widget()->size();
    const QSize room = area()->viewport()->size() - frame;
    const QSize client = history->widget()->size();
    EXPECT_GE(client.width(), std::min(TTrainingHistoryForm::DesignClientSize().width(), room.width()));
    EXPECT_GE(client.height(), std::min(TTrainingHistoryForm::DesignClientSize().height(), room.height()));

    const struct {
      QWidget* page;
      const char* name;
    } pages[] = {{history->TwoVisitsTabSheet, "history_two_visits"},
                 {history->StatisticsTabSheet, "history_statistics"},
                 {history->CalendarTabSheet, "history_calendar"},
                 {history->ExercisesDoneTabSheet, "history_exercises_done"},
                 {history->ProgressReportTabSheet, "history_progress"}};
    history->MainPageControl->setCurrentWidget(history->QelTabSheet);
    for (const auto& page : pages) {
      history->QelPageControl->setCurrentWidget(page.page);
      QTest::qWait(20);
      expectInsideArea(*history);
      expectReadable(*history, page.name);
      expectScrolledOnlyWithoutRoom(*history, page.name);
      testsupport::SaveScreenshot(*MainForm, shot(page.name));
    }
    history->MainPageControl->setCurrentWidget(history->MonarkTabSheet);
    QTest::qWait(20);
    expectInsideArea(*history);
    expectReadable(*history, "history_monark");
    expectScrolledOnlyWithoutRoom(*history, "history_monark");
    testsupport::SaveScreenshot(*MainForm, shot("history_monark"));
  });
}

TEST_P(OpeningSizes, TheCalendarShowsItsRowsOfTwelvePixelsWithTextsThatFit) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  runOnScreen([&] {
    TTrainingHistoryForm* history = openHistory();
    ASSERT_NE(history, nullptr);
    history->MainPageControl->setCurrentWidget(history->QelTabSheet);
    history->QelPageControl->setCurrentWidget(history->CalendarTabSheet);
    QTest::qWait(20);
    QTableWidget* grid = history->CalendarStringGrid;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 43);
    for (int row = 0; row < grid->rowCount(); ++row)
      ASSERT_EQ(grid->rowHeight(row), 12) << "row " << row;
    for (int column = 0; column < grid->columnCount(); ++column)
      ASSERT_EQ(grid->columnWidth(column), 35) << "column " << column;
    // The whole grid in its own view: no scroll bar, the last row and column whole.
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_LE(grid->rowViewportPosition(42) + 12, grid->viewport()->height());
    EXPECT_EQ(grid->rowViewportPosition(0), 0);
    EXPECT_LE(grid->columnViewportPosition(9) + 35, grid->viewport()->width());
    // The font fits a row and the widest day text ("dd:n") a column: the checker measures every cell.
    EXPECT_LE(QFontMetrics(grid->font()).height(), 12);
    EXPECT_TRUE(testsupport::cutTexts(*grid).isEmpty())
        << testsupport::cutTexts(*grid).join(" / ").toStdString();
    // A window whose drawn client fits the area shows the grid without being scrolled itself.
    auto* scroller = qobject_cast<QScrollArea*>(history->widget());
    ASSERT_NE(scroller, nullptr);
    const QRect gridInView(grid->mapTo(scroller->viewport(), QPoint(0, 0)), grid->size());
    const QSize frame = history->size() - history->widget()->size();
    if (area()->viewport()->height() - frame.height() >= TTrainingHistoryForm::DesignClientSize().height()) {
      EXPECT_TRUE(scroller->viewport()->rect().contains(gridInView))
          << "the grid at " << gridInView.y() << ", " << gridInView.height() << " high, in a window of "
          << scroller->viewport()->height();
    }
  });
}

TEST_P(OpeningSizes, AVisitFromTheHistoryIsAsWideAsItsContentAndInsideTheArea) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  runOnScreen([&] {
    TTrainingHistoryForm* history = openHistory();
    ASSERT_NE(history, nullptr);
    const int visitID = visitWithBike(*history);
    ASSERT_GT(visitID, 0);
    TPersonVisitForm* visit = doubleClickVisit(*history, visitID);
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->Visit().Visit().VisitID, visitID);
    expectVisitReadable(*visit, "history");
  });
}

TEST_P(OpeningSizes, TheLastVisitBesideTheTrainingEditorIsReadable) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  runOnScreen([&] {
    // As the program's settings ask (read from its settings file when it started).
    TrainingProgram_ShowLastVisit = true;
    selectPerson(kVille);
    browserAction("P_TrInfoAction")->trigger();
    QTest::qWait(20);
    TPersonVisitForm* visit = nullptr;
    for (QMdiSubWindow* sub : area()->subWindowList())
      if (auto* found = qobject_cast<TPersonVisitForm*>(sub))
        visit = found;
    ASSERT_NE(visit, nullptr);
    expectVisitReadable(*visit, "training_editor");
  });
}

TEST_P(OpeningSizes, TheTrainingEditorOpensInsideTheAreaAndLeavesTheMainWindowOnTheScreen) {
  runOnScreen([&] {
    selectPerson(kVille);
    browserAction("P_TrInfoAction")->trigger();
    QTest::qWait(20);
    auto* editor = qobject_cast<TTrainingForm*>(area()->activeSubWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(MainForm->size(), GetParam().size) << "the editor's pages never push the main window off the screen";
    expectInsideArea(*editor);
    expectScrolledOnlyWithoutRoom(*editor, "the training editor");
    testsupport::SaveScreenshot(*MainForm, shot("training_editor"));
  });
}

TEST_P(OpeningSizes, AVisitReadFromACardIsReadable) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  runOnScreen([&] {
    TTrainingHistoryForm* history = openHistory();
    ASSERT_NE(history, nullptr);
    const int visitID = visitWithBike(*history);
    history->close();
    settle();
    Member member(kVille, false);
    ASSERT_TRUE(member.LoadCard());
    auto read = std::make_unique<PersonVisit>();
    read->SetCard(member.GetCard());
    ASSERT_TRUE(read->LoadVisit(visitID));
    OpenCardVisitWindow(*MainForm, std::move(read));
    QTest::qWait(20);
    auto* visit = qobject_cast<TPersonVisitForm*>(area()->activeSubWindow());
    ASSERT_NE(visit, nullptr);
    expectVisitReadable(*visit, "card");

    // The visit information hidden and shown again from the popup menu: the window gives the panel's
    // room back, and takes it again only as far as the area has it.
    const int before = visit->height();
    visit->Item_VisitInformation->trigger();
    QTest::qWait(10);
    EXPECT_TRUE(visit->InfoPanel->isHidden());
    EXPECT_LT(visit->height(), before);
    expectInsideArea(*visit);
    expectReadable(*visit, "the visit window without its information");
    visit->Item_VisitInformation->trigger();
    QTest::qWait(10);
    EXPECT_FALSE(visit->InfoPanel->isHidden());
    EXPECT_EQ(visit->height(), before);
    expectInsideArea(*visit);
    expectReadable(*visit, "the visit window with its information again");
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, OpeningSizes,
                         ::testing::Values(Screen{QSize(800, 600), "800x600"},
                                           Screen{QSize(1280, 1024), "1280x1024"}),
                         ScreenName);

} // namespace
