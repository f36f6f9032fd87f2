#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "core/data/keyallocator.h"
#include "core/data/schema.h"
#include "support/db_fixture.h"
#include "support/history_visits.h"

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

struct BlockCase {
  const char* name;
  QVariant stored; // invalid: no counter row
  int count;
  int expectedFirst;
  int expectedStored;
};

// A visit's exercises take their keys as one block: the keys that as many single takes would give.
TEST_P(SKeyCtrlTest, KeysTakenAtOnceAreTheOnesSingleTakesWouldGive) {
  static const BlockCase cases[] = {
      {"NoRowStartsAtOne", QVariant(), 6, 1, 7},
      {"NullCountsAsOne", QVariant(QMetaType::fromType<int>()), 3, 1, 4},
      {"NegativeCountsAsOne", QVariant(-5), 2, 1, 3},
      {"StoredValueIsTheFirst", QVariant(57), 6, 57, 63},
      {"ABlockOfOneIsASingleTake", QVariant(57), 1, 57, 58},
  };
  CQelSKeyCtrl allocator(db());
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM SKeys");
    if (c.stored.isValid()) {
      exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('ExercC', :N)", {{"N", c.stored}});
    }
    EXPECT_EQ(allocator.GetNextKeys("ExercC", c.count), c.expectedFirst)
        << allocator.LastError().toStdString();
    EXPECT_EQ(storedNextKey("ExercC").toInt(), c.expectedStored);
    EXPECT_EQ(dm().NextKey("ExercC"), c.expectedStored);
    EXPECT_EQ(dm().NextKeys("ExercC", 2), c.expectedStored + 1);
    EXPECT_EQ(dm().NextKey("ExercC"), c.expectedStored + 3);
  }
}

TEST_P(SKeyCtrlTest, ABlockThatWouldPassTheLargestKeyIsRefusedAndLeavesTheCounter) {
  exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('ExercP', 2147483644)");
  CQelSKeyCtrl allocator(db());
  EXPECT_EQ(allocator.GetNextKeys("ExercP", 4), 0);
  EXPECT_FALSE(allocator.LastError().isEmpty());
  EXPECT_EQ(storedNextKey("ExercP").toLongLong(), 2147483644LL);
  for (const int count : {0, -1}) {
    EXPECT_EQ(allocator.GetNextKeys("ExercP", count), 0) << count;
    EXPECT_FALSE(allocator.LastError().isEmpty()) << count;
  }
  EXPECT_THROW(dm().NextKeys("ExercP", 4), platform::DbError);
  EXPECT_EQ(storedNextKey("ExercP").toLongLong(), 2147483644LL);
  // The keys up to the largest but one are still handed out, as single takes would hand them out.
  EXPECT_EQ(allocator.GetNextKeys("ExercP", 3), 2147483644) << allocator.LastError().toStdString();
  EXPECT_EQ(allocator.GetNextKeys("ExercP", 1), 0);
}

TEST_P(SKeyCtrlTest, TwoConnectionsTakingBlocksAndSingleKeysNeverShareAKey) {
  {
    QSqlDatabase other = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                platform::OpenMode::Existing, "second_desk");
    CQelSKeyCtrl secondDesk(other);
    std::set<int> keys;
    int handedOut = 0;
    const auto takeBlock = [&](int first, int count) {
      ASSERT_GT(first, 0);
      for (int key = first; key < first + count; ++key)
        keys.insert(key);
      handedOut += count;
    };
    for (int round = 0; round < 10; ++round) {
      takeBlock(dm().NextKeys("ExercP", 6), 6);
      takeBlock(secondDesk.GetNextKey("ExercP"), 1);
      takeBlock(secondDesk.GetNextKeys("ExercP", 3), 3);
      takeBlock(dm().NextKey("ExercP"), 1);
    }
    EXPECT_EQ(keys.size(), std::size_t(handedOut));
    EXPECT_EQ(*keys.begin(), 1);
    EXPECT_EQ(*keys.rbegin(), handedOut);
  }
  platform::closeDatabase("second_desk");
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

TEST_P(SKeyCtrlTest, AKeyTakenInsideACallersTransactionHoldsNoLockOnPostgreSQL) {
  int first = 0;
  {
    platform::Transaction transaction(db());
    first = dm().NextKey("Visits");
    EXPECT_EQ(first, 1);
    if (isPostgres()) {
      // Another desk takes the next key at once: the counter's row is not locked until this
      // transaction ends. Its limit of a few seconds ends the wait if it were.
      platform::DbAlias limited = alias();
      limited.responseTimeoutSeconds = 2;
      {
        QSqlDatabase other = platform::openDatabase(limited, qEnvironmentVariable("PGUSER"), {},
                                                    platform::OpenMode::Existing, "second_desk");
        CQelSKeyCtrl secondDesk(other);
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(secondDesk.GetNextKey("Visits"), 2) << secondDesk.LastError().toStdString();
        EXPECT_LT(waited.elapsed(), 1000);
      }
      platform::closeDatabase("second_desk");
    }
  }
  // SQLite takes the key in the caller's transaction, which undid it; on PostgreSQL it stays taken
  // and is a gap in the keys.
  EXPECT_EQ(dm().NextKey("Visits"), isPostgres() ? 3 : 1);
}

TEST_P(SKeyCtrlTest, TheConstructorChecksTheTable) {
  exec("DROP TABLE SKeys");
  EXPECT_THROW(CQelSKeyCtrl{db()}, platform::DbError);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(SKeyCtrlTest);

// Desks on one PostgreSQL database, each on its own thread and connection.
class SKeyDesksTest : public SKeyCtrlTest {};

TEST_P(SKeyDesksTest, DesksTakingTheFirstKeyOfACounterAtOnceGetDistinctKeys) {
  constexpr int kDesks = 4;
  constexpr int kCounters = 12;
  std::latch connected(kDesks);
  std::vector<std::vector<int>> keys(kDesks, std::vector<int>(kCounters, 0));
  std::vector<QString> errors(kDesks);
  std::vector<std::unique_ptr<std::latch>> starts;
  for (int round = 0; round < kCounters; ++round) {
    starts.push_back(std::make_unique<std::latch>(kDesks));
  }
  std::vector<std::thread> desks;
  for (int desk = 0; desk < kDesks; ++desk) {
    desks.emplace_back([&, desk] {
      const QString connection = QStringLiteral("desk_%1").arg(desk);
      {
        try {
          QSqlDatabase db = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                   platform::OpenMode::Existing, connection);
          CQelSKeyCtrl allocator(db);
          connected.arrive_and_wait();
          for (int round = 0; round < kCounters; ++round) {
            starts[round]->arrive_and_wait(); // all desks ask for the counter's first key together
            keys[desk][round] = allocator.GetNextKey(QStringLiteral("Race%1").arg(round));
            if (keys[desk][round] == 0 && errors[desk].isEmpty()) {
              errors[desk] = allocator.LastError();
            }
          }
        } catch (const platform::DbError& error) {
          errors[desk] = error.message();
        }
      }
      platform::closeDatabase(connection);
    });
  }
  for (std::thread& desk : desks) {
    desk.join();
  }
  for (int desk = 0; desk < kDesks; ++desk) {
    EXPECT_TRUE(errors[desk].isEmpty()) << errors[desk].toStdString();
  }
  for (int round = 0; round < kCounters; ++round) {
    std::set<int> distinct;
    for (int desk = 0; desk < kDesks; ++desk) {
      distinct.insert(keys[desk][round]);
    }
    EXPECT_EQ(distinct, (std::set<int>{1, 2, 3, 4})) << "counter Race" << round;
  }
}

// One desk takes a key and stores a performed exercise of a member's visit while another desk, in
// one transaction, stores a planned exercise of the member's other visit and then takes a key of the
// first desk's kind. The summary's triggers lock the member's pack row for each store; a counter row
// locked until the first desk commits would close the circle, and the server would end one store.
TEST_P(SKeyDesksTest, KeysTakenBetweenStoresOfOneMemberNeverDeadlock) {
  // Packs of two visits: both visits are packed, so that a store of either's exercises locks the
  // member's pack row.
  Schema::InstallVisitHistory(db(), 2);
  MemberCard card = testsupport::StoreHistoryMember(dm(), "ANNAAAAA", "Anna", "Aalto");
  const int visitHere = testsupport::StoreHistoryVisit(dm(), card, 46000.4, 46000.5);
  const int visitThere = testsupport::StoreHistoryVisit(dm(), card, 46001.4, 46001.5);

  std::promise<void> keyTakenHere;
  std::promise<void> storedThere;
  std::promise<void> storedHere;
  QString errorThere;
  std::thread otherDesk([&, keyTaken = keyTakenHere.get_future(), hereDone = storedHere.get_future()] {
    bool signalled = false;
    try {
      QSqlDatabase desk = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                 platform::OpenMode::Existing, "other_desk");
      CQelSKeyCtrl allocator(desk);
      keyTaken.wait();
      platform::Transaction transaction(desk);
      const int planned = allocator.GetNextKey("ExercC");
      platform::DbQuery(desk)
          .prepare("INSERT INTO ExercC (ExercCID, VisitID, MachineID, ExercName, NOfSets, StoreIndex) "
                   "VALUES (:Key, :Visit, 3, 'Leg press', 0, 0)")
          .bind("Key", planned)
          .bind("Visit", visitThere)
          .exec();
      storedThere.set_value();
      signalled = true;
      // Long enough for the first desk's store to wait for this one's lock on the member's pack row.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const int performed = allocator.GetNextKey("ExercP");
      if (performed == 0) {
        throw platform::DbError(allocator.LastError());
      }
      platform::DbQuery(desk)
          .prepare("INSERT INTO ExercP (ExercPID, VisitID, MachineID, ExercName, NOfSets, PerformedIndex) "
                   "VALUES (:Key, :Visit, 3, 'Leg press', 0, 0)")
          .bind("Key", performed)
          .bind("Visit", visitThere)
          .exec();
      transaction.commit();
    } catch (const platform::DbError& error) {
      errorThere = error.message();
    }
    if (!signalled) {
      storedThere.set_value();
    }
    hereDone.wait();
    platform::closeDatabase("other_desk");
  });

  QString errorHere;
  try {
    platform::Transaction transaction(db());
    const int performed = dm().NextKey("ExercP");
    keyTakenHere.set_value();
    storedThere.get_future().wait();
    exec("INSERT INTO ExercP (ExercPID, VisitID, MachineID, ExercName, NOfSets, PerformedIndex) VALUES "
         "(:Key, :Visit, 4, 'Chest press', 0, 0)",
         {{"Key", performed}, {"Visit", visitHere}});
    transaction.commit();
  } catch (const platform::DbError& error) {
    errorHere = error.message();
  }
  storedHere.set_value();
  otherDesk.join();
  EXPECT_TRUE(errorHere.isEmpty()) << errorHere.toStdString();
  EXPECT_TRUE(errorThere.isEmpty()) << errorThere.toStdString();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercP").toInt(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT ExercPID) FROM ExercP").toInt(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercC").toInt(), 1);
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM VisitHistPack K CROSS JOIN LATERAL unnest(K.Rows) U WHERE U.Performed "
             "<> ''")
          .toInt(),
      2);
}

INSTANTIATE_TEST_SUITE_P(Engines, SKeyDesksTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
