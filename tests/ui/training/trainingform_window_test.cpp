// The training editor among the other windows: activating it selects its person in the tree, the
// member's last visit opens beside it when the setting asks for it, and the exercise grid's pop-up
// menu comes with the right button only to those who may edit.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include "core/config/settings.h"
#include "core/training/member.h"
#include "support/history_visits.h"
#include "trainingform_support.h"
#include "ui/main/help_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/traininggrid.h"

namespace {

using namespace trainingformtest;

class TrainingFormWindow : public TrainingFormFixture {};

TEST_P(TrainingFormWindow, ActivatingTheEditorSelectsItsPersonInTheTree) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  auto* other = new QMdiSubWindow;
  other->setAttribute(Qt::WA_DeleteOnClose);
  area->addSubWindow(other);
  other->show();
  area->setActiveSubWindow(other);
  g_DBTreeView->setCurrentItem(g_DBTreeView->FindPersonItem(kCoach));

  area->setActiveSubWindow(window);

  EXPECT_EQ(g_DBTreeView->currentItem(), g_DBTreeView->FindPersonItem(kPerson));
}

// F1 opens the page of the editor's page that holds the focus; on the tab bar the whole editor's
// until another page is chosen, then that page's.
TEST_P(TrainingFormWindow, HelpFollowsThePageInFront) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(HelpContextIn(*window, window->ExercisesStringGrid), 210);
  EXPECT_EQ(HelpContextIn(*window, window->MainPageControl->tabBar()), 412) << "the whole editor's";
  window->MainPageControl->setCurrentWidget(window->CardTabSheet);
  const QList<QWidget*> onTheCardPage = window->CardTabSheet->findChildren<QWidget*>();
  ASSERT_FALSE(onTheCardPage.isEmpty());
  EXPECT_EQ(HelpContextIn(*window, onTheCardPage.last()), 220);
  EXPECT_EQ(HelpContextIn(*window, window->MainPageControl->tabBar()), 220);
  for (int context : {210, 220, 412})
    EXPECT_TRUE(QFileInfo(HelpPagePath(context)).isFile()) << context;
}

TEST_P(TrainingFormWindow, TheLastVisitOpensBesideTheEditorWhenTheSettingAsks) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreCard(QString());
  Member member(kPerson, false);
  MemberCard card = member.GetCard();
  const auto day = platform::EncodeDate(2026, 3, 2);
  testsupport::StoreHistoryVisit(
      dm(), card, day + platform::EncodeTime(9, 0, 0), day + platform::EncodeTime(10, 0, 0),
      {testsupport::PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}})},
      {testsupport::PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 125}})});
  TrainingProgram_ShowLastVisit = true;

  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  TPersonVisitForm* visit = nullptr;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    if (auto* found = qobject_cast<TPersonVisitForm*>(sub))
      visit = found;
  }
  ASSERT_NE(visit, nullptr);
  // Right of the editor, or as far right as the area lets the whole window be seen.
  const int roomRight = area->viewport()->width() - visit->width();
  EXPECT_EQ(visit->pos(), QPoint(std::min(window->width() + 1, roomRight), 0));
  EXPECT_GE(visit->x(), 0);

  // Closing the editor leaves the visit window open.
  window->close();
  Settle();
  EXPECT_TRUE(area->subWindowList().contains(visit));
}

TEST_P(TrainingFormWindow, WithoutTheSettingNoVisitWindowOpens) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreCard(QString());
  Member member(kPerson, false);
  MemberCard card = member.GetCard();
  const auto day = platform::EncodeDate(2026, 3, 2);
  testsupport::StoreHistoryVisit(dm(), card, day + platform::EncodeTime(9, 0, 0),
                                 day + platform::EncodeTime(10, 0, 0));
  TrainingProgram_ShowLastVisit = false;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_P(TrainingFormWindow, TheRightButtonOnTheExerciseGridPopsUpItsMenuForEditorsOnly) {
  StoreProgram(QStringLiteral("Basics"));
  for (const bool editor : {true, false}) {
    SCOPED_TRACE(editor ? "administrator" : "nobody logged in");
    UsersManager::Instance().Logout();
    if (editor)
      LogInAs(kAdmin, AccessLevel::Administrator);
    TTrainingForm* window = Open();
    ASSERT_NE(window, nullptr);
    TrainingGrid& grid = *window->ExercisesStringGrid;
    const QPoint cell = grid.visualRect(grid.model()->index(0, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell);
    EXPECT_EQ(window->ExercisesPopupMenu->isVisible(), editor);
    window->ExercisesPopupMenu->hide();
    window->close();
    Settle();
  }
}

// The editor is opened from the browser, another top-level window that has the keys: once open,
// the editor has them, also when an open editor is only brought to the front.
TEST_P(TrainingFormWindow, TheOpenedEditorTakesTheKeysFromTheWindowThatOpenedIt) {
  StoreProgram(QStringLiteral("Basics"));
  LogInAs(kAdmin, AccessLevel::Administrator);
  QWidget browser;
  browser.setWindowTitle(QStringLiteral("Database Browser"));
  browser.resize(300, 400);
  for (const char* road : {"opened", "brought to the front"}) {
    SCOPED_TRACE(road);
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    TTrainingForm* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    EXPECT_EQ(QApplication::activeWindow(), area.get());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(window->isAncestorOf(focused)) << focused->objectName().toStdString();
    // A key goes to the editor's grid: Down moves it to the next exercise.
    auto* grid = window->ExercisesStringGrid;
    EXPECT_EQ(focused, grid);
    const int row = grid->currentRow();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), row + 1);
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrainingFormWindow);

} // namespace
