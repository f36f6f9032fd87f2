// Visit rows, the exercises stored with a visit, reading them back and deleting a visit, on both engines.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <future>
#include <thread>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "core/data/visitdata.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

// Tests on this fixture reach the database through two cards kept in memory: one under test and a
// second whose visits must not leak into the first card's results. The helpers build visits from a
// card, store them, count rows and make the engine fail on demand.
class VisitStorageTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip raised in the base SetUp ends just that function, so control comes back here and the
    // skipped state has to be checked before going on.
    if (IsSkipped())
      return;
    card.PersonID = QStringLiteral("AAAAAAAA");
    card.CardID = 7;
    card.StartHour = 6;
    card.EndHour = 22;
    otherCard.PersonID = QStringLiteral("BBBBBBBB");
    otherCard.CardID = 8;
  }

  // The visit keeps the address of `owner`, so the card must outlive it. PersonID and the hours
  // are copied, and VisitID is left for the insert to fill in.
  VisitData newVisit(MemberCard& owner, platform::TDateTime login) {
    VisitData visit;
    visit.Card = &owner;
    visit.PersonID = owner.PersonID;
    visit.Login = login;
    visit.StartHour = owner.StartHour;
    visit.EndHour = owner.EndHour;
    return visit;
  }

  // A finished visit with the given strength exercises stored under it.
  int storeVisit(MemberCard& owner, platform::TDateTime login, std::vector<Qel_Training_Exercise> planned,
                 std::vector<Qel_Performed_Exercise> performed,
                 std::vector<Monark_Training_Exercise> bikes = {},
                 std::vector<Monark_Performed_Exercise> bikesDone = {}) {
    VisitData visit = newVisit(owner, login);
    // Times are counted in days, so this adds one twenty-fourth of a day and closes the visit one
    // hour after login.
    visit.Logout = login + EncodeTime(1, 0, 0);
    // The insert must come first, because it fills in the VisitID under which the exercises are
    // stored on the next line.
    dm().SaveVisit(visit, true);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns int.
    EXPECT_TRUE(dm().SaveVisitExercises(visit.VisitID, owner, bikes, bikesDone, planned, performed));
    return visit.VisitID;
  }

  // The table name and condition are pasted in as SQL text, since a table name cannot be a bound
  // value. Without a condition, `1 = 1` counts the whole table.
  int count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
  }

  // Makes every later statement of `kind` on `table` fail inside the engine.
  void failOn(const QString& kind, const QString& table) {
    // PostgreSQL triggers call a separate function, while SQLite takes the body inline. Both fire
    // once per affected row, so a statement that touches no rows still succeeds and a test must
    // store a matching row first. The names are fixed, so one database can take one call.
    if (isPostgres()) {
      platform::DbQuery(db()).run(
          QStringLiteral("CREATE FUNCTION qeldb_injected_failure() RETURNS trigger AS $$ BEGIN "
                         "RAISE EXCEPTION 'injected failure'; END; $$ LANGUAGE plpgsql"));
      platform::DbQuery(db()).run(QStringLiteral("CREATE TRIGGER injected BEFORE %1 ON %2 FOR EACH ROW "
                                                 "EXECUTE FUNCTION qeldb_injected_failure()")
                                      .arg(kind, table));
    } else {
      // ABORT undoes just the failing SQLite statement and leaves an open transaction with its
      // earlier changes. Those disappear only if the storage code rolls back, which is what the
      // failure tests look for.
      platform::DbQuery(db()).run(QStringLiteral("CREATE TRIGGER injected BEFORE %1 ON %2 BEGIN "
                                                 "SELECT RAISE(ABORT, 'injected failure'); END")
                                      .arg(kind, table));
    }
  }

  MemberCard card;
  MemberCard otherCard;
};

// Builds sets whose values differ by field and by position, so a swapped column or shifted set
// shows up. With three sets and the default load, the loads are 40, 41, 42, the repetitions 10,
// 11, 12 and the target heart rates 120, 121, 122. `nOfSets` must fit the sets array, as the loop
// does not check it.
Qel_Training_Exercise plannedStrength(const QString& name, int machine, int index, int nOfSets,
                                      int load = 40) {
  Qel_Training_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  exercise.numberOfSets = static_cast<qint16>(nOfSets);
  exercise.active = 1;
  for (int k = 0; k < nOfSets; ++k)
    exercise.sets[k] = {static_cast<qint16>(load + k), static_cast<qint16>(10 + k),
                        static_cast<qint16>(120 + k)};
  return exercise;
}

// Uses other base values than the planned helper, so planned and performed data cannot be mistaken
// for each other. The third value of a set is the maximum heart rate and the fourth the average:
// set 1 gets load 51, 9 repetitions, maximum 151, average 131 and time 01:11.
Qel_Performed_Exercise performedStrength(const QString& name, int machine, int index, int nOfSets,
                                         int load = 50) {
  Qel_Performed_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.index = static_cast<qint16>(index);
  exercise.numberOfSets = static_cast<qint16>(nOfSets);
  exercise.active = 1;
  for (int k = 0; k < nOfSets; ++k)
    exercise.sets[k] = {static_cast<std::uint8_t>(load + k), static_cast<std::uint8_t>(8 + k),
                        static_cast<std::uint8_t>(150 + k), static_cast<std::uint8_t>(130 + k),
                        QStringLiteral("01:%1").arg(10 + k)};
  return exercise;
}

// A plain date at midnight. Tests add EncodeTime for a time of day and whole numbers for days, so
// `kMonday + 2` is the Wednesday.
const platform::TDateTime kMonday = EncodeDate(2025, 3, 3);

TEST_P(VisitStorageTest, LoginStoresOpenVisitAndLogoutStoresTimeAndComments) {
  VisitData visit = newVisit(card, kMonday + EncodeTime(9, 15, 30));
  // `true` inserts a new row and fills in VisitID; the later calls with `false` update the row
  // with that key.
  ASSERT_TRUE(dm().SaveVisit(visit, true));
  ASSERT_GT(visit.VisitID, 0);
  // An open visit is stored with a NULL logout, not with the number 0.
  EXPECT_TRUE(scalar(QStringLiteral("SELECT Logout FROM Visits WHERE VisitID = :v"), {{":v", visit.VisitID}})
                  .isNull());

  // A logout of 0 keeps the visit open.
  visit.Comments = QStringLiteral("still here");
  ASSERT_TRUE(dm().SaveVisit(visit, false));
  EXPECT_TRUE(scalar(QStringLiteral("SELECT Logout FROM Visits WHERE VisitID = :v"), {{":v", visit.VisitID}})
                  .isNull());

  visit.Logout = kMonday + EncodeTime(10, 45, 0);
  visit.Comments = QStringLiteral("good session");
  ASSERT_TRUE(dm().SaveVisit(visit, false));

  VisitData read;
  // Just the key is set before reading, so the values checked below must come from the database
  // and not from the visit that was saved.
  read.VisitID = visit.VisitID;
  ASSERT_TRUE(dm().ReadVisit(read));
  // The tolerance is in days: 1e-8 of a day is a little under one millisecond, enough for rounding
  // in the conversion to and from the stored time.
  EXPECT_NEAR(read.Login, visit.Login, 1e-8);
  EXPECT_NEAR(read.Logout, visit.Logout, 1e-8);
  EXPECT_EQ(read.Comments, QStringLiteral("good session"));
  EXPECT_EQ(read.StartHour, 6);
  EXPECT_EQ(read.EndHour, 22);
}

TEST_P(VisitStorageTest, LogoutFindsTheVisitByItsKeyEvenWhenTheLoginTimeDrifted) {
  VisitData visit = newVisit(card, kMonday + EncodeTime(9, 15, 30));
  ASSERT_TRUE(dm().SaveVisit(visit, true));
  // Dividing by the 86400 seconds of a day turns 0.3 seconds into a fraction of a day. An update
  // that looked for the exact login time would miss the row.
  visit.Login += 0.3 / 86400.0; // a fraction of a second lost or gained in a conversion
  visit.Logout = kMonday + EncodeTime(11, 0, 0);
  visit.Comments = QStringLiteral("kept");
  ASSERT_TRUE(dm().SaveVisit(visit, false));
  EXPECT_EQ(count(QStringLiteral("Visits"), QStringLiteral("Logout IS NOT NULL")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Comments FROM Visits")).toString(), QStringLiteral("kept"));
}

TEST_P(VisitStorageTest, LogoutOfAVisitThatIsNotStoredIsAFailure) {
  VisitData visit = newVisit(card, kMonday);
  // No visit was inserted, so this key matches no row. An update that changes nothing must throw
  // here, otherwise a lost logout would go unnoticed.
  visit.VisitID = 4711;
  visit.Logout = kMonday + EncodeTime(1, 0, 0);
  EXPECT_THROW(dm().SaveVisit(visit, false), platform::DbError);
}

TEST_P(VisitStorageTest, LastVisitIdIsTheHighestOfTheCardAndZeroWithoutVisits) {
  // The start value is neither 0 nor a possible key, so reading 0 afterwards proves that the call
  // wrote the output. Having no visits still counts as success.
  int visitID = -5;
  ASSERT_TRUE(dm().GetLastVisitID(card.CardID, visitID));
  EXPECT_EQ(visitID, 0);
  storeVisit(card, kMonday, {}, {});
  const int last = storeVisit(card, kMonday + 2, {}, {});
  // The other card's visit is stored last, so a search for the newest visit across all cards would
  // return the wrong key.
  storeVisit(otherCard, kMonday + 3, {}, {});
  ASSERT_TRUE(dm().GetLastVisitID(card.CardID, visitID));
  EXPECT_EQ(visitID, last);
}

TEST_P(VisitStorageTest, ThreePlannedSetsPairWithFourPerformedSets) {
  storeVisit(card, kMonday, {plannedStrength("Leg Press", 12, 0, 3)},
             {performedStrength("Leg Press", 12, 0, 4)});

  // Planned exercises point into the visit and performed lists. A std::list keeps its elements in
  // place as it grows, so those pointers stay valid, but both lists must live as long as `planned`
  // is used.
  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, performed, planned));
  ASSERT_EQ(visits.size(), 1u);
  ASSERT_EQ(planned.size(), 1u);
  ASSERT_EQ(performed.size(), 1u);
  const ExerciseOnCard& plan = planned.front();
  // Addresses are compared, not contents: the plan must refer to the very elements in the caller's
  // lists.
  EXPECT_EQ(plan.Visit, &visits.front());
  EXPECT_EQ(plan.Performed, &performed.front());
  EXPECT_EQ(plan.Name, QStringLiteral("Leg Press"));
  EXPECT_EQ(plan.MachineID, 12);
  EXPECT_EQ(plan.NOfSets, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(plan.Sets[k].Load, 40 + k) << "planned set " << k;
    EXPECT_EQ(plan.Sets[k].NOfReps, 10 + k) << "planned set " << k;
    EXPECT_EQ(plan.Sets[k].TargetHR, 120 + k) << "planned set " << k;
  }
  // The slot after the three planned sets stays zero, even though the performed exercise has a
  // fourth set.
  EXPECT_EQ(plan.Sets[3].Load, 0);
  const ExercisePerformed& done = performed.front();
  EXPECT_EQ(done.NOfSets, 4);
  EXPECT_EQ(done.Rating, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(done.Sets[k].Load, 50 + k) << "performed set " << k;
    EXPECT_EQ(done.Sets[k].NOfReps, 8 + k) << "performed set " << k;
    EXPECT_EQ(done.Sets[k].AverageHR, 130 + k) << "performed set " << k;
    EXPECT_EQ(done.Sets[k].MaxHR, 150 + k) << "performed set " << k;
    EXPECT_EQ(done.Sets[k].SetTime, QStringLiteral("01:%1").arg(10 + k)) << "performed set " << k;
  }
}

TEST_P(VisitStorageTest, HistoryKeepsVisitsAndExercisesInKeyOrderAndPairsByName) {
  // Leg Press is planned at index 1 but performed at index 0, so pairing by position would fail.
  // Chest Press is planned but not performed, and Rowing is performed but not planned.
  const int first = storeVisit(
      card, kMonday, {plannedStrength("Chest Press", 3, 0, 2), plannedStrength("Leg Press", 12, 1, 2)},
      {performedStrength("Leg Press", 12, 0, 2), performedStrength("Rowing", 5, 1, 2)});
  // A visit without exercises must still appear in the history. The other card's Chest Press,
  // stored next, must not.
  const int empty = storeVisit(card, kMonday + 2, {}, {});
  storeVisit(otherCard, kMonday + 2, {plannedStrength("Chest Press", 3, 0, 2)}, {});

  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, performed, planned));
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits.front().VisitID, first);
  EXPECT_EQ(visits.back().VisitID, empty);
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].Name, QStringLiteral("Chest Press"));
  // A null pointer marks a planned exercise that has no performed one of the same name in the
  // visit.
  EXPECT_EQ(planned[0].Performed, nullptr);
  EXPECT_EQ(planned[1].Name, QStringLiteral("Leg Press"));
  ASSERT_NE(planned[1].Performed, nullptr);
  EXPECT_EQ(planned[1].Performed->Name, QStringLiteral("Leg Press"));
  EXPECT_EQ(performed.size(), 1u) << "a performed exercise without a planned one is not loaded";
}

TEST_P(VisitStorageTest, CardWithoutVisitsLeavesTheContainersAsTheyWere) {
  // The containers start with one and two placeholder elements, so clearing or filling them would
  // change the sizes checked below. The false result tells the caller that nothing was loaded.
  std::list<VisitData> visits(1);
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned(2);
  EXPECT_FALSE(dm().LoadCardVisits(card, visits, performed, planned));
  EXPECT_EQ(visits.size(), 1u);
  EXPECT_EQ(planned.size(), 2u);
}

// One stored text and the text expected after normalising. The table serves the direct function
// test and the test that goes through the database.
struct SetTimeCase {
  const char* name;
  const char* stored;
  const char* read;
};

// In a plain number the last digit counts tens of seconds and the digits before it are minutes:
// 123 gives 12 minutes and 3 times 10 seconds, 12:30, while 5 has no minutes and gives 00:50. Text
// already in mm:ss form, negative numbers and other words pass through unchanged.
const SetTimeCase kSetTimeCases[] = {
    {"single digit", "5", "00:50"},
    {"mm:ss unchanged", "12:30", "12:30"},
    {"raw three digits", "123", "12:30"},
    {"raw two digits", "73", "07:30"},
    {"minus one kept", "-1", "-1"},
    {"not a number kept", "abc", "abc"},
    {"empty kept", "", ""},
};

TEST(SetTimeNormalisation, ReadsRawCardNumbersAsMinutesAndTensOfSeconds) {
  for (const SetTimeCase& c : kSetTimeCases)
    EXPECT_EQ(NormalizeSetTime(QString::fromLatin1(c.stored)), QString::fromLatin1(c.read)) << c.name;
}

TEST(SetTimeNormalisation, AStoredNumberReadsAsTheSameByteFromACard) {
  // Covers the whole range of a byte, so a time stored as decimal text and the same value taken
  // directly as a number must give identical text.
  for (int byte = 0; byte <= 255; ++byte)
    EXPECT_EQ(NormalizeSetTime(QString::number(byte)), SetTimeText(byte)) << byte;
}

TEST_P(VisitStorageTest, StoredSetTimesAreNormalisedByBothReaders) {
  // The planned Leg Press is needed because the history reader skips performed exercises without a
  // planned partner. The performed rows are inserted by SQL below, so that the raw texts reach the
  // table exactly as listed.
  const int visitID = storeVisit(card, kMonday, {plannedStrength("Leg Press", 12, 0, 1)}, {});
  int setIndex = 0;
  exec(QStringLiteral("INSERT INTO ExercP (ExercPID, VisitID, MachineID, ExercName, NOfSets, PerformedIndex) "
                      "VALUES (900, :v, 12, 'Leg Press', :n, 0)"),
       {{":v", visitID}, {":n", int(std::size(kSetTimeCases))}});
  // Set indexes run from 0 in table order, so set k of either reader can be compared with case k
  // further down.
  for (const SetTimeCase& c : kSetTimeCases)
    exec(QStringLiteral(
             "INSERT INTO ExercPSets (ExercPID, SetIndex, Load, NOfReps, AverageHR, MaxHR, SetTime) "
             "VALUES (900, :k, 1, 1, 1, 1, :t)"),
         {{":k", setIndex++}, {":t", QString::fromLatin1(c.stored)}});

  std::vector<Qel_Training_Exercise> planned;
  std::vector<Qel_Performed_Exercise> performed;
  ASSERT_TRUE(dm().ReadVisitExercises(visitID, planned, performed));
  ASSERT_EQ(performed.size(), 1u);
  std::list<VisitData> visits;
  std::list<ExercisePerformed> history;
  std::vector<ExerciseOnCard> historyPlanned;
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, history, historyPlanned));
  ASSERT_EQ(history.size(), 1u);
  for (std::size_t k = 0; k < std::size(kSetTimeCases); ++k) {
    EXPECT_EQ(performed[0].sets[k].setTime, QString::fromLatin1(kSetTimeCases[k].read))
        << kSetTimeCases[k].name;
    EXPECT_EQ(history.front().Sets[k].SetTime, QString::fromLatin1(kSetTimeCases[k].read))
        << kSetTimeCases[k].name;
  }
}

TEST_P(VisitStorageTest, OneVisitReadsBackWithItsStrengthExercises) {
  const int visitID =
      storeVisit(card, kMonday, {plannedStrength("B", 2, 1, 2), plannedStrength("A", 1, 0, 3)},
                 {performedStrength("A", 1, 0, 3)});
  std::vector<Qel_Training_Exercise> planned;
  std::vector<Qel_Performed_Exercise> performed;
  ASSERT_TRUE(dm().ReadVisitExercises(visitID, planned, performed));
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].name, QStringLiteral("A")) << "in store order";
  EXPECT_EQ(planned[0].index, 0);
  EXPECT_EQ(planned[0].numberOfSets, 3);
  // The third set has k = 2, which gives 40 + 2, 10 + 2 and 120 + 2.
  EXPECT_EQ(planned[0].sets[2], (QelSet{42, 12, 122}));
  // The helper set `active` to 1 before storing, but the flag does not survive the round trip and
  // reads back as 0.
  EXPECT_EQ(planned[0].active, 0);
  EXPECT_EQ(planned[1].name, QStringLiteral("B"));
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].sets[1].load, 51);
  EXPECT_EQ(performed[0].sets[1].repetitions, 9);
  EXPECT_EQ(performed[0].sets[1].avgHeartRate, 131);
  EXPECT_EQ(performed[0].sets[1].maxHeartRate, 151);

  std::vector<Qel_Training_Exercise> none;
  std::vector<Qel_Performed_Exercise> noneDone;
  // A key with no stored exercises gives false, not an exception.
  EXPECT_FALSE(dm().ReadVisitExercises(visitID + 100, none, noneDone));
}

TEST_P(VisitStorageTest, BikeSetsRoundTripAsLittleEndianByteRecords) {
  Monark_Training_Exercise plan;
  plan.name = QStringLiteral("Bike");
  plan.machineID = 28;
  plan.index = 0;
  plan.numberOfSets = 2;
  plan.sets[0] = {20, 70, 6, 140};
  plan.sets[1] = {25, 75, 4, 150};
  Monark_Performed_Exercise done;
  done.name = QStringLiteral("Bike");
  done.machineID = 28;
  // The index differs from the planned bike's 0 and from the exercise's position in its vector, so
  // the check after reading shows that this value itself was stored.
  done.index = 3;
  done.numberOfSets = 1;
  done.sets[0].resistance = 10;
  done.sets[0].averageRPM = 60;
  done.sets[0].time = 4;
  done.sets[0].maxHeartRate = 150;
  done.sets[0].avgHeartRate = 140;
  const int visitID = storeVisit(card, kMonday, {}, {}, {plan}, {done});

  // The performed values 10, 60, 4, 150 and 140 fill the first five bytes in that order, with the
  // maximum heart rate before the average. The length is given explicitly because the record holds
  // zero bytes, at which a plain C string would end.
  EXPECT_EQ(
      scalar(QStringLiteral("SELECT Sets FROM ExercPM WHERE VisitID = :v"), {{":v", visitID}}).toByteArray(),
      QByteArray("\x0a\x3c\x04\x96\x8c\x00\x00\x00", 8));
  // Each planned set takes four bytes, so two sets fill the eight: 20, 70, 6, 140 and then 25, 75,
  // 4, 150. Existing rows depend on this order.
  EXPECT_EQ(
      scalar(QStringLiteral("SELECT Sets FROM ExercCM WHERE VisitID = :v"), {{":v", visitID}}).toByteArray(),
      QByteArray("\x14\x46\x06\x8c\x19\x4b\x04\x96", 8));
  EXPECT_EQ(
      scalar(QStringLiteral("SELECT PersonID FROM ExercCM WHERE VisitID = :v"), {{":v", visitID}}).toString(),
      card.PersonID);

  std::vector<Monark_Training_Exercise> planned;
  std::vector<Monark_Performed_Exercise> performed;
  ASSERT_TRUE(dm().ReadVisitMonarkExercises(visitID, planned, performed));
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0].numberOfSets, 2);
  EXPECT_EQ(planned[0].sets[0], plan.sets[0]);
  EXPECT_EQ(planned[0].sets[1], plan.sets[1]);
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].index, 3);
  EXPECT_EQ(performed[0].sets[0], done.sets[0]);
}

TEST_P(VisitStorageTest, DeletingAVisitRemovesExactlyItsRowsInEveryTable) {
  Monark_Training_Exercise bike;
  bike.name = QStringLiteral("Bike");
  bike.numberOfSets = 1;
  Monark_Performed_Exercise bikeDone;
  bikeDone.name = QStringLiteral("Bike");
  bikeDone.numberOfSets = 1;
  // The two visits have three and two sets per exercise, so the totals after the delete show whose
  // rows went.
  const int doomed = storeVisit(card, kMonday, {plannedStrength("A", 1, 0, 3)},
                                {performedStrength("A", 1, 0, 3)}, {bike}, {bikeDone});
  const int kept = storeVisit(card, kMonday + 2, {plannedStrength("A", 1, 0, 2)},
                              {performedStrength("A", 1, 0, 2)}, {bike}, {bikeDone});
  // These names label the counts by position, so their order must match the order in which
  // `rowsOf` collects them.
  const QString tables[] = {"ExercCSets", "ExercPSets", "ExercC", "ExercP", "Visits", "ExercPM", "ExercCM"};
  // Set rows are found through their exercise rows by a subquery, while the other five tables are
  // filtered by VisitID directly.
  auto rowsOf = [&](int visitID) {
    std::vector<int> counts;
    const QVariantMap v{{":v", visitID}};
    counts.push_back(scalar("SELECT COUNT(*) FROM ExercCSets WHERE ExercCID IN (SELECT ExercCID FROM ExercC "
                            "WHERE VisitID = :v)",
                            v)
                         .toInt());
    counts.push_back(scalar("SELECT COUNT(*) FROM ExercPSets WHERE ExercPID IN (SELECT ExercPID FROM ExercP "
                            "WHERE VisitID = :v)",
                            v)
                         .toInt());
    for (const char* table : {"ExercC", "ExercP", "Visits", "ExercPM", "ExercCM"})
      counts.push_back(
          scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VisitID = :v").arg(table), v).toInt());
    return counts;
  };
  EXPECT_EQ(rowsOf(doomed), (std::vector<int>{3, 3, 1, 1, 1, 1, 1}));
  const std::vector<int> keptBefore = rowsOf(kept);

  ASSERT_TRUE(dm().DeleteVisit(doomed));
  const std::vector<int> after = rowsOf(doomed);
  for (std::size_t t = 0; t < std::size(tables); ++t)
    EXPECT_EQ(after[t], 0) << tables[t].toStdString();
  EXPECT_EQ(rowsOf(kept), keptBefore);
  // Once the exercise rows are gone, `rowsOf` can no longer find set rows left behind and would
  // report zero. The plain totals catch such leftovers: just the two sets of the kept visit may
  // remain in each table.
  EXPECT_EQ(count("ExercCSets"), 2);
  EXPECT_EQ(count("ExercPSets"), 2);
}

TEST_P(VisitStorageTest, AFailedDeleteLeavesTheVisitWhole) {
  Monark_Training_Exercise bike;
  bike.name = QStringLiteral("Bike");
  // The planned bike is what puts a row into ExercCM. Without it the delete there would touch no
  // row and the trigger would not fire.
  const int visitID = storeVisit(card, kMonday, {plannedStrength("A", 1, 0, 3)},
                                 {performedStrength("A", 1, 0, 3)}, {bike}, {});
  failOn(QStringLiteral("DELETE"), QStringLiteral("ExercCM")); // the last of the seven deletes
  EXPECT_THROW(dm().DeleteVisit(visitID), platform::DbError);
  // The earlier deletes had already run when the last one failed, so full counts show that all of
  // them were rolled back together.
  EXPECT_EQ(count("ExercCSets"), 3);
  EXPECT_EQ(count("ExercPSets"), 3);
  EXPECT_EQ(count("ExercC"), 1);
  EXPECT_EQ(count("ExercP"), 1);
  EXPECT_EQ(count("Visits"), 1);
  EXPECT_EQ(count("ExercCM"), 1);
}

TEST_P(VisitStorageTest, AFailedExerciseStoreLeavesNoneOfTheVisitsExercises) {
  VisitData visit = newVisit(card, kMonday);
  dm().SaveVisit(visit, true);
  failOn(QStringLiteral("INSERT"), QStringLiteral("ExercPSets")); // the very last rows of the store
  Monark_Training_Exercise bike;
  bike.name = QStringLiteral("Bike");
  // The planned bike and both strength exercises give the earlier tables rows to lose, so the zero
  // counts below prove a rollback and not just an early stop.
  std::vector<Monark_Training_Exercise> bikes{bike};
  std::vector<Monark_Performed_Exercise> bikesDone;
  std::vector<Qel_Training_Exercise> planned{plannedStrength("A", 1, 0, 3)};
  std::vector<Qel_Performed_Exercise> performed{performedStrength("A", 1, 0, 3)};
  EXPECT_THROW(dm().SaveVisitExercises(visit.VisitID, card, bikes, bikesDone, planned, performed),
               platform::DbError);
  for (const char* table : {"ExercCM", "ExercC", "ExercCSets", "ExercP", "ExercPSets"})
    EXPECT_EQ(count(table), 0) << table;
  // The visit was saved by its own call before the exercises, so undoing the exercise store does
  // not reach it.
  EXPECT_EQ(count("Visits"), 1) << "the visit row itself stays";
}

TEST_P(VisitStorageTest, AFailedBikeStoreReportsFalseAndStoresNothing) {
  VisitData visit = newVisit(card, kMonday);
  dm().SaveVisit(visit, true);
  failOn(QStringLiteral("INSERT"), QStringLiteral("ExercPM"));
  Monark_Training_Exercise bike;
  bike.name = QStringLiteral("Bike");
  // A performed bike is needed so that the store inserts into ExercPM and meets the trigger.
  Monark_Performed_Exercise bikeDone;
  bikeDone.name = QStringLiteral("Bike");
  std::vector<Monark_Training_Exercise> bikes{bike};
  std::vector<Monark_Performed_Exercise> bikesDone{bikeDone};
  std::vector<Qel_Training_Exercise> planned{plannedStrength("A", 1, 0, 3)};
  std::vector<Qel_Performed_Exercise> performed;
  // A failure in the bike part is reported as false, whereas a failure in the strength part
  // throws, as the previous test shows. Callers have to handle both.
  EXPECT_FALSE(dm().SaveVisitExercises(visit.VisitID, card, bikes, bikesDone, planned, performed));
  // The planned bike must be gone as well, and the strength exercise must not be stored on its
  // own.
  EXPECT_EQ(count("ExercCM"), 0);
  EXPECT_EQ(count("ExercC"), 0);
}

// Damaged rows: counts that disagree with the set rows, counts above 15, set indexes out of range
// and two performed exercises of one name.
TEST_P(VisitStorageTest, MalformedRowsLoadWithoutBorrowingOtherExercisesSets) {
  VisitData visit = newVisit(card, kMonday);
  visit.Logout = kMonday + 0.1;
  dm().SaveVisit(visit, true);
  const QVariantMap v{{":v", visit.VisitID}};
  // Planned "Short" claims 5 sets but has 2 rows; "Huge" claims 40 with rows 0..19; "Next" is whole.
  exec("INSERT INTO ExercC VALUES (1, :v, 1, 'Short', 5, 0)", v);
  // These inserts name no columns, so the values follow the table's column order: key, visit,
  // machine, name, number of sets, index. A change to the table's columns means changing them too.
  exec("INSERT INTO ExercC VALUES (2, :v, 2, 'Huge', 40, 1)", v);
  exec("INSERT INTO ExercC VALUES (3, :v, 3, 'Next', 2, 2)", v);
  exec("INSERT INTO ExercCSets VALUES (1, 0, 11, 1, 100)");
  exec("INSERT INTO ExercCSets VALUES (1, 1, 12, 1, 100)");
  // An exercise holds 15 sets, so the rows with indexes 15 to 19 must be dropped and not written
  // past the end of the array.
  for (int k = 0; k < 20; ++k)
    exec("INSERT INTO ExercCSets VALUES (2, :k, 20, 1, 100)", {{":k", k}});
  exec("INSERT INTO ExercCSets VALUES (3, 0, 31, 1, 100)");
  exec("INSERT INTO ExercCSets VALUES (3, 1, 32, 1, 100)");
  // Performed "Short" twice (the first pairs), "Next" with a count of 3 and one set row at index 16.
  exec("INSERT INTO ExercP VALUES (1, :v, 1, 'Short', 2, 0)", v);
  exec("INSERT INTO ExercP VALUES (2, :v, 1, 'Short', 1, 1)", v);
  exec("INSERT INTO ExercP VALUES (3, :v, 3, 'Next', 3, 2)", v);
  exec("INSERT INTO ExercPSets VALUES (1, 0, 61, 1, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (1, 1, 62, 1, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (2, 0, 99, 1, 1, 1, '00:10')");
  // The row with the impossible index goes in before the valid one, so that a bad row does not
  // stop the reader from taking the good one.
  exec("INSERT INTO ExercPSets VALUES (3, 16, 77, 1, 1, 1, '00:10')");
  exec("INSERT INTO ExercPSets VALUES (3, 0, 71, 1, 1, 1, '00:10')");

  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, performed, planned));
  ASSERT_EQ(planned.size(), 3u);
  const ExerciseOnCard& shortOne = planned[0];
  EXPECT_EQ(shortOne.Name, QStringLiteral("Short"));
  EXPECT_EQ(shortOne.Sets[0].Load, 11);
  EXPECT_EQ(shortOne.Sets[1].Load, 12);
  EXPECT_EQ(shortOne.Sets[2].Load, 0)
      << "a missing set row stays empty, it is not taken from another exercise";
  ASSERT_NE(shortOne.Performed, nullptr);
  EXPECT_EQ(shortOne.Performed->Sets[0].Load, 61) << "the first performed exercise of the name pairs";
  EXPECT_EQ(shortOne.Performed->Sets[1].Load, 62);
  const ExerciseOnCard& huge = planned[1];
  // The claimed count of 40 is cut to the 15 slots, so code that loops up to NOfSets stays inside
  // the array. The last slot, 14, is still filled.
  EXPECT_EQ(huge.NOfSets, 15);
  EXPECT_EQ(huge.Sets[14].Load, 20);
  const ExerciseOnCard& next = planned[2];
  EXPECT_EQ(next.Name, QStringLiteral("Next"));
  EXPECT_EQ(next.Sets[0].Load, 31);
  EXPECT_EQ(next.Sets[1].Load, 32);
  ASSERT_NE(next.Performed, nullptr);
  EXPECT_EQ(next.Performed->Sets[0].Load, 71);
  // The count says 3, but just the row at index 0 is usable, so the remaining slots stay zero.
  EXPECT_EQ(next.Performed->Sets[1].Load, 0);

  std::vector<Qel_Training_Exercise> single;
  std::vector<Qel_Performed_Exercise> singleDone;
  ASSERT_TRUE(dm().ReadVisitExercises(visit.VisitID, single, singleDone));
  ASSERT_EQ(single.size(), 3u);
  EXPECT_EQ(single[0].sets[2].load, 0);
  EXPECT_EQ(single[1].numberOfSets, 15);
  EXPECT_EQ(single[2].sets[0].load, 31);
  // This reader does not pair by name, so it returns the second Short as well and Next is the
  // third entry.
  ASSERT_EQ(singleDone.size(), 3u);
  EXPECT_EQ(singleDone[2].sets[0].load, 71);
}

TEST_P(VisitStorageTest, PlannedExerciseWithoutSetsIsNotLoadedAndPerformedWithoutSetsIsEmpty) {
  storeVisit(card, kMonday, {plannedStrength("None", 1, 0, 0), plannedStrength("A", 2, 1, 2)},
             {performedStrength("A", 2, 0, 0)});
  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, performed, planned));
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0].Name, QStringLiteral("A"));
  // A performed exercise without sets still pairs. A null pointer means not performed, while a
  // count of 0 means performed with no sets recorded, and callers must keep the two apart.
  ASSERT_NE(planned[0].Performed, nullptr);
  EXPECT_EQ(planned[0].Performed->NOfSets, 0);
  EXPECT_EQ(planned[0].Sets[1].Load, 41);
}

// TEST_P registers only the test bodies; without this line none of the suite's parameterised tests
// would run.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitStorageTest);

// Another desk changes a stored visit while the history is being read. The change must be seen whole
// or not at all; here the history read has begun, so it is not seen. The other desk holds the planned
// exercises' table locked until the read waits for it: that pause needs the server's table locks, and
// SQLite's transaction reads one snapshot by itself (the transaction guard's test shows both engines).
class VisitHistorySnapshotTest : public VisitStorageTest {};

TEST_P(VisitHistorySnapshotTest, AChangeCommittedDuringTheReadIsNotSeenInPart) {
  // The read of the visit tables themselves, as a database without the visit history summary has it
  // (the summary is read in one statement, which sees one snapshot by itself).
  Schema::DropVisitHistory(db());
  const int visitID = storeVisit(card, kMonday, {plannedStrength("Leg Press", 12, 0, 2)},
                                 {performedStrength("Leg Press", 12, 0, 2)});
  // Two signals order the threads: `locked` lets the history read start once the table is locked,
  // and `readDone` lets the other desk close its connection after the read has returned.
  std::promise<void> locked;
  std::promise<void> readDone;
  // Written by the other thread and read here after the join, so it needs no mutex. Failures are
  // carried back as text and asserted in the main thread.
  QString writerError;
  std::thread otherDesk([&, doneWait = readDone.get_future()]() {
    bool lockSignalled = false;
    try {
      // A Qt database connection may be used only in the thread that created it, so this thread
      // opens and closes its own. The handle and the query end with the try block, before the
      // connection is closed.
      QSqlDatabase desk = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                 platform::OpenMode::Existing, "other_desk");
      QSqlQuery q(desk);
      // Keeps the first error and goes on, so the commit and the signals are still reached after a
      // failed statement.
      const auto run = [&](const QString& sql) {
        if (!q.exec(sql) && writerError.isEmpty())
          writerError = sql + QStringLiteral(": ") + q.lastError().text();
      };
      run(QStringLiteral("BEGIN"));
      // This is the one lock mode that blocks even a plain SELECT; with a weaker one the history
      // read would pass without waiting.
      run(QStringLiteral("LOCK TABLE ExercC IN ACCESS EXCLUSIVE MODE"));
      locked.set_value();
      lockSignalled = true;
      QElapsedTimer waited;
      waited.start();
      bool readerWaits = false;
      // The wait ends after 20 seconds, so a read that does not block gives an error message and
      // not a hanging test.
      while (!readerWaits && waited.elapsed() < 20000) {
        // Counts sessions in this database, other than this one, that are waiting for a lock. A
        // hit means the history read has reached the locked table.
        run(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                           "datname = current_database() AND pid <> pg_backend_pid()"));
        readerWaits = q.next() && q.value(0).toInt() > 0;
        q.finish();
        if (!readerWaits)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!readerWaits && writerError.isEmpty())
        writerError = QStringLiteral("the history read never waited for the other desk");
      run(QStringLiteral("UPDATE ExercC SET ExercName = 'Chest Press' WHERE VisitID = %1").arg(visitID));
      // The commit publishes the new name and releases the lock together, so the waiting read
      // resumes with the change already stored.
      run(QStringLiteral("COMMIT"));
    } catch (const platform::DbError& error) {
      writerError = error.message();
    }
    // If opening the connection threw, the main thread would wait forever without this signal. The
    // flag is needed because setting a promise twice throws.
    if (!lockSignalled)
      locked.set_value();
    doneWait.wait();
    platform::closeDatabase("other_desk");
  });
  // Starting the read before the lock is held could let it finish undisturbed, and the test would
  // then prove nothing.
  locked.get_future().wait();

  std::list<VisitData> visits;
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  // The result is kept and asserted after the join. A failing ASSERT returns at once, and
  // destroying a thread that has not been joined ends the whole program.
  const bool loaded = dm().LoadCardVisits(card, visits, performed, planned);
  readDone.set_value();
  otherDesk.join();

  ASSERT_TRUE(writerError.isEmpty()) << writerError.toStdString();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(planned.size(), 1u);
  // If the read took a new snapshot after the wait, it would see Chest Press, which has no
  // performed partner, and both checks here would fail.
  EXPECT_EQ(planned[0].Name, QStringLiteral("Leg Press"));
  EXPECT_NE(planned[0].Performed, nullptr);
  // The change itself was stored and is read by the next history read.
  visits.clear();
  // The containers are emptied so that the second read's results are not mixed with those of the
  // first.
  performed.clear();
  planned.clear();
  ASSERT_TRUE(dm().LoadCardVisits(card, visits, performed, planned));
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0].Name, QStringLiteral("Chest Press"));
}

// Runs on PostgreSQL alone, since the test uses its lock modes and activity view. Deriving from
// the storage fixture shares its helpers but does not run its tests again.
INSTANTIATE_TEST_SUITE_P(Engines, VisitHistorySnapshotTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
