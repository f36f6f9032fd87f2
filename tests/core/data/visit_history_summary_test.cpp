// The visit history summary: kept exact by the triggers after every kind of change to the visit
// tables, so that a member's history read from it equals the history read from the tables themselves;
// made for a database without it; rolled back with a store that fails.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "summary_fixture.h"
#include "support/history_visits.h"

namespace {

using testsupport::PerformedStrength;
using testsupport::PlannedStrength;
using testsupport::StoreHistoryVisit;

// Day and hour fall in April 2025. Date and time add up to one number, which is why describe can
// print a login with eight decimals; two visits given different hours therefore always give
// different lines.
platform::TDateTime at(int day, int hour) {
  return platform::EncodeDate(2025, 4, day) + platform::EncodeTime(hour, 0, 0);
}

// Everything a history read gives, as lines of text: the visits, the planned exercises with their sets,
// and the performed exercise each is paired with.
std::vector<std::string> describe(const std::list<VisitData>& visits,
                                  const std::vector<ExerciseOnCard>& planned, std::size_t performedCount) {
  // Two histories count as equal when these lines match one by one, so order matters as much as
  // content. Whatever is left out here goes unnoticed by expectSummaryExact: a field that
  // LoadCardVisits newly fills has to be added here before the comparison covers it.
  std::vector<std::string> lines;
  for (const VisitData& visit : visits)
    lines.push_back(QStringLiteral("visit %1 login %2 logout %3 hours %4-%5 comments '%6'")
                        .arg(visit.VisitID)
                        .arg(visit.Login, 0, 'f', 8)
                        .arg(visit.Logout, 0, 'f', 8)
                        .arg(visit.StartHour)
                        .arg(visit.EndHour)
                        .arg(visit.Comments)
                        .toStdString());
  // A planned exercise without a visit prints as visit -1 rather than being skipped, so a lost
  // link between exercise and visit shows up as a difference instead of shortening the text.
  for (const ExerciseOnCard& exercise : planned) {
    QString line = QStringLiteral("planned visit %1 '%2' machine %3 sets %4 index %5:")
                       .arg(exercise.Visit ? exercise.Visit->VisitID : -1)
                       .arg(exercise.Name)
                       .arg(exercise.MachineID)
                       .arg(exercise.NOfSets)
                       .arg(exercise.StoreIndex);
    // The whole Sets array is printed, not just the first NOfSets entries. An exercise with one
    // set reads like "sets 1 index 0: 5/6/7 0/0/0 ...", so a stray value left in an unused entry
    // also breaks the comparison.
    for (const ExerciseOnCard::Set& set : exercise.Sets)
      line += QStringLiteral(" %1/%2/%3").arg(set.Load).arg(set.NOfReps).arg(set.TargetHR);
    // A performed exercise appears only inside the line of the plan it is paired with. When the
    // pairing is lost, the part after the bar disappears, and the planned line itself stays.
    if (const ExercisePerformed* done = exercise.Performed) {
      line += QStringLiteral(" | performed '%1' machine %2 sets %3 index %4 rating %5:")
                  .arg(done->Name)
                  .arg(done->MachineID)
                  .arg(done->NOfSets)
                  .arg(done->PerformedIndex)
                  .arg(done->Rating);
      for (const ExercisePerformed::Set& set : done->Sets)
        line += QStringLiteral(" %1/%2/%3/%4/'%5'")
                    .arg(set.Load)
                    .arg(set.NOfReps)
                    .arg(set.AverageHR)
                    .arg(set.MaxHR)
                    .arg(set.SetTime);
    }
    lines.push_back(line.toStdString());
  }
  // Performed exercises that no plan took have no line of their own, so their number is the one
  // trace of them. It makes a read that keeps an unpaired exercise differ from one that drops it.
  lines.push_back("performed kept: " + std::to_string(performedCount));
  return lines;
}

// Fixture for the rules that hold on both database engines. Tests change the visit tables, or the
// summary itself, and then call expectSummaryExact, which reads each card twice: once with the
// summary in place and once with it dropped. The stored visits are kept small but cover pairing by
// name, repeated names, a missing logout and a visit without exercises.
class VisitHistorySummaryTest : public summarytest::TwoMembersFixture {
protected:
  // A performed set of load 66 is refused by the database, as a failing write in the middle of a
  // visit's exercises.
  void refuseSetsOfLoad66() {
    // PostgreSQL triggers can only call a function, so one is created first; SQLite takes the body
    // in the trigger itself. Both use the name refuse_set, which the repeated store test drops
    // again. The trigger watches ExercPSets alone, so a planned set of load 66 is still accepted.
    if (isPostgres()) {
      exec("CREATE FUNCTION refuse_set() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
           "RAISE EXCEPTION 'set refused'; END $$");
      exec("CREATE TRIGGER refuse_set BEFORE INSERT ON ExercPSets FOR EACH ROW WHEN (NEW.Load = 66) "
           "EXECUTE FUNCTION refuse_set()");
    } else {
      exec("CREATE TRIGGER refuse_set BEFORE INSERT ON ExercPSets WHEN NEW.Load = 66 "
           "BEGIN SELECT RAISE(ABORT, 'set refused'); END");
    }
  }

  // Anna: three visits with exercises (one with two exercises of the same name, one never logged out)
  // and one without; Ben: one visit.
  void storeVisits() override {
    // The order of these calls decides the visit keys. VisitHistoryPackTest multiplies them by ten
    // and expects Anna's to become 10, 20, 30 and 40 and Ben's 50, so a visit added or moved here
    // shifts the numbers written out in those tests. "Extra" has no plan on purpose: it must not
    // come back from a history read.
    first_ =
        StoreHistoryVisit(dm(), anna_, at(1, 9), at(1, 10),
                          {PlannedStrength("Leg press", 3, 0, {{40, 10, 120}, {45, 8, 125}, {50, 6, 130}}),
                           PlannedStrength("Chest press", 4, 1, {{20, 12, 110}, {22, 10, 115}})},
                          {PerformedStrength("Leg press", 3, 0, {{40, 10, 130}, {45, 7, 140}}),
                           PerformedStrength("Chest press", 4, 1, {{20, 12, 120}, {24, 10, 125}}),
                           PerformedStrength("Extra", 5, 2, {{10, 10, 100}})});
    // Both exercises are called "Row" on the same machine and differ by index, so pairing by name
    // alone could give either performed exercise to either plan. The loads 30 and 36 make a swap
    // visible in the lines of describe.
    second_ = StoreHistoryVisit(
        dm(), anna_, at(3, 17), at(3, 18),
        {PlannedStrength("Row", 6, 0, {{30, 10, 120}}), PlannedStrength("Row", 6, 1, {{35, 8, 120}})},
        {PerformedStrength("Row", 6, 0, {{30, 11, 140}}), PerformedStrength("Row", 6, 1, {{36, 8, 145}})});
    StoreHistoryVisit(dm(), anna_, at(5, 9), 0);
    // The visit stored just before this one has no exercises and its key is not kept. third_ is
    // therefore Anna's fourth visit, which becomes 40 and not 30 in the pack tests.
    third_ = StoreHistoryVisit(dm(), anna_, at(7, 9), 0, {PlannedStrength("Leg press", 3, 0, {{55, 6, 130}})},
                               {PerformedStrength("Leg press", 3, 0, {{55, 6, 150}})});
    bens_ =
        StoreHistoryVisit(dm(), ben_, at(2, 12), at(2, 13), {PlannedStrength("Curl", 7, 0, {{12, 12, 100}})},
                          {PerformedStrength("Curl", 7, 0, {{12, 12, 110}})});
  }

  std::vector<std::string> history(MemberCard& card) {
    std::list<VisitData> visits;
    std::list<ExercisePerformed> performed;
    std::vector<ExerciseOnCard> planned;
    // The planned exercises point into the other two lists, so all three must live until describe
    // has turned them into text. Returning strings lets two histories be compared after the lists
    // are gone.
    dm().LoadCardVisits(card, visits, performed, planned);
    return describe(visits, planned, performed.size());
  }

  // The history read from the visit tables: the summary is dropped in a transaction that is rolled
  // back afterwards.
  std::vector<std::string> historyFromTables(MemberCard& card) {
    // The same history function runs in both cases; what differs is whether the summary exists at
    // that moment. The lambda must therefore do its reading inside the call, while the summary is
    // dropped, and hand back finished text.
    return withoutSummary(Schema::DropVisitHistory, Schema::HasVisitHistory, [&] { return history(card); });
  }

  void expectSummaryExact() {
    // Without this check a missing summary would let the test pass for nothing, since both reads
    // would then come from the visit tables. ASSERT leaves this function only, so loops that call
    // it test HasFatalFailure themselves.
    ASSERT_TRUE(Schema::HasVisitHistory(db()));
    // Carl is read as well because several changes move visits to him. A summary row left under
    // the old card or missing under the new one shows in at least one of the two histories.
    for (MemberCard* card : {&anna_, &ben_, &carl_}) {
      SCOPED_TRACE(card->CardID);
      EXPECT_EQ(history(*card), historyFromTables(*card));
    }
    // One row per visit with a card (on SQLite, a card key that is a whole number and a visit key within
    // the range of its rows), and none left over.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist").toInt(),
              scalar(isPostgres()
                         ? "SELECT COUNT(*) FROM Visits WHERE CardID IS NOT NULL"
                         : "SELECT COUNT(*) FROM Visits WHERE typeof(CardID) = 'integer' AND VisitID >= 0")
                  .toInt());
    // Works together with the count above: equal numbers alone would hide one missing row balanced
    // by one stale row. Here both the visit key and the card must match, so a row still filed
    // under a visit's former card counts as left over.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist H WHERE NOT EXISTS (SELECT 1 FROM Visits V WHERE "
                     "V.VisitID = H.VisitID AND V.CardID = H.CardID)")
                  .toInt(),
              0);
  }

  // The map is built anew on each call from the members as they are then. The statements can thus
  // name a visit as :first, and they keep working after VisitHistoryPackTest has multiplied the
  // keys by ten.
  QVariantMap keys() const override {
    return {{":first", first_},         {":second", second_},        {":third", third_},
            {":bens", bens_},           {":annacard", anna_.CardID}, {":bencard", ben_.CardID},
            {":carlcard", carl_.CardID}};
  }

  // Kept in memory only; nothing here writes a card row for him. His history is empty at first, so
  // whatever he shows after a change came from that change.
  MemberCard carl_ = [] {
    MemberCard card;
    card.CardID = 777; // a card that only the changes below give visits
    card.PersonID = "CARLCCCC";
    return card;
  }();
  int first_ = 0, second_ = 0, third_ = 0, bens_ = 0;
};

TEST_P(VisitHistorySummaryTest, VisitsStoredThroughTheDataModuleReadAsFromTheTables) {
  expectSummaryExact();
  // Anna has four visits and five planned exercises (two, two, none and one), and describe adds
  // one closing line with the count. The fixed number guards against both reads being equal
  // because both are empty.
  EXPECT_EQ(history(anna_).size(), 4u + 5u + 1u);
}

// Proves that the read puts visits in key order itself instead of relying on the order in which
// the database happens to return rows.
TEST_P(VisitHistorySummaryTest, RowsLyingOutOfVisitOrderReadInVisitOrder) {
  // A changed row is written anew after the others, so a read in table order meets the first visit last.
  exec("UPDATE Visits SET Comments = 'moved' WHERE VisitID = :v", {{":v", first_}});
  // On PostgreSQL an update leaves a new row version behind the others, but the planner may still
  // go through the key and hide this. Turning off both kinds of index access leaves the whole
  // scan.
  if (isPostgres()) {
    // A table this small is read through its key, in visit order; the member's rows of a large table
    // come in table order, which a whole scan gives here.
    exec("SET enable_indexscan = off");
    exec("SET enable_bitmapscan = off");
    platform::DbQuery inTableOrder(db());
    inTableOrder.prepare("SELECT VisitID FROM VisitHist WHERE CardID = :c").bind(":c", anna_.CardID).exec();
    // Checks the precondition of the test: if a scan still met the first visit first, the order
    // checks below would pass without proving anything.
    ASSERT_TRUE(inTableOrder.next());
    ASSERT_NE(inTableOrder.integer(0), first_) << "the rows should lie out of visit order";
  }
  expectSummaryExact();

  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  dm().LoadCardVisits(anna_, visits, performed, planned);
  ASSERT_EQ(visits.size(), 4u);
  EXPECT_EQ(visits.front().VisitID, first_);
  EXPECT_EQ(visits.front().Comments, "moved");
  EXPECT_TRUE(std::is_sorted(visits.begin(), visits.end(),
                             [](const VisitData& a, const VisitData& b) { return a.VisitID < b.VisitID; }));
  // The performed exercises in the order of the plans that took them, each pointing at its own visit.
  std::vector<const ExercisePerformed*> taken;
  // Compares addresses, not values: both lists are walked and the same objects must turn up in the
  // same order. Of Anna's six performed exercises, "Extra" is taken by no plan, so equality also
  // demands that it is absent and five remain.
  for (const ExerciseOnCard& exercise : planned) {
    ASSERT_NE(exercise.Visit, nullptr);
    if (exercise.Performed) {
      EXPECT_EQ(exercise.Performed->Visit, exercise.Visit);
      taken.push_back(exercise.Performed);
    }
  }
  std::vector<const ExercisePerformed*> inList;
  for (const ExercisePerformed& exercise : performed)
    inList.push_back(&exercise);
  EXPECT_EQ(inList, taken);
  if (isPostgres()) {
    // The settings belong to the connection, not to a transaction, so they are put back by hand at
    // the end of the test.
    exec("RESET enable_indexscan");
    exec("RESET enable_bitmapscan");
  }
}

using summarytest::Change;

// Runs a list of changes against one set of stored visits. Each change starts from the same state
// because its transaction is given up at the end of the loop pass, so entries can be added or
// reordered without affecting one another.
class VisitHistoryChangeTest : public VisitHistorySummaryTest {
protected:
  // Each change on the same stored visits, undone afterwards.
  void expectExactAfterEach(const std::vector<Change>& changes) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      // Never committed: leaving the scope takes back the change. It has to be opened before the
      // change, and expectSummaryExact runs inside it so that it sees the uncommitted state.
      platform::Transaction undo(db());
      // This change goes through the data module and has an empty statement list, so it is
      // recognised by its name. The text must stay identical to the entry in everyKindOfChange; if
      // one of them is reworded, nothing is deleted and the entry tests an unchanged database.
      if (std::string(change.name) == "a visit deleted as the history deletes it")
        dm().DeleteVisit(first_);
      run(change.statements(isPostgres()));
      expectSummaryExact();
      if (HasFatalFailure())
        return;
    }
  }
};

// The changes both engines must survive, as statements whose placeholders come from keys(). Each
// function is told whether it runs on PostgreSQL, since a few statements differ.
// VisitHistoryPackTest runs the same list, so the fixed keys, such as 5000 or 7000, must stay
// clear of the stored visits there too.
std::vector<Change> everyKindOfChange() {
  return {
      {"logout and comment of a visit",
       [](bool) {
         // The comment holds a semicolon, a colon and a comma, the characters that separate the
         // records and numbers in the summary's text columns. Comments must come through unharmed
         // by them.
         return std::vector<QString>{"UPDATE Visits SET Logout = Login, Comments = 'felt; good: 5,5' "
                                     "WHERE VisitID = :third"};
       }},
      {"a planned set's load",
       [](bool) {
         // Set index 1 exists in both planned exercises of the first visit, so one statement
         // changes two sets (loads 45 and 22) that belong to different exercises of the same
         // summary row.
         return std::vector<QString>{"UPDATE ExercCSets SET Load = 99 WHERE SetIndex = 1 AND ExercCID IN "
                                     "(SELECT ExercCID FROM ExercC WHERE VisitID = :first)"};
       }},
      {"a performed set's time and heart rates",
       [](bool) {
         // The set time contains separators of the text columns, so it can be read back only
         // through the length stored before it. The missing maximum heart rate checks that a NULL
         // reads the same from the summary as from ExercPSets.
         return std::vector<QString>{"UPDATE ExercPSets SET SetTime = '2:0;7', MaxHR = NULL, AverageHR = 90 "
                                     "WHERE SetIndex = 0 AND ExercPID IN (SELECT ExercPID FROM ExercP WHERE "
                                     "VisitID = :second)"};
       }},
      {"every performed set in one statement",
       [](bool) { return std::vector<QString>{"UPDATE ExercPSets SET NOfReps = NOfReps + 1"}; }},
      {"a performed set removed",
       [](bool) {
         // Leg press and Chest press each lose their second set while "Extra" has no set of that
         // index. NOfSets stays at 2, so the count and the rows disagree, and both reads must
         // treat that alike.
         return std::vector<QString>{"DELETE FROM ExercPSets WHERE SetIndex = 1 AND ExercPID IN "
                                     "(SELECT ExercPID FROM ExercP WHERE VisitID = :first)"};
       }},
      {"the last planned sets removed in one statement",
       [](bool) { return std::vector<QString>{"DELETE FROM ExercCSets WHERE SetIndex >= 1"}; }},
      {"a performed exercise renamed so that it pairs no more",
       [](bool) {
         // The plan keeps the name 'Leg press', so its line loses the performed part and the count
         // of performed exercises falls by one. The summary must not hold on to a pairing made
         // earlier.
         return std::vector<QString>{"UPDATE ExercP SET ExercName = 'Leg press 2' WHERE VisitID = :first AND "
                                     "ExercName = 'Leg press'"};
       }},
      {"a planned exercise's count and machine",
       [](bool) {
         // The first statement leaves a set row under an exercise that claims to have none; the
         // second changes two exercises of one visit at once. Both reads must let the count, not
         // the stored rows, decide in the same way.
         return std::vector<QString>{
             "UPDATE ExercC SET NOfSets = 0 WHERE VisitID = :second AND StoreIndex = 0",
             "UPDATE ExercC SET MachineID = 11 WHERE VisitID = :first"};
       }},
      {"exercises moved to another visit",
       [](bool) {
         // Plans and performed exercises go to different visits, even of different members. Three
         // summary rows change: the visit that loses them, Anna's that gains two plans, and Ben's
         // that gains two performed exercises without a plan.
         return std::vector<QString>{"UPDATE ExercC SET VisitID = :third WHERE VisitID = :second",
                                     "UPDATE ExercP SET VisitID = :bens WHERE VisitID = :second"};
       }},
      {"an exercise's key changed",
       [](bool) {
         // The sets go first because the subquery finds them by the exercise's old key, which the
         // second statement replaces. In between, the sets point to an exercise 9000 that does not
         // exist yet, and they must return to the summary once it does. One key is enough, since
         // the third visit has a single performed exercise.
         return std::vector<QString>{
             "UPDATE ExercPSets SET ExercPID = 9000 WHERE ExercPID IN (SELECT ExercPID FROM ExercP WHERE "
             "VisitID = :third)",
             "UPDATE ExercP SET ExercPID = 9000 WHERE VisitID = :third"};
       }},
      {"a visit moved to another card",
       [](bool) {
         return std::vector<QString>{"UPDATE Visits SET CardID = :carlcard WHERE VisitID = :first"};
       }},
      {"a visit's key changed",
       [](bool) { return std::vector<QString>{"UPDATE Visits SET VisitID = 5000 WHERE VisitID = :second"}; }},
      {"every visit of a card rekeyed in one statement",
       [](bool) {
         // Only the plans of the first visit follow to the new key. That visit then shows plans
         // with nothing performed, and Anna's other visits show no exercises at all. The second
         // statement can still use :first because ExercC holds the old key until then.
         return std::vector<QString>{"UPDATE Visits SET VisitID = VisitID + 100000 WHERE CardID = :annacard",
                                     "UPDATE ExercC SET VisitID = VisitID + 100000 WHERE VisitID = :first"};
       }},
      {"every visit moved to another card in one statement",
       [](bool) {
         return std::vector<QString>{"UPDATE Visits SET CardID = :carlcard WHERE CardID = :annacard"};
       }},
      {"a visit without a card that gets one",
       [](bool) {
         // While the card is NULL the visit must have no summary row, so the exercise and set
         // written in that time have nowhere to go. Setting the card must collect them from the
         // tables, not start with an empty row.
         return std::vector<QString>{"INSERT INTO Visits (VisitID, CardID, Login) VALUES (6000, NULL, NULL)",
                                     "INSERT INTO ExercC VALUES (6001, 6000, 2, 'Squat', 1, 0)",
                                     "INSERT INTO ExercCSets VALUES (6001, 0, 80, 5, 140)",
                                     "UPDATE Visits SET CardID = :carlcard WHERE VisitID = 6000"};
       }},
      {"sets stored before their exercise, the exercise before its visit",
       [](bool) {
         // Written from the bottom up: each insert has to pick up the rows below it that are
         // already there. Exercise 7003 comes after its visit but also after its own set, so
         // storing an exercise into an existing row must look for waiting sets too.
         return std::vector<QString>{
             "INSERT INTO ExercPSets VALUES (7001, 0, 70, 4, 120, 150, '00:40')",
             "INSERT INTO ExercP VALUES (7001, 7000, 2, 'Squat', 1, 0)",
             "INSERT INTO ExercCSets VALUES (7002, 0, 70, 5, 140)",
             "INSERT INTO ExercC VALUES (7002, 7000, 2, 'Squat', 1, 0)",
             "INSERT INTO ExercCSets VALUES (7003, 0, 1, 1, 1)",
             "INSERT INTO Visits (VisitID, CardID, Comments) VALUES (7000, :carlcard, 'x')",
             "INSERT INTO ExercC VALUES (7003, 7000, 2, 'Lunge', 1, 1)"};
       }},
      {"a visit of a negative key",
       [](bool) {
         // SQLite gives such a visit no summary row, as the count in expectSummaryExact shows, yet
         // Carl's history must still equal the tables. The second visit has an ordinary key, so
         // both kinds stand under one card.
         return std::vector<QString>{
             "INSERT INTO Visits (VisitID, CardID, Comments) VALUES (-3, :carlcard, 'y')",
             "INSERT INTO ExercC VALUES (8001, -3, 2, 'Squat', 1, 0)",
             "INSERT INTO ExercCSets VALUES (8001, 0, 80, 5, 140)",
             "INSERT INTO Visits (VisitID, CardID) VALUES (8000, :carlcard)"};
       }},
      {"card keys stored as texts",
       [](bool postgres) {
         // SQLite keeps a text that is no number as it stands; such a visit belongs to no card.
         std::vector<QString> statements{"INSERT INTO Visits (VisitID, CardID) VALUES (9100, '777')",
                                         "INSERT INTO ExercC VALUES (9101, 9100, 2, 'Squat', 1, 0)"};
         // Joining a letter to the key gives a text that no conversion turns back into a number.
         // The visit must leave Anna's history and the summary, whereas the '777' above still
         // stands for Carl's card.
         if (!postgres)
           statements.push_back("UPDATE Visits SET CardID = 'x' || CardID WHERE VisitID = :third");
         return statements;
       }},
      {"names and set times beyond ASCII, and on SQLite stored bytes that are no UTF-8",
       [](bool postgres) {
         // The new name has three characters but seven bytes in UTF-8 and four units in a QString.
         // The text columns store a length before each name, so writer and reader must count the
         // same way; a wrong length would shift everything after the name. The set time also ends
         // in a separator.
         std::vector<QString> statements{
             QString::fromUtf8(
                 "UPDATE ExercC SET ExercName = 'R\xC3\xBC\xF0\x9F\x98\x80' WHERE VisitID = :second"),
             QString::fromUtf8(
                 "UPDATE ExercP SET ExercName = 'R\xC3\xBC\xF0\x9F\x98\x80' WHERE VisitID = :second"),
             QString::fromUtf8(
                 "UPDATE ExercPSets SET SetTime = '\xC3\xA4:\xF0\x9F\x98\x80;' WHERE ExercPID IN "
                 "(SELECT ExercPID FROM ExercP WHERE VisitID = :second)")};
         if (!postgres) {
           // Written by another program: "Leg press" with a Latin-1 letter, and a set time cut within a
           // character.
           statements.push_back("UPDATE ExercC SET ExercName = CAST(X'4C656720707265737320E9' AS TEXT) WHERE "
                                "VisitID = :first AND StoreIndex = 0");
           statements.push_back("UPDATE ExercP SET ExercName = CAST(X'4C656720707265737320E9' AS TEXT) WHERE "
                                "VisitID = :first AND PerformedIndex = 0");
           statements.push_back(
               "UPDATE ExercPSets SET SetTime = CAST(X'30313AE282' AS TEXT) WHERE SetIndex = 0 "
               "AND ExercPID IN (SELECT ExercPID FROM ExercP WHERE VisitID = :first)");
         }
         // The broken bytes are added for SQLite alone, since a PostgreSQL database in UTF-8
         // refuses them.
         return statements;
       }},
      {"two set rows under one set index",
       [](bool) {
         // Ben's exercise already has a set 0, so two rows compete for one place in the Sets
         // array. No particular winner is demanded, only that the summary and the tables agree on
         // it.
         return std::vector<QString>{"INSERT INTO ExercCSets SELECT ExercCID, 0, 77, 7, 107 FROM ExercC "
                                     "WHERE VisitID = :bens"};
       }},
      {"a visit deleted as the history deletes it", [](bool) { return std::vector<QString>{}; }},
      {"the card's visits deleted with the card",
       [](bool) {
         // The exercises and sets of these visits stay in their tables without an owner. They must
         // not keep a summary row alive.
         return std::vector<QString>{"DELETE FROM Visits WHERE CardID = :annacard",
                                     "DELETE FROM Cards WHERE CardID = :annacard"};
       }},
      {"a performed set table emptied",
       [](bool postgres) {
         // TRUNCATE fires no row triggers on PostgreSQL, only those made for TRUNCATE, so it is a
         // separate path that a DELETE would not test. SQLite has no such statement.
         return std::vector<QString>{postgres ? "TRUNCATE ExercPSets" : "DELETE FROM ExercPSets"};
       }},
      {"the planned exercises emptied",
       [](bool postgres) {
         // The planned sets remain without exercises, and the performed exercises lose their
         // partners. Visits must still be listed, each with an empty plan.
         return std::vector<QString>{postgres ? "TRUNCATE ExercC" : "DELETE FROM ExercC"};
       }},
      {"every visit emptied",
       [](bool postgres) {
         return std::vector<QString>{postgres ? "TRUNCATE Visits" : "DELETE FROM Visits"};
       }},
  };
}

TEST_P(VisitHistoryChangeTest, EveryKindOfChangeKeepsTheSummaryExact) {
  expectExactAfterEach(everyKindOfChange());
}

TEST_P(VisitHistorySummaryTest, TheSummaryOfADeletedVisitIsGone) {
  dm().DeleteVisit(second_);
  // Asked of the summary directly, because a leftover row could go unseen in a history read.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHist WHERE VisitID = :v", {{":v", second_}}).toInt(), 0);
  expectSummaryExact();
}

TEST_P(VisitHistorySummaryTest, DeletingAPersonKeepsTheirVisitsAsTheTablesDo) {
  // No particular outcome is written down for Ben's visits: whatever the deletion leaves in the
  // tables is what the summary must show.
  dm().DeletePersonData("BENBBBBB");
  expectSummaryExact();
}

// Covers a database that gets its summary late. The three states are compared in turn: summary
// present, summary absent with a visit stored meanwhile, and summary made again, which has to find
// that visit in the tables.
TEST_P(VisitHistorySummaryTest, ADatabaseWithoutTheSummaryGetsItFilledFromItsVisits) {
  const std::vector<std::string> before = history(anna_);
  Schema::DropVisitHistory(db());
  ASSERT_FALSE(Schema::HasVisitHistory(db()));
  // Stored while there is no summary: only the visit tables hold it.
  StoreHistoryVisit(dm(), anna_, at(9, 9), at(9, 10), {PlannedStrength("Dip", 8, 0, {{0, 10, 100}})},
                    {PerformedStrength("Dip", 8, 0, {{0, 9, 120}})});
  const std::vector<std::string> fromTables = history(anna_);
  // The new visit adds one visit line and one planned line; what was performed is printed within
  // the planned line. The read must therefore work without the summary and see the visit at once.
  EXPECT_EQ(fromTables.size(), before.size() + 2);

  Schema::InstallVisitHistory(db());
  EXPECT_EQ(history(anna_), fromTables);
  expectSummaryExact();
  // Made again over one that is there.
  Schema::InstallVisitHistory(db());
  expectSummaryExact();
}

TEST_P(VisitHistorySummaryTest, AStoreThatFailsLeavesNoneOfItsExercisesInTheSummary) {
  // A performed set that the database refuses, after the planned exercises of the visit are written.
  refuseSetsOfLoad66();
  VisitData visit;
  visit.Card = &anna_;
  // The visit itself is saved and stays; what fails is the later store of its exercises. The
  // history taken after SaveVisit is the state to which the failure must return.
  visit.PersonID = anna_.PersonID;
  visit.Login = at(11, 9);
  dm().SaveVisit(visit, true);
  const std::vector<std::string> before = history(anna_);
  std::vector<Monark_Training_Exercise> bikes;
  std::vector<Monark_Performed_Exercise> bikesDone;
  // "Press" is complete, planned and performed, before "Pull" meets the refused load of 66. The
  // triggers have thus already put exercises into the summary when the error comes, and these must
  // be undone with the table rows.
  std::vector<Qel_Training_Exercise> planned{PlannedStrength("Press", 4, 0, {{60, 5, 120}})};
  std::vector<Qel_Performed_Exercise> performed{PerformedStrength("Press", 4, 0, {{60, 5, 130}}),
                                                PerformedStrength("Pull", 5, 1, {{66, 5, 130}})};
  EXPECT_THROW(dm().SaveVisitExercises(visit.VisitID, anna_, bikes, bikesDone, planned, performed),
               platform::DbError);
  EXPECT_EQ(history(anna_), before);
  // Looks at the column itself, since a leftover text there might be hidden by the way the history
  // pairs exercises. An empty text and NULL both read as "" here.
  EXPECT_EQ(scalar("SELECT Planned FROM VisitHist WHERE VisitID = :v", {{":v", visit.VisitID}}).toString(),
            "");
  expectSummaryExact();
}

// The card keeps a visit's exercises until they are stored, so a store that failed runs again when the
// card is read again; the statements and key counters that failed the first time serve the second.
TEST_P(VisitHistorySummaryTest, AStoreRepeatedAfterAFailureStoresTheVisitOnceAndTheSummaryExact) {
  refuseSetsOfLoad66();
  VisitData visit;
  visit.Card = &anna_;
  visit.PersonID = anna_.PersonID;
  visit.Login = at(11, 9);
  dm().SaveVisit(visit, true);
  // Saved a second time with false, which keeps the visit's key and changes its row. The summary
  // row therefore exists with logout and comment before any exercise is stored.
  visit.Logout = at(11, 10);
  visit.Comments = QStringLiteral("0");
  dm().SaveVisit(visit, false);
  Monark_Training_Exercise bike;
  bike.name = QStringLiteral("Intervals");
  bike.numberOfSets = 1;
  bike.sets[0] = {3, 60, 5, 140};
  std::vector<Monark_Training_Exercise> bikes{bike};
  std::vector<Monark_Performed_Exercise> bikesDone;
  // The planned "Pull" may have load 66 because the refusing trigger looks at performed sets
  // alone. The first attempt thus gets past the plans and fails at the last performed exercise.
  std::vector<Qel_Training_Exercise> planned{PlannedStrength("Press", 4, 0, {{60, 5, 120}, {62, 5, 120}}),
                                             PlannedStrength("Pull", 5, 1, {{66, 5, 120}})};
  std::vector<Qel_Performed_Exercise> performed{
      PerformedStrength("Press", 4, 0, {{60, 5, 130}, {62, 4, 135}}),
      PerformedStrength("Pull", 5, 1, {{66, 5, 130}})};
  EXPECT_THROW(dm().SaveVisitExercises(visit.VisitID, anna_, bikes, bikesDone, planned, performed),
               platform::DbError);
  expectSummaryExact();

  // PostgreSQL trigger names belong to a table, which DROP TRIGGER must name; SQLite wants the
  // trigger's name alone.
  exec("DROP TRIGGER refuse_set" + QString(isPostgres() ? " ON ExercPSets" : ""));
  // The same vectors are passed again as the failed call left them, as the card does. If that call
  // had marked or emptied them, the counts below would come out too low.
  EXPECT_TRUE(dm().SaveVisitExercises(visit.VisitID, anna_, bikes, bikesDone, planned, performed));
  expectSummaryExact();
  const QVariantMap ofVisit{{":v", visit.VisitID}};
  // Two and not more: rows surviving from the failed attempt would raise these counts. The sets
  // below are two for "Press" and one for "Pull".
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercC WHERE VisitID = :v", ofVisit).toInt(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercP WHERE VisitID = :v", ofVisit).toInt(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercPSets S INNER JOIN ExercP P ON (P.ExercPID = S.ExercPID) "
                   "WHERE P.VisitID = :v",
                   ofVisit)
                .toInt(),
            3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercCM WHERE VisitID = :v", ofVisit).toInt(), 1);
  // Each table's keys of the visit follow one another, in the card's order.
  for (const char* table : {"ExercC", "ExercP"}) {
    SCOPED_TRACE(table);
    const QString key = QString::fromLatin1(table) + QStringLiteral("ID");
    const QString index = QLatin1String(table) == QLatin1String("ExercC") ? QStringLiteral("StoreIndex")
                                                                          : QStringLiteral("PerformedIndex");
    // With two rows per table, a difference of 1 between highest and lowest key means that no key
    // was skipped between them. The next check adds the direction: the exercise with the lowest
    // index must own the lowest key, so sorting by key gives the card's order.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT MAX(%1) - MIN(%1) FROM %2 WHERE VisitID = :v").arg(key, table), ofVisit)
            .toInt(),
        1);
    EXPECT_EQ(
        scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE VisitID = :v ORDER BY %3 LIMIT 1").arg(key, table, index),
            ofVisit),
        scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE VisitID = :v").arg(key, table), ofVisit));
  }
  // What the history shows of the visit: both exercises, paired, with every set.
  std::list<VisitData> visits;
  std::list<ExercisePerformed> done;
  std::vector<ExerciseOnCard> shown;
  dm().LoadCardVisits(anna_, visits, done, shown);
  int setsShown = 0;
  for (const ExerciseOnCard& exercise : shown)
    if (exercise.Visit && exercise.Visit->VisitID == visit.VisitID) {
      // A plan without its performed exercise stops the test here, before the pointer is used. The
      // sum below is then 2 for "Press" and 1 for "Pull".
      ASSERT_NE(exercise.Performed, nullptr) << exercise.Name.toStdString();
      setsShown += exercise.Performed->NOfSets;
    }
  EXPECT_EQ(setsShown, 3);
}

// Shows how the reader treats text it cannot finish: it keeps the complete records and stops at
// the first bad one. From here on the summary is wrong on purpose, so expectSummaryExact is not
// called.
TEST_P(VisitHistorySummaryTest, DamagedRecordsEndTheirColumnWithoutTakingOtherVisitsSets) {
  // Written by hand past the triggers: a record cut short keeps what came before it.
  exec("UPDATE VisitHist SET Performed = 'E1,1,0,3:Row;S1,0,5,5,5,5,5:00:01;S1,0,9' WHERE VisitID = :v",
       {{":v", second_}});
  // A set record with too few numbers ends the column as well.
  exec("UPDATE VisitHist SET Planned = 'E1,6,1,0,3:Row;S1,0,5,6,7;S1,1,8,8,8;S1,0,9;E2,6,1,1,3:Row;' "
       "WHERE VisitID = :v",
       {{":v", second_}});
  const std::vector<std::string> lines = history(anna_);
  // Matches at the start of the line, and the space after the number keeps visit 2 from matching
  // visit 20.
  const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(QStringLiteral("planned visit %1 ").arg(second_).toStdString()) == 0;
  });
  ASSERT_NE(row, lines.end());
  EXPECT_NE(row->find("'Row' machine 6 sets 1 index 0: 5/6/7 0/0/0"), std::string::npos) << *row;
  EXPECT_NE(row->find("performed 'Row' machine 6 sets 1 index 0 rating 1: 5/5/5/5/'00:01'"),
            std::string::npos)
      << *row;
  // One line, not two: E2 came after the broken record, and a second line would mean that the
  // reader had skipped the damage and gone on.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.find(
                                       QStringLiteral("planned visit %1 ").arg(second_).toStdString()) == 0;
                          }),
            1);
}

// PostgreSQL also keeps each card's summary rows in packs of consecutive visits; here packs of two, so
// that a few visits make them. Anna's visits are keyed 10, 20, 30, 40 and 60 (two packs and one row
// above them), Ben's 50, so that keys fit between and below them.
class VisitHistoryPackTest : public VisitHistoryChangeTest {
protected:
  // Changing this size means changing more than the number: the check "Above >= 2" and the pack
  // bounds written in the tests all assume two rows.
  static constexpr int kPackSize = 2;

  // Order matters: the visits are stored, rekeyed in tables and members, and only then is the
  // summary made with small packs. The packs thus start from existing rows, while the tests change
  // them through the triggers.
  void SetUp() override {
    VisitHistoryChangeTest::SetUp();
    // The base class may have skipped or failed, and leaving its SetUp does not leave this one.
    // Without the check the code below would run without a usable database.
    if (HasFatalFailure() || IsSkipped())
      return;
    fifth_ =
        StoreHistoryVisit(dm(), anna_, at(9, 9), at(9, 10), {PlannedStrength("Dip", 8, 0, {{0, 10, 100}})},
                          {PerformedStrength("Dip", 8, 0, {{0, 9, 120}})});
    // Visits and exercises are multiplied in separate statements, so for a moment exercises point
    // to visits that do not exist. The new keys 10 to 60 meet none of the old keys 1 to 6, so no
    // update collides halfway.
    for (const char* table : {"Visits", "ExercC", "ExercP"})
      exec(QStringLiteral("UPDATE %1 SET VisitID = VisitID * 10").arg(QLatin1String(table)));
    // The members must follow the tables, since keys() and the tests address visits through them.
    for (int* key : {&first_, &second_, &third_, &bens_, &fifth_})
      *key *= 10;
    // States the starting point that the expected packs are built on. If storeVisits changes, this
    // fails first and explains the failures that would otherwise follow.
    ASSERT_EQ(scalar("SELECT string_agg(CAST(VisitID AS TEXT), ',' ORDER BY VisitID) FROM Visits "
                     "WHERE CardID = :c",
                     {{":c", anna_.CardID}})
                  .toString(),
              "10,20,30,40,60");
    ASSERT_EQ(bens_, 50);
    // Visits stored from now on get keys above them all.
    exec("UPDATE SKeys SET NextKey = 100 WHERE TableName = 'Visits'");
    // Made over a database with visits.
    Schema::InstallVisitHistory(db(), kPackSize);
  }

  // Every summary row at or below its card's PackedTo in exactly one pack of its card, with its current
  // values, and none above; each count exact; no pack empty or its bounds other than its rows'.
  void expectPacksExact() {
    // Confirms the layout before the queries run. Each query below counts offending rows, so 0 is
    // the right answer for every one. The first two compare packs and summary in both directions
    // with EXCEPT ALL, which keeps duplicates: a row packed twice is left over once. An outdated
    // copy differs in some column and appears in both.
    EXPECT_EQ(Schema::VisitHistoryLayoutOf(db()), Schema::VisitHistoryLayout::Packed);
    const char* const checks[][2] = {
        {"pack rows that are no packed summary row",
         "SELECT COUNT(*) FROM ((SELECT U.* FROM VisitHistPack K CROSS JOIN LATERAL unnest(K.Rows) U "
         "WHERE U.CardID = K.CardID) EXCEPT ALL (SELECT H.* FROM VisitHist H INNER JOIN VisitHistPacked P "
         "ON (P.CardID = H.CardID AND H.VisitID <= P.PackedTo))) X"},
        {"packed summary rows in no pack",
         "SELECT COUNT(*) FROM ((SELECT H.* FROM VisitHist H INNER JOIN VisitHistPacked P ON (P.CardID = "
         "H.CardID AND H.VisitID <= P.PackedTo)) EXCEPT ALL (SELECT U.* FROM VisitHistPack K CROSS JOIN "
         "LATERAL unnest(K.Rows) U)) X"},
        {"packs of another card's rows, empty or with wrong bounds",
         "SELECT COUNT(*) FROM VisitHistPack K WHERE cardinality(K.Rows) = 0 OR EXISTS (SELECT 1 FROM "
         "unnest(K.Rows) U WHERE U.CardID <> K.CardID) OR K.FirstVisit <> (SELECT MIN(U.VisitID) FROM "
         "unnest(K.Rows) U) OR K.LastVisit <> (SELECT MAX(U.VisitID) FROM unnest(K.Rows) U)"},
        {"packs of a card without PackedTo or above it",
         "SELECT COUNT(*) FROM VisitHistPack K LEFT JOIN VisitHistPacked P ON (P.CardID = K.CardID) WHERE "
         "P.PackedTo IS NULL OR K.LastVisit > P.PackedTo"},
        {"counts above PackedTo that are wrong",
         "SELECT COUNT(*) FROM VisitHistPacked P WHERE P.Above <> (SELECT COUNT(*) FROM VisitHist H WHERE "
         "H.CardID = P.CardID AND (P.PackedTo IS NULL OR H.VisitID > P.PackedTo))"},
        {"cards whose PackedTo is not their last packed row",
         "SELECT COUNT(*) FROM VisitHistPacked P WHERE P.PackedTo IS DISTINCT FROM (SELECT MAX(K.LastVisit) "
         "FROM VisitHistPack K WHERE K.CardID = P.CardID)"},
        {"cards with a full pack's rows above PackedTo",
         "SELECT COUNT(*) FROM VisitHistPacked WHERE Above >= 2"},
        {"cards of summary rows without a count",
         "SELECT COUNT(DISTINCT H.CardID) FROM VisitHist H WHERE NOT EXISTS (SELECT 1 FROM VisitHistPacked "
         "P WHERE P.CardID = H.CardID)"},
        {"counts of cards without rows",
         "SELECT COUNT(*) FROM VisitHistPacked P WHERE NOT EXISTS (SELECT 1 FROM VisitHist H WHERE H.CardID "
         "= P.CardID)"},
    };
    // EXPECT and not ASSERT, so one broken rule does not hide the others; the name of the rule is
    // printed with the failure.
    for (const auto& check : checks)
      EXPECT_EQ(scalar(QLatin1String(check[1])).toInt(), 0) << check[0];
  }

  // Each pack of the card as "first-last", in key order, then "above n".
  std::string packsOf(const MemberCard& card) {
    // Gives the grouping that expectPacksExact leaves open. Anna's start reads "10-20 30-40 above
    // 1". A card without packs has just the last part, and "above none" means that it has no row
    // in VisitHistPacked at all, which differs from "above 0". A negative first key reads like
    // "-5-20".
    return scalar("SELECT COALESCE((SELECT string_agg(FirstVisit || '-' || LastVisit, ' ' ORDER BY "
                  "FirstVisit) || ' ' FROM VisitHistPack WHERE CardID = :c), '') || 'above ' || "
                  "COALESCE((SELECT CAST(Above AS TEXT) FROM VisitHistPacked WHERE CardID = :c), 'none')",
                  {{":c", card.CardID}})
        .toString()
        .toStdString();
  }

  // Runs `mine` in a transaction of this connection and `theirs` in one of another desk's connection;
  // this one commits once the other waits for it. Returns the other desk's error, if any.
  QString whileAnotherDeskWaits(const std::vector<QString>& mine, const std::vector<QString>& theirs) {
    // The locks taken by these statements last until the commit below, and that is what the other
    // connection runs into.
    platform::Transaction transaction(db());
    run(mine);
    QString error;
    std::atomic<bool> done = false;
    // A Qt database connection may be used only in the thread that opened it, so the second desk
    // opens and closes its own here. The statements are executed as plain text without bound
    // values: keys must be written into them, not given as :annacard.
    std::thread otherDesk([&] {
      try {
        QSqlDatabase desk = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                   platform::OpenMode::Existing, "other_desk");
        QSqlQuery query(desk);
        std::vector<QString> statements{QStringLiteral("BEGIN")};
        statements.insert(statements.end(), theirs.begin(), theirs.end());
        statements.push_back(QStringLiteral("COMMIT"));
        // Stops at the first error, so COMMIT is not reached and closing the connection drops what
        // was done. The query and the connection object end with the try block, before
        // closeDatabase is called.
        for (const QString& statement : statements)
          if (!query.exec(statement)) {
            error = statement + QStringLiteral(": ") + query.lastError().text();
            break;
          }
      } catch (const platform::DbError& failure) {
        error = failure.message();
      }
      platform::closeDatabase("other_desk");
      done = true;
    });
    bool otherWaits = false;
    QElapsedTimer waited;
    waited.start();
    // Ends in one of three ways: the other desk is seen waiting, it finishes without waiting, or
    // twenty seconds pass. The last two leave otherWaits false and fail the check below, since the
    // two changes then never met.
    while (!otherWaits && !done && waited.elapsed() < 20000) {
      // The lock table, unlike the activity view, is read anew within a transaction.
      otherWaits = scalar("SELECT COUNT(*) FROM pg_locks WHERE NOT granted").toInt() > 0;
      if (!otherWaits)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must come before the join: the other desk waits for these locks, so joining first would
    // block both for good. The error text is read only after the join, when the thread can no
    // longer write it.
    transaction.commit();
    otherDesk.join();
    EXPECT_TRUE(otherWaits) << "the other desk never waited for this one";
    return error;
  }

  int fifth_ = 0;
};

// Visits 10 and 20 are different rows of the visit tables but share one pack row. The second desk
// has to wait for that pack and then build on its committed content; working from the older copy
// would wipe out the first desk's comment.
TEST_P(VisitHistoryPackTest, TwoDesksChangingVisitsOfOnePackBothLandInIt) {
  const QString error =
      whileAnotherDeskWaits({"UPDATE Visits SET Comments = 'first desk' WHERE VisitID = 10"},
                            {"UPDATE Visits SET Comments = 'second desk' WHERE VisitID = 20"});
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(scalar("SELECT string_agg(U.Comments, ',' ORDER BY U.VisitID) FROM VisitHistPack K CROSS JOIN "
                   "LATERAL unnest(K.Rows) U WHERE U.VisitID IN (10, 20)")
                .toString(),
            "first desk,second desk");
  expectPacksExact();
  expectSummaryExact();
}

TEST_P(VisitHistoryPackTest, AVisitChangedWhileAnotherDeskPacksItIsPackedWithTheChange) {
  // The visit above the packs changed here, while another desk's new visit makes a pack of it.
  const QString error = whileAnotherDeskWaits(
      {"UPDATE Visits SET Comments = 'changed' WHERE VisitID = 60"},
      {QStringLiteral("INSERT INTO Visits (VisitID, CardID) VALUES (70, %1)").arg(anna_.CardID)});
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // Visit 70 brings the rows above the packs to two, so 60 and 70 form a pack. It is built by the
  // desk that had to wait, and expectPacksExact compares its copy of visit 60 with the summary row
  // that says 'changed'.
  EXPECT_EQ(packsOf(anna_), "10-20 30-40 60-70 above 0");
  expectPacksExact();
  expectSummaryExact();
}

TEST_P(VisitHistoryPackTest, InstallingPacksEachCardsRowsInGroupsInKeyOrder) {
  EXPECT_TRUE(Schema::HasVisitHistory(db()));
  // Five visits in groups of two make two packs and leave 60 above them. Ben's single visit fills
  // no pack but is counted, while Carl, without visits, has no count at all.
  EXPECT_EQ(packsOf(anna_), "10-20 30-40 above 1");
  EXPECT_EQ(packsOf(ben_), "above 1");
  EXPECT_EQ(packsOf(carl_), "above none");
  expectPacksExact();
  expectSummaryExact();
}

// expectPacksExact accepts any consistent grouping, so each change also states the packs that Anna
// must end up with. Together they fix where a new visit goes, when a pack is made and when one
// disappears.
TEST_P(VisitHistoryPackTest, ChangesBelowAndAbovePackedToKeepPacksAndHistoryExact) {
  struct PackChange {
    const char* name;
    std::vector<QString> statements;
    const char* annasPacks; // after the change
  };
  // Visit 15 joins pack 10-20, which then holds three rows: packs are not split. Adding 101 to 106
  // to the waiting 60 gives seven rows, hence 60-101, 102-103, 104-105 and one above. Moving 30
  // away leaves 40-40, since packs are not refilled from their neighbours. After 10 to 40 are
  // deleted nothing is packed, so 35 counts as above and pairs with 60.
  const PackChange changes[] = {
      {"a packed visit's logout and comment",
       {"UPDATE Visits SET Logout = Login, Comments = 'packed; 1:2' WHERE VisitID = 20"},
       "10-20 30-40 above 1"},
      {"a packed visit's planned set",
       {"UPDATE ExercCSets SET Load = 99 WHERE ExercCID IN (SELECT ExercCID FROM ExercC WHERE VisitID = 10)"},
       "10-20 30-40 above 1"},
      {"a packed visit's exercise added",
       {"INSERT INTO ExercP VALUES (9001, 30, 2, 'Squat', 1, 5)",
        "INSERT INTO ExercPSets VALUES (9001, 0, 80, "
        "5, 120, 140, '00:30')"},
       "10-20 30-40 above 1"},
      {"the visit above the packs changed",
       {"UPDATE Visits SET Comments = 'above' WHERE VisitID = 60",
        "DELETE FROM ExercPSets WHERE ExercPID IN (SELECT ExercPID FROM ExercP WHERE VisitID = 60)"},
       "10-20 30-40 above 1"},
      {"a visit inside a pack's range",
       {"INSERT INTO Visits (VisitID, CardID, Comments) VALUES (15, :annacard, 'inside')",
        "INSERT INTO ExercC VALUES (9002, 15, 2, 'Squat', 1, 0)"},
       "10-20 30-40 above 1"},
      {"a visit between two packs goes to the lower one",
       {"INSERT INTO Visits (VisitID, CardID) VALUES (25, :annacard)"},
       "10-25 30-40 above 1"},
      {"a visit below every pack goes to the first",
       {"INSERT INTO Visits (VisitID, CardID) VALUES (-5, :annacard)"},
       "-5-20 30-40 above 1"},
      {"a visit above the packs completes a pack",
       {"INSERT INTO Visits (VisitID, CardID) VALUES (70, :annacard)"},
       "10-20 30-40 60-70 above 0"},
      {"visits above the packs in one statement make packs",
       {"INSERT INTO Visits (VisitID, CardID) SELECT 100 + G, :annacard FROM generate_series(1, 6) G"},
       "10-20 30-40 60-101 102-103 104-105 above 1"},
      {"the visit above the packs deleted", {"DELETE FROM Visits WHERE VisitID = 60"}, "10-20 30-40 above 0"},
      {"a pack's every row deleted", {"DELETE FROM Visits WHERE VisitID IN (10, 20)"}, "30-40 above 1"},
      {"a pack's rows deleted one at a time",
       {"DELETE FROM Visits WHERE VisitID = 40", "DELETE FROM Visits WHERE VisitID = 30"},
       "10-20 above 1"},
      {"every pack's rows deleted: PackedTo goes with them",
       {"DELETE FROM Visits WHERE VisitID BETWEEN 10 AND 40", "INSERT INTO Visits (VisitID, CardID) VALUES "
                                                              "(35, :annacard)"},
       "35-60 above 0"},
      {"a packed visit moved to another card",
       {"UPDATE Visits SET CardID = :bencard WHERE VisitID = 30"},
       "10-20 40-40 above 1"},
      {"a packed visit rekeyed above the packs",
       {"UPDATE Visits SET VisitID = 90 WHERE VisitID = 10",
        "UPDATE ExercC SET VisitID = 90 WHERE VisitID = 10",
        "UPDATE ExercP SET VisitID = 90 WHERE VisitID = 10"},
       "20-20 30-40 60-90 above 0"},
      {"a card's visits moved to another card in one statement",
       {"UPDATE Visits SET CardID = :carlcard WHERE CardID = :annacard"},
       "above none"},
      {"a member's visits deleted in one statement",
       {"DELETE FROM Visits WHERE CardID = :annacard"},
       "above none"},
      {"every performed set in one statement",
       {"UPDATE ExercPSets SET NOfReps = NOfReps + 1"},
       "10-20 30-40 above 1"},
      {"a performed set table emptied", {"TRUNCATE ExercPSets"}, "10-20 30-40 above 1"},
      {"every visit emptied", {"TRUNCATE Visits"}, "above none"},
  };
  for (const PackChange& change : changes) {
    SCOPED_TRACE(change.name);
    platform::Transaction undo(db());
    run(change.statements);
    // Compared first, so a wrong grouping is reported under its own text before the more general
    // checks run.
    EXPECT_EQ(packsOf(anna_), change.annasPacks);
    expectPacksExact();
    expectSummaryExact();
    if (HasFatalFailure())
      return;
  }
}

TEST_P(VisitHistoryPackTest, EveryKindOfChangeKeepsThePacksExact) {
  // A loop of its own, because the packs have to be checked as well while the change is still in
  // place. The name comparison for the deleted visit is the same as in expectExactAfterEach and
  // must follow any rewording too.
  for (const Change& change : everyKindOfChange()) {
    SCOPED_TRACE(change.name);
    platform::Transaction undo(db());
    if (std::string(change.name) == "a visit deleted as the history deletes it")
      dm().DeleteVisit(first_);
    run(change.statements(true));
    expectPacksExact();
    expectSummaryExact();
    if (HasFatalFailure())
      return;
  }
}

TEST_P(VisitHistoryPackTest, VisitsDeletedThroughTheDataModuleLeaveTheirPacksExact) {
  dm().DeleteVisit(second_);
  // The pack shrinks to its remaining row, and both bounds become 10. Deleting that row as well
  // removes the pack, so no empty one stays behind.
  EXPECT_EQ(packsOf(anna_), "10-10 30-40 above 1");
  dm().DeleteVisit(first_);
  EXPECT_EQ(packsOf(anna_), "30-40 above 1");
  expectPacksExact();
  expectSummaryExact();
}

TEST_P(VisitHistoryPackTest, VisitsStoredThroughTheDataModuleFillPacks) {
  // The keys continue at 100, as set in SetUp. Visit 100 completes a pack with the waiting 60, 101
  // waits alone, and 102 completes the next, which leaves nothing above.
  for (int day = 20; day < 23; ++day)
    StoreHistoryVisit(dm(), anna_, at(day, 9), at(day, 10), {PlannedStrength("Dip", 8, 0, {{0, 10, 100}})},
                      {PerformedStrength("Dip", 8, 0, {{0, 9, 120}})});
  EXPECT_EQ(packsOf(anna_), "10-20 30-40 60-100 101-102 above 0");
  expectPacksExact();
  expectSummaryExact();
}

TEST_P(VisitHistoryPackTest, SummaryRowsInsertedAndDeletedInOneStatementArePackedOnce) {
  // Past the visit tables: only the packs are compared with the summary.
  exec("INSERT INTO VisitHist (CardID, VisitID, Planned, Performed) SELECT :c, 100 + G, '', '' FROM "
       "generate_series(1, 5) G",
       {{":c", carl_.CardID}});
  // Five new rows in one statement give two packs and one left over. A trigger that handled the
  // rows without regard to each other could pack one twice or miscount the rest.
  EXPECT_EQ(packsOf(carl_), "101-102 103-104 above 1");
  expectPacksExact();
  exec("UPDATE VisitHist SET VisitID = VisitID + 1000, Comments = 'x' WHERE CardID = :c AND VisitID < 104",
       {{":c", carl_.CardID}});
  // Rows 101 to 103 become 1101 to 1103. Only 104 stays in its pack, and 105, 1101, 1102 and 1103
  // now lie above it, enough for two packs in key order. The same statement thus removes rows from
  // packs and makes new ones.
  EXPECT_EQ(packsOf(carl_), "104-104 105-1101 1102-1103 above 0");
  expectPacksExact();
  exec("DELETE FROM VisitHist WHERE CardID = :c", {{":c", carl_.CardID}});
  EXPECT_EQ(packsOf(carl_), "above none");
  expectPacksExact();
}

TEST_P(VisitHistoryPackTest, EmptyingTheSummaryEmptiesThePacks) {
  exec("TRUNCATE VisitHist");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHistPack").toInt(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM VisitHistPacked").toInt(), 0);
}

// A summary with rows but no packs is still good for reading, yet HasVisitHistory reports it as
// absent so that it gets made again. Both answers are needed: the first keeps the history
// available, the second leads to the new layout.
TEST_P(VisitHistoryPackTest, ASummaryMadeBeforeThePacksIsReadByItsRowsAndMadeAgain) {
  const std::vector<std::string> packed = history(anna_);
  // The summary as it was before it had packs.
  exec("DROP FUNCTION VisitHist_PackInsert, VisitHist_PackUpdate, VisitHist_PackDelete, "
       "VisitHist_PackTruncate CASCADE");
  exec("DROP TABLE VisitHistPack, VisitHistPacked");
  EXPECT_EQ(Schema::VisitHistoryLayoutOf(db()), Schema::VisitHistoryLayout::Rows);
  EXPECT_FALSE(Schema::HasVisitHistory(db()));
  // The CASCADE above also removed the triggers that call the dropped functions, so the remaining
  // summary rows can be read and changed without the pack tables.
  EXPECT_EQ(history(anna_), packed);
  // Rows read from the summary, not from the tables: a change made past the triggers shows.
  exec("UPDATE VisitHist SET Comments = 'rows only' WHERE VisitID = 10");
  EXPECT_NE(history(anna_), packed);

  Schema::InstallVisitHistory(db(), kPackSize);
  EXPECT_TRUE(Schema::HasVisitHistory(db()));
  // The comment written into the summary by hand is gone again, so installing rebuilt the rows
  // from the visit tables instead of packing what it found.
  EXPECT_EQ(history(anna_), packed);
  EXPECT_EQ(packsOf(anna_), "10-20 30-40 above 1");
  expectPacksExact();
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitHistorySummaryTest);
// Packs exist on PostgreSQL alone, so this suite is not run on SQLite. Although its class derives
// from the other fixtures, GoogleTest does not repeat their tests here; it needs its own loop over
// everyKindOfChange for that.
INSTANTIATE_TEST_SUITE_P(Engines, VisitHistoryPackTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitHistoryChangeTest);

} // namespace
