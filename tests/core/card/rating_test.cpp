/*
 * Checks how performed training is graded against the plan on three levels that build on each
 * other: one value against its target, one set from its load and repetitions, and a whole exercise
 * from its sets. The exercise tests build a plan and a performed exercise with the two helpers and
 * then ask for the overall rating and, where listed, the rating of single sets.
 */
#include "core/card/performancerating.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ValueCase {
  const char* name;
  int performed;
  int target;
  PerformanceRating expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueGrade : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueGrade, AgainstItsTarget) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(RatePerformedValue(c.performed, c.target), c.expected);
}

// Both limits belong to the outer grades: 12 of 10 is exactly 120 % and already over, 8 of 10 is
// exactly 80 % and already under, and 9 to 11 are full. A target of 0 allows no ratio, so 0
// performed is full and anything more is over. In the last row 2000000000 is about 118 % of its
// target, hence full; merely doubling it would leave the range of a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueGrade,
    ::testing::Values(ValueCase{"ExactlyTwentyPercentAboveIsOver", 12, 10, Overperformed},
                      ValueCase{"JustBelowTwentyPercentIsFull", 11, 10, Fullperformed},
                      ValueCase{"OnTarget", 10, 10, Fullperformed},
                      ValueCase{"JustAboveEightyPercentIsFull", 9, 10, Fullperformed},
                      ValueCase{"ExactlyEightyPercentIsUnder", 8, 10, Underperformed},
                      ValueCase{"ExactlyOneTwentyOfFiveIsOver", 6, 5, Overperformed},
                      ValueCase{"ExactlyEightyOfFiveIsUnder", 4, 5, Underperformed},
                      ValueCase{"NothingPerformed", 0, 10, Underperformed},
                      ValueCase{"NoTargetNothingPerformed", 0, 0, Fullperformed},
                      ValueCase{"NoTargetSomethingPerformed", 3, 0, Overperformed},
                      ValueCase{"LargeValuesDoNotOverflow", 2000000000, 1700000000, Fullperformed}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetCase {
  const char* name;
  QelSet planned;
  int load;
  int repetitions;
  PerformanceRating expected;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetRating : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetRating, CombinesLoadAndRepetitions) {
  const SetCase& c = GetParam();
  Qel_Performed_Exercise_Set performed;
  // The performed values are stored in 8 bits, so case numbers have to stay within 0 to 255 or the
  // cast would wrap them.
  performed.load = static_cast<std::uint8_t>(c.load);
  performed.repetitions = static_cast<std::uint8_t>(c.repetitions);
  EXPECT_EQ(RatePerformedSet(c.planned, performed), c.expected);
}

// Under wins over over, and over wins over full: load 12 with 8 repetitions, both against 10, is
// rated under.
INSTANTIATE_TEST_SUITE_P(Sets, SetRating,
                         ::testing::Values(SetCase{"BothFull", {10, 10, 120}, 10, 10, Fullperformed},
                                           SetCase{"LoadOver", {10, 10, 120}, 12, 10, Overperformed},
                                           SetCase{"RepetitionsOver", {10, 10, 120}, 10, 12, Overperformed},
                                           SetCase{"BothOver", {10, 10, 120}, 12, 12, Overperformed},
                                           SetCase{"LoadUnder", {10, 10, 120}, 8, 10, Underperformed},
                                           SetCase{"RepetitionsUnder", {10, 10, 120}, 10, 8, Underperformed},
                                           SetCase{"UnderBeatsOver", {10, 10, 120}, 12, 8, Underperformed}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each planned set is 10 by 10, so performed numbers read as tenths of the target: 12 is over, 9
// is full, 8 is under.
Qel_Training_Exercise planned(int sets) {
  Qel_Training_Exercise exercise;
  exercise.name = QStringLiteral("Curl");
  exercise.numberOfSets = static_cast<qint16>(sets);
  for (int s = 0; s < sets; ++s)
    exercise.sets[s] = {10, 10, 120};
  return exercise;
}

Qel_Performed_Exercise performed(const std::vector<std::pair<int, int>>& loadsAndRepetitions) {
  Qel_Performed_Exercise exercise;
  exercise.name = QStringLiteral("Curl");
  exercise.numberOfSets = static_cast<qint16>(loadsAndRepetitions.size());
  for (std::size_t s = 0; s < loadsAndRepetitions.size(); ++s) {
    exercise.sets[s].load = static_cast<std::uint8_t>(loadsAndRepetitions[s].first);
    exercise.sets[s].repetitions = static_cast<std::uint8_t>(loadsAndRepetitions[s].second);
  }
  return exercise;
}

struct ExerciseCase {
  const char* name;
  int plannedSets;
  std::vector<std::pair<int, int>> performedSets;
  bool nothingPerformed; // no performed exercise at all
  PerformanceRating expected;
  // May be shorter than the plan, since only the listed sets are compared; an empty list skips the
  // per-set check.
  std::vector<PerformanceRating> setRatings; // planned set i against performed set i
};

void PrintTo(const ExerciseCase& c, std::ostream* os) { *os << c.name; }

class ExerciseRating : public ::testing::TestWithParam<ExerciseCase> {};

TEST_P(ExerciseRating, FromItsSets) {
  const ExerciseCase& c = GetParam();
  const Qel_Training_Exercise plan = planned(c.plannedSets);
  const Qel_Performed_Exercise done = performed(c.performedSets);
  // Null stands for an exercise that was not performed at all, unlike a performed one with zero
  // sets; both must rate NotPerformed.
  const Qel_Performed_Exercise* doneOrNone = c.nothingPerformed ? nullptr : &done;
  EXPECT_EQ(RatePerformedExercise(plan, doneOrNone), c.expected);
  for (std::size_t s = 0; s < c.setRatings.size(); ++s)
    EXPECT_EQ(RatePerformedSet(plan, doneOrNone, static_cast<int>(s)), c.setRatings[s]) << "set " << s;
}

// One set over lifts the whole exercise to over if the rest are full, and one set under pulls it
// down whatever the others are. A missing third set is NotPerformed by itself but makes the
// exercise under. The extra {1, 1} set would be under if it counted, yet the one-set plan stays
// full.
INSTANTIATE_TEST_SUITE_P(
    Exercises, ExerciseRating,
    ::testing::Values(
        ExerciseCase{"OneSetOverTwoFull",
                     3,
                     {{12, 10}, {10, 9}, {10, 10}},
                     false,
                     Overperformed,
                     {Overperformed, Fullperformed, Fullperformed}},
        ExerciseCase{"AllFull", 3, {{10, 10}, {10, 10}, {10, 10}}, false, Fullperformed, {}},
        ExerciseCase{"AnySetUnder",
                     3,
                     {{12, 10}, {10, 8}, {10, 10}},
                     false,
                     Underperformed,
                     {Overperformed, Underperformed, Fullperformed}},
        ExerciseCase{"FewerSetsThanPlanned",
                     3,
                     {{12, 12}, {12, 12}},
                     false,
                     Underperformed,
                     {Overperformed, Overperformed, NotPerformed}},
        ExerciseCase{"NoPerformedExercise", 3, {}, true, NotPerformed, {NotPerformed, NotPerformed}},
        ExerciseCase{"PerformedWithoutSets", 3, {}, false, NotPerformed, {NotPerformed}},
        ExerciseCase{
            "SetsBeyondThePlanAreNotRated", 1, {{10, 10}, {1, 1}}, false, Fullperformed, {Fullperformed}},
        ExerciseCase{"NoPlannedSetsRatesFull", 0, {{10, 10}}, false, Fullperformed, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Index 1 is planned but was not performed, which is the limit that matters here; -1 and 15 lie
// outside both. Index 0 confirms that the same pair is rated normally.
TEST(ExerciseRating, SetOutsideThePerformedSetsIsNotPerformed) {
  const Qel_Training_Exercise plan = planned(2);
  const Qel_Performed_Exercise done = performed({{10, 10}});
  EXPECT_EQ(RatePerformedSet(plan, &done, -1), NotPerformed);
  EXPECT_EQ(RatePerformedSet(plan, &done, 1), NotPerformed);
  EXPECT_EQ(RatePerformedSet(plan, &done, 15), NotPerformed);
  EXPECT_EQ(RatePerformedSet(plan, &done, 0), Fullperformed);
}

} // namespace
