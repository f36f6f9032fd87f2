/*
 * Pins how entered and stored strength training values are checked: what is accepted, what gets
 * written, and the exact wording and kind of each complaint. SetValue takes one text for one field
 * of one set, Validate goes through a whole exercise and appends its lines, and CheckGridValue
 * tests one grid cell against its column's limits. Table rows drive most of the checks, and each
 * test builds its own exercise or value, so no state passes between them.
 */
#include "core/card/exercises.h"
#include "core/config/strtable.h"
#include "core/training/qeltrprogram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// --- Qel_Training_Exercise::SetValue ---

struct SetValueCase {
  const char* name;
  // 0 is the load, 1 the repetitions, 2 the target heart rate; 3 passes the index check but has no
  // value to set, so it is refused without a message.
  int field;
  // Counts from 0 to 14; -1 asks for the check alone, so an accepted text is stored nowhere.
  int setIndex;
  const char* text;
  bool accepted;
  QString message; // expected message when refused
};

void PrintTo(const SetValueCase& c, std::ostream* os) { *os << c.name; }

class StrengthSetValue : public ::testing::TestWithParam<SetValueCase> {};

TEST_P(StrengthSetValue, ChecksAndStores) {
  const SetValueCase& c = GetParam();
  Qel_Training_Exercise exercise;
  // Gives one set values of its own, so the whole-array comparison catches stray writes:
  // LoadStored must turn {7, 7, 77} into {55, 7, 77} and touch nothing else.
  exercise.sets[3] = {7, 7, 77};
  const auto before = exercise.sets;
  // A marker text, because SetValue must leave the message alone on success and also when it
  // refuses field 3.
  QString message = QStringLiteral("unchanged");
  EXPECT_EQ(exercise.SetValue(c.field, c.setIndex, QString::fromLatin1(c.text), message), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(exercise.sets, before);
    return;
  }
  EXPECT_EQ(message, QStringLiteral("unchanged"));
  auto expected = before;
  if (c.setIndex >= 0) {
    const qint16 value = static_cast<qint16>(QString::fromLatin1(c.text).trimmed().toInt());
    QelSet& set = expected[c.setIndex];
    (c.field == 0 ? set.load : c.field == 1 ? set.repetitions : set.targetHeartRate) = value;
  }
  EXPECT_EQ(exercise.sets, expected);
}

// The refused rows sit just outside the limits: load 1 to 100, repetitions up to 120, heart rate
// 10 to 220. 65537 cut down to 16 bits would be 1, a valid load, so the range has to be checked
// before the value is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Values, StrengthSetValue,
    ::testing::Values(
        SetValueCase{"LoadStored", 0, 3, "55", true, {}},
        SetValueCase{"RepetitionsStored", 1, 0, "120", true, {}},
        SetValueCase{"TargetHeartRateStored", 2, 14, "10", true, {}},
        SetValueCase{"CheckOnlyStoresNothing", 0, -1, "100", true, {}},
        SetValueCase{"FieldBelowRange", -1, 0, "5", false, QStringLiteral("Error: Field index not valid!")},
        SetValueCase{"FieldAboveRange", 4, 0, "5", false, QStringLiteral("Error: Field index not valid!")},
        SetValueCase{"SetBelowRange", 0, -2, "5", false, QStringLiteral("Error: Set index out of reach!")},
        SetValueCase{"SetAboveRange", 0, 15, "5", false, QStringLiteral("Error: Set index out of reach!")},
        SetValueCase{"NotAnInteger", 0, 0, "5kg", false, LoadStr(10231)},
        SetValueCase{"Empty", 1, 0, "", false, LoadStr(10231)},
        SetValueCase{"LoadZero", 0, 0, "0", false, LoadStr(10232) + QStringLiteral(" (1,100)")},
        SetValueCase{"LoadAbove", 0, 0, "101", false, LoadStr(10232) + QStringLiteral(" (1,100)")},
        SetValueCase{"LoadBeyond16Bits", 0, 0, "65537", false, LoadStr(10232) + QStringLiteral(" (1,100)")},
        SetValueCase{"RepetitionsAbove", 1, 0, "121", false, LoadStr(10233)},
        SetValueCase{"HeartRateBelow", 2, 0, "9", false, LoadStr(10234)},
        SetValueCase{"HeartRateAbove", 2, 0, "221", false, LoadStr(10234)},
        SetValueCase{"LastFieldHasNoValue", 3, 0, "5", false, QStringLiteral("unchanged")}),
    [](const auto& info) { return std::string(info.param.name); });

// Spells out what the table builds from LoadStr(10232): the loaded string already ends in the
// range and the check appends it again. A plain TEST can share the suite name because the
// parameterised cases run under Values/StrengthSetValue.
TEST(StrengthSetValue, LoadMessageGivesTheRangeTwice) {
  Qel_Training_Exercise exercise;
  QString message;
  ASSERT_FALSE(exercise.SetValue(0, 0, QStringLiteral("0"), message));
  EXPECT_EQ(message, QStringLiteral("Load must be an integer value from (1,100) (1,100)"));
}

// --- Qel_Training_Exercise::Validate ---

Qel_Training_Exercise legPress(qint16 sets, qint16 timeBetweenSets) {
  // The values filled in below pass the checks, so the lines a case expects come only from what it
  // changes. With 0 sets the loop fills none.
  Qel_Training_Exercise exercise;
  exercise.name = QStringLiteral("Leg Press");
  exercise.numberOfSets = sets;
  exercise.timeBetweenSets = timeBetweenSets;
  for (qint16 s = 0; s < sets; ++s)
    exercise.sets[s] = {40, 10, 120};
  return exercise;
}

struct ValidateCase {
  const char* name;
  Qel_Training_Exercise exercise;
  // In the order Validate appends them. Empty means it must return true; a single warning is
  // enough for false.
  ValidationLines expected;
};

void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.name; }

class StrengthValidation : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(StrengthValidation, LinesInOrderWithTheirKinds) {
  const ValidateCase& c = GetParam();
  // Validate appends to what the caller has collected, so this line must survive in front and must
  // not influence the result.
  ValidationLines lines{{QStringLiteral("earlier line"), ValidationWarning}};
  EXPECT_EQ(c.exercise.Validate(lines), c.expected.isEmpty());
  ASSERT_EQ(lines.size(), c.expected.size() + 1);
  EXPECT_EQ(lines.front().text, QStringLiteral("earlier line"));
  for (qsizetype i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(lines[i + 1].text, c.expected[i].text) << i;
    EXPECT_EQ(lines[i + 1].kind, c.expected[i].kind) << i;
  }
}

// Starts from a valid exercise of two sets. The index counts from 0 while the texts count from 1,
// so index 1 is reported as "Set: 2".
ValidateCase withSet(const char* name, int set, QelSet values, ValidationLines expected) {
  Qel_Training_Exercise exercise = legPress(2, 60);
  exercise.sets[set] = values;
  return {name, exercise, std::move(expected)};
}

// A heart rate of 0 counts as not defined and only warns, while 5 is a value below 10 and an
// error. Load and repetitions have no such exception: 0 is an error for both.
INSTANTIATE_TEST_SUITE_P(
    Exercises, StrengthValidation,
    ::testing::Values(
        ValidateCase{"Complete", legPress(3, 60), {}},
        ValidateCase{
            "NoSetsAndNoRest",
            legPress(0, 0),
            {{QStringLiteral("[Error] Exercise: 'Leg Press'  <'Value \"Number Of Sets\" out of limits "
                             "(1-15)'>"),
              ValidationError},
             {QStringLiteral("[Error] Exercise: 'Leg Press'  <'Value \"Time Between Sets\" out of limits "
                             "(6-120) sec'>"),
              ValidationError}}},
        withSet(
            "SecondSetWithoutHeartRateWarns", 1, {40, 10, 0},
            {{QStringLiteral("[Warning] Exercise: 'Leg Press' Set: 2 <'Target Heart Rate not defined for Qel "
                             "Exercise'>"),
              ValidationWarning}}),
        withSet("HeartRateTooLowIsAnError", 0, {40, 10, 5},
                {{QStringLiteral(
                      "[Error] Exercise: 'Leg Press' Set: 1 <'Target Heart Rate must be an integer value "
                      "from (10, 220)'>"),
                  ValidationError}}),
        withSet(
            "EveryValueWrongInOrder", 1, {0, 0, 0},
            {{QStringLiteral("[Error] Exercise: 'Leg Press' Set: 2 <'Load must be an integer value from "
                             "(1,100) (1,100)'>"),
              ValidationError},
             {QStringLiteral(
                  "[Error] Exercise: 'Leg Press' Set: 2 <'Number of Repetitions must be an integer "
                  "value from (1, 120)'>"),
              ValidationError},
             {QStringLiteral("[Warning] Exercise: 'Leg Press' Set: 2 <'Target Heart Rate not defined for Qel "
                             "Exercise'>"),
              ValidationWarning}})),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrengthValidation, OnlyZeroCountsAsAMissingSetCountOrRest) {
  Qel_Training_Exercise exercise = legPress(1, 3); // a rest of 3 s is below the text's range but not 0
  ValidationLines lines;
  EXPECT_TRUE(exercise.Validate(lines));
  EXPECT_TRUE(lines.isEmpty());
}

// --- QelTrProgram::CheckGridValue ---

QString limitsText(int minimum, int maximum) {
  return QStringLiteral("This field must be within limits [%1;%2].").arg(minimum).arg(maximum);
}

struct GridCase {
  const char* name;
  // Not numbered like SetValue's fields: 0 is the number of sets, 1 the load, 2 the heart rate, 3
  // the repetitions, 4 the rest. 6 is unknown and refused without a message.
  int column;
  const char* text;
  bool accepted;
  int value; // the value afterwards (kept at 42 when refused)
  QString message;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridValue : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridValue, ChecksAgainstTheColumnLimits) {
  const GridCase& c = GetParam();
  // No accepted case ends in 42, so both a write by a refused call and a missing write by an
  // accepted one show up.
  int value = 42;
  QString message;
  EXPECT_EQ(QelTrProgram::CheckGridValue(c.column, QString::fromLatin1(c.text), value, message), c.accepted);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(message, c.message);
}

// Column 4 checks the typed rest against 1 to 100 first and rounds it to a multiple of 6
// afterwards, a half going up: 8 becomes 6, 9 becomes 12, and 100 becomes 102, above the limit yet
// accepted. 2 would round to 0 and is raised to 6. 65537 still fits an int and gets the range
// message; the twenty-digit number does not fit and gets the not-valid message.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridValue,
    ::testing::Values(
        GridCase{"SetsLowest", 0, "1", true, 1, {}}, GridCase{"SetsHighest", 0, "15", true, 15, {}},
        GridCase{"SetsAbove", 0, "16", false, 42,
                 QStringLiteral("Value '16' is out of range.\n") + limitsText(1, 15)},
        GridCase{"LoadZero", 1, "0", false, 42,
                 QStringLiteral("Value '0' is out of range.\n") + limitsText(1, 100)},
        GridCase{"HeartRate", 2, "220", true, 220, {}},
        GridCase{"HeartRateBelow", 2, "9", false, 42,
                 QStringLiteral("Value '9' is out of range.\n") + limitsText(10, 220)},
        GridCase{"Repetitions", 3, "120", true, 120, {}}, GridCase{"RestRoundsDown", 4, "8", true, 6, {}},
        GridCase{"RestRoundsUp", 4, "9", true, 12, {}}, GridCase{"RestNeverZero", 4, "2", true, 6, {}},
        GridCase{"RestOnStep", 4, "60", true, 60, {}}, GridCase{"RestHighest", 4, "100", true, 102, {}},
        GridCase{"RestAbove", 4, "101", false, 42,
                 QStringLiteral("Value '101' is out of range.\n") + limitsText(1, 100)},
        GridCase{"FifthColumn", 5, "100", true, 100, {}},
        GridCase{"Beyond16BitsIsRefusedNotWrapped", 0, "65537", false, 42,
                 QStringLiteral("Value '65537' is out of range.\n") + limitsText(1, 15)},
        GridCase{"Negative", 3, "-5", false, 42,
                 QStringLiteral("Value '-5' is out of range.\n") + limitsText(1, 120)},
        GridCase{"NotAnInteger", 0, "two", false, 42,
                 QStringLiteral("Expression'two'is not valid in this context.\n") + limitsText(1, 15)},
        GridCase{"HugeNumberIsNotAnInteger", 1, "99999999999999999999", false, 42,
                 QStringLiteral("Expression'99999999999999999999'is not valid in this context.\n") +
                     limitsText(1, 100)},
        GridCase{"UnknownColumn", 6, "5", false, 42, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
