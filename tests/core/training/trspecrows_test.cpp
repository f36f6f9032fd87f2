// The rows of a program's training information, built before the report runs.
#include <gtest/gtest.h>

#include <functional>

#include "core/training/trspecrows.h"
#include "trprogram_lists.h"

namespace {

using namespace trlists;

struct RowsCase {
  const char* name;
  // A function, so the list is built inside the running test and not when the parameters are
  // registered.
  std::function<TrExerciseList()> exercises;
  QStringList rows; // "<exercise text>|<set>|<load>|<reps>|<hr>|<bottom line 0/1>"
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

// Joins a row into one string, so a mismatch prints readably. The arg calls are chained and each
// fills the lowest marker left, so an exercise text must not contain a marker such as %2 itself.
QString RowText(const TrSpecRow& row) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(row.exerciseText)
      .arg(row.set)
      .arg(row.load)
      .arg(row.repetitions)
      .arg(row.targetHeartRate)
      .arg(row.bottomLine ? 1 : 0);
}

class TrSpecRowsTest : public ::testing::TestWithParam<RowsCase> {};

// The name stands in the first row of an exercise, the break between sets in the second, and later
// rows have no text. Bikes are skipped. The bottom line marks the last row of an exercise when the
// next strength exercise has no sets or when the list is at its end; before an inactive exercise
// the row keeps 0.
TEST_P(TrSpecRowsTest, ListTheSetsOfTheActiveStrengthExercises) {
  const RowsCase& c = GetParam();
  QStringList rows;
  for (const TrSpecRow& row : TrSpecRows(c.exercises()))
    rows << RowText(row);
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TrSpecRowsTest,
    ::testing::Values(
        RowsCase{"two_strength_and_a_bike",
                 [] {
                   // Chest Press has a break of its own, 42 seconds, where Leg Press shows the 30
                   // of the helper.
                   return List(Strength("Leg Press", 3), Bike("Bike", 2),
                               Strength("Chest Press", 2, true, 42));
                 },
                 {"Leg Press|1|11|9|121|0", "Time b.sets: 30 sec|2|12|10|122|0", "|3|13|11|123|0",
                  "Chest Press|1|11|9|121|0", "Time b.sets: 42 sec|2|12|10|122|1"}},
        RowsCase{"the_first_inactive_ends_the_list",
                 [] { return List(Strength("Leg Press", 1), Strength("Lat Pull", 2, false)); },
                 {"Leg Press|1|11|9|121|0"}},
        RowsCase{"exercises_without_sets_give_no_row",
                 [] {
                   // Chest Press gets the bottom line although Lat Pull follows, because Lat Pull
                   // has no sets.
                   return List(Strength("Leg Press", 0), Strength("Chest Press", 2), Strength("Lat Pull", 0));
                 },
                 {"Chest Press|1|11|9|121|0", "Time b.sets: 30 sec|2|12|10|122|1"}},
        RowsCase{
            "an_exercise_before_one_without_sets_closes_and_stays_closed",
            [] { return List(Strength("Leg Press", 1), Strength("Row", 0), Strength("Chest Press", 1)); },
            {"Leg Press|1|11|9|121|1", "Chest Press|1|11|9|121|1"}},
        RowsCase{"only_bikes", [] { return List(Bike("Bike", 3)); }, {}},
        RowsCase{"a_set_count_beyond_fifteen_is_held_to_fifteen",
                 [] { return List(Strength("Leg Press", 200)); },
                 [] {
                   // The lambda is called on the spot and yields the expected rows. The first two
                   // carry texts and are written out.
                   QStringList rows{"Leg Press|1|11|9|121|0", "Time b.sets: 30 sec|2|12|10|122|0"};
                   // Sets 3 to 15 follow the pattern of the helper: set 15 gives
                   // "|15|25|23|135|1", the one row with the bottom line. The other 185 of the 200
                   // requested sets give no row.
                   for (int set = 3; set <= 15; ++set)
                     rows << QStringLiteral("|%1|%2|%3|%4|%5")
                                 .arg(set)
                                 .arg(10 + set)
                                 .arg(8 + set)
                                 .arg(120 + set)
                                 .arg(set == 15 ? 1 : 0);
                   return rows;
                 }()},
        RowsCase{"empty_program", [] { return TrExerciseList(); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
