// A refused cell with the real message box: the user types an out-of-range value into a cell of
// the training editor, presses Return, and answers the box's OK with Return. The box takes the
// focus from the cell's editor while it is up; the editor must come through that (or at least
// never be touched once gone), and the unsaved program must survive. Every cell with limits, in
// both grids, for a strength and a bike exercise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"
#include "trainingform_support.h"
#include "ui/training/traininggrid.h"

namespace {

using namespace trainingformtest;

enum class Grid { Exercises, Sets };

struct LimitCase {
  const char* name;
  int exerciseRow; // 0 Leg Press, 1 Chest Press, 2 Bike
  Grid grid;
  int row;
  int column;
  const char* typed;
  QString message; // the whole message, or how it begins
  bool whole;
};

const LimitCase kLimitCases[] = {
    {"StrengthSets", 0, Grid::Exercises, 0, 2, "60",
     QStringLiteral("Value '60' is out of range.\nThis field must be within limits [1;15]."), true},
    {"StrengthRestTime", 0, Grid::Exercises, 0, 3, "600", LoadStr(10068) + QStringLiteral("600"), false},
    {"BikeSets", 2, Grid::Exercises, 2, 2, "60",
     QStringLiteral("Value '60' is out of range.\nThis field must be within limits [1;15]."), true},
    {"StrengthLoad", 0, Grid::Sets, 0, 1, "500", LoadStr(10068) + QStringLiteral("500"), false},
    {"StrengthRepetitions", 0, Grid::Sets, 0, 2, "500", LoadStr(10068) + QStringLiteral("500"), false},
    {"StrengthTargetHeartRate", 0, Grid::Sets, 0, 3, "500", LoadStr(10068) + QStringLiteral("500"), false},
    {"BikeResistance", 2, Grid::Sets, 0, 1, "2000", LoadStr(10202), true},
    {"BikeRpm", 2, Grid::Sets, 0, 2, "0", LoadStr(10202), true},
    {"BikeTime", 2, Grid::Sets, 0, 3, "9000", LoadStr(10202), true},
    {"BikeHeartRate", 2, Grid::Sets, 0, 4, "900", LoadStr(10202), true},
};

// Shows every box as the program does (a real QMessageBox run modally) and keeps its text.
class ShownBoxes : public platform::MessageBoxes {
public:
  platform::MsgButton show(const platform::MessageRequest& request) override {
    texts << request.text;
    return real.show(request);
  }
  QStringList texts;
  platform::WidgetMessageBoxes real;
};

class RefusalBox : public TrainingFormFixture {
protected:
  void SetUp() override {
    TrainingFormFixture::SetUp();
    if (IsSkipped())
      return;
    platform::setMessageBoxes(&boxes);
    // Answers each box the user's way: Return on the box as it is up, the key going to the box.
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible())
        return;
      ++answered;
      QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start(20);
  }
  void TearDown() override {
    answerer.stop();
    platform::setMessageBoxes(&testsupport::messages());
    TrainingFormFixture::TearDown();
  }

  static void Type(TrainingGrid& grid, int row, int column, const QString& text) {
    grid.setFocus();
    grid.setCurrentCell(row, column);
    QTest::keyClick(&grid, text.at(0).toLatin1());
    if (grid.Editor() != nullptr && text.size() > 1)
      QTest::keyClicks(grid.Editor(), text.mid(1));
  }

  ShownBoxes boxes;
  QTimer answerer;
  int answered = 0;
};

TEST_P(RefusalBox, ReturnOnTheBoxAfterAnOutOfRangeValueKeepsTheEditorAndTheUnsavedProgram) {
  LogInAs(kAdmin, AccessLevel::Administrator);
  StoreProgram(QStringLiteral("Basics"));
  TTrainingForm* opened = Open();
  ASSERT_NE(opened, nullptr);
  QPointer<TTrainingForm> window(opened);
  QApplication::setActiveWindow(area.get());

  // An unsaved change first: Chest Press gets 4 sets.
  window->ExercisesStringGrid->setCurrentCell(1, 2);
  Type(*window->ExercisesStringGrid, 1, 2, QStringLiteral("4"));
  ASSERT_NE(window->ExercisesStringGrid->Editor(), nullptr);
  QTest::keyClick(window->ExercisesStringGrid->Editor(), Qt::Key_Return);
  ASSERT_TRUE(boxes.texts.isEmpty());
  ASSERT_EQ(window->RowExercise(1)->numberOfSets, 4);
  ASSERT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));

  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(window.isNull());
    boxes.texts.clear();
    answered = 0;
    window->ExercisesStringGrid->setCurrentCell(c.exerciseRow, 2);
    TrainingGrid& grid = c.grid == Grid::Sets ? *window->SetsStringGrid : *window->ExercisesStringGrid;
    const QString before = grid.item(c.row, c.column)->text();
    Type(grid, c.row, c.column, QString::fromLatin1(c.typed));
    QPointer<QLineEdit> editor = grid.Editor();
    ASSERT_FALSE(editor.isNull());
    ASSERT_EQ(editor->text(), QString::fromLatin1(c.typed));

    QTest::keyClick(editor, Qt::Key_Return); // the box comes up and is answered by Return
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_FALSE(window.isNull()) << "the editor window survives the box";
    EXPECT_EQ(answered, 1) << "one box, answered by Return";
    ASSERT_EQ(boxes.texts.size(), 1);
    if (c.whole)
      EXPECT_EQ(boxes.texts.front(), c.message);
    else
      EXPECT_TRUE(boxes.texts.front().startsWith(c.message)) << boxes.texts.front().toStdString();
    EXPECT_EQ(grid.currentRow(), c.row);
    EXPECT_EQ(grid.currentColumn(), c.column);
    EXPECT_EQ(grid.item(c.row, c.column)->text(), before) << "the refused value is not stored";
    // The cell is still being edited with what was typed, so the user can put it right.
    ASSERT_NE(grid.Editor(), nullptr);
    EXPECT_EQ(grid.Editor()->text(), QString::fromLatin1(c.typed));
    QTest::keyClick(grid.Editor(), Qt::Key_Escape);
    EXPECT_EQ(grid.item(c.row, c.column)->text(), before);
  }

  EXPECT_EQ(window->RowExercise(1)->numberOfSets, 4) << "the unsaved change is still there";
  EXPECT_EQ(window->TrainingProgramTabControl->tabText(0), QStringLiteral("Basics (ch)"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(RefusalBox);

} // namespace
