// The training editor's programs and exercises on a real database: inserting, deleting and moving
// exercises and saving them in row order; paste and row moves count as changes that the close
// question asks about; the program tabs and their commands; one editor per person from the browser
// and the removal of a person whose editor is open; screenshots of the editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogramstorage.h"
#include "support/cut_texts.h"
#include "support/screenshots.h"
#include "trainingform_support.h"
#include "ui/main/machpict_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/trainingform_open.h"
#include "ui/training/traininggrid.h"
#include "ui/training/trainingprogramheader.h"

namespace {

using namespace trainingformtest;

// Runs the training editor's commands against stored programs and checks the grid, the tab texts,
// the questions asked and what reached the database. A test usually stores a program, opens the
// editor, changes something by drag, menu or command, and then saves or closes. The answers to
// message boxes and the script for the name box must be set up before the command that asks,
// because the command waits for them while it runs. The suffix on a tab, \" (ch)\" for changed or
// \" (n)\" for new, is the visible sign of unsaved work.
const QString kBasics = QStringLiteral("Basics");

class TrainingPrograms : public TrainingFormFixture {
protected:
  // The program is stored before the editor opens, so the editor finds it in the database. The
  // result may be null and has to be asserted by the caller.
  TTrainingForm* OpenBasics() {
    LogInAs(kAdmin, AccessLevel::Administrator);
    StoreProgram(kBasics);
    TTrainingForm* window = Open();
    if (window != nullptr)
      window->ExercisesStringGrid->setFocus();
    return window;
  }

  // Drags the exercise of row `from` by its name onto row `to`.
  static void DragRow(TrainingGrid& grid, int from, int to) {
    // Column 1 holds the exercise names. Column 0 would not do as a handle, since pressing there
    // shows the machine instead.
    const QPoint start = grid.visualRect(grid.model()->index(from, 1)).center();
    const QPoint end = grid.visualRect(grid.model()->index(to, 1)).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(grid.viewport(), end);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, end);
  }

  // Answers the program name box with `name`.
  static void AnswerNameWith(const QString& name) {
    // The name is captured by value because the script runs later, when the command opens its box
    // and this call has long returned.
    SetModalScript([name](QDialog& dialog) {
      auto* box = qobject_cast<QInputDialog*>(&dialog);
      // A dialog other than the name box is rejected, so an unexpected one ends at once and does
      // not hang the test.
      if (box == nullptr)
        return int(QDialog::Rejected);
      box->setTextValue(name);
      return int(QDialog::Accepted);
    });
  }

  // Whether closing asked the question about unsaved programs; `answer` is given to it.
  bool CloseAsks(TTrainingForm& window, platform::MsgButton answer) {
    // Old messages are cleared so that only a question from this close is found. With Yes the
    // window goes away, so after that call the caller must look at `form` and not at `window`.
    testsupport::messages().clear();
    testsupport::messages().queueAnswer(answer);
    window.close();
    Settle();
    for (const platform::MessageRequest& shown : testsupport::messages().shown) {
      // The whole list is searched, since closing may show other messages beside this question.
      if (shown.text == LoadStr(10191))
        return true;
    }
    return false;
  }
};

TEST_P(TrainingPrograms, MovedInsertedAndDeletedExercisesAreSavedInRowOrder) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& grid = *window->ExercisesStringGrid;
  ASSERT_EQ(GridNames(grid), QStringList({"Leg Press", "Chest Press", "Bike"}));

  // The dragged row takes the place of the target and those between move up by one: Leg Press goes
  // from row 0 to row 2.
  DragRow(grid, 0, 2);
  EXPECT_EQ(GridNames(grid), QStringList({"Chest Press", "Bike", "Leg Press"}));

  // Lat Pull goes in before the exercise of row 1 (the Bike) and comes with no sets.
  grid.setCurrentCell(1, 2);
  ASSERT_TRUE(window->FillInsertExerciseMenu());
  // The menu offers what the program lacks. With four exercises known and three in use, one is
  // left.
  ASSERT_EQ(window->InsertExerciseItem->actions().size(), 1);
  EXPECT_EQ(window->InsertExerciseItem->actions().front()->text(), QStringLiteral("Lat Pull"));
  window->InsertExerciseItem->actions().front()->trigger();
  EXPECT_EQ(GridNames(grid), QStringList({"Chest Press", "Lat Pull", "Bike", "Leg Press"}));
  ASSERT_NE(window->RowExercise(1), nullptr);
  EXPECT_EQ(window->RowExercise(1)->numberOfSets, 0);
  // It needs sets and a rest time to be valid.
  auto* latPull = dynamic_cast<Qel_Training_Exercise*>(window->RowExercise(1));
  ASSERT_NE(latPull, nullptr);
  latPull->numberOfSets = 1;
  latPull->timeBetweenSets = 30;
  latPull->sets[0] = {30, 8, 120};

  // Delete works on the current row, so this picks Chest Press.
  grid.setCurrentCell(0, 2);
  window->ExecuteMDIAction(MDIDelete);
  EXPECT_EQ(GridNames(grid), QStringList({"Lat Pull", "Bike", "Leg Press"}));
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));

  testsupport::messages().clear();
  // Saving asks before it writes, so the answer has to be waiting.
  testsupport::messages().queueAnswer(platform::MbYes);
  window->ExecuteMDIAction(MDISaveTrProgram);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().text, LoadStr(10061));
  EXPECT_EQ(testsupport::messages().shown.front().defaultButton, platform::MbYes);
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), kBasics);
  // Read back from the database, so this proves the stored order and not just the one in the grid.
  EXPECT_EQ(StoredOrder(kBasics), QStringList({"Lat Pull", "Bike", "Leg Press"}));
}

TEST_P(TrainingPrograms, TheOnlyExerciseCannotBeDeleted) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& grid = *window->ExercisesStringGrid;
  // Two deletions take the three exercises of Basics down to one, whichever rows are current.
  window->ExecuteMDIAction(MDIDelete);
  window->ExecuteMDIAction(MDIDelete);
  ASSERT_EQ(grid.rowCount(), 1);
  // Setting the focus on a widget that already has it sends no focus event, so it is cleared first
  // to let the grid gain it anew with one row.
  window->ExercisesStringGrid->clearFocus();
  window->ExercisesStringGrid->setFocus();
  EXPECT_FALSE(window->ActionMask() & MDIDelete) << "Delete is off with a single row";
  EXPECT_FALSE(window->DeleteExerciseItem->isEnabled());
  testsupport::messages().clear();
  // Called directly, past the disabled menu item, to reach the method's own refusal.
  window->DeleteExercise();
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().text, LoadStr(10063));
  EXPECT_EQ(grid.rowCount(), 1);
}

TEST_P(TrainingPrograms, WithEveryExerciseInTheProgramNothingCanBeInserted) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  window->ExercisesStringGrid->setCurrentCell(0, 2);
  ASSERT_TRUE(window->FillInsertExerciseMenu());
  // Inserts Lat Pull, the one exercise missing, which leaves nothing more to offer.
  window->InsertExerciseItem->actions().front()->trigger();
  // The focus is taken away and given back so that the action mask is read after a fresh focus
  // event.
  window->ExercisesStringGrid->clearFocus();
  window->ExercisesStringGrid->setFocus();
  EXPECT_FALSE(window->FillInsertExerciseMenu());
  EXPECT_EQ(window->InsertExerciseItem->actions().size(), 1) << "the first item stays";
  EXPECT_FALSE(window->ActionMask() & MDIInsertExerciseMenu);
}

TEST_P(TrainingPrograms, TheInsertMenuIsSharedWithTheMainWindowWhileTheGridHasFocus) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  window->ExercisesStringGrid->clearFocus();
  window->ExercisesStringGrid->setFocus();
  // The main window's side is played by `sink`, which holds the menu while the grid has the focus
  // and null once the tab bar takes it.
  EXPECT_EQ(sink.insertMenu.data(), window->InsertExerciseItem);
  EXPECT_TRUE(window->ActionMask() & MDIInsertExerciseMenu);
  window->TrainingProgramTabControl->setFocus();
  EXPECT_TRUE(sink.insertMenu.isNull());
  EXPECT_FALSE(window->ActionMask() & MDIInsertExerciseMenu);
}

TEST_P(TrainingPrograms, ARowMoveCountsAsAChangeThatClosingAsksAbout) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  // Dragging upwards puts the Bike on top and moves the other two down by one.
  DragRow(*window->ExercisesStringGrid, 2, 0);
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));
  EXPECT_TRUE(CloseAsks(*window, platform::MbNo));
  ASSERT_FALSE(form.isNull()) << "No keeps the window";
  EXPECT_EQ(GridNames(*window->ExercisesStringGrid), QStringList({"Bike", "Leg Press", "Chest Press"}));
  EXPECT_TRUE(CloseAsks(*window, platform::MbYes));
  // `window` may no longer be used here; the guarded pointer tells that the editor is gone.
  EXPECT_TRUE(form.isNull());
}

TEST_P(TrainingPrograms, APasteCountsAsAChangeThatClosingAsksAbout) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreProgram(kBasics);
  StoreProgram(QStringLiteral("Second"), false);
  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  QTabBar& tabs = *window->TrainingProgramTabControl;
  ASSERT_EQ(tabs.count(), 2);
  ASSERT_EQ(tabs.currentIndex(), 0);
  // Chest Press is removed before copying so that the copy differs from Second, which still has
  // three exercises. Otherwise the paste would change nothing to see.
  window->ExercisesStringGrid->setCurrentCell(1, 2);
  window->ExecuteMDIAction(MDIDelete);
  window->ExecuteMDIAction(MDICopyTrProgram);
  EXPECT_TRUE(window->ActionMask() & MDIPasteTrProgram);

  tabs.setCurrentIndex(1);
  // Copying and changing tabs alone must not mark the second program.
  EXPECT_EQ(tabs.tabText(1), QStringLiteral("Second"));
  ASSERT_EQ(GridNames(*window->ExercisesStringGrid).size(), 3);
  window->ExecuteMDIAction(MDIPasteTrProgram);
  EXPECT_EQ(GridNames(*window->ExercisesStringGrid), QStringList({"Leg Press", "Bike"}));
  EXPECT_EQ(tabs.tabText(1), QStringLiteral("Second (ch)"));

  // Only the pasted program is unsaved once the first one is saved again.
  tabs.setCurrentIndex(0);
  testsupport::messages().queueAnswer(platform::MbYes);
  // Saves the program of the current tab, so the tab is switched first. Second keeps its mark.
  ASSERT_TRUE(window->SaveProgram(true));
  EXPECT_EQ(tabs.tabText(0), kBasics);
  // Basics is saved by now, so the question can only come from the paste.
  EXPECT_TRUE(CloseAsks(*window, platform::MbYes));
}

TEST_P(TrainingPrograms, AddRenameAndDeletePrograms) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  QTabBar& tabs = *window->TrainingProgramTabControl;
  EXPECT_FALSE(window->ActionMask() & MDIDeleteTrProgram) << "the only program cannot be deleted";

  // The name of an existing program is tried first: it is refused with a message and no tab is
  // added.
  AnswerNameWith(kBasics);
  testsupport::messages().clear();
  window->ExecuteMDIAction(MDIAddTrProgram);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().text,
            QStringLiteral("Basics training program already exists!"));
  EXPECT_EQ(tabs.count(), 1);

  AnswerNameWith(QStringLiteral("Evening"));
  window->ExecuteMDIAction(MDIAddTrProgram);
  ASSERT_EQ(tabs.count(), 2);
  // The added program becomes the current one, which is why the rename below has to go back to tab
  // 0.
  EXPECT_EQ(tabs.currentIndex(), 1);
  EXPECT_TRUE(window->ActionMask() & MDIDeleteTrProgram);
  EXPECT_EQ(tabs.tabTextColor(0), QColor(0, 0x80, 0)) << "the program on the card is green";
  EXPECT_EQ(tabs.tabTextColor(1), QColor(Qt::black));

  tabs.setCurrentIndex(0);
  AnswerNameWith(QStringLiteral("Mornings"));
  window->ExecuteMDIAction(MDIRenameTrProgram);
  EXPECT_EQ(tabs.tabText(0), QStringLiteral("Mornings (ch)"));
  // Answered with No because the rest of the test still needs the window.
  EXPECT_TRUE(CloseAsks(*window, platform::MbNo)) << "a rename counts as a change";

  tabs.setCurrentIndex(1);
  testsupport::messages().clear();
  testsupport::messages().queueAnswer(platform::MbYes);
  window->ExecuteMDIAction(MDIDeleteTrProgram);
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_EQ(testsupport::messages().shown.front().text, QStringLiteral("Do you want to delete 'Evening'?"));
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_EQ(tabs.currentIndex(), 0);
  // The current program must follow the tabs: with Evening gone, the renamed one is current again.
  EXPECT_EQ(window->CurrentProgram()->Data().Name, QStringLiteral("Mornings"));
}

TEST_P(TrainingPrograms, ShowAdditionalInfoHidesAndShowsTheInformationPanel) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  // The panel is visible at first, so the first trigger hides it. The two actions are one setting
  // in two places, and the check mark of the one not triggered must follow.
  window->ShowAdditionalInfo_Item_1->trigger();
  EXPECT_FALSE(window->TrProgramInfoPanel->isVisible());
  EXPECT_FALSE(window->ShowAdditionalInfo_Item->isChecked());
  window->ShowAdditionalInfo_Item->trigger();
  EXPECT_TRUE(window->TrProgramInfoPanel->isVisible());
  EXPECT_TRUE(window->ShowAdditionalInfo_Item_1->isChecked());
}

TEST_P(TrainingPrograms, HoldingTheButtonOnTheBulletShowsTheMachineWhileHeld) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& grid = *window->ExercisesStringGrid;
  // Column 0 holds the bullet of the row.
  const QPoint bullet = grid.visualRect(grid.model()->index(1, 0)).center();
  QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, bullet);
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(window->CurrentExercise()->name, QStringLiteral("Chest Press"));
  EXPECT_EQ(window->MachPictForm->parentWidget(), window->TrProgramPanel);
  // Noted while the button is still down, as the release hides the picture and the answer would be
  // lost.
  const bool shown = window->MachPictForm->isVisible();
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, bullet);
  EXPECT_FALSE(window->MachPictForm->isVisible());
  // Whether a picture exists depends on the installed catalogue; when shown it names the machine.
  if (shown) {
    EXPECT_FALSE(window->MachPictForm->NameLabel->text().isEmpty());
  }
}

TEST_P(TrainingPrograms, ABrandNewMemberGetsOneNewProgramWithEveryExercise) {
  // No program is stored here, so the editor has to make one up itself.
  LogInAs(kCoach, AccessLevel::Supervisor);
  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->ViewMode());
  EXPECT_EQ(window->MainPageControl->tabText(0), QStringLiteral("Training Specification (new)"));
  EXPECT_EQ(window->MainPageControl->tabText(1), QStringLiteral("Member Card (not assigned)"));
  EXPECT_EQ(window->TrainingProgramTabControl->count(), 1);
  // Only the suffix is checked, so the test does not depend on the name given to a new program.
  EXPECT_TRUE(window->TrainingProgramTabControl->tabText(0).endsWith(QStringLiteral(" (n)")));
  EXPECT_EQ(GridNames(*window->ExercisesStringGrid),
            QStringList({"Leg Press", "Chest Press", "Bike", "Lat Pull"}));
  EXPECT_TRUE(CloseAsks(*window, platform::MbYes)) << "a new program is not saved yet";
}

TEST_P(TrainingPrograms, TheBrowserOpensOneEditorPerPerson) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreProgram(kBasics);
  TTrainingForm* first = Open();
  ASSERT_NE(first, nullptr);
  // Moved to a place of its own so that a reopening that lays the window out again would be
  // noticed.
  first->move(40, 30);
  // A copy of the usual person with another ID and last name, so the two differ where the lookup
  // needs it.
  QELDB::PersonInfo other = trgym::Person();
  other.ID = QStringLiteral("NIEMINEN");
  other.LastName = QStringLiteral("Nieminen");
  dm().InsertPerson(other);
  // The person was inserted straight into the database, so the tree has to be read again before
  // the node can be found.
  ReloadTree();
  DBNodesInfo::PersonNodeInfo* otherNode = g_DBTreeView->FindPersonNode(other.ID);
  ASSERT_NE(otherNode, nullptr);
  TTrainingForm* second = OpenPersonTraining(*area, QStringLiteral("Nieminen Aino"), *otherNode);
  EXPECT_NE(second, first);
  EXPECT_EQ(area->activeSubWindow(), second);

  // Opening the first person again must return the same window, and the count of two shows that no
  // third was made.
  EXPECT_EQ(Open(), first);
  EXPECT_EQ(area->activeSubWindow(), first);
  EXPECT_EQ(area->subWindowList().size(), 2);
  EXPECT_EQ(first->pos(), QPoint(40, 30)) << "brought to front where it was";
}

TEST_P(TrainingPrograms, RemovingAPersonClosesTheEditorFirstOrStaysWhenItStaysOpen) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreProgram(kBasics);
  TTrainingForm* window = Open();
  ASSERT_NE(window, nullptr);
  // Gives the removal a way to close the person's editor. When the editor stays open, the removal
  // has to stop.
  SetPersonWindowsCloser([this](const QString& personID) { return CloseTrainingForm(*area, personID); });
  // Makes the program unsaved; without a change the editor would have no reason to ask its
  // question.
  DragRow(*window->ExercisesStringGrid, 0, 1);

  // The removal's two questions, then No to the editor's close question: nothing is removed.
  g_DBTreeView->setCurrentItem(g_DBTreeView->FindPersonItem(kPerson));
  testsupport::messages().clear();
  // The answers are used in the order they are queued, so the last one goes to the editor's
  // question.
  for (platform::MsgButton answer : {platform::MbYes, platform::MbYes, platform::MbNo})
    testsupport::messages().queueAnswer(answer);
  g_DBTreeView->RemovePerson();
  Settle();
  ASSERT_FALSE(form.isNull());
  // Both the database and the tree are checked, since the person must stay in both or leave both.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Persons WHERE ID = :ID"), {{"ID", kPerson}}).toInt(),
            1);
  EXPECT_NE(g_DBTreeView->FindPersonItem(kPerson), nullptr);

  // Yes closes the editor, then the person goes.
  testsupport::messages().clear();
  for (platform::MsgButton answer : {platform::MbYes, platform::MbYes, platform::MbYes})
    testsupport::messages().queueAnswer(answer);
  g_DBTreeView->RemovePerson();
  Settle();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Persons WHERE ID = :ID"), {{"ID", kPerson}}).toInt(),
            0);
  EXPECT_EQ(g_DBTreeView->FindPersonItem(kPerson), nullptr);
}

TEST_P(TrainingPrograms, SetsGridShowsEveryHeaderWhole) {
  if (isPostgres())
    return; // the grid's geometry does not depend on the engine
  StoreProgram(QStringLiteral("Evenings"), false);
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  // The widths are measured on a visible window, where the layout has given the grid its real
  // size.
  window->show();
  // The sets grid has other columns for a strength exercise than for the bike, so both layouts are
  // measured.
  for (const int row : {0, 2}) { // a strength exercise, the bike
    SCOPED_TRACE(row);
    window->ExercisesStringGrid->setCurrentCell(row, 2);
    QCoreApplication::processEvents();
    TrainingGrid* grid = window->SetsStringGrid;
    // Without columns the loop below would check nothing and still pass.
    ASSERT_GT(grid->columnCount(), 1);
    int columnsWidth = 0;
    for (int column = 0; column < grid->columnCount(); ++column) {
      // The size hint is the width the header needs for its caption, so a narrower column would
      // cut it.
      EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column))
          << grid->horizontalHeaderItem(column)->text().toStdString();
      columnsWidth += grid->columnWidth(column);
    }
    // Wide columns alone are not enough: together they must fit the viewport, or the user would
    // have to scroll sideways.
    EXPECT_LE(columnsWidth, grid->viewport()->width());
  }
}

TEST_P(TrainingPrograms, ExercisesGridShowsEveryHeaderWholeInBoldToo) {
  if (isPostgres())
    return; // the grid's geometry does not depend on the engine
  StoreProgram(QStringLiteral("Evenings"), false);
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  window->show();
  // The current cell in the rest time column shows its header in bold.
  window->ExercisesStringGrid->setCurrentCell(0, 3);
  QCoreApplication::processEvents();
  // The helper returns the captions that are cut, so an empty list means that none is.
  EXPECT_EQ(testsupport::cutHeaderCaptions(*window->ExercisesStringGrid->horizontalHeader()), QStringList());
  EXPECT_FALSE(window->ExercisesStringGrid->horizontalScrollBar()->isVisible());
}

TEST_P(TrainingPrograms, Screenshots) {
  if (isPostgres())
    return; // one set of pictures is enough
  StoreProgram(QStringLiteral("Evenings"), false);
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  window->ExercisesStringGrid->setCurrentCell(0, 2);
  // Lets pending layout and painting finish, or the picture could show the state before the
  // selection.
  QCoreApplication::processEvents();
  testsupport::SaveScreenshot(*window, QStringLiteral("trainingform_strength"));
  window->ExercisesStringGrid->setCurrentCell(2, 2);
  QCoreApplication::processEvents();
  testsupport::SaveScreenshot(*window, QStringLiteral("trainingform_bike"));
}

// Runs the tests of this fixture once per database engine. Those that do not depend on the engine
// return early on PostgreSQL.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrainingPrograms);

} // namespace
