// The exercise list of a program: its order, the lookup by name, and the
// validation of the active exercises only.
#include <gtest/gtest.h>

#include "core/training/qeltrprogram.h"
#include "trprogram_gym.h"

namespace {

// Sets only what ordering and lookup depend on. The caller owns the result, held through the base
// type as in a TrExerciseList.
std::unique_ptr<Training_Exercise> Exercise(const char* name, bool active, int index) {
  auto exercise = std::make_unique<Qel_Training_Exercise>();
  exercise->name = QString::fromLatin1(name);
  exercise->active = active ? 1 : 0;
  exercise->index = static_cast<qint16>(index);
  return exercise;
}

struct OrderCase {
  const char* name;
  bool firstActive;
  int firstIndex;
  bool secondActive;
  int secondIndex;
  // The expected result of TrainingExerciseLess(first, second), in that argument order.
  bool firstBeforeSecond;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TrainingExerciseOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Calls the comparison directly, without sorting a list. The active flag is decided before the
// index: active with index 9 precedes inactive with index 0, and indexes count only when both
// flags agree.
TEST_P(TrainingExerciseOrderTest, ActiveFirstThenByIndex) {
  const OrderCase& c = GetParam();
  const auto first = Exercise("first", c.firstActive, c.firstIndex);
  const auto second = Exercise("second", c.secondActive, c.secondIndex);
  EXPECT_EQ(TrainingExerciseLess(*first, *second), c.firstBeforeSecond);
}

// The equal pair must give false, because standard sorting needs a strict order in which no
// element precedes its equal.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TrainingExerciseOrderTest,
    ::testing::Values(OrderCase{"ActiveBeforeInactiveWithSmallerIndex", true, 9, false, 0, true},
                      OrderCase{"InactiveAfterActive", false, 0, true, 9, false},
                      OrderCase{"BothActiveSmallerIndexFirst", true, 1, true, 2, true},
                      OrderCase{"BothActiveLargerIndexLater", true, 2, true, 1, false},
                      OrderCase{"BothInactiveSmallerIndexFirst", false, 1, false, 2, true},
                      OrderCase{"EqualIsNotLess", true, 3, true, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Results are compared as pointers, so the test tells the two Leg Press entries apart: the one at
// position 0 must win. Another letter case or a mere prefix is no match and gives null. The list
// keeps ownership of what is returned.
TEST(FindExerciseByName, FindsTheFirstExactMatchOnly) {
  TrExerciseList exercises;
  exercises.push_back(Exercise("Leg Press", true, 0));
  exercises.push_back(Exercise("Leg Press", false, 1));
  exercises.push_back(Exercise("Chest Press", true, 2));

  EXPECT_EQ(FindExerciseByName(exercises, QStringLiteral("Leg Press")), exercises[0].get());
  EXPECT_EQ(FindExerciseByName(exercises, QStringLiteral("Chest Press")), exercises[2].get());
  EXPECT_EQ(FindExerciseByName(exercises, QStringLiteral("leg press")), nullptr);
  EXPECT_EQ(FindExerciseByName(exercises, QStringLiteral("Leg")), nullptr);
}

class ProgramValidationTest : public ::testing::Test {
protected:
  void SetUp() override { trgym::InstallGym(); }
  void TearDown() override { trgym::RemoveGym(); }
};

TEST_F(ProgramValidationTest, ReportsTheLinesOfActiveExercisesOnly) {
  TrProgramData data;
  data.Name = QStringLiteral("Check");
  QelTrProgram program(trgym::kPerson, data, true, nullptr);
  auto& legPress = static_cast<Qel_Training_Exercise&>(
      *FindExerciseByName(program.Exercises(), QStringLiteral("Leg Press")));
  legPress.numberOfSets = 1;
  legPress.timeBetweenSets = 30;
  legPress.sets[0] = {40, 12, 120};
  // Chest Press stays active without sets: an error. Lat Pull is as bad but inactive.
  FindExerciseByName(program.Exercises(), QStringLiteral("Lat Pull"))->active = 0;
  // Chest Press is validated alone first, and its lines serve as the expected text, so this test
  // doesn't depend on the wording. The assertion makes sure that there really is an error to
  // report.
  ValidationLines chestPressLines;
  ASSERT_FALSE(
      FindExerciseByName(program.Exercises(), QStringLiteral("Chest Press"))->Validate(chestPressLines));

  // Starts with a line already in the list, to show that Validate appends and doesn't clear what
  // the caller collected before.
  ValidationLines lines{{QStringLiteral("kept"), ValidationWarning}};
  EXPECT_FALSE(program.Validate(lines));

  // The one extra line is "kept", so line i of Chest Press is found at i + 1. A line from Leg
  // Press or the inactive Lat Pull would make the count too large. This must be an ASSERT because
  // the loop below indexes by these sizes.
  ASSERT_EQ(lines.size(), chestPressLines.size() + 1);
  EXPECT_EQ(lines[0].text, QStringLiteral("kept"));
  for (qsizetype i = 0; i < chestPressLines.size(); ++i) {
    EXPECT_EQ(lines[i + 1].text, chestPressLines[i].text);
    EXPECT_EQ(lines[i + 1].kind, chestPressLines[i].kind);
    EXPECT_TRUE(lines[i + 1].text.contains(QStringLiteral("Chest Press")));
  }
}

TEST_F(ProgramValidationTest, ValidProgramAddsNoLine) {
  TrProgramData data;
  QelTrProgram program(trgym::kPerson, data, true, nullptr);
  // Switching off the strength exercises leaves only the bike active. It still has 0 sets, which
  // is an error for an active strength exercise but not for a bike.
  for (auto& exercise : program.Exercises()) {
    if (exercise->Kind() == QLatin1String("Q"))
      exercise->active = 0;
  }
  ValidationLines lines;
  EXPECT_TRUE(program.Validate(lines)); // the bike checks its values in the editor
  EXPECT_TRUE(lines.isEmpty());
}

} // namespace
