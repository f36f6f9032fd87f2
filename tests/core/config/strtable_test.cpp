/*
 * Checks the numbered string table through its lookups: the entries are sorted without duplicates,
 * an unknown number gives empty text, the country names come in equal pairs, and chosen entries
 * hold their exact text. The exact texts are parameterized cases, so a new one needs only another
 * entry in the list at the end.
 */
#include "core/config/strtable.h"

#include <gtest/gtest.h>

// Declared at global scope, because inside the unnamed namespace below it would name a different
// function and fail to link.
bool StrTableIsSorted();

namespace {

TEST(StringTable, IsSortedWithoutDuplicates) { EXPECT_TRUE(StrTableIsSorted()); }

TEST(StringTable, UnknownNumberGivesEmptyText) {
  EXPECT_TRUE(LoadStr(1).isEmpty());
  EXPECT_FALSE(HasStr(1));
}

TEST(StringTable, CountryNamesArePairs) {
  int pairs = 0;
  for (int id = 50001; id <= 50473; id += 2) {
    ASSERT_TRUE(HasStr(id)) << id;
    EXPECT_EQ(LoadStr(id), LoadStr(id + 1)) << id;
    ++pairs;
  }
  // (50473 - 50001) / 2 + 1 = 237, so changing either bound of the loop means changing this count
  // too.
  EXPECT_EQ(pairs, 237);
  EXPECT_EQ(LoadStr(50001), "Afghanistan");
  EXPECT_EQ(LoadStr(50473), "Zimbabwe");
}

struct ExactTextCase {
  const char* name;
  int id;
  const char* text; // UTF-8, as shown
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ExactTextCase& c, std::ostream* os) { *os << c.name; }

class StringTableText : public ::testing::TestWithParam<ExactTextCase> {};

TEST_P(StringTableText, IsExact) {
  const ExactTextCase& c = GetParam();
  ASSERT_TRUE(HasStr(c.id)) << c.id;
  EXPECT_EQ(LoadStr(c.id), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringTableText,
    ::testing::Values(
        ExactTextCase{"FirstMessage", 6001, "Please enter group name."},
        ExactTextCase{
            "TabsInAliasMessage", 6203,
            "The Selected database alias could not be recognized as a QELDB alias. Possible reasons:\n"
            "\t-misconfigured alias, or\n\t-missing table(s)."},
        ExactTextCase{"LastRemovalQuestionPart", 6307, "' to group '"},
        ExactTextCase{"InsertExerciseCaption", 10000, "Insert New Exercise"},
        ExactTextCase{"LeadingLineBreak", 10004, "\nApplication will Terminate."},
        ExactTextCase{"DuplicateExercise", 10023,
                      "Sorry, can't proceed!\nExercise already defined in the list..."},
        ExactTextCase{"ProgramTitle", 10114, "QEL Trevola"},
        ExactTextCase{"NobodyLoggedIn", 10184, "No One Logged"},
        ExactTextCase{"QuotesInsideText", 10230, "Value \"Time Between Sets\" out of limits (6-120) sec"},
        ExactTextCase{"NoDefinedExercises", 10235,
                      "No Defined Exercises were created!\nPlease add any to proceed..."},
        ExactTextCase{"LastNumberedText", 10238, "Load"},
        ExactTextCase{"CountryWithApostrophe", 50103, "Cote D'Ivoire"},
        ExactTextCase{"PreferredCountryDefault", 50143, "Finland"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
