// How the statistics write their numbers: ties away from zero on the value as written, 15 significant
// digits for averages.
#include <gtest/gtest.h>

#include "core/training/numbertext.h"

namespace {

struct FixedCase {
  const char* name;
  double value;
  int decimals;
  const char* expected;
};

TEST(NumberText, FixedRoundsHalfAwayFromZero) {
  // The tie is judged on the decimal text of the value. 2.675 is held in binary as slightly less,
  // about 2.67499999999999982, and plain binary rounding would give 2.67 instead of 2.68. The
  // widened 7.2f times 3 is about 21.5999994 and still gives 22. A result of zero drops its minus
  // sign.
  const FixedCase cases[] = {
      {"a half up to the next whole number", 22.5, 0, "23"},
      {"a half of an even number also up", 2.5, 0, "3"},
      {"a negative half away from zero", -2.5, 0, "-3"},
      {"below a half down", 22.4999, 0, "22"},
      {"a tie in the third decimal", 12.125, 2, "12.13"},
      {"a tie whose binary value lies below it", 2.675, 2, "2.68"},
      {"padded to the decimals", 12.25, 2, "12.25"},
      {"a whole number with decimals", 7, 2, "7.00"},
      {"nines carry into a new digit", 99.995, 2, "100.00"},
      {"nines carry to a whole number", 9.6, 0, "10"},
      {"zero", 0, 2, "0.00"},
      {"a small value rounds to zero", 0.004, 2, "0.00"},
      {"a small value rounds up", 0.005, 2, "0.01"},
      {"a negative value that rounds to zero has no sign", -0.004, 2, "0.00"},
      {"a float average widened to double", double(7.2f) * 3, 0, "22"},
      {"a usage of many repetitions", 100 * double(12.25f), 0, "1225"},
      {"a large count", 123456789.5, 0, "123456790"},
  };
  for (const FixedCase& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.name;
}

struct GeneralCase {
  const char* name;
  double value;
  const char* expected;
};

TEST(NumberText, GeneralKeepsFifteenSignificantDigits) {
  // Fifteen digits are counted from the first nonzero one, so 2/3 ends in a rounded 7. Sixteen
  // digits no longer fit: 1234567890123456 rounds to 1.23456789012346 and switches to an exponent,
  // while 123456789012345 stays positional. On the small side 0.0001234 is positional and
  // 0.00001234 becomes 1.234E-5, the exponent without leading zeros.
  const GeneralCase cases[] = {
      {"four visits on three days", 4.0 / 3.0, "1.33333333333333"},
      {"two thirds round up in the last digit", 2.0 / 3.0, "0.666666666666667"},
      {"a whole number has no point", 4, "4"},
      {"zero", 0, "0"},
      {"a half", 0.5, "0.5"},
      {"no trailing zeros", 2.25, "2.25"},
      {"a long count", 123456, "123456"},
      {"a value of sixteen digits rounds", 1234567890123456.0, "1.23456789012346E+15"},
      {"fifteen digits stay positional", 123456789012345.0, "123456789012345"},
      {"a tiny value", 0.00001234, "1.234E-5"},
      {"a small value stays positional", 0.0001234, "0.0001234"},
      {"a negative value", -1.0 / 3.0, "-0.333333333333333"},
  };
  for (const GeneralCase& c : cases)
    EXPECT_EQ(FormatGeneral(c.value), QString::fromLatin1(c.expected)) << c.name;
}

} // namespace
