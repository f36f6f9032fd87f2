// Conversions between metric and imperial heights and weights.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/main/conversion.h"

namespace {

// Serves both FtInToCm and the range-limited ImperialHeightToCm; centimetres is the expected
// result.
struct FtInCase {
  const char* name;
  int feet;
  int inches;
  int centimetres;
};

// The factor is 2.545 cm to the inch: 5 ft 9 in is 69 × 2.545 = 175.6, cut to 175. With 2.54 the 8
// ft 2 in case would give 248 instead of 249.
TEST(Conversion, FeetAndInchesToCentimetresUseTheOldFactorAndTruncate) {
  const FtInCase cases[] = {
      {"5 ft 9 in is the new person's 175 cm", 5, 9, 175},
      {"1 ft 0 in", 1, 0, 30},
      {"0 ft 1 in truncates 2.545", 0, 1, 2},
      {"6 ft 0 in: 183.24 truncates", 6, 0, 183},
      {"8 ft 2 in", 8, 2, 249},
      {"8 ft 11 in lies beyond the card's range", 8, 11, 272},
  };
  for (const FtInCase& c : cases) {
    EXPECT_EQ(FtInToCm(c.feet, c.inches), c.centimetres) << c.name;
  }
}

struct CmCase {
  const char* name;
  int centimetres;
  FeetInches expected;
};

// This direction divides by 2.54: 182 cm is 71.65 in, or 5 ft 11.65 in. Rounding the inches alone
// would give 5 ft 12 in, so the carry has to follow the rounding.
TEST(Conversion, CentimetresToFeetAndInchesRoundTheInches) {
  const CmCase cases[] = {
      {"175 cm", 175, {5, 9}},
      {"183 cm: 72.05 in", 183, {6, 0}},
      {"182 cm: 11.65 in rounds to 12 and carries into a foot", 182, {6, 0}},
      {"250 cm, the highest", 250, {8, 2}},
      {"1 cm, the lowest", 1, {0, 0}},
      {"30 cm: 11.81 in rounds to a whole foot", 30, {1, 0}},
  };
  for (const CmCase& c : cases) {
    const FeetInches got = CmToFtIn(c.centimetres);
    EXPECT_EQ(got, c.expected) << c.name << ": " << got.feet << " ft " << got.inches << " in";
  }
}

struct WeightCase {
  const char* name;
  int pounds;
  int grams;
};

// Results are multiples of 500 g: 155 lb is about 70.3 kg and becomes 70.5 kg.
TEST(Conversion, PoundsToGramsInSteppedHalfKilos) {
  const WeightCase cases[] = {
      {"154 lb is the new person's 70 kg", 154, 70000},
      {"155 lb", 155, 70500},
      {"1 lb rounds up to 500 g", 1, 500},
      {"999 lb, the highest", 999, 453500},
  };
  for (const WeightCase& c : cases) {
    EXPECT_EQ(LbToGrams(c.pounds), c.grams) << c.name;
  }
}

// The same struct read backwards: grams is the input and pounds, though first in each row, is the
// expected result.
TEST(Conversion, GramsToPoundsRoundHalfUp) {
  const WeightCase cases[] = {
      {"70000 g", 154, 70000},
      {"70500 g", 155, 70500},
      {"226 g is under half a pound", 0, 226},
      {"227 g is half a pound and rounds up", 1, 227},
  };
  for (const WeightCase& c : cases) {
    EXPECT_EQ(GramsToLb(c.grams), c.pounds) << c.name;
  }
}

TEST(Conversion, KilogramsAreWholeAndTruncated) {
  EXPECT_EQ(GramsToKg(70900), 70);
  EXPECT_EQ(GramsToKg(999), 0);
  EXPECT_EQ(KgToGrams(70), 70000);
}

// The limits of 1 and 250 cm apply to the converted value: 8 ft 11 in, which FtInToCm gives as
// 272, comes back as 250.
TEST(Conversion, ImperialHeightsStayInTheCardsRange) {
  const FtInCase cases[] = {
      {"5 ft 9 in unchanged", 5, 9, 175},
      {"8 ft 2 in unchanged", 8, 2, 249},
      {"8 ft 3 in: 251.9 held at 250", 8, 3, 250},
      {"8 ft 11 in held at 250", 8, 11, 250},
      {"0 ft 0 in held at 1", 0, 0, 1},
  };
  for (const FtInCase& c : cases) {
    EXPECT_EQ(ImperialHeightToCm(c.feet, c.inches), c.centimetres) << c.name;
  }
}

TEST(Conversion, EveryMetricHeightSurvivesTheWayThroughFeetAndInches) {
  // What the editor shows for a stored height converts back within an inch of it.
  for (int centimetres = 31; centimetres <= MaxHeightCm; ++centimetres) {
    const FeetInches shown = CmToFtIn(centimetres);
    const int back = ImperialHeightToCm(shown.feet, shown.inches);
    // The slack covers rounding to a whole inch, the truncation and the two differing factors. For
    // example, 182 cm is shown as 6 ft 0 in and comes back as 183.
    EXPECT_LE(std::abs(back - centimetres), 3) << centimetres << " cm";
    EXPECT_LE(shown.feet, MaxHeightFeet) << centimetres << " cm";
  }
}

} // namespace
