// The bike history summary: kept exact by the triggers after every kind of change to the planned and
// performed bike tables, so that a person's bike history read from it equals the one read by joining the
// tables themselves; made for a database that has rows; its damaged records end their column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "summary_fixture.h"
#include "support/history_visits.h"

namespace {

using testsupport::PerformedBike;
using testsupport::PlannedBike;
using testsupport::StoreHistoryVisit;

platform::TDateTime at(int day, int hour) {
  return platform::EncodeDate(2025, 5, day) + platform::EncodeTime(hour, 0, 0);
}

// Everything the bike history holds, as lines of text: every element of every visit with all of its
// sets, the counted ones and those left from the element before alike.
std::vector<std::string> describe(const MonarkHistory& history) {
  // The two readings of a history are compared only through these lines, so a new field of the
  // exercise goes unchecked until it is printed here as well.
  std::vector<std::string> lines;
  for (const auto& [visitID, exercises] : history) {
    for (const Monark_History_Exercise& exercise : exercises) {
      QString line = QStringLiteral("visit %1 '%2' sets %3 index %4 performed %5 sets %6:")
                         .arg(visitID)
                         .arg(exercise.ExerciseName)
                         .arg(exercise.NOfSets)
                         .arg(exercise.StoreIndex)
                         .arg(exercise.PerformedIndex)
                         .arg(exercise.NOfPerformedSets);
      for (const auto& set : exercise.Sets)
        line += QStringLiteral(" %1.%2.%3.%4").arg(set[0]).arg(set[1]).arg(set[2]).arg(set[3]);
      line += QStringLiteral(" |");
      for (const auto& set : exercise.PerformedSets) {
        line += u' ';
        // QString::number turns each byte into decimal digits, where appending the byte itself
        // would add a character. A set of bytes 1 to 5 and three zeros becomes "1.2.3.4.5.0.0.0.",
        // the form that the test of damaged records searches for.
        for (const uint8_t byte : set)
          line += QString::number(byte) + u'.';
      }
      lines.push_back(line.toStdString());
    }
    // A visit that is in the history with no exercises still gets a line, so that a reading which
    // has it differs from one which lacks it.
    if (exercises.empty())
      lines.push_back(QStringLiteral("visit %1 without exercises").arg(visitID).toStdString());
  }
  return lines;
}

// Stores a small fixed set of visits and compares each person's bike history as read with the
// summary and as read without it. The tests change the tables or the summary between those
// comparisons.
class BikeHistorySummaryTest : public summarytest::TwoMembersFixture {
protected:
  // Anna: a visit with two planned rides of one name and one performed, and a ride done twice; a visit
  // whose ride was not done; a visit without rides. Ben: one visit with a ride.
  void storeVisits() override {
    first_ = StoreHistoryVisit(dm(), anna_, at(1, 9), at(1, 10), {}, {},
                               {PlannedBike("Hill", 12, 0, {{20, 60, 4, 110}, {30, 70, 6, 130}}),
                                PlannedBike("Flat", 12, 1, {{10, 50, 2, 100}}),
                                PlannedBike("Hill", 12, 2, {{40, 80, 2, 150}})},
                               {PerformedBike("Hill", 12, 0, {{20, 58, 4, 118, 108}, {30, 66, 6, 139, 127}}),
                                PerformedBike("Flat", 12, 1, {{10, 49, 2, 101, 95}}),
                                PerformedBike("Flat", 12, 2, {{11, 48, 1, 102, 96}, {12, 47, 1, 103, 97}})});
    second_ = StoreHistoryVisit(dm(), anna_, at(3, 17), at(3, 18), {}, {},
                                {PlannedBike("Intervals", 13, 0, {{50, 90, 1, 160}, {20, 60, 2, 120}})}, {});
    // No change below addresses this visit, so its number is not kept.
    StoreHistoryVisit(dm(), anna_, at(5, 9), 0);
    bens_ = StoreHistoryVisit(dm(), ben_, at(2, 12), at(2, 13), {}, {},
                              {PlannedBike("Flat", 12, 0, {{15, 55, 3, 115}})},
                              {PerformedBike("Flat", 12, 0, {{15, 54, 3, 120, 110}})});
  }

  std::vector<std::string> bikes(const QString& personID) {
    MonarkHistory history;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(dm().LoadPersonHistory(personID, history));
    return describe(history);
  }

  // The bike history read by the join of the tables: the summary is dropped in a transaction that is
  // rolled back afterwards.
  std::vector<std::string> bikesFromTables(const QString& personID) {
    // Both sides of the comparison go through bikes(), so they differ only in where the rides come
    // from. The change tests call this with their own transaction open, so the rollback here has
    // to end the inner one alone and leave the change in place.
    return withoutSummary(Schema::DropBikeHistory, Schema::HasBikeHistory, [&] { return bikes(personID); });
  }

  // CARLCCCC has no visit of his own here, but several changes hand him rides, so he is compared
  // too. A failed ASSERT leaves only this function, and a caller that must stop has to ask
  // HasFatalFailure itself.
  void expectSummaryExact() {
    // Without a summary both readings would come from the tables and agree whatever the triggers
    // had done.
    ASSERT_TRUE(Schema::HasBikeHistory(db()));
    for (const char* person : {"ANNAAAAA", "BENBBBBB", "CARLCCCC"}) {
      SCOPED_TRACE(person);
      EXPECT_EQ(bikes(QLatin1String(person)), bikesFromTables(QLatin1String(person)));
    }
    // One row per planned row with a person (and on SQLite a whole key), none left over.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BikeHist").toInt(),
              scalar("SELECT COUNT(*) FROM ExercCM WHERE PersonID IS NOT NULL AND VisitID IS NOT NULL AND "
                     "StoreIndex IS NOT NULL")
                  .toInt());
    // Equal totals do not show a stale row that stands in for a missing one. If a ride's
    // StoreIndex went from 1 to 7 and the summary kept its row for 1, the counts would still
    // match, but that row has no planned ride and is counted here.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BikeHist H WHERE NOT EXISTS (SELECT 1 FROM ExercCM C WHERE "
                     "C.PersonID = H.PersonID AND C.VisitID = H.VisitID AND C.StoreIndex = H.StoreIndex)")
                  .toInt(),
              0);
  }

  // Values for the placeholders in the change statements. The map is built at each call, because
  // the numbers are 0 until storeVisits has run.
  QVariantMap keys() const override { return {{":first", first_}, {":second", second_}, {":bens", bens_}}; }

  int first_ = 0, second_ = 0, bens_ = 0;
};

// Two empty readings would also be equal, so the number of lines is fixed too. Rides pair by name
// within a visit, and one line stands for each pair or for a planned ride that was not done.
TEST_P(BikeHistorySummaryTest, RidesStoredThroughTheDataModuleReadAsFromTheTables) {
  expectSummaryExact();
  // Hill twice with its one performed row, Flat with each of its two; Intervals not done.
  EXPECT_EQ(bikes("ANNAAAAA").size(), 2u + 2u + 1u);
}

// ExercCM still calls Ben's ride 'Flat', so a history joined from the tables would show that name
// and fail the search below.
TEST_P(BikeHistorySummaryTest, TheHistoryIsReadFromTheSummaryWhenThereIsOne) {
  // Written past the triggers: only a read of the summary sees it.
  exec("UPDATE BikeHist SET ExerciseName = 'From the summary' WHERE VisitID = :v", {{":v", bens_}});
  const std::vector<std::string> lines = bikes("BENBBBBB");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("'From the summary'"), std::string::npos) << lines[0];
}

using summarytest::Change;

// A suite of its own over the same stored visits. The tests written for the base class are not
// repeated for it.
class BikeHistoryChangeTest : public BikeHistorySummaryTest {};

// Runs each change on the stored visits and then asks whether the summary still equals the tables.
// A case is a name for the trace and a function that gives the statements for the engine in use.
// Cases that need no difference between the engines go through the helper below.
TEST_P(BikeHistoryChangeTest, EveryKindOfChangeKeepsTheSummaryExact) {
  // Makes a fixed list of statements into a function that ignores the engine. The list is captured
  // by value, because the parameter is gone by the time the loop calls the function.
  const auto same = [](std::vector<QString> statements) { return [statements](bool) { return statements; }; };
  const Change changes[] = {
      {"a planned ride's sets and count", same({"UPDATE ExercCM SET NOfSets = 1, Sets = BLOB(01020304) WHERE "
                                                "VisitID = :first AND StoreIndex = 0"})},
      {"a planned ride renamed so that it pairs no more",
       same({"UPDATE ExercCM SET ExerciseName = 'Hill 2' WHERE VisitID = :first AND StoreIndex = 2"})},
      {"a planned ride renamed so that it pairs",
       same({"UPDATE ExercCM SET ExerciseName = 'Flat' WHERE VisitID = :first AND StoreIndex = 0"})},
      {"a planned ride given to another person",
       same({"UPDATE ExercCM SET PersonID = 'CARLCCCC' WHERE VisitID = :first AND StoreIndex = 1"})},
      {"every ride of a person given to another in one statement",
       same({"UPDATE ExercCM SET PersonID = 'BENBBBBB' WHERE PersonID = 'ANNAAAAA'"})},
      {"a planned ride without a person, and one that gets a person",
       same(
           {"UPDATE ExercCM SET PersonID = NULL WHERE VisitID = :first AND StoreIndex = 0",
            "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, Sets) VALUES (:bens, "
            "5, NULL, 'Flat', 1, BLOB(05050505))",
            "UPDATE ExercCM SET PersonID = 'CARLCCCC' WHERE VisitID = :bens AND StoreIndex = 5"})},
      {"a planned ride's key changed",
       same({"UPDATE ExercCM SET StoreIndex = 7 WHERE VisitID = :first AND StoreIndex = 1",
             "UPDATE ExercCM SET VisitID = :bens, StoreIndex = 4 WHERE VisitID = :second"})},
      {"every planned ride of a visit rekeyed in one statement",
       same({"UPDATE ExercCM SET StoreIndex = StoreIndex + 10 WHERE VisitID = :first"})},
      {"a planned ride removed", same({"DELETE FROM ExercCM WHERE VisitID = :first AND StoreIndex = 0"})},
      {"every ride of a person removed", same({"DELETE FROM ExercCM WHERE PersonID = 'ANNAAAAA'"})},
      {"a performed ride pairing with two planned ones",
       same({"INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) VALUES "
             "(:first, 5, 'Hill', 12, 1, BLOB(0102030405000000))"})},
      {"a performed ride done before its planned one",
       same({"INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) VALUES "
             "(:second, 0, 'Intervals', 13, 1, BLOB(0909090909000000))"})},
      {"a performed ride stored after one of a higher index",
       same({"INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) VALUES "
             "(:first, -1, 'Flat', 12, 1, BLOB(0C0C0C0C0C000000))"})},
      {"rides without a name pair with nothing",
       same({"INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) VALUES "
             "(:first, 6, NULL, 12, 1, BLOB(0808080808000000))",
             "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, Sets) VALUES "
             "(:first, "
             "6, 'ANNAAAAA', NULL, 1, BLOB(06060606))"})},
      {"a performed ride's sets, count and index",
       same({"UPDATE ExercPM SET NOfSets = 1, Sets = BLOB(AABBCCDDEE000000), PerformedIndex = 9 WHERE "
             "VisitID = "
             ":first AND PerformedIndex = 1"})},
      {"a performed ride renamed and one moved to another visit",
       same({"UPDATE ExercPM SET ExerciseName = 'Hill' WHERE VisitID = :first AND PerformedIndex = 2",
             "UPDATE ExercPM SET VisitID = :bens WHERE VisitID = :first AND PerformedIndex = 1"})},
      {"every performed ride in one statement", same({"UPDATE ExercPM SET NOfSets = NOfSets + 1"})},
      {"a performed ride removed",
       same({"DELETE FROM ExercPM WHERE VisitID = :first AND PerformedIndex = 1"})},
      {"every performed ride of a visit removed", same({"DELETE FROM ExercPM WHERE VisitID = :first"})},
      {"damaged counts and sets",
       same({"UPDATE ExercCM SET NOfSets = 40 WHERE VisitID = :first AND StoreIndex = 0",
             "UPDATE ExercCM SET NOfSets = -3, Sets = NULL WHERE VisitID = :first AND StoreIndex = 1",
             "UPDATE ExercPM SET NOfSets = 9 WHERE VisitID = :first AND PerformedIndex = 0",
             "UPDATE ExercPM SET NOfSets = NULL WHERE VisitID = :first AND PerformedIndex = 1",
             "UPDATE ExercPM SET Sets = BLOB(01) WHERE VisitID = :first AND PerformedIndex = 2",
             "UPDATE ExercPM SET NOfSets = 2, Sets = NULL WHERE VisitID = :bens"})},
      {"performed rides of negative indexes",
       same({"UPDATE ExercPM SET PerformedIndex = -1 - PerformedIndex WHERE VisitID = :first"})},
      {"a visit deleted as the history deletes it", same({})},
      {"the planned rides emptied",
       [](bool postgres) {
         // TRUNCATE does not fire row triggers in PostgreSQL, so this reaches the summary by
         // another way than the deletions above. SQLite has no TRUNCATE, and there a DELETE
         // without a condition empties the table.
         return std::vector<QString>{postgres ? "TRUNCATE ExercCM" : "DELETE FROM ExercCM"};
       }},
      {"the performed rides emptied",
       [](bool postgres) {
         // The planned rides stay, so each must keep its summary row, now without performed data.
         // Emptying the summary along with ExercPM would fail the row count.
         return std::vector<QString>{postgres ? "TRUNCATE ExercPM" : "DELETE FROM ExercPM"};
       }},
      {"a planned ride written over another person's of the same key",
       [](bool postgres) {
         // SQLite removes the displaced row without its delete trigger.
         return std::vector<QString>{
             postgres
                 ? "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, Sets) VALUES "
                   "(:first, 0, 'CARLCCCC', 'Flat', 1, BLOB(0A0A0A0A)) ON CONFLICT (VisitID, StoreIndex) DO "
                   "UPDATE SET PersonID = excluded.PersonID, ExerciseName = excluded.ExerciseName"
                 : "INSERT OR REPLACE INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, "
                   "Sets) VALUES (:first, 0, 'CARLCCCC', 'Flat', 1, BLOB(0A0A0A0A))"};
       }},
      {"a performed ride written over one of another name",
       [](bool postgres) {
         // Performed row 1 turns from 'Flat' into 'Hill', so rides of both names are affected.
         // Planned rides 0 and 2 then pair with performed rows 0 and 1, while planned ride 1 keeps
         // only performed row 2. Refreshing the new name alone would leave 'Flat' with a row it no
         // longer has.
         return std::vector<QString>{
             postgres
                 ? "INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) "
                   "VALUES (:first, 1, 'Hill', 12, 1, BLOB(0B0B0B0B0B000000)) ON CONFLICT (VisitID, "
                   "PerformedIndex) DO UPDATE SET ExerciseName = excluded.ExerciseName, Sets = excluded.Sets"
                 : "INSERT OR REPLACE INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, "
                   "NOfSets, "
                   "Sets) VALUES (:first, 1, 'Hill', 12, 1, BLOB(0B0B0B0B0B000000))"};
       }},
      {"rows moved onto the keys of others",
       [](bool postgres) {
         // A duplicate key is an error in PostgreSQL and would make the rest of the transaction
         // unusable, so no statement is given and the unchanged visits are compared.
         if (postgres) // refused by the keys
           return std::vector<QString>{};
         // Planned ride 2 takes the place of ride 1 and goes to Carl, and performed row 2 takes
         // the place of row 0. The visit is left with two planned rides named 'Hill' and two
         // performed ones named 'Flat', so nothing pairs any more and both summary rows must lose
         // their performed data.
         return std::vector<QString>{
             "UPDATE OR REPLACE ExercCM SET StoreIndex = 1, PersonID = 'CARLCCCC' WHERE VisitID = :first AND "
             "StoreIndex = 2",
             "UPDATE OR REPLACE ExercPM SET PerformedIndex = 0 WHERE VisitID = :first AND PerformedIndex = "
             "2"};
       }},
      {"rows of keys SQLite alone lets be NULL",
       [](bool postgres) {
         // PostgreSQL refuses NULL in a primary key, whereas SQLite accepts it in keys that are
         // not its integer row number. The planned rows with such keys are left out of the count
         // in expectSummaryExact by its IS NOT NULL conditions.
         if (postgres)
           return std::vector<QString>{};
         // Such a person's history is read from the tables; the other persons' still from the summary.
         return std::vector<QString>{
             "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, Sets) VALUES (NULL, "
             "0, "
             "'ANNAAAAA', 'Flat', 1, BLOB(07070707))",
             "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, NOfSets, Sets) VALUES "
             "(:bens, "
             "NULL, 'ANNAAAAA', 'Flat', 1, BLOB(07070707))",
             "INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) VALUES "
             "(:first, NULL, 'Hill', 12, 1, BLOB(0303030303000000))"};
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Each change on the same stored visits, undone afterwards.
    platform::Transaction undo(db());
    // This case goes through the data module instead of SQL, and its list of statements is empty.
    // It is chosen by its name, so the text here and in the table must stay the same; otherwise
    // the case would pass without changing anything.
    if (std::string(change.name) == "a visit deleted as the history deletes it")
      dm().DeleteVisit(first_);
    run(change.statements(isPostgres()));
    expectSummaryExact();
    // The trace then names the change that failed, and the later ones do not repeat the same
    // failure.
    if (HasFatalFailure())
      return;
  }
}

// The summary is dropped, a visit is stored without it, and installing must then collect the old
// rides as well as the new one.
TEST_P(BikeHistorySummaryTest, ADatabaseWithoutTheSummaryGetsItFilledFromItsRides) {
  Schema::DropBikeHistory(db());
  ASSERT_FALSE(Schema::HasBikeHistory(db()));
  // Stored while there is no summary: only the tables hold it.
  StoreHistoryVisit(dm(), anna_, at(9, 9), at(9, 10), {}, {}, {PlannedBike("Flat", 12, 0, {{1, 2, 3, 4}})},
                    {PerformedBike("Flat", 12, 0, {{1, 2, 3, 4, 5}})});
  // Read before the installation, so this list comes from the tables and can serve as the expected
  // value afterwards.
  const std::vector<std::string> fromTables = bikes("ANNAAAAA");
  // Anna's five lines from the stored visits and one for the new ride with its single performed
  // row.
  EXPECT_EQ(fromTables.size(), 6u);

  Schema::InstallBikeHistory(db());
  EXPECT_EQ(bikes("ANNAAAAA"), fromTables);
  expectSummaryExact();
  // Made again over one that is there.
  Schema::InstallBikeHistory(db());
  // A second filling that added to the first would double the rows, and the count in this check
  // would show it.
  expectSummaryExact();
}

// Deletes through the data module, as the program does, rather than by statements written here.
// The row check matters most: a summary row left behind for a removed ride has no planned row to
// match.
TEST_P(BikeHistorySummaryTest, DeletingAPersonKeepsTheSummaryAsTheTables) {
  dm().DeletePersonData("BENBBBBB");
  expectSummaryExact();
}

TEST_P(BikeHistorySummaryTest, AStoreThatFailsLeavesNoneOfItsRidesInTheSummary) {
  // A performed strength exercise that the database refuses, after the visit's rides are written.
  if (isPostgres()) {
    exec("CREATE FUNCTION refuse_exercise() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'exercise refused'; END $$");
    exec("CREATE TRIGGER refuse_exercise BEFORE INSERT ON ExercP FOR EACH ROW EXECUTE FUNCTION "
         "refuse_exercise()");
  } else {
    // ABORT undoes only the statement that fails and leaves the earlier ones of the transaction in
    // place. The rides written before it therefore go away only if the store rolls back its whole
    // transaction.
    exec("CREATE TRIGGER refuse_exercise BEFORE INSERT ON ExercP BEGIN SELECT RAISE(ABORT, 'exercise "
         "refused'); END");
  }
  VisitData visit;
  visit.Card = &anna_;
  visit.PersonID = anna_.PersonID;
  visit.Login = at(11, 9);
  // The visit itself is saved first and outside the call that fails, so it has a number for the
  // rides and only the storing of the exercises is refused.
  dm().SaveVisit(visit, true);
  const std::vector<std::string> before = bikes("ANNAAAAA");
  std::vector<Monark_Training_Exercise> rides{PlannedBike("Flat", 12, 0, {{1, 2, 3, 4}})};
  std::vector<Monark_Performed_Exercise> ridden{PerformedBike("Flat", 12, 0, {{1, 2, 3, 4, 5}})};
  std::vector<Qel_Training_Exercise> planned;
  // This row is what reaches ExercP and sets off the refusing trigger. With rides alone the call
  // would not touch that table and nothing would be thrown.
  std::vector<Qel_Performed_Exercise> performed{
      testsupport::PerformedStrength("Press", 4, 0, {{60, 5, 130}})};
  EXPECT_THROW(dm().SaveVisitExercises(visit.VisitID, anna_, rides, ridden, planned, performed),
               platform::DbError);
  EXPECT_EQ(bikes("ANNAAAAA"), before);
  // Looks into the summary directly, so a row left there is found even if reading the history
  // would not show it.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BikeHist WHERE VisitID = :v", {{":v", visit.VisitID}}).toInt(), 0);
  expectSummaryExact();
}

// A column of performed data is a run of records, each written as index, count and hexadecimal
// sets with commas between them and a semicolon at the end. The reader takes records in order and
// stops at the first that it cannot read, without failing the whole history.
TEST_P(BikeHistorySummaryTest, DamagedRecordsEndTheirColumnKeepingWhatCameBefore) {
  // Written by hand past the triggers: the second record has no sets field, the third is whole.
  exec("UPDATE BikeHist SET Performed = '4,1,0102030405000000;5,1;6,1,0909090909000000;' WHERE VisitID = :v",
       {{":v", bens_}});
  std::vector<std::string> lines = bikes("BENBBBBB");
  ASSERT_EQ(lines.size(), 1u);
  // Record 4 is kept. Record 5 has only two fields and ends the column, so record 6 is not taken
  // although it is whole; had it been, there would be a second line.
  EXPECT_NE(lines[0].find("performed 4 sets 1:"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("| 1.2.3.4.5.0.0.0."), std::string::npos) << lines[0];
  // Sets that are no hexadecimal text end it as well; nothing left gives the ride without performed data.
  exec("UPDATE BikeHist SET Performed = '4,1,01zz;' WHERE VisitID = :v", {{":v", bens_}});
  lines = bikes("BENBBBBB");
  ASSERT_EQ(lines.size(), 1u);
  // The only record is unreadable, so no performed ride remains. The planned ride still gives its
  // line, with index -1 and no sets.
  EXPECT_NE(lines[0].find("performed -1 sets 0:"), std::string::npos) << lines[0];
}

// Each suite needs its own line here: a derived fixture does not take over the engines of its
// base, and the tests of a suite without parameters do not run.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(BikeHistorySummaryTest);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(BikeHistoryChangeTest);

} // namespace
