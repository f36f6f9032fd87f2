// A visit's store that the PostgreSQL server gives up because another user changed the same data at
// the same moment (a deadlock, or a change it could not fit in) runs again from its start, a bounded
// number of times, and stores the visit once and whole; other failures are not tried again. The
// server's refusals are raised by triggers with the server's own codes.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "support/db_fixture.h"
#include "support/history_visits.h"

namespace {

using testsupport::PerformedBike;
using testsupport::PerformedStrength;
using testsupport::PlannedBike;
using testsupport::PlannedStrength;

constexpr platform::TDateTime kLogin = 46100 + 10.0 / 24;

class VisitStoreConflictTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    card_ = testsupport::StoreHistoryMember(dm(), "CONFLICT", "Carl", "Conflict");
    ASSERT_GT(card_.CardID, 0);
    exec("SET client_min_messages = warning"); // the cases drop what they may not have made
    exec("CREATE SEQUENCE qeldb_tries");
  }

  // From now on the first `failures` firings of `trigger` (a CREATE TRIGGER statement calling
  // qeldb_refuse()) fail with the server's code `code`; each firing is counted.
  void refuse(const QString& code, int failures, const QString& trigger) {
    exec(
        QStringLiteral("CREATE FUNCTION qeldb_refuse() RETURNS trigger AS $$ BEGIN IF nextval('qeldb_tries') "
                       "<= %1 THEN RAISE EXCEPTION 'refused with %2' USING ERRCODE = '%2'; END IF; RETURN "
                       "NULL; END; $$ LANGUAGE plpgsql")
            .arg(failures)
            .arg(code));
    exec(trigger);
  }

  int firings() {
    return scalar("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM qeldb_tries").toInt();
  }

  VisitData login() {
    VisitData visit;
    visit.Card = &card_;
    visit.PersonID = card_.PersonID;
    visit.Login = kLogin;
    visit.StartHour = 6;
    visit.EndHour = 22;
    dm().SaveVisit(visit, true);
    return visit;
  }

  // The visit's exercises: two strength machines named in the order 12, 11, and a bike.
  bool storeExercises(int visitID) {
    std::vector<Qel_Training_Exercise> planned{PlannedStrength("Row", 12, 0, {{40, 10, 120}, {45, 8, 125}}),
                                               PlannedStrength("Curl", 11, 1, {{20, 12, 110}})};
    std::vector<Qel_Performed_Exercise> performed{
        PerformedStrength("Row", 12, 0, {{40, 10, 130}, {45, 7, 140}}),
        PerformedStrength("Curl", 11, 1, {{20, 11, 120}})};
    std::vector<Monark_Training_Exercise> bikes{PlannedBike("Ride", 9, 2, {{2, 60, 5, 130}})};
    std::vector<Monark_Performed_Exercise> bikesDone{PerformedBike("Ride", 9, 2, {{2, 58, 5, 140, 132}})};
    return dm().SaveVisitExercises(visitID, card_, bikes, bikesDone, planned, performed);
  }

  int rowsOfVisit(const char* table, int visitID) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VisitID = :v").arg(QLatin1String(table)),
                  {{"v", visitID}})
        .toInt();
  }
  int setsOfVisit(const char* sets, const char* exercises, const char* key, int visitID) {
    return scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM %1 S INNER JOIN %2 E ON (E.%3 = S.%3) WHERE E.VisitID = :v")
                      .arg(QLatin1String(sets), QLatin1String(exercises), QLatin1String(key)),
                  {{"v", visitID}})
        .toInt();
  }

  // The exercises of the visit stored once: every row once, and each summary holding each of them once.
  void expectStoredOnce(int visitID) {
    EXPECT_EQ(rowsOfVisit("ExercC", visitID), 2);
    EXPECT_EQ(setsOfVisit("ExercCSets", "ExercC", "ExercCID", visitID), 3);
    EXPECT_EQ(rowsOfVisit("ExercP", visitID), 2);
    EXPECT_EQ(setsOfVisit("ExercPSets", "ExercP", "ExercPID", visitID), 3);
    EXPECT_EQ(rowsOfVisit("ExercCM", visitID), 1);
    EXPECT_EQ(rowsOfVisit("ExercPM", visitID), 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM ((SELECT MachineKey, NOfSets, NOfReps, LoadSum, LoadCount FROM "
               "MachUsage WHERE NOfSets <> 0) EXCEPT ALL (SELECT P.MachineID, COUNT(*), SUM(S.NOfReps), "
               "SUM(S.Load), COUNT(S.Load) FROM ExercPSets S INNER JOIN ExercP P ON (P.ExercPID = "
               "S.ExercPID) GROUP BY P.MachineID)) X")
            .toInt(),
        0);
    EXPECT_EQ(scalar("SELECT SUM(NOfSets) FROM MachUsage").toInt(), 3);
    // The visit history summary's records are the ones the summary made afresh from the tables has.
    const std::vector<QStringList> kept = historyRecords(visitID);
    std::vector<QStringList> remade;
    {
      platform::Transaction rolledBack(db());
      Schema::InstallVisitHistory(db());
      remade = historyRecords(visitID);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept, remade);
    EXPECT_EQ(std::count_if(kept[1].begin(), kept[1].end(),
                            [](const QString& record) { return record.startsWith(u'S'); }),
              3)
        << kept[1].join(u';').toStdString();
    // The bike summary pairs the planned ride with the one ride done.
    EXPECT_EQ(
        scalar("SELECT Performed FROM BikeHist WHERE VisitID = :v", {{"v", visitID}}).toString().count(u';'),
        1);
    // Keys handed out once, and every counter above the keys it gave.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT ExercPID) FROM ExercP").toInt(),
              scalar("SELECT COUNT(*) FROM ExercP").toInt());
    EXPECT_GT(scalar("SELECT NextKey FROM SKeys WHERE TableName = 'ExercP'").toInt(),
              scalar("SELECT MAX(ExercPID) FROM ExercP").toInt());
    EXPECT_GT(scalar("SELECT NextKey FROM SKeys WHERE TableName = 'ExercC'").toInt(),
              scalar("SELECT MAX(ExercCID) FROM ExercC").toInt());
  }

  void expectNothingStored(int visitID) {
    for (const char* table : {"ExercC", "ExercP", "ExercCM", "ExercPM"})
      EXPECT_EQ(rowsOfVisit(table, visitID), 0) << table;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercCSets").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercPSets").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COALESCE(SUM(NOfSets), 0) FROM MachUsage").toInt(), 0);
    EXPECT_EQ(
        scalar("SELECT Planned || Performed FROM VisitHist WHERE VisitID = :v", {{"v", visitID}}).toString(),
        QString());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BikeHist").toInt(), 0);
  }

  // The records of the visit's summary row (planned, performed), sorted.
  std::vector<QStringList> historyRecords(int visitID) {
    platform::DbQuery query(db());
    query.prepare("SELECT Planned, Performed FROM VisitHist WHERE VisitID = :v").bind(":v", visitID).exec();
    std::vector<QStringList> records;
    if (query.next()) {
      for (int column = 0; column < 2; ++column) {
        QStringList texts = query.text(column).split(u';', Qt::SkipEmptyParts);
        texts.sort();
        records.push_back(texts);
      }
    }
    return records;
  }

  MemberCard card_;
};

constexpr const char* kDeadlock = "40P01";
constexpr const char* kSerialization = "40001";

struct StoreCase {
  const char* what;
  const char* code;
  int failures;
  // The trigger that refuses, as CREATE TRIGGER calling qeldb_refuse().
  const char* trigger;
  bool stored;
  int firings;
};

TEST_P(VisitStoreConflictTest, AStoreThatTheServerGivesUpForAConflictRunsAgainAndStoresTheVisitOnce) {
  const StoreCase cases[] = {
      {"a deadlock at the performed sets", kDeadlock, 1,
       "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()",
       true, 2},
      {"three serialization failures at the performed sets", kSerialization, 3,
       "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()",
       true, 4},
      {"a deadlock at the ride done", kDeadlock, 1,
       "CREATE TRIGGER refuse AFTER INSERT ON ExercPM FOR EACH ROW EXECUTE FUNCTION qeldb_refuse()", true, 2},
      {"a serialization failure at the commit", kSerialization, 1,
       "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON ExercC DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
       "EXECUTE FUNCTION qeldb_refuse()",
       true, 3}, // two planned exercises fire it at each commit, the first one refuses
      {"a deadlock at every try", kDeadlock, 1000,
       "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()",
       false, TDMForm::kDefaultConflictAttempts},
      {"a check that fails, which no new try mends", "23514", 1,
       "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()",
       false, 1},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    exec("TRUNCATE ExercC, ExercCSets, ExercP, ExercPSets, ExercCM, ExercPM, Visits");
    exec("DROP TRIGGER IF EXISTS refuse ON ExercPSets");
    exec("DROP TRIGGER IF EXISTS refuse ON ExercPM");
    exec("DROP TRIGGER IF EXISTS refuse ON ExercC");
    exec("DROP FUNCTION IF EXISTS qeldb_refuse()");
    exec("ALTER SEQUENCE qeldb_tries RESTART");
    const VisitData visit = login();
    refuse(QLatin1String(c.code), c.failures, QLatin1String(c.trigger));
    std::optional<platform::DbError> failure;
    try {
      EXPECT_TRUE(storeExercises(visit.VisitID));
    } catch (const platform::DbError& error) {
      failure = error;
    }
    EXPECT_EQ(firings(), c.firings);
    if (c.stored) {
      EXPECT_FALSE(failure) << failure->message().toStdString();
      expectStoredOnce(visit.VisitID);
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->serverCode(), QLatin1String(c.code));
    EXPECT_EQ(failure->isConflict(), c.code == QLatin1String(kDeadlock));
    if (failure->isConflict()) {
      // A plain message, the server's own text after it.
      EXPECT_TRUE(failure->message().startsWith(
          QLatin1String("Other users of the database were changing the same data at the same moment")))
          << failure->message().toStdString();
      EXPECT_TRUE(failure->message().contains(QStringLiteral("%1 times in a row").arg(c.firings)));
      EXPECT_TRUE(failure->message().contains(QLatin1String("refused with 40P01")));
    } else {
      EXPECT_TRUE(failure->message().contains(QLatin1String("refused with 23514")))
          << failure->message().toStdString();
    }
    expectNothingStored(visit.VisitID);
  }
}

TEST_P(VisitStoreConflictTest, AConflictInsideTheCallersTransactionGoesToTheCallerAtOnce) {
  const VisitData visit = login();
  refuse(
      QLatin1String(kDeadlock), 1,
      "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()");
  {
    // The server has undone the caller's own statements too: only the caller can run them again.
    platform::Transaction callers(db());
    try {
      storeExercises(visit.VisitID);
      ADD_FAILURE() << "the store went through";
    } catch (const platform::DbError& error) {
      EXPECT_TRUE(error.isConflict());
      EXPECT_TRUE(error.message().startsWith(
          QLatin1String("Another user of the database was changing the same data at the same moment")))
          << error.message().toStdString();
    }
  }
  EXPECT_EQ(firings(), 1);
  expectNothingStored(visit.VisitID);
  // Tried again by the caller, as a whole, it goes through.
  EXPECT_TRUE(storeExercises(visit.VisitID));
  expectStoredOnce(visit.VisitID);
}

TEST_P(VisitStoreConflictTest, TheLoginAndTheLogoutRunAgainAfterAConflict) {
  refuse(
      QLatin1String(kDeadlock), 1,
      "CREATE TRIGGER refuse AFTER INSERT OR UPDATE ON Visits FOR EACH ROW EXECUTE FUNCTION qeldb_refuse()");
  VisitData visit = login();
  EXPECT_EQ(firings(), 2);
  // One row, under the key of the try that went through; the failed try's key stays unused.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Visits").toInt(), 1);
  EXPECT_EQ(scalar("SELECT VisitID FROM Visits").toInt(), visit.VisitID);
  EXPECT_EQ(scalar("SELECT NextKey FROM SKeys WHERE TableName = 'Visits'").toInt(), visit.VisitID + 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist").toInt(), 1);

  exec("ALTER SEQUENCE qeldb_tries RESTART");
  visit.Logout = kLogin + 1.0 / 24;
  visit.Comments = QStringLiteral("good day");
  EXPECT_TRUE(dm().SaveVisit(visit, false));
  EXPECT_EQ(firings(), 2);
  EXPECT_EQ(scalar("SELECT Comments FROM Visits").toString(), QStringLiteral("good day"));
  EXPECT_EQ(scalar("SELECT Comments FROM VisitHist").toString(), QStringLiteral("good day"));
}

TEST_P(VisitStoreConflictTest, OneAttemptGivesTheConflictUpAtOnce) {
  const VisitData visit = login();
  refuse(
      QLatin1String(kSerialization), 1,
      "CREATE TRIGGER refuse AFTER INSERT ON ExercPSets FOR EACH STATEMENT EXECUTE FUNCTION qeldb_refuse()");
  dm().SetConflictAttempts(0); // taken as 1
  EXPECT_EQ(dm().ConflictAttempts(), 1);
  try {
    storeExercises(visit.VisitID);
    ADD_FAILURE() << "the store went through";
  } catch (const platform::DbError& error) {
    EXPECT_TRUE(error.isConflict());
    EXPECT_TRUE(error.message().contains(QLatin1String("gave this operation up once")))
        << error.message().toStdString();
  }
  EXPECT_EQ(firings(), 1);
  expectNothingStored(visit.VisitID);
}

// The codes are the PostgreSQL server's; SQLite lets one writer at a time into the database.
INSTANTIATE_TEST_SUITE_P(Engines, VisitStoreConflictTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
