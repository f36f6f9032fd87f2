// The machine usage summary: kept exact by the schema's triggers whoever writes the performed sets,
// made for a database that lacks it, and the full aggregate when a database has none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "support/db_fixture.h"

namespace {

// The usage as the aggregate over every performed set gives it, computed here independently of the
// program's statistics code.
struct Usage {
  // COUNT(*) takes in every joined set, also one whose load or repetitions are NULL.
  qlonglong sets = 0;
  qlonglong repetitions = 0;
  // AVG leaves NULL loads out of both sum and count; a machine whose sets all lack a load gives
  // NULL, which is read as 0.
  double averageLoad = 0;
};
using UsageByMachine = std::map<int, Usage>;

// The stored visits are the same for all tests here. The usual check is to change the tables with
// plain SQL or through dm(), then compare the program's statistics with an aggregate worked out
// from the rows.
class MachineUsageTest : public testsupport::DbFixture {
protected:
  // A failed or skipped base SetUp ends only its own function, so it is checked here before
  // anything is stored.
  void SetUp() override {
    DbFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    storeBaseVisits();
  }

  // The inner join decides what counts: a set whose exercise is missing, or an exercise without
  // sets, adds nothing, and a machine left without sets has no entry at all.
  UsageByMachine aggregateOfEverySet() {
    platform::DbQuery query(db());
    query.run("SELECT P.MachineID, COUNT(*), SUM(S.NOfReps), AVG(S.Load) FROM ExercP P "
              "INNER JOIN ExercPSets S ON (S.ExercPID = P.ExercPID) GROUP BY P.MachineID");
    UsageByMachine usage;
    // A NULL or text machine number reads as 0, and 30.5 as 30. The figures are assigned, not
    // added, so a test's data must not hold two groups with one whole part, such as 30 and 30.5.
    while (query.next()) {
      // A machine number is read as every reader of the tables reads a number: its whole part.
      Usage& machine = usage[static_cast<int>(std::trunc(query.value(0).toDouble()))];
      machine.sets = query.value(1).toLongLong();
      machine.repetitions = query.value(2).toLongLong();
      machine.averageLoad = query.value(3).toDouble();
    }
    return usage;
  }

  // LoadMachineStatistics must return false exactly when no set counts. The equal sizes together
  // with the lookup of each expected machine make the two key sets equal, so a machine that lost
  // its last set must not linger with zero figures.
  void expectStatisticsEqualTheAggregate() {
    const UsageByMachine expected = aggregateOfEverySet();
    MachineStatistics machines;
    EXPECT_EQ(dm().LoadMachineStatistics(machines), !expected.empty());
    ASSERT_EQ(machines.size(), expected.size());
    for (const auto& [machine, usage] : expected) {
      SCOPED_TRACE(machine);
      // Looked up with count first, because operator[] would quietly add an empty entry for a
      // missing machine.
      ASSERT_EQ(machines.count(machine), 1u);
      EXPECT_EQ(machines[machine].NOfSets, usage.sets);
      EXPECT_EQ(machines[machine].NOfReps, usage.repetitions);
      EXPECT_FLOAT_EQ(machines[machine].Avg_Load, static_cast<float>(usage.averageLoad));
    }
  }

  bool hasSummary() { return platform::findTable(db(), Schema::kMachineUsageTable).has_value(); }

  // Visit 1 of person A stored the way the desk stores it; visits 2 and 3 of person B by hand, with a
  // set without load and one without repetitions.
  void storeBaseVisits() {
    exec("INSERT INTO Persons (ID, LastName) VALUES ('AAAAAAAA', 'A')");
    exec("INSERT INTO Persons (ID, LastName) VALUES ('BBBBBBBB', 'B')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (1, 'AAAAAAAA', '0')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (2, 'BBBBBBBB', '0')");
    // Only the fields the two saves are given here are filled; the card row itself was inserted
    // above under the same number.
    card_.CardID = 1;
    card_.PersonID = "AAAAAAAA";
    VisitData visit;
    visit.Card = &card_;
    visit.PersonID = card_.PersonID;
    visit.Login = platform::EncodeDate(2025, 3, 3) + platform::EncodeTime(17, 0, 0);
    dm().SaveVisit(visit, true);
    // Read after the save, which puts the new visit's key there. It is taken again at every call,
    // since the change cases store the visits anew.
    deskVisit_ = visit.VisitID;
    std::vector<Monark_Training_Exercise> noBikes;
    std::vector<Monark_Performed_Exercise> noBikesDone;
    std::vector<Qel_Training_Exercise> planned;
    std::vector<Qel_Performed_Exercise> performed;
    // Machines 10, 11 and 12 get 2, 3 and 4 sets. The first two figures of set s are 30 + 5s + e
    // and 8 + s, so exercise 1 holds 31, 36, 41 and 8, 9, 10.
    for (int e = 0; e < 3; ++e) {
      Qel_Performed_Exercise exercise;
      exercise.name = QStringLiteral("Exercise %1").arg(e);
      exercise.machineID = qint16(10 + e);
      exercise.index = qint16(e);
      exercise.numberOfSets = qint16(2 + e);
      exercise.active = 1;
      for (int s = 0; s < exercise.numberOfSets; ++s)
        exercise.sets[s] = {std::uint8_t(30 + 5 * s + e), std::uint8_t(8 + s), 150, 130,
                            QStringLiteral("01:00")};
      performed.push_back(exercise);
    }
    ASSERT_TRUE(dm().SaveVisitExercises(deskVisit_, card_, noBikes, noBikesDone, planned, performed));

    // The keys given by hand start far above those counted up from 1 for the desk's own rows, so
    // the two kinds do not meet although the base visits are stored many times.
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (1002, 2)");
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (1003, 2)");
    // Machine 10 is shared with the desk's visit, and machine 20 spans two visits. Machine 20 ends
    // with 3 sets, 0 + 7 + 9 = 16 repetitions and an average load of (60 + 61 + 62) / 3 = 61.
    exec("INSERT INTO ExercP VALUES (2001, 1002, 10, 'Exercise 0', 2, 0)");
    exec("INSERT INTO ExercP VALUES (2002, 1002, 20, 'Exercise 9', 2, 1)");
    exec("INSERT INTO ExercP VALUES (2003, 1003, 20, 'Exercise 9', 1, 0)");
    exec("INSERT INTO ExercPSets VALUES (2001, 0, 41, 10, 1, 1, '00:10')");
    exec("INSERT INTO ExercPSets VALUES (2001, 1, NULL, 12, 1, 1, '00:10')");
    exec("INSERT INTO ExercPSets VALUES (2002, 0, 60, NULL, 1, 1, '00:10')");
    exec("INSERT INTO ExercPSets VALUES (2002, 1, 61, 7, 1, 1, '00:10')");
    exec("INSERT INTO ExercPSets VALUES (2003, 0, 62, 9, 1, 1, '00:10')");
  }

  MemberCard card_;
  int deskVisit_ = 0;
};

// --- Every way the sets change ---------------------------------------------------------------------

// The cases change the database from outside the fixture.
class MachineUsageChangeTest : public MachineUsageTest {
public:
  using MachineUsageTest::db;
  using MachineUsageTest::deskVisit_;
  using MachineUsageTest::dm;
  using MachineUsageTest::exec;
  using MachineUsageTest::isPostgres;
};

// One change to the base visits, with the text that names it in a failure message.
struct ChangeCase {
  const char* name;
  // A lambda in the table is no member of the fixture, so it is handed the test object and reaches
  // it through the names made public above.
  std::function<void(MachineUsageChangeTest&)> change;
};

// No case states its expected figures: the aggregate over the rows as they stand after the change
// is the expectation, so a new case needs only a name and a change.
TEST_P(MachineUsageChangeTest, SummaryEqualsTheAggregateAfterEveryKindOfChange) {
  const ChangeCase cases[] = {
      {"the stored visits as they are", [](MachineUsageChangeTest&) {}},
      {"a set inserted",
       [](MachineUsageChangeTest& t) {
         t.exec("INSERT INTO ExercPSets VALUES (2003, 1, 70, 5, 1, 1, '00:10')");
       }},
      {"a set without load inserted",
       [](MachineUsageChangeTest& t) {
         // Such a set raises the count of sets but must leave the repetitions and the average as
         // they were.
         t.exec("INSERT INTO ExercPSets VALUES (2003, 2, NULL, NULL, 1, 1, '00:10')");
       }},
      {"a set deleted",
       [](MachineUsageChangeTest& t) {
         // Takes away the only load of exercise 2001 and leaves its set without load, so the sets
         // and the loads of an exercise must be counted apart.
         t.exec("DELETE FROM ExercPSets WHERE ExercPID = 2001 AND SetIndex = 0");
       }},
      {"the visit deleted by the desk", [](MachineUsageChangeTest& t) { t.dm().DeleteVisit(t.deskVisit_); }},
      {"a hand-made visit deleted by the desk", [](MachineUsageChangeTest& t) { t.dm().DeleteVisit(1002); }},
      {"the person's data removed", [](MachineUsageChangeTest& t) { t.dm().DeletePersonData("BBBBBBBB"); }},
      {"load and repetitions updated, one load to NULL",
       [](MachineUsageChangeTest& t) {
         // The three updates take a load from number to number, from number to NULL and from NULL
         // to number. Machine 20 ends with 3 sets, 1 + 1 + 9 = 11 repetitions and the average of
         // 63 and 64, which is 63.5.
         t.exec("UPDATE ExercPSets SET Load = Load + 3, NOfReps = 1 WHERE ExercPID = 2002");
         t.exec("UPDATE ExercPSets SET Load = NULL WHERE ExercPID = 2003");
         t.exec("UPDATE ExercPSets SET Load = 50 WHERE ExercPID = 2001 AND Load IS NULL");
       }},
      {"a set moved to an exercise of another machine",
       [](MachineUsageChangeTest& t) {
         // Index 5 is free in exercise 2002, which has sets 0 and 1. The set leaves machine 10 and
         // joins machine 20, whose average becomes (41 + 60 + 61 + 62) / 4 = 56.
         t.exec("UPDATE ExercPSets SET ExercPID = 2002, SetIndex = 5 WHERE ExercPID = 2001 AND SetIndex = 0");
       }},
      {"a set moved to no exercise",
       [](MachineUsageChangeTest& t) {
         // No exercise has key 9999, so the set belongs to no machine and machine 20 keeps only
         // the two sets of exercise 2002.
         t.exec("UPDATE ExercPSets SET ExercPID = 9999 WHERE ExercPID = 2003");
       }},
      {"an exercise moved to another machine",
       [](MachineUsageChangeTest& t) { t.exec("UPDATE ExercP SET MachineID = 30 WHERE ExercPID = 2002"); }},
      {"an exercise moved to a machine that has sets",
       [](MachineUsageChangeTest& t) { t.exec("UPDATE ExercP SET MachineID = 10 WHERE ExercPID = 2003"); }},
      {"an exercise without machine",
       [](MachineUsageChangeTest& t) { t.exec("UPDATE ExercP SET MachineID = NULL WHERE ExercPID = 2002"); }},
      {"a machine number stored as text or fraction by another program",
       [](MachineUsageChangeTest& t) {
         if (t.isPostgres())
           return; // the column takes numbers only
         // The text counts under machine 0 and the fraction under machine 30, which leaves machine
         // 20 without any set.
         t.exec("UPDATE ExercP SET MachineID = 'x7' WHERE ExercPID = 2002");
         t.exec("UPDATE ExercP SET MachineID = 30.5 WHERE ExercPID = 2003");
       }},
      {"an exercise's name changed",
       [](MachineUsageChangeTest& t) {
         // Touches neither key nor machine, so every figure must stay as it is.
         t.exec("UPDATE ExercP SET ExercName = 'Renamed' WHERE ExercPID = 2002");
       }},
      {"an exercise's key changed",
       [](MachineUsageChangeTest& t) { t.exec("UPDATE ExercP SET ExercPID = 2999 WHERE ExercPID = 2002"); }},
      {"an exercise deleted before its sets",
       [](MachineUsageChangeTest& t) { t.exec("DELETE FROM ExercP WHERE ExercPID = 2001"); }},
      {"sets stored before their exercise",
       [](MachineUsageChangeTest& t) {
         // Until exercise 2004 exists its sets count nowhere. Its insert must then bring both in
         // at once, giving machine 20 five sets and 16 + 8 = 24 repetitions.
         t.exec("INSERT INTO ExercPSets VALUES (2004, 0, 80, 4, 1, 1, '00:10')");
         t.exec("INSERT INTO ExercPSets VALUES (2004, 1, 81, 4, 1, 1, '00:10')");
         t.exec("INSERT INTO ExercP VALUES (2004, 1003, 20, 'Late', 2, 1)");
       }},
      {"every set deleted", [](MachineUsageChangeTest& t) { t.exec("DELETE FROM ExercPSets"); }},
      {"every exercise deleted", [](MachineUsageChangeTest& t) { t.exec("DELETE FROM ExercP"); }},
      {"a change rolled back",
       [](MachineUsageChangeTest& t) {
         // The transaction is never committed, so leaving the lambda undoes it, and the summary
         // has to go back together with the rows.
         platform::Transaction transaction(t.db());
         t.exec("DELETE FROM ExercPSets WHERE ExercPID = 2002");
         t.exec("UPDATE ExercP SET MachineID = 40 WHERE ExercPID = 2001");
       }},
  };
  // The summary is not cleared by hand between cases. Only the triggers on these deletes empty it,
  // so a figure left over from one case shows up in the next.
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the base visits.
    exec("DELETE FROM ExercPSets");
    exec("DELETE FROM ExercP");
    exec("DELETE FROM Visits");
    exec("DELETE FROM Cards");
    exec("DELETE FROM Persons");
    storeBaseVisits();
    // Without the summary the statistics would fall back to the full aggregate and the comparison
    // would hold without testing a trigger.
    ASSERT_TRUE(hasSummary());
    c.change(*this);
    expectStatisticsEqualTheAggregate();
  }
}

// Tests belong to the class they name, so the base fixture's own tests do not run here and are
// instantiated separately at the end.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(MachineUsageChangeTest);

// --- Reading the summary, the fallback and older databases ----------------------------------------

TEST_P(MachineUsageTest, StatisticsComeFromTheSummaryWhenItIsThere) {
  ASSERT_TRUE(hasSummary());
  // A figure only the summary holds shows that the statistics read it.
  exec("UPDATE MachUsage SET NOfSets = 999 WHERE MachineKey = 20");
  MachineStatistics machines;
  ASSERT_TRUE(dm().LoadMachineStatistics(machines));
  // The stored rows hold three sets for machine 20, so an aggregate would have given 3.
  EXPECT_EQ(machines[20].NOfSets, 999);
}

TEST_P(MachineUsageTest, ExercisesWithoutMachineCountUnderMachineZero) {
  exec("UPDATE ExercP SET MachineID = NULL WHERE ExercPID = 2002");
  MachineStatistics machines;
  ASSERT_TRUE(dm().LoadMachineStatistics(machines));
  ASSERT_EQ(machines.count(0), 1u);
  // Exercise 2002 has two sets: NULL and 7 repetitions make 7, and loads 60 and 61 average 60.5.
  EXPECT_EQ(machines[0].NOfSets, 2);
  EXPECT_EQ(machines[0].NOfReps, 7);
  EXPECT_FLOAT_EQ(machines[0].Avg_Load, 60.5f);
}

TEST_P(MachineUsageTest, WithoutTheSummaryTheStatisticsAggregateEverySet) {
  Schema::DropMachineUsage(db());
  ASSERT_FALSE(hasSummary());
  // This also shows that the drop took the triggers along: one still writing to the missing table
  // would make the insert fail.
  exec("INSERT INTO ExercPSets VALUES (2003, 1, 70, 5, 1, 1, '00:10')");
  expectStatisticsEqualTheAggregate();
  exec("DELETE FROM ExercPSets");
  MachineStatistics machines;
  EXPECT_FALSE(dm().LoadMachineStatistics(machines));
  Schema::DropMachineUsage(db()); // nothing left to drop
}

TEST_P(MachineUsageTest, AnOlderDatabaseGetsASummaryOfItsStoredSetsThatStaysExact) {
  Schema::DropMachineUsage(db());
  // Written while there are no triggers: the summary must come from the rows themselves.
  exec("INSERT INTO ExercP VALUES (2005, 1003, 50, 'Old', 2, 2)");
  exec("INSERT INTO ExercPSets VALUES (2005, 0, 90, 3, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (2005, 1, NULL, 3, 1, 1, '00:10')");
  // Machine 50 must come out with 2 sets, 6 repetitions and an average of 90, since the NULL load
  // does not count.
  Schema::InstallMachineUsage(db());
  ASSERT_TRUE(hasSummary());
  expectStatisticsEqualTheAggregate();
  // The changes from here on reach the summary only if the install made the triggers as well as
  // the table. Machine 50 goes to 3 sets and an average of (90 + 10) / 2 = 50.
  exec("INSERT INTO ExercPSets VALUES (2005, 2, 10, 3, 1, 1, '00:10')");
  dm().DeleteVisit(deskVisit_);
  expectStatisticsEqualTheAggregate();
  // Made again over a summary that is there, it neither doubles nor loses a set.
  Schema::InstallMachineUsage(db());
  expectStatisticsEqualTheAggregate();
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(MachineUsageTest);

} // namespace
