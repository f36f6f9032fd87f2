// The cell rules of the training editor's grids, as tables of typed texts per
// exercise kind: accepted, refused with the message shown, rounded, emptied.
#include <gtest/gtest.h>

#include "core/config/strtable.h"
#include "core/training/gridcellrules.h"

namespace {

// Decides which edit method a row goes to: Exercises rows call EditExerciseCell, Sets rows call
// EditSetCell with SetIndex.
enum class Grid { Exercises, Sets };

// One table row, used by both the strength and the bike suite. The flag accepted decides which of
// the later fields are read: shown and stored for a stored text, messageStart for a refused one,
// so refused rows just fill in "" and 0. The name becomes part of the test's name, so it must be
// unique within its suite and made of letters, digits and underscores.
struct CellCase {
  const char* name;
  Grid grid;
  int column;
  const char* typed;
  bool accepted;
  const char* shown;    // accepted: the cell's text afterwards
  int stored;           // accepted: the value the exercise then holds
  QString messageStart; // refused: how the message begins ("" for none)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CellCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

// A set with neighbours on both sides, so that a write landing one set too early or too late is
// caught by the loop over the other sets.
constexpr int SetIndex = 2;
// No accepted row stores 4, and an emptied cell stores 0, so an edit that reports success without
// storing anything still fails. Keep that true when adding rows.
constexpr int OldValue = 4; // what every cell holds before the edit

// Rows compare only the beginning of a message, because the typed value follows directly after it.
// An empty start has its own meaning in the tests, namely that no message may appear.
const QString LimitsMessage = LoadStr(10068);     // "Value '"
const QString NotIntegerMessage = LoadStr(10066); // "Expression"
const QString BikeMessage = LoadStr(10202);

// ---- strength ---------------------------------------------------------------

Qel_Training_Exercise StrengthBefore() {
  // Called twice per test, for the exercise that is edited and for the untouched copy it is
  // compared with, so it must give the same values each time.
  Qel_Training_Exercise exercise;
  exercise.active = 1;
  exercise.numberOfSets = OldValue;
  exercise.timeBetweenSets = OldValue;
  for (QelSet& set : exercise.sets)
    set = {OldValue, OldValue, OldValue};
  return exercise;
}

// Reads the stored field directly instead of asking the cells for their text, so a wrong stored
// value can't hide behind a correct display.
int StrengthValue(const Qel_Training_Exercise& exercise, Grid grid, int column) {
  // Anything but the sets column reads the rest time. That includes the name column, whose row
  // only needs some field that must still hold OldValue.
  if (grid == Grid::Exercises)
    return column == GridCellRules::SetsColumn ? exercise.numberOfSets : exercise.timeBetweenSets;
  const QelSet& set = exercise.sets[SetIndex];
  switch (column) {
  case StrengthGridCells::LoadColumn:
    return set.load;
  case StrengthGridCells::RepetitionsColumn:
    return set.repetitions;
  // Also reached for column 0, the set number, which has no stored field of its own. Its refused
  // row then checks that the heart rate kept OldValue.
  default:
    return set.targetHeartRate;
  }
}

class StrengthCells : public ::testing::TestWithParam<CellCase> {};

// Each row edits one cell of a fresh exercise, then checks the returned CellEdit and the exercise
// separately. For "7" as rest time the edit must return the text "6" and the exercise must hold 6.
TEST_P(StrengthCells, StoreOrRefuseTheTypedText) {
  const CellCase& c = GetParam();
  Qel_Training_Exercise exercise = StrengthBefore();
  // The cells write into the exercise they are given, which is why the checks below read that same
  // object and why it has to outlive them.
  StrengthGridCells cells(exercise);
  const CellEdit edit = c.grid == Grid::Exercises
                            ? cells.EditExerciseCell(c.column, QString::fromUtf8(c.typed))
                            : cells.EditSetCell(c.column, SetIndex, QString::fromUtf8(c.typed));
  EXPECT_EQ(edit.accepted, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(edit.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(StrengthValue(exercise, c.grid, c.column), c.stored);
    EXPECT_TRUE(edit.message.isEmpty());
  } else {
    EXPECT_EQ(StrengthValue(exercise, c.grid, c.column), OldValue) << "a refused text changes nothing";
    // The empty start needs its own branch, because startsWith("") is true for any message and
    // would let an unexpected one pass. Columns that can't be edited are refused silently in this
    // way.
    EXPECT_TRUE(c.messageStart.isEmpty() ? edit.message.isEmpty() : edit.message.startsWith(c.messageStart))
        << edit.message.toStdString();
  }
  // Nothing else of the exercise moves.
  const Qel_Training_Exercise before = StrengthBefore();
  for (int set = 0; set < Training_Exercise::MaxSets; ++set) {
    // Only a Sets row skips the edited set. An edit in the exercise grid must leave all sets as
    // they were, SetIndex included.
    if (c.grid == Grid::Sets && set == SetIndex)
      continue;
    EXPECT_EQ(exercise.sets[set], before.sets[set]) << "set " << set;
  }
}

// Rest times go to multiples of 6: 7 becomes 6, 9 lies halfway and becomes 12, and 2 becomes 6
// because a typed time may not vanish to 0. The limit applies to the typed number before rounding,
// so 100 is kept as 102 while 101 is refused. A blank text stores 0, yet a typed "0" is refused.
// 65537 would wrap to 1 in 16 bits and look like a valid load, so the range must be checked before
// narrowing.
INSTANTIATE_TEST_SUITE_P(
    Grids, StrengthCells,
    ::testing::Values(
        CellCase{"sets_accepted", Grid::Exercises, 2, "15", true, "15", 15, {}},
        CellCase{"sets_with_blanks_accepted", Grid::Exercises, 2, " 3 ", true, "3", 3, {}},
        CellCase{"sets_emptied", Grid::Exercises, 2, "  ", true, "", 0, {}},
        CellCase{"sets_zero_refused", Grid::Exercises, 2, "0", false, "", 0, LimitsMessage},
        CellCase{"sets_sixteen_refused", Grid::Exercises, 2, "16", false, "", 0, LimitsMessage},
        CellCase{"sets_letter_refused", Grid::Exercises, 2, "x", false, "", 0, NotIntegerMessage},
        CellCase{"rest_seven_rounded_down", Grid::Exercises, 3, "7", true, "6", 6, {}},
        CellCase{"rest_nine_rounded_up", Grid::Exercises, 3, "9", true, "12", 12, {}},
        CellCase{"rest_two_rounded_to_one_step", Grid::Exercises, 3, "2", true, "6", 6, {}},
        CellCase{"rest_hundred_rounded", Grid::Exercises, 3, "100", true, "102", 102, {}},
        CellCase{"rest_emptied", Grid::Exercises, 3, "", true, "", 0, {}},
        CellCase{"rest_above_limit_refused", Grid::Exercises, 3, "101", false, "", 0, LimitsMessage},
        CellCase{"name_column_not_edited", Grid::Exercises, 1, "5", false, "", 0, {}},
        CellCase{"load_accepted", Grid::Sets, 1, "100", true, "100", 100, {}},
        CellCase{"load_emptied", Grid::Sets, 1, "", true, "", 0, {}},
        CellCase{"load_above_limit_refused", Grid::Sets, 1, "101", false, "", 0, LimitsMessage},
        CellCase{"load_beyond_16_bits_refused", Grid::Sets, 1, "65537", false, "", 0, LimitsMessage},
        CellCase{"load_decimal_refused", Grid::Sets, 1, "12.5", false, "", 0, NotIntegerMessage},
        CellCase{"reps_accepted", Grid::Sets, 2, "120", true, "120", 120, {}},
        CellCase{"reps_zero_refused", Grid::Sets, 2, "0", false, "", 0, LimitsMessage},
        CellCase{"heart_rate_lowest_accepted", Grid::Sets, 3, "10", true, "10", 10, {}},
        CellCase{"heart_rate_below_limit_refused", Grid::Sets, 3, "9", false, "", 0, LimitsMessage},
        CellCase{"heart_rate_emptied", Grid::Sets, 3, " ", true, "", 0, {}},
        CellCase{"set_number_column_not_edited", Grid::Sets, 0, "1", false, "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tables compare only how a message begins. Here the whole text is fixed, including the line
// break and the limits, which appear for a number out of range as well as for a text that is no
// number.
TEST(StrengthCellMessages, NameTheTypedValueAndTheColumnLimits) {
  Qel_Training_Exercise exercise = StrengthBefore();
  StrengthGridCells cells(exercise);
  EXPECT_EQ(cells.EditExerciseCell(GridCellRules::RestTimeColumn, QStringLiteral("101")).message,
            QStringLiteral("Value '101' is out of range.\nThis field must be within limits [1;100]."));
  EXPECT_EQ(cells.EditSetCell(StrengthGridCells::LoadColumn, 0, QStringLiteral("ab")).message,
            QStringLiteral(
                "Expression'ab'is not valid in this context.\nThis field must be within limits [1;100]."));
}

TEST(StrengthCellMessages, SetsBeyondTheFifteenAreNotCells) {
  Qel_Training_Exercise exercise = StrengthBefore();
  StrengthGridCells cells(exercise);
  // "5" is a valid load, so only the set index can cause these refusals. Valid indexes run from 0
  // to MaxSets - 1.
  EXPECT_FALSE(cells.EditSetCell(StrengthGridCells::LoadColumn, Training_Exercise::MaxSets, "5").accepted);
  EXPECT_FALSE(cells.EditSetCell(StrengthGridCells::LoadColumn, -1, "5").accepted);
  // Reading outside the sets gives an empty text, so a grid may ask for such a cell.
  EXPECT_TRUE(cells.SetCellText(StrengthGridCells::LoadColumn, Training_Exercise::MaxSets).isEmpty());
}

// ---- bike -------------------------------------------------------------------

Monark_Training_Exercise BikeBefore() {
  Monark_Training_Exercise exercise;
  exercise.active = 1;
  exercise.numberOfSets = OldValue;
  for (MonarkSet& set : exercise.sets)
    set = {OldValue, OldValue, OldValue, OldValue};
  return exercise;
}

// Returns the stored units, not the shown ones: a resistance shown as 15 is stored as 3 and a time
// shown as 60 as 2. In the exercise grid the column is ignored, so the row for the rest time
// checks that the number of sets stayed at OldValue.
int BikeValue(const Monark_Training_Exercise& exercise, Grid grid, int column) {
  if (grid == Grid::Exercises)
    return exercise.numberOfSets;
  const MonarkSet& set = exercise.sets[SetIndex];
  switch (column) {
  case BikeGridCells::ResistanceColumn:
    return set.resistance;
  case BikeGridCells::RpmColumn:
    return set.pedallingRate;
  case BikeGridCells::TimeColumn:
    return set.time;
  default:
    return set.targetHeartRate;
  }
}

class BikeCells : public ::testing::TestWithParam<CellCase> {};

// Takes the same path as the strength test. Comparing text and stored value separately matters
// more here, since resistance and time differ between the two by a factor of 5 or 30.
TEST_P(BikeCells, StoreOrRefuseTheTypedText) {
  const CellCase& c = GetParam();
  Monark_Training_Exercise exercise = BikeBefore();
  BikeGridCells cells(exercise);
  const CellEdit edit = c.grid == Grid::Exercises
                            ? cells.EditExerciseCell(c.column, QString::fromUtf8(c.typed))
                            : cells.EditSetCell(c.column, SetIndex, QString::fromUtf8(c.typed));
  EXPECT_EQ(edit.accepted, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(edit.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(BikeValue(exercise, c.grid, c.column), c.stored);
  } else {
    EXPECT_EQ(BikeValue(exercise, c.grid, c.column), OldValue) << "a refused text changes nothing";
    EXPECT_TRUE(c.messageStart.isEmpty() ? edit.message.isEmpty() : edit.message.startsWith(c.messageStart))
        << edit.message.toStdString();
  }
  const Monark_Training_Exercise before = BikeBefore();
  for (int set = 0; set < Training_Exercise::MaxSets; ++set) {
    if (c.grid == Grid::Sets && set == SetIndex)
      continue;
    EXPECT_EQ(exercise.sets[set], before.sets[set]) << "set " << set;
  }
}

// Resistance is stored in steps of 5 watts and time in steps of 30 seconds, and the step count
// must lie within 1 to 255. So 1277 / 5 = 255.4 is kept as 255, while 1278 gives 256 and is
// refused. Exact halves go down: 15 seconds become 0 steps and are refused, 7665 become 255.
// Unlike strength sets, a bike set cell refuses an empty text. 65596 would wrap to 60 in 16 bits
// and pass for a valid rate.
INSTANTIATE_TEST_SUITE_P(
    Grids, BikeCells,
    ::testing::Values(
        CellCase{"sets_accepted", Grid::Exercises, 2, "2", true, "2", 2, {}},
        CellCase{"sets_emptied", Grid::Exercises, 2, "", true, "", 0, {}},
        CellCase{"sets_sixteen_refused", Grid::Exercises, 2, "16", false, "", 0, LimitsMessage},
        CellCase{"no_rest_time", Grid::Exercises, 3, "30", false, "", 0, {}},
        CellCase{"resistance_13_kept_as_15_watts", Grid::Sets, 1, "13", true, "15", 3, {}},
        CellCase{"resistance_12_kept_as_10_watts", Grid::Sets, 1, "12", true, "10", 2, {}},
        CellCase{"resistance_largest_byte", Grid::Sets, 1, "1277", true, "1275", 255, {}},
        CellCase{"resistance_beyond_a_byte_refused", Grid::Sets, 1, "1278", false, "", 0, BikeMessage},
        CellCase{"resistance_rounding_to_zero_refused", Grid::Sets, 1, "2", false, "", 0, BikeMessage},
        CellCase{"rpm_accepted", Grid::Sets, 2, "60", true, "60", 60, {}},
        CellCase{"rpm_255_accepted", Grid::Sets, 2, "255", true, "255", 255, {}},
        CellCase{"rpm_256_refused", Grid::Sets, 2, "256", false, "", 0, BikeMessage},
        CellCase{"rpm_negative_refused", Grid::Sets, 2, "-1", false, "", 0, BikeMessage},
        CellCase{"time_44_kept_as_30_seconds", Grid::Sets, 3, "44", true, "30", 1, {}},
        CellCase{"time_46_kept_as_60_seconds", Grid::Sets, 3, "46", true, "60", 2, {}},
        CellCase{"time_15_rounding_to_zero_refused", Grid::Sets, 3, "15", false, "", 0, BikeMessage},
        CellCase{"time_largest_byte", Grid::Sets, 3, "7665", true, "7650", 255, {}},
        CellCase{"time_beyond_a_byte_refused", Grid::Sets, 3, "7666", false, "", 0, BikeMessage},
        CellCase{"heart_rate_accepted", Grid::Sets, 4, " 140 ", true, "140", 140, {}},
        CellCase{"zero_refused", Grid::Sets, 4, "0", false, "", 0, BikeMessage},
        CellCase{"letter_refused", Grid::Sets, 4, "a", false, "", 0, BikeMessage},
        CellCase{"empty_refused", Grid::Sets, 4, "", false, "", 0, BikeMessage},
        CellCase{"beyond_16_bits_refused", Grid::Sets, 2, "65596", false, "", 0, BikeMessage},
        CellCase{"set_number_column_not_edited", Grid::Sets, 0, "1", false, "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridCellRulesFor, ChoosesTheRulesOfTheExerciseKind) {
  Qel_Training_Exercise strength;
  Monark_Training_Exercise bike;
  Qel_Performed_Exercise performed;
  auto strengthRules = GridCellRulesFor(strength);
  auto bikeRules = GridCellRulesFor(bike);
  // Asserted rather than expected, because the pointers are dereferenced right below.
  ASSERT_NE(strengthRules, nullptr);
  ASSERT_NE(bikeRules, nullptr);
  // The column count is one more than the number of headers, since column 0 holds the set number
  // and has no header in the list.
  EXPECT_EQ(strengthRules->SetColumnCount(), 4);
  EXPECT_EQ(bikeRules->SetColumnCount(), 5);
  EXPECT_EQ(strengthRules->SetHeaders(),
            QStringList({QStringLiteral("Load [kg]"), QStringLiteral("Reps"), QStringLiteral("Target HR")}));
  EXPECT_EQ(bikeRules->SetHeaders(), QStringList({QStringLiteral("Res [watt]"), QStringLiteral("RPM"),
                                                  QStringLiteral("Time [s]"), QStringLiteral("HR [bpm]")}));
  // A performed exercise has no cell rules, so callers must be ready for a null result.
  EXPECT_EQ(GridCellRulesFor(performed), nullptr);
}

TEST(GridCellTexts, ShowStoredValuesInTheirUnitsAndZeroAsEmpty) {
  Monark_Training_Exercise bike;
  // Stored units: 3 steps of 5 watts show as 15, 2 steps of 30 seconds as 60, and the heart rate
  // of 0 as an empty cell.
  bike.sets[0] = {3, 60, 2, 0};
  BikeGridCells bikeCells(bike);
  EXPECT_EQ(bikeCells.SetCellText(BikeGridCells::ResistanceColumn, 0), QStringLiteral("15"));
  EXPECT_EQ(bikeCells.SetCellText(BikeGridCells::TimeColumn, 0), QStringLiteral("60"));
  // QString() equals any empty string here, so the test doesn't depend on whether the text is null
  // or merely empty.
  EXPECT_EQ(bikeCells.SetCellText(BikeGridCells::HeartRateColumn, 0), QString());
  EXPECT_EQ(bikeCells.SetsText(), QString());
  EXPECT_EQ(bikeCells.RestTimeText(), QString());

  Qel_Training_Exercise strength;
  strength.numberOfSets = 3;
  // 0 is also what an emptied cell stores, so showing it as empty makes text and value agree in
  // both directions.
  strength.timeBetweenSets = 0;
  StrengthGridCells strengthCells(strength);
  EXPECT_EQ(strengthCells.SetsText(), QStringLiteral("3"));
  EXPECT_EQ(strengthCells.RestTimeText(), QString());
}

} // namespace
