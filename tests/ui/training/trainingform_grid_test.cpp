// Typing into the training editor's grids with key events: accepted, refused with the message
// (the editor stays open with what was typed), rounded and emptied, for a strength and a bike
// exercise; the keys that move between cells and grids; an edit marks the program changed without
// filling the page anew under the editor.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"
#include "trainingform_support.h"
#include "ui/training/traininggrid.h"

namespace {

using namespace trainingformtest;

// Drives the training editor's two grids with simulated keys and clicks and checks the cell texts,
// the messages, the focus and the exercise objects behind the cells. The fixture stores one
// program and opens the editor; typing then goes to a grid first, and to the cell's own editor
// once that is open. The sets grid shows the exercise selected in the exercises grid, so a test
// picks the exercise before it touches a set. The table of cases runs in one window, so a case
// must leave no cell editor open for the next.
enum class Grid { Exercises, Sets };

// One cell to type into and what must come of it. Rows and columns count from 0. Only one of the
// last two fields is read, depending on `accepted`.
struct TypingCase {
  const char* name;
  int exerciseRow; // 0 Leg Press, 1 Chest Press, 2 Bike
  Grid grid;
  int row;
  int column;
  const char* typed; // "" empties the cell with the Delete key
  bool accepted;
  const char* shown;    // accepted: the cell afterwards
  QString messageStart; // refused: how the message begins ("" for none shown)
};

// The cases share one program and run in this order, so an accepted value is still there for the
// later ones. The rounded values go to the nearest step: a rest time of 7 becomes 6 while 9,
// halfway between 6 and 12, goes up; a bike time of 44 falls to 30 and 46 rises to 60, either side
// of 45. An emptied cell is accepted for a strength exercise but refused for the bike.
const TypingCase kTypingCases[] = {
    {"StrengthLoadAccepted", 0, Grid::Sets, 1, 1, "45", true, "45", {}},
    {"StrengthLoadAboveLimitRefused", 0, Grid::Sets, 0, 1, "500", false, nullptr, LoadStr(10068)},
    {"StrengthRepetitionsLetterRefused", 0, Grid::Sets, 0, 2, "x", false, nullptr, LoadStr(10066)},
    {"StrengthHeartRateEmptied", 0, Grid::Sets, 0, 3, "", true, "", {}},
    {"RestTimeRoundedDown", 1, Grid::Exercises, 1, 3, "7", true, "6", {}},
    {"RestTimeRoundedUp", 1, Grid::Exercises, 1, 3, "9", true, "12", {}},
    {"SetsAboveFifteenRefused", 1, Grid::Exercises, 1, 2, "16", false, nullptr, LoadStr(10068)},
    {"SetsEmptied", 1, Grid::Exercises, 1, 2, "", true, "", {}},
    {"BikeResistanceRoundedToWatts", 2, Grid::Sets, 0, 1, "13", true, "15", {}},
    {"BikeTimeRoundedDown", 2, Grid::Sets, 0, 3, "44", true, "30", {}},
    {"BikeTimeRoundedUp", 2, Grid::Sets, 0, 3, "46", true, "60", {}},
    {"BikeZeroRefused", 2, Grid::Sets, 0, 2, "0", false, nullptr, LoadStr(10202)},
    {"BikeLetterRefused", 2, Grid::Sets, 0, 4, "a", false, nullptr, LoadStr(10202)},
    {"BikeResistanceBeyondAByteRefused", 2, Grid::Sets, 0, 1, "2000", false, nullptr, LoadStr(10202)},
    {"BikeEmptiedRefused", 2, Grid::Sets, 0, 2, "", false, nullptr, LoadStr(10202)},
};

class GridTyping : public TrainingFormFixture {
protected:
  // Null is passed on when the editor did not open, so a caller has to assert on the result before
  // using it.
  TTrainingForm* OpenBasics() {
    LogInAs(kAdmin, AccessLevel::Administrator);
    StoreProgram(QStringLiteral("Basics"));
    TTrainingForm* window = Open();
    if (window != nullptr)
      window->ExercisesStringGrid->setFocus();
    return window;
  }

  // Types `text` into the cell as a user does: the first key opens the editor, the others go to it
  // (an empty text is the Delete key).
  static void Type(TrainingGrid& grid, int row, int column, const QString& text) {
    grid.setFocus();
    // The first key is sent to the grid and not to a cell, so the target must be the current cell
    // by then.
    grid.setCurrentCell(row, column);
    if (text.isEmpty()) {
      QTest::keyClick(&grid, Qt::Key_Delete);
      return;
    }
    QTest::keyClick(&grid, text.at(0).toLatin1());
    // If the first key opened no editor, the remaining text is dropped here and the caller's own
    // check on Editor() reports it.
    if (grid.Editor() != nullptr && text.size() > 1)
      QTest::keyClicks(grid.Editor(), text.mid(1));
  }
};

TEST_P(GridTyping, EveryKindStoresOrRefusesTheTypedText) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  for (const TypingCase& c : kTypingCases) {
    SCOPED_TRACE(c.name);
    // The messages are counted per case, so those of the case before must go.
    testsupport::messages().clear();
    // Selecting the exercise fills the sets grid with its sets; the old text below is read only
    // after this, or it would belong to another exercise.
    window->ExercisesStringGrid->setCurrentCell(c.exerciseRow, 2);
    TrainingGrid& grid = c.grid == Grid::Sets ? *window->SetsStringGrid : *window->ExercisesStringGrid;
    const QString before = grid.item(c.row, c.column)->text();
    Type(grid, c.row, c.column, QString::fromLatin1(c.typed));
    ASSERT_NE(grid.Editor(), nullptr) << "typing opens the cell's editor";
    EXPECT_EQ(grid.Editor()->text(), QString::fromLatin1(c.typed)) << "the first keystroke is kept";
    QTest::keyClick(grid.Editor(), Qt::Key_Return);

    if (c.accepted) {
      EXPECT_TRUE(testsupport::messages().shown.empty());
      EXPECT_EQ(grid.item(c.row, c.column)->text(), QString::fromLatin1(c.shown));
      // Return may open an editor on the next cell, so an open editor is fine as long as the
      // current cell is no longer the typed one.
      EXPECT_TRUE(grid.Editor() == nullptr || grid.currentColumn() != c.column || grid.currentRow() != c.row)
          << "Enter leaves the cell";
      if (grid.Editor() != nullptr)
        QTest::keyClick(grid.Editor(), Qt::Key_Escape);
    } else {
      // An assertion and not an expectation, because front() below needs a message to be there.
      ASSERT_EQ(testsupport::messages().shown.size(), 1u);
      EXPECT_TRUE(testsupport::messages().shown.front().text.startsWith(c.messageStart))
          << testsupport::messages().shown.front().text.toStdString();
      ASSERT_NE(grid.Editor(), nullptr) << "a refused text keeps the editor open";
      EXPECT_EQ(grid.Editor()->text(), QString::fromLatin1(c.typed));
      EXPECT_EQ(grid.currentRow(), c.row);
      EXPECT_EQ(grid.currentColumn(), c.column);
      // Escape drops the refused text; without it the next case would begin with this cell still
      // being edited.
      QTest::keyClick(grid.Editor(), Qt::Key_Escape);
      EXPECT_EQ(grid.item(c.row, c.column)->text(), before) << "the stored value stays";
    }
  }
}

TEST_P(GridTyping, AcceptedValuesReachTheExercise) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  window->ExercisesStringGrid->setCurrentCell(2, 2);
  Type(*window->SetsStringGrid, 0, 1, QStringLiteral("13"));
  // Tab stores the text just as Return does in the table of cases.
  QTest::keyClick(window->SetsStringGrid->Editor(), Qt::Key_Tab);
  auto* bike = dynamic_cast<Monark_Training_Exercise*>(window->CurrentExercise());
  ASSERT_NE(bike, nullptr);
  // 13 is rounded to 15 W first, and 15 / 5 gives 3.
  EXPECT_EQ(bike->sets[0].resistance, 3) << "13 W is kept as 3 steps of 5 W";

  window->ExercisesStringGrid->setCurrentCell(0, 2);
  Type(*window->ExercisesStringGrid, 0, 2, QStringLiteral("4"));
  QTest::keyClick(window->ExercisesStringGrid->Editor(), Qt::Key_Return);
  EXPECT_EQ(window->RowExercise(0)->numberOfSets, 4);
  EXPECT_EQ(window->SetsStringGrid->rowCount(), 4) << "the sets grid follows the number of sets";
}

TEST_P(GridTyping, ARefusedTextKeepsTheCellAgainstAClickElsewhere) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& sets = *window->SetsStringGrid;
  Type(sets, 0, 1, QStringLiteral("500"));
  // visualRect() answers in viewport coordinates, which is why the click is sent to the viewport
  // and not to the grid.
  const QRect other = sets.visualRect(sets.model()->index(1, 2));
  QTest::mouseClick(sets.viewport(), Qt::LeftButton, {}, other.center());
  // Exactly one message: the click tries to store 500 once, and the refusal must not set off a
  // second try.
  EXPECT_EQ(testsupport::messages().shown.size(), 1u);
  ASSERT_NE(sets.Editor(), nullptr);
  EXPECT_EQ(sets.currentRow(), 0);
  EXPECT_EQ(sets.currentColumn(), 1);
}

TEST_P(GridTyping, TypingMarksTheProgramChangedWithoutFillingThePageUnderTheEditor) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics"));
  TrainingGrid& sets = *window->SetsStringGrid;
  Type(sets, 1, 1, QStringLiteral("3"));
  // A QPointer turns null when its widget is destroyed, so it shows whether the grid replaced the
  // editor during the next key.
  QPointer<QLineEdit> editor = sets.Editor();
  ASSERT_FALSE(editor.isNull());
  QTest::keyClick(editor, '7');
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));
  ASSERT_FALSE(editor.isNull()) << "the editor survives the program's change of state";
  EXPECT_EQ(sets.Editor(), editor.data());
  EXPECT_EQ(editor->text(), QStringLiteral("37"));
  // The cursor stands behind both digits, so the next key would still be added at the end.
  EXPECT_EQ(editor->cursorPosition(), 2);
  EXPECT_EQ(sets.currentRow(), 1);
}

TEST_P(GridTyping, TabInTheRestTimeOfAnExerciseWithSetsGoesToItsFirstSet) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& exercises = *window->ExercisesStringGrid;
  exercises.setCurrentCell(0, 3);
  exercises.setFocus();
  QTest::keyClick(&exercises, Qt::Key_Tab);
  // Lets a focus change that was queued take effect before the focus is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->SetsStringGrid->hasFocus());
  EXPECT_EQ(window->SetsStringGrid->currentRow(), 0);
  EXPECT_EQ(window->SetsStringGrid->currentColumn(), 1);
}

TEST_P(GridTyping, TabInTheRestTimeOfAnExerciseWithoutSetsMovesAlongTheGrid) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& exercises = *window->ExercisesStringGrid;
  // Set on the exercise itself, so no cell is edited and the program is not marked through the
  // grid.
  window->RowExercise(0)->numberOfSets = 0;
  exercises.setCurrentCell(0, 3);
  exercises.setFocus();
  QTest::keyClick(&exercises, Qt::Key_Tab);
  QCoreApplication::processEvents();
  // The focus may be on the grid or on a cell editor inside it; both count as staying in the
  // exercises grid.
  EXPECT_TRUE(exercises.hasFocus() || exercises.isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(exercises.currentRow(), 1);
  EXPECT_EQ(exercises.currentColumn(), 2) << "the fixed columns are skipped";
}

TEST_P(GridTyping, TheBikeHasNoRestTimeCell) {
  TTrainingForm* window = OpenBasics();
  ASSERT_NE(window, nullptr);
  TrainingGrid& exercises = *window->ExercisesStringGrid;
  exercises.setCurrentCell(2, 2);
  exercises.setFocus();
  QTest::keyClick(&exercises, Qt::Key_Right);
  EXPECT_EQ(exercises.currentColumn(), 2);
  // The arrow key is tried first, then a click on the same cell; neither may make column 3 current
  // in the bike's row.
  const QRect rest = exercises.visualRect(exercises.model()->index(2, 3));
  QTest::mouseClick(exercises.viewport(), Qt::LeftButton, {}, rest.center());
  EXPECT_EQ(exercises.currentColumn(), 2);
  EXPECT_EQ(exercises.item(2, 3)->text(), QString());
}

// Parameterised tests run only when they are instantiated, so a new TEST_P of this fixture needs
// nothing more than this line.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(GridTyping);

} // namespace
