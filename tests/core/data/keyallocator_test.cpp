#include <gtest/gtest.h>

#include <set>

#include "core/data/keyallocator.h"
#include "support/db_fixture.h"

namespace {

class SKeyCtrlTest : public testsupport::DbFixture {
protected:
  QVariant storedNextKey(const QString& table) {
    return scalar("SELECT NextKey FROM SKeys WHERE TableName = :T", {{"T", table}});
  }
};

struct CounterCase {
  const char* name;
  QVariant stored; // invalid: no counter row
  int expectedKey;
  int expectedStored;
};

TEST_P(SKeyCtrlTest, AllocatesFromTheStoredCounter) {
  static const CounterCase cases[] = {
      {"NoRowStartsAtOne", QVariant(), 1, 2},
      {"ZeroCountsAsOne", QVariant(0), 1, 2},
      {"NullCountsAsOne", QVariant(QMetaType::fromType<int>()), 1, 2},
      {"StoredValueIsTheKey", QVariant(57), 57, 58},
      {"NegativeCountsAsOne", QVariant(-5), 1, 2},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM SKeys");
    if (c.stored.isValid()) {
      exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('Visits', :N)", {{"N", c.stored}});
    }
    EXPECT_EQ(dm().NextKey("Visits"), c.expectedKey);
    EXPECT_EQ(storedNextKey("Visits").toInt(), c.expectedStored);
    EXPECT_EQ(dm().NextKey("Visits"), c.expectedKey + 1);
  }
}

TEST_P(SKeyCtrlTest, TableNamesNeverShareACounter) {
  exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('Cards', 10)");
  EXPECT_EQ(dm().NextKey("Cards"), 10);
  EXPECT_EQ(dm().NextKey("TrProgs"), 1);
  EXPECT_EQ(dm().NextKey("Cards"), 11);
  EXPECT_EQ(dm().NextKey("ExercC"), 1);
  EXPECT_EQ(dm().NextKey("ExercP"), 1);
  EXPECT_EQ(dm().NextKey("TrProgs"), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKeys").toInt(), 4);
}

TEST_P(SKeyCtrlTest, TwoConnectionsNeverGetTheSameKey) {
  // A second desk on the same database, through the same alias.
  {
    QSqlDatabase other = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                platform::OpenMode::Existing, "second_desk");
    CQelSKeyCtrl secondDesk(other);
    std::set<int> keys;
    for (int i = 0; i < 20; ++i) {
      keys.insert(dm().NextKey("Visits"));
      keys.insert(secondDesk.GetNextKey("Visits"));
    }
    EXPECT_EQ(keys.size(), 40u);
    EXPECT_EQ(*keys.begin(), 1);
    EXPECT_EQ(*keys.rbegin(), 40);
  }
  platform::closeDatabase("second_desk");
}

TEST_P(SKeyCtrlTest, AFailedAllocationYieldsZeroAndLeavesTheCounter) {
  exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('Cards', 2147483647)");
  CQelSKeyCtrl allocator(db());
  EXPECT_EQ(allocator.GetNextKey("Cards"), 0);
  EXPECT_FALSE(allocator.LastError().isEmpty());
  EXPECT_EQ(storedNextKey("Cards").toLongLong(), 2147483647LL);
  // The allocator goes on working for other tables after a failure.
  EXPECT_EQ(allocator.GetNextKey("Visits"), 1);
  EXPECT_TRUE(allocator.LastError().isEmpty());
}

TEST_P(SKeyCtrlTest, NextKeyTurnsAFailedAllocationIntoAnError) {
  exec("DROP TABLE SKeys");
  try {
    dm().NextKey("Cards");
    FAIL() << "a key was handed out";
  } catch (const platform::DbError& error) {
    EXPECT_TRUE(error.message().contains("Cards")) << error.message().toStdString();
  }
}

TEST_P(SKeyCtrlTest, AllocationInsideACallersTransactionIsUndoneWithIt) {
  {
    platform::Transaction transaction(db());
    EXPECT_EQ(dm().NextKey("Visits"), 1);
  }
  EXPECT_EQ(dm().NextKey("Visits"), 1);
}

TEST_P(SKeyCtrlTest, TheConstructorChecksTheTable) {
  exec("DROP TABLE SKeys");
  EXPECT_THROW(CQelSKeyCtrl{db()}, platform::DbError);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(SKeyCtrlTest);

} // namespace
