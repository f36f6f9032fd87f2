/*
 * Checks the string table's order, its empty answer for an unknown number and its paired country
 * names.
 */
#include "core/strtable.h"

#include <gtest/gtest.h>

bool StrTableIsSorted();

namespace {

TEST(StringTable, IsSortedWithoutDuplicates) { EXPECT_TRUE(StrTableIsSorted()); }

TEST(StringTable, UnknownNumberGivesEmptyText) {
  EXPECT_TRUE(LoadStr(1).isEmpty());
  EXPECT_FALSE(HasStr(1));
}

TEST(StringTable, CountryNamesArePairs) {
  int pairs = 0;
  // Odd numbers lead each pair: (50473 - 50001) / 2 + 1 = 237 pairs.
  for (int id = 50001; id <= 50473; id += 2) {
    ASSERT_TRUE(HasStr(id)) << id;
    EXPECT_EQ(LoadStr(id), LoadStr(id + 1)) << id;
    ++pairs;
  }
  EXPECT_EQ(pairs, 237);
  EXPECT_EQ(LoadStr(50001), "Afghanistan");
  EXPECT_EQ(LoadStr(50473), "Zimbabwe");
}

} // namespace
