// A person's training history: its own grading of every planned exercise, the containers built
// from the database, and removing visits; the grading as tables, the storage on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/schema.h"
#include "core/training/personhistory.h"
#include "support/db_fixture.h"
#include "support/history_visits.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using testsupport::PerformedBike;
using testsupport::PerformedStrength;
using testsupport::PlannedBike;
using testsupport::PlannedStrength;
using testsupport::StoreHistoryMember;
using testsupport::StoreHistoryVisit;

// --- Grading ------------------------------------------------------------------------------------

struct Pair {
  int target;
  int done;
};

// Loads and repetitions must have the same length, since one index runs over both and the length
// of loads is the planned number of sets. The list of set grades is shorter than the plan when
// fewer sets were performed.
struct GradeCase {
  const char* name;
  std::vector<Pair> loads;       // per planned set: target and performed load
  std::vector<Pair> repetitions; // per planned set
  int performedSets;             // how many performed sets exist (may exceed the plan)
  uint8_t expected;
  std::vector<uint8_t> setGrades; // of the rated sets
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// a dump of the struct's bytes.
void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class HistoryGrade : public ::testing::TestWithParam<GradeCase> {};

TEST_P(HistoryGrade, OfThePerformedExerciseAndItsSets) {
  const GradeCase& c = GetParam();
  // The performed exercise is a local that the planned one points to. Grading writes its results
  // through that pointer, so the checks read them from here.
  ExercisePerformed performed;
  performed.NOfSets = static_cast<int16_t>(c.performedSets);
  ExerciseOnCard planned;
  planned.NOfSets = static_cast<int16_t>(c.loads.size());
  planned.Performed = &performed;
  // Performed values are filled in for each planned set, even where the performed count is lower.
  // In the case of two out of three sets the third holds a full load of 10, so an under grade has
  // to come from NOfSets and not from empty set data.
  for (std::size_t i = 0; i < c.loads.size(); ++i) {
    planned.Sets[i] = {static_cast<int16_t>(c.loads[i].target), static_cast<int16_t>(c.repetitions[i].target),
                       0};
    performed.Sets[i].Load = static_cast<int16_t>(c.loads[i].done);
    performed.Sets[i].NOfReps = static_cast<int16_t>(c.repetitions[i].done);
  }
  // Sets performed beyond the plan: far over the targets, so rating them would show.
  for (int i = static_cast<int>(c.loads.size()); i < c.performedSets; ++i)
    performed.Sets[i] = {99, 99, 0, 0, {}, 7};

  // The call returns nothing: it leaves the grade of the exercise and of each rated set in the
  // performed exercise. Sets beyond the plan were given the rating 7 beforehand and must still
  // have it afterwards.
  PersonHistory::RatePerformedExercise(planned);

  EXPECT_EQ(performed.Rating, c.expected);
  // Just the sets that were both planned and performed are checked; with no performed sets the
  // loop does not run.
  for (std::size_t i = 0; i < c.setGrades.size(); ++i)
    EXPECT_EQ(performed.Sets[i].Rating, c.setGrades[i]) << "set " << i;
  for (int i = static_cast<int>(c.loads.size()); i < c.performedSets; ++i)
    EXPECT_EQ(performed.Sets[i].Rating, 7) << "a set beyond the plan is not rated";
}

// At 80 percent of the target or less a value is under, at 120 percent or more it is over, and in
// between it is full: against 10, 8 is under, 9 to 11 are full and 12 is over. Under beats over
// and over beats full, both between load and repetitions of one set and between the sets of an
// exercise. A missing set makes the whole exercise under. The names become parts of test names, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, HistoryGrade,
    ::testing::Values(
        // One set; the repetitions on target, the load graded against 10 kg.
        GradeCase{"Load7Under", {{10, 7}}, {{10, 10}}, 1, HistoryUnder, {HistoryUnder}},
        GradeCase{"Load8ExactlyEightyPercentUnder", {{10, 8}}, {{10, 10}}, 1, HistoryUnder, {HistoryUnder}},
        GradeCase{"Load9Full", {{10, 9}}, {{10, 10}}, 1, HistoryFull, {HistoryFull}},
        GradeCase{"Load10Full", {{10, 10}}, {{10, 10}}, 1, HistoryFull, {HistoryFull}},
        GradeCase{"Load11Full", {{10, 11}}, {{10, 10}}, 1, HistoryFull, {HistoryFull}},
        GradeCase{"Load12ExactlyHundredTwentyOver", {{10, 12}}, {{10, 10}}, 1, HistoryOver, {HistoryOver}},
        GradeCase{"Load13Over", {{10, 13}}, {{10, 10}}, 1, HistoryOver, {HistoryOver}},
        // The same thresholds for repetitions.
        GradeCase{"Reps8Under", {{10, 10}}, {{10, 8}}, 1, HistoryUnder, {HistoryUnder}},
        GradeCase{"Reps12Over", {{10, 10}}, {{10, 12}}, 1, HistoryOver, {HistoryOver}},
        GradeCase{"OverLoadUnderRepsIsUnder", {{10, 13}}, {{10, 7}}, 1, HistoryUnder, {HistoryUnder}},
        // Target 0.
        GradeCase{"TargetZeroNothingDoneFull", {{0, 0}}, {{10, 10}}, 1, HistoryFull, {HistoryFull}},
        GradeCase{"TargetZeroAnyLoadOver", {{0, 1}}, {{10, 10}}, 1, HistoryOver, {HistoryOver}},
        // Combinations of sets.
        GradeCase{"ThreeFullSetsFull",
                  {{10, 10}, {10, 10}, {10, 10}},
                  {{10, 10}, {10, 10}, {10, 10}},
                  3,
                  HistoryFull,
                  {HistoryFull, HistoryFull, HistoryFull}},
        GradeCase{"FullOverFullIsOver",
                  {{10, 10}, {10, 13}, {10, 10}},
                  {{10, 10}, {10, 10}, {10, 10}},
                  3,
                  HistoryOver,
                  {HistoryFull, HistoryOver, HistoryFull}},
        GradeCase{"OverUnderOverIsUnder",
                  {{10, 13}, {10, 7}, {10, 13}},
                  {{10, 10}, {10, 10}, {10, 10}},
                  3,
                  HistoryUnder,
                  {HistoryOver, HistoryUnder, HistoryOver}},
        GradeCase{"FewerSetsThanPlannedIsUnderWhateverTheSets",
                  {{10, 13}, {10, 13}, {10, 10}},
                  {{10, 10}, {10, 10}, {10, 10}},
                  2,
                  HistoryUnder,
                  {HistoryOver, HistoryOver}},
        GradeCase{"ExtraSetsAreNotRated",
                  {{10, 10}, {10, 10}, {10, 10}},
                  {{10, 10}, {10, 10}, {10, 10}},
                  5,
                  HistoryFull,
                  {HistoryFull, HistoryFull, HistoryFull}},
        GradeCase{"NoPerformedSetsIsUnder", {{10, 10}}, {{10, 10}}, 0, HistoryUnder, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A planned exercise that was not performed has a null pointer. Grading must accept that without
// following it and must not create a performance.
TEST(HistoryGradeWithoutPerformance, LeavesThePlannedExerciseNotPerformed) {
  ExerciseOnCard planned;
  planned.NOfSets = 2;
  PersonHistory::RatePerformedExercise(planned);
  EXPECT_EQ(planned.Performed, nullptr);
}

// --- Built from the database --------------------------------------------------------------------

const QString kPerson = QStringLiteral("VIRTANEN");

// SetUp stores one person with a card and no visits; each test adds the visits it needs before it
// builds its PersonHistory, which reads the database in its constructor.
class PersonHistoryTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // After a skip in the base there is no database to store the member in.
    if (IsSkipped())
      return;
    // The returned card is kept because the visits stored later are attached to it.
    card = StoreHistoryMember(dm(), kPerson, QStringLiteral("Ville"), QStringLiteral("Virtanen"));
  }

  // A table name cannot be a bound SQL parameter, so it is put into the text, while the visit ID
  // is bound. The names come from the tests themselves.
  int count(const QString& table, int visitID) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VisitID = :v").arg(table), {{":v", visitID}})
        .toInt();
  }

  // Two finished visits with strength and bike exercises, and one never logged out without any.
  void StoreThreeVisits() {
    // Dates count in whole days, so day + 3 is 5 February and day + 5 is 7 February; the time of
    // day is added on top.
    const auto day = EncodeDate(2026, 2, 2);
    // Leg Press goes over in its first set, 50 against 40 being 125 percent, and meets the second.
    // Chest Press is planned but not performed, and the bike exercise has one of its two planned
    // sets done.
    first = StoreHistoryVisit(
        dm(), card, day + EncodeTime(9, 0, 0), day + EncodeTime(10, 0, 0),
        {PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}, {40, 10, 120}}),
         PlannedStrength(QStringLiteral("Chest Press"), 7, 1, {{20, 12, 110}})},
        {PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{50, 10, 130}, {40, 10, 131}})},
        {PlannedBike(QStringLiteral("Bike"), 12, 2, {{20, 60, 4, 110}})},
        {PerformedBike(QStringLiteral("Bike"), 12, 2, {{20, 58, 4, 118, 108}})});
    // This Leg Press is under for two reasons: 7 of 10 repetitions are 70 percent, and one of the
    // two planned sets is missing.
    second = StoreHistoryVisit(
        dm(), card, day + 3 + EncodeTime(9, 0, 0), day + 3 + EncodeTime(10, 0, 0),
        {PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}, {40, 10, 120}})},
        {PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 7, 130}})});
    // A logout of 0 marks a visit that was not closed. It has no exercises, so it adds to the
    // visits but to no other container.
    open = StoreHistoryVisit(dm(), card, day + 5 + EncodeTime(8, 0, 0), 0);
  }

  MemberCard card;
  // Visit IDs are assigned on storing, so the tests compare with these and not with fixed numbers.
  int first = 0, second = 0, open = 0;
};

TEST_P(PersonHistoryTest, HoldsEveryVisitWithItsPairedAndRatedExercises) {
  StoreThreeVisits();
  PersonHistory history(kPerson);

  EXPECT_EQ(history.Card.CardID, card.CardID);
  ASSERT_EQ(history.Visits.size(), 3u);
  // The visits come in the order of their times, the oldest first and the open one last.
  EXPECT_EQ(history.Visits.front().VisitID, first);
  EXPECT_EQ(history.Visits.back().Logout, 0.0);
  // Each visit points to the card inside the history itself, so these pointers are good only as
  // long as that history exists.
  for (const VisitData& visit : history.Visits)
    EXPECT_EQ(visit.Card, &history.Card);
  // Three planned strength exercises, two from the first visit and one from the second, against
  // two performed. The bike exercises are not counted here; they have their own container.
  ASSERT_EQ(history.PlannedExercises.size(), 3u);
  ASSERT_EQ(history.PerformedExercises.size(), 2u);

  const ExerciseOnCard& legPress = history.PlannedExercises[0];
  ASSERT_NE(legPress.Performed, nullptr);
  EXPECT_EQ(legPress.Performed->Rating, HistoryOver); // 50 against 40 is over, the rest on target
  EXPECT_EQ(history.PlannedExercises[1].Name, QStringLiteral("Chest Press"));
  // An exercise without a performance stays in the plan with a null pointer, which readers of the
  // list must check.
  EXPECT_EQ(history.PlannedExercises[1].Performed, nullptr);
  ASSERT_NE(history.PlannedExercises[2].Performed, nullptr);
  EXPECT_EQ(history.PlannedExercises[2].Performed->Rating, HistoryUnder); // one of two sets

  // The bike exercises are keyed by visit ID, and a visit without any has no entry, so at() may be
  // used just for visits known to have them.
  ASSERT_EQ(history.MonarkExercises.size(), 1u);
  EXPECT_EQ(history.MonarkExercises.at(first).front().NOfPerformedSets, 1);
}

TEST_P(PersonHistoryTest, TwoPlansOfOneNameGradeTheirOwnCopyOfThePerformance) {
  // Graded while the visits are read: the second plan's copy is made before the first plan's grading.
  const auto day = EncodeDate(2026, 3, 2);
  // One performance of Row has to serve two plans with the same name and number but different
  // loads, 40 and 60.
  StoreHistoryVisit(dm(), card, day + EncodeTime(9, 0, 0), day + EncodeTime(10, 0, 0),
                    {PlannedStrength(QStringLiteral("Row"), 3, 0, {{40, 10, 120}}),
                     PlannedStrength(QStringLiteral("Row"), 3, 1, {{60, 10, 120}})},
                    {PerformedStrength(QStringLiteral("Row"), 3, 0, {{50, 10, 130}})});
  PersonHistory history(kPerson);
  ASSERT_EQ(history.PlannedExercises.size(), 2u);
  const ExercisePerformed* first = history.PlannedExercises[0].Performed;
  const ExercisePerformed* second = history.PlannedExercises[1].Performed;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Separate copies are needed because the grade is stored in the performance. With a shared one
  // the second grading would overwrite the first.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Rating, HistoryOver); // 50 against 40
  EXPECT_EQ(first->Sets[0].Rating, HistoryOver);
  // 50 against 60 is about 83 percent, above the limit of 80 and so full, while the same 50
  // against 40 is 125 percent and over.
  EXPECT_EQ(second->Rating, HistoryFull); // 50 against 60
  EXPECT_EQ(second->Sets[0].Rating, HistoryFull);

  // The same as grading a read that was not graded.
  std::list<VisitData> visits;
  // A list keeps the addresses of its elements while others are added or removed, which matters
  // because planned exercises point at their performances. These containers must therefore outlive
  // the use of the planned ones.
  std::list<ExercisePerformed> performed;
  std::vector<ExerciseOnCard> planned;
  // A copy of the card goes into the second read, so the history's own card is not involved in it.
  MemberCard read = history.Card;
  dm().LoadCardVisits(read, visits, performed, planned);
  ASSERT_EQ(planned.size(), 2u);
  for (std::size_t i = 0; i < planned.size(); ++i) {
    SCOPED_TRACE(i);
    // LoadCardVisits pairs plans with performances but leaves the grading to the caller, so both
    // plans are graded here before the comparison.
    PersonHistory::RatePerformedExercise(planned[i]);
    ASSERT_NE(planned[i].Performed, nullptr);
    EXPECT_EQ(planned[i].Performed->Rating, history.PlannedExercises[i].Performed->Rating);
    EXPECT_EQ(planned[i].Performed->Sets[0].Rating, history.PlannedExercises[i].Performed->Sets[0].Rating);
  }

  // Read from the visit tables, without the summary, the same grades.
  platform::Transaction withoutSummary(db());
  // Without the summary the history has to be put together from the visit tables. The drop runs
  // inside the transaction opened just above, which this test does not commit.
  Schema::DropVisitHistory(db());
  PersonHistory fromTables(kPerson);
  ASSERT_EQ(fromTables.PlannedExercises.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(fromTables.PlannedExercises[i].Performed, nullptr);
    EXPECT_EQ(fromTables.PlannedExercises[i].Performed->Rating,
              history.PlannedExercises[i].Performed->Rating);
    EXPECT_EQ(fromTables.PlannedExercises[i].Performed->Sets[0].Rating,
              history.PlannedExercises[i].Performed->Sets[0].Rating);
  }
}

TEST_P(PersonHistoryTest, ACardWithoutVisitsGivesEmptyContainers) {
  PersonHistory history(kPerson);
  // A card is enough for a history: without visits the construction succeeds and the containers
  // are empty.
  EXPECT_EQ(history.Card.CardID, card.CardID);
  EXPECT_TRUE(history.Visits.empty());
  EXPECT_TRUE(history.PlannedExercises.empty());
  EXPECT_TRUE(history.PerformedExercises.empty());
  EXPECT_TRUE(history.MonarkExercises.empty());
}

TEST_P(PersonHistoryTest, APersonWithoutCardCannotHaveAHistory) {
  // The last argument leaves out the card, the one difference from the member made in SetUp.
  StoreHistoryMember(dm(), QStringLiteral("NOCARDAA"), QStringLiteral("Noora"), QStringLiteral("Nieminen"),
                     false);
  // Without a card the constructor throws, so no half-filled history object comes into being.
  EXPECT_THROW(PersonHistory(QStringLiteral("NOCARDAA")), PersonHistory::ErrorCreatingData);
}

TEST_P(PersonHistoryTest, RemovingAVisitTakesItsRowsAndItsExercisesOnly) {
  StoreThreeVisits();
  PersonHistory history(kPerson);

  // RemoveVisit works on the database and on the containers of this object, so both are checked,
  // and both for what must remain as well as for what must go.
  EXPECT_TRUE(history.RemoveVisit(first));

  // The rows of the visit itself and of its planned and performed exercises, strength and bike,
  // all have to be gone.
  for (const char* table : {"Visits", "ExercC", "ExercP", "ExercCM", "ExercPM"})
    EXPECT_EQ(count(QString::fromLatin1(table), first), 0) << table;
  EXPECT_EQ(count(QStringLiteral("Visits"), second), 1);
  ASSERT_EQ(history.Visits.size(), 2u);
  EXPECT_EQ(history.Visits.front().VisitID, second);
  // Of three planned exercises the two of the first visit go, which leaves the Leg Press of the
  // second.
  ASSERT_EQ(history.PlannedExercises.size(), 1u);
  EXPECT_EQ(history.PlannedExercises[0].Visit->VisitID, second);
  ASSERT_EQ(history.PerformedExercises.size(), 1u);
  // The pairing must survive the removal: the remaining plan points at the element still in the
  // container, not at a removed one.
  EXPECT_EQ(history.PlannedExercises[0].Performed, &history.PerformedExercises.front());
  EXPECT_TRUE(history.MonarkExercises.empty()) << "the bike exercises go with their visit";
}

TEST_P(PersonHistoryTest, RemovingTheOnlyVisitEmptiesEveryContainer) {
  const auto day = EncodeDate(2026, 3, 9);
  // The bike exercise is planned without a performance, so removal also has to cope with an
  // unpaired one.
  const int only = StoreHistoryVisit(dm(), card, day + EncodeTime(9, 0, 0), day + EncodeTime(10, 0, 0),
                                     {PlannedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 120}})},
                                     {PerformedStrength(QStringLiteral("Leg Press"), 3, 0, {{40, 10, 130}})},
                                     {PlannedBike(QStringLiteral("Bike"), 12, 1, {{20, 60, 4, 110}})}, {});
  PersonHistory history(kPerson);

  EXPECT_TRUE(history.RemoveVisit(only));

  EXPECT_TRUE(history.Visits.empty());
  EXPECT_TRUE(history.PlannedExercises.empty());
  EXPECT_TRUE(history.PerformedExercises.empty());
  EXPECT_TRUE(history.MonarkExercises.empty());
  // This was the only visit, so the set tables are counted whole. Sets left behind by their
  // deleted exercises would show up here.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercCSets")).toInt(), 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercPSets")).toInt(), 0);
}

TEST_P(PersonHistoryTest, RemovingAnUnknownVisitChangesNothing) {
  StoreThreeVisits();
  PersonHistory history(kPerson);

  // An ID far above those stored belongs to no visit. The answer is still true, so the result does
  // not tell whether anything was removed.
  EXPECT_TRUE(history.RemoveVisit(open + 1000));

  EXPECT_EQ(history.Visits.size(), 3u);
  EXPECT_EQ(history.PlannedExercises.size(), 3u);
  EXPECT_EQ(history.PerformedExercises.size(), 2u);
  EXPECT_EQ(history.MonarkExercises.size(), 1u);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Visits")).toInt(), 3);
}

TEST_P(PersonHistoryTest, AFailedDeleteLeavesTheVisitWholeInTheDatabaseAndInTheHistory) {
  StoreThreeVisits();
  PersonHistory history(kPerson);
  // The visit row is deleted after its exercise rows: refusing it must undo those too.
  if (isPostgres()) {
    // PostgreSQL needs a function for the trigger to call, whereas SQLite takes the refusal in the
    // trigger body. Both make the delete of a Visits row fail with an error.
    exec(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                        "'delete refused'; END $$ LANGUAGE plpgsql"));
    exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON Visits FOR EACH ROW EXECUTE FUNCTION "
                        "refuse_delete()"));
  } else {
    exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON Visits BEGIN SELECT RAISE(ABORT, "
                        "'delete refused'); END"));
  }

  // The failure reaches the caller as an exception and not as false, so callers need a handler
  // besides checking the result.
  EXPECT_THROW(history.RemoveVisit(first), platform::DbError);

  // The two planned strength exercises and the bike exercise are back, so the deletes belong to
  // one transaction that is undone as a whole.
  EXPECT_EQ(count(QStringLiteral("ExercC"), first), 2);
  EXPECT_EQ(count(QStringLiteral("ExercCM"), first), 1);
  // The containers are unchanged as well: they may be trimmed only once the database has accepted
  // the delete, otherwise the history would lack a visit that is still stored.
  EXPECT_EQ(history.Visits.size(), 3u);
  EXPECT_EQ(history.PlannedExercises.size(), 3u);
}

// Parameterized tests do not run until they are instantiated; this line creates them once for each
// engine.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(PersonHistoryTest);

} // namespace
