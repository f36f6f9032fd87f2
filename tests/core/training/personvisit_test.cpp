// One visit's exercises: decoding them from the card, pairing planned with performed by name,
// storing them all or none, reading them back, and the load raise of the member's program.
#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "core/training/loadprogression.h"
#include "core/training/member.h"
#include "core/training/personvisit.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/visit_samples.h"
#include "trprogram_gym.h"

namespace {

using namespace visittests;

// --- pairing ---

struct PairingCase {
  const char* name;
  QStringList planned;
  QStringList performed;
  // per planned exercise: the index of its performed partner, -1 for none
  std::vector<int> partners;
};

// SetExercises builds the pairs as it takes the lists; no separate call follows. A match does not
// use up its partner: Chest Press planned twice and done once gives {0, 0}.
TEST(PairExercises, PairsByExactNameWithTheFirstPerformed) {
  const PairingCase cases[] = {
      {"SameNameTwicePlanned",
       {QStringLiteral("Chest Press"), QStringLiteral("Chest Press")},
       {QStringLiteral("Chest Press")},
       {0, 0}},
      {"LetterCaseDiffers", {QStringLiteral("Leg press")}, {QStringLiteral("Leg Press")}, {-1}},
      {"PerformedWithoutPlan",
       {QStringLiteral("Leg Press")},
       {QStringLiteral("Lat Pull"), QStringLiteral("Leg Press")},
       {1}},
      {"DoneTwiceTakesTheFirst",
       {QStringLiteral("Leg Press")},
       {QStringLiteral("Leg Press"), QStringLiteral("Leg Press")},
       {0}},
      {"NothingPerformed", {QStringLiteral("Leg Press"), QStringLiteral("Lat Pull")}, {}, {-1, -1}},
  };
  for (const PairingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Qel_Training_Exercise> planned;
    for (const QString& name : c.planned)
      planned.push_back(Planned(name, 3, {40}));
    std::vector<Qel_Performed_Exercise> performed;
    for (const QString& name : c.performed)
      performed.push_back(Performed(name, 3, {{40, 10}}));
    PersonVisit visit;
    visit.SetExercises(planned, performed, {}, {});
    // The loop below indexes QelPairs by i, so a wrong count has to stop the test here. The count
    // follows the plan: one planned and two performed exercises give one pair.
    ASSERT_EQ(visit.QelPairs().size(), c.partners.size());
    for (std::size_t i = 0; i < c.partners.size(); ++i) {
      // Expected pointers lead into the visit's own lists, not the local vectors. Comparing
      // addresses instead of names tells two performed entries of the same name apart, as in
      // DoneTwiceTakesTheFirst.
      const Qel_Performed_Exercise* expected =
          c.partners[i] < 0 ? nullptr : &visit.PerformedQel()[static_cast<std::size_t>(c.partners[i])];
      EXPECT_EQ(visit.QelPairs()[i].planned, &visit.PlannedQel()[i]);
      EXPECT_EQ(visit.QelPairs()[i].performed, expected) << "planned exercise " << i;
    }
  }
}

// --- decoding the card ---

TEST(DecodeCardExercises, TakesStrengthRecordsOfTheirTagAndEveryBikeRecord) {
  const Qel_Training_Exercise legs = Planned(QStringLiteral("Leg Press"), 3, {40, 45});
  const Qel_Training_Exercise chest = Planned(QStringLiteral("Chest Press"), 7, {30});
  const Monark_Training_Exercise bike = PlannedBike(QStringLiteral("Bike"), 12, {{20, 60, 2, 130}});
  const Qel_Performed_Exercise legsDone = Performed(QStringLiteral("Leg Press"), 3, {{50, 10}});
  const Monark_Performed_Exercise bikeDone =
      PerformedBike(QStringLiteral("Bike"), 12, {{20, 58, 2, 140, 128}});
  PresentCard(5, {&legs, &bike, &chest}, {&bikeDone, &legsDone});
  {
    // A strength record that carries another tag is no exercise of this system.
    MutexLock lock(CardMutex);
    // The tag sits in bits 2 to 7 of byte 31. The mask 0x03 keeps the low two bits and 7 << 2 = 28
    // replaces the rest, which turns Chest Press, program record 2, into the foreign one.
    CardImage.ProgramRecord(2)[31] =
        static_cast<std::uint8_t>((CardImage.ProgramRecord(2)[31] & 0x03) | (7 << 2));
    // The bike record gets tag bits as well, yet it is still expected among the planned bikes: the
    // tag decides for strength records alone.
    CardImage.ProgramRecord(1)[31] = static_cast<std::uint8_t>(CardImage.ProgramRecord(1)[31] | (5 << 2));
  }

  PersonVisit visit;
  visit.DecodeCardExercises();

  ASSERT_EQ(visit.PlannedQel().size(), 1u);
  EXPECT_EQ(visit.PlannedQel()[0].name, QStringLiteral("Leg Press"));
  // An index is the record's place on the card, counted over both kinds of exercise, not the place
  // in its own list. So the sole planned bike has index 1, and so has the performed Leg Press,
  // which follows the performed bike.
  EXPECT_EQ(visit.PlannedQel()[0].index, 0);
  EXPECT_EQ(visit.PlannedQel()[0].sets[1].load, 45);
  ASSERT_EQ(visit.PlannedMonark().size(), 1u);
  EXPECT_EQ(visit.PlannedMonark()[0].index, 1);
  ASSERT_EQ(visit.PerformedMonark().size(), 1u);
  EXPECT_EQ(visit.PerformedMonark()[0].index, 0);
  ASSERT_EQ(visit.PerformedQel().size(), 1u);
  EXPECT_EQ(visit.PerformedQel()[0].index, 1);
  EXPECT_EQ(visit.QelPairs()[0].performed, &visit.PerformedQel()[0]);
  EXPECT_EQ(visit.MonarkPairs()[0].performed, &visit.PerformedMonark()[0]);
  EXPECT_TRUE(visit.IsLoaded());
}

// --- storing and reading back ---

class PersonVisitStoreTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here
    // before dm() is used.
    if (IsSkipped())
      return;
    card_.CardID = 0;
    card_.StartHour = 6;
    card_.EndHour = 22;
    card_.CardIssued = platform::EncodeDate(2026, 1, 1);
    ASSERT_TRUE(dm().SaveCard(trgym::kPerson, card_, true));
    // Tests hand card_ straight to SetCard without reading it back from the database, so its owner
    // is filled in here.
    card_.PersonID = trgym::kPerson;
    scopedTree_.emplace(tree_);
    TrainingSession_PromptForComments = false;
  }
  void TearDown() override {
    // Left to the destructor, the scoped tree would outlast GymFixture::TearDown. TearDown also
    // runs after a skipped SetUp; the optional is then empty and reset does nothing.
    scopedTree_.reset();
    GymFixture::TearDown();
  }

  // A visit closed by a card that brings these records.
  void CloseVisitWith(const std::vector<const Training_Exercise*>& program,
                      const std::vector<const Training_Exercise*>& performed) {
    // The card has to be presented before LoginCard can work on it. A failed ASSERT leaves this
    // helper but not the calling test, whose own IsValid check then stops it.
    PresentCard(card_.CardID, program, performed);
    ASSERT_TRUE(visits_.LoginCard());
    ASSERT_TRUE(CurrentVisit().has_value());
  }

  int exerciseRows() {
    return rows(QStringLiteral("ExercC")) + rows(QStringLiteral("ExercCSets")) +
           rows(QStringLiteral("ExercP")) + rows(QStringLiteral("ExercPSets")) +
           rows(QStringLiteral("ExercCM")) + rows(QStringLiteral("ExercPM"));
  }

  MemberCard card_;
  Visits visits_;
  RecordingTree tree_;
  std::optional<ScopedTree> scopedTree_;
  platform::ScopedMessageRecorder boxes_;
  Qel_Training_Exercise legs_ = Planned(QStringLiteral("Leg Press"), 3, {40, 40, 40});
  // Two sets done against three planned, and a first load of 50 instead of 40, so that mixed-up
  // planned and performed data show in the assertions.
  Qel_Performed_Exercise legsDone_ = Performed(QStringLiteral("Leg Press"), 3, {{50, 10}, {40, 10}});
  Monark_Training_Exercise bike_ =
      PlannedBike(QStringLiteral("Bike"), 12, {{20, 60, 1, 130}, {30, 70, 2, 140}});
  Monark_Performed_Exercise bikeDone_ = PerformedBike(QStringLiteral("Bike"), 12, {{20, 61, 1, 135, 125}});
};

TEST_P(PersonVisitStoreTest, CardReadIsStoredAndReadsBackPaired) {
  CloseVisitWith({&legs_, &bike_}, {&legsDone_, &bikeDone_});

  PersonVisit fromCard;
  // LoadFromCard takes up the visit closed above and also stores its exercises, so no save call
  // follows.
  fromCard.LoadFromCard();

  ASSERT_TRUE(fromCard.IsValid());
  EXPECT_TRUE(fromCard.IsStored()) << fromCard.StoreError().toStdString();
  EXPECT_EQ(rows(QStringLiteral("ExercCSets")), 3);
  EXPECT_EQ(rows(QStringLiteral("ExercPSets")), 2);
  // Strength sets take a row each, but a bike takes one row whatever its length: bike_ has two
  // entries and ExercCM still gets one row.
  EXPECT_EQ(rows(QStringLiteral("ExercCM")), 1);
  EXPECT_EQ(rows(QStringLiteral("ExercPM")), 1);

  // This object is given nothing but the card, so the exercises and pairs it shows come from the
  // database.
  PersonVisit stored;
  stored.SetCard(fromCard.Card());
  ASSERT_TRUE(stored.LoadLastVisit());
  EXPECT_EQ(stored.Visit().VisitID, fromCard.Visit().VisitID);
  ASSERT_EQ(stored.QelPairs().size(), 1u);
  ASSERT_NE(stored.QelPairs()[0].performed, nullptr);
  EXPECT_EQ(stored.QelPairs()[0].performed->numberOfSets, 2);
  EXPECT_EQ(stored.QelPairs()[0].performed->sets[0].load, 50);
  ASSERT_EQ(stored.MonarkPairs().size(), 1u);
  ASSERT_NE(stored.MonarkPairs()[0].performed, nullptr);
  EXPECT_EQ(stored.MonarkPairs()[0].performed->sets[0].avgHeartRate, 125);

  PersonVisit byID;
  byID.SetCard(fromCard.Card());
  EXPECT_TRUE(byID.LoadVisit(fromCard.Visit().VisitID));
  // One visit was closed in this test, so an ID 100 higher belongs to none.
  EXPECT_FALSE(byID.LoadVisit(fromCard.Visit().VisitID + 100));
}

TEST_P(PersonVisitStoreTest, FailureInTheMiddleStoresNothingAndSaysWhy) {
  CloseVisitWith({&legs_, &bike_}, {&legsDone_, &bikeDone_});
  // The bikes and the planned strength sets go first; the performed sets fail.
  Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercPSets"));

  PersonVisit fromCard;
  fromCard.LoadFromCard();

  ASSERT_TRUE(fromCard.IsValid());
  EXPECT_FALSE(fromCard.IsStored());
  EXPECT_FALSE(fromCard.StoreError().isEmpty());
  // The count spans six tables, planned and performed. Zero means that the inserts made before the
  // refusal were undone together with the failed one, while the visit keeps its exercises in
  // memory.
  EXPECT_EQ(exerciseRows(), 0);
  EXPECT_EQ(fromCard.QelPairs().size(), 1u);
}

TEST_P(PersonVisitStoreTest, NoClosedVisitGivesAnInvalidVisit) {
  // The current visit is state outside the fixture, so it is cleared here rather than assumed
  // empty.
  ResetCurrentVisit();
  PersonVisit visit;
  visit.LoadFromCard();
  EXPECT_FALSE(visit.IsValid());
  EXPECT_EQ(exerciseRows(), 0);
}

TEST_P(PersonVisitStoreTest, CardWithoutVisitsHasNoLastVisit) {
  PersonVisit visit;
  visit.SetCard(card_);
  EXPECT_FALSE(visit.LoadLastVisit());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(PersonVisitStoreTest);

// --- the load raise ---

class LoadProgressionTest : public PersonVisitStoreTest {
protected:
  // Stores the member's current program with Leg Press at these loads and the given step.
  void StoreProgram(std::vector<int> legLoads, int step,
                    const QString& exerciseName = QStringLiteral("Leg Press")) {
    Member member(trgym::kPerson, true);
    TrSpecification programs(member);
    QelTrProgram* program = programs.CurrentProgram();
    ASSERT_NE(program, nullptr);
    program->SetQelLoadUpdate(step);
    // The pointer leads into the program itself, so the edits below are what SaveProgram writes.
    // The cast gives null if the name is missing or belongs to another kind of exercise, and the
    // ASSERT stops there.
    auto* legs = dynamic_cast<Qel_Training_Exercise*>(FindExerciseByName(program->Exercises(), exerciseName));
    ASSERT_NE(legs, nullptr);
    legs->active = 1;
    legs->numberOfSets = static_cast<qint16>(legLoads.size());
    for (std::size_t k = 0; k < legLoads.size(); ++k)
      legs->sets[k] = {static_cast<qint16>(legLoads[k]), 10, 120};
    ASSERT_TRUE(programs.SaveProgram(programs.CurrentProgramName()));
    ASSERT_TRUE(programs.SetCurrentProgram(programs.CurrentProgramName()));
  }

  std::vector<int> StoredLegLoads() {
    // A fresh Member and TrSpecification load the program again, so the loads come from storage
    // and not from the object that StoreProgram changed.
    Member member(trgym::kPerson, true);
    TrSpecification programs(member);
    auto* legs = dynamic_cast<Qel_Training_Exercise*>(
        FindExerciseByName(programs.CurrentProgram()->Exercises(), QStringLiteral("Leg Press")));
    std::vector<int> loads;
    for (int k = 0; k < legs->numberOfSets; ++k)
      loads.push_back(legs->sets[static_cast<std::size_t>(k)].load);
    return loads;
  }

  // A visit whose card planned `planned` and recorded `performed`.
  std::unique_ptr<PersonVisit> Visit(const Qel_Training_Exercise& planned,
                                     const Qel_Performed_Exercise& performed) {
    auto visit = std::make_unique<PersonVisit>();
    visit->SetCard(card_);
    visit->SetExercises({planned}, {performed}, {}, {});
    return visit;
  }
};

struct RaiseCase {
  const char* name;
  // Kept apart from cardLoads: a set is judged against what the card planned, but the step is
  // added to what the program holds.
  std::vector<int> programLoads;
  int step;
  std::vector<int> cardLoads;
  std::vector<std::pair<int, int>> performedSets;
  std::vector<int> expected;
};

TEST_P(LoadProgressionTest, RaisesOverperformedSetsOfTheCurrentProgram) {
  // The raise is the step, not the excess: 48 and 60 against a planned 40 both give 40 + 5 = 45,
  // while 40 against 40 stays. The cap is 99, so 97 + 5 = 102 becomes 99 and a stored 100 even
  // drops to 99. With four sets in the program and three on the card, none is raised.
  const RaiseCase cases[] = {
      {"StepFive", {40}, 5, {40}, {{50, 10}}, {45}},
      {"CappedAt99", {97}, 5, {80}, {{100, 10}}, {99}},
      {"HundredBecomes99", {100}, 5, {80}, {{100, 10}}, {99}},
      {"OnlyOverperformedSets", {40, 40, 40}, 5, {40, 40, 40}, {{48, 10}, {40, 10}, {60, 12}}, {45, 40, 45}},
      {"OnlyPerformedSetsCanRise", {40, 40, 40}, 5, {40, 40, 40}, {{60, 10}}, {45, 40, 40}},
      {"SetCountDiffers",
       {40, 40, 40, 40},
       5,
       {40, 40, 40},
       {{60, 10}, {60, 10}, {60, 10}},
       {40, 40, 40, 40}},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its own loads and step over the program, so none builds on the raise of the
    // case before.
    StoreProgram(c.programLoads, c.step);
    auto visit = Visit(Planned(QStringLiteral("Leg Press"), 3, c.cardLoads),
                       Performed(QStringLiteral("Leg Press"), 3, c.performedSets));
    // True does not mean that a load rose: SetCountDiffers expects it too, with its loads
    // unchanged. False is expected for step 0 and for a member without a stored program.
    EXPECT_TRUE(ApplyLoadProgression(*visit));
    EXPECT_EQ(StoredLegLoads(), c.expected);
  }
}

TEST_P(LoadProgressionTest, OtherNameOrCaseIsNotRaised) {
  StoreProgram({40}, 5);
  // Planned and performed names agree with each other here, so they pair. The program's own Leg
  // Press differs in case, so there is nothing to raise.
  auto visit = Visit(Planned(QStringLiteral("Leg press"), 3, {40}),
                     Performed(QStringLiteral("Leg press"), 3, {{60, 10}}));
  EXPECT_TRUE(ApplyLoadProgression(*visit));
  EXPECT_EQ(StoredLegLoads(), std::vector<int>{40});
}

TEST_P(LoadProgressionTest, StepZeroSavesNothing) {
  StoreProgram({40}, 0);
  // With step 0 the loads would read 40 even after a needless save. The cleared LastUpdated serves
  // as the marker instead: still null at the end, it shows that the program was not written.
  exec(QStringLiteral("UPDATE TrProgs SET LastUpdated = NULL"));
  auto visit = Visit(Planned(QStringLiteral("Leg Press"), 3, {40}),
                     Performed(QStringLiteral("Leg Press"), 3, {{60, 10}}));

  EXPECT_FALSE(ApplyLoadProgression(*visit));

  EXPECT_EQ(StoredLegLoads(), std::vector<int>{40});
  EXPECT_TRUE(scalar(QStringLiteral("SELECT LastUpdated FROM TrProgs")).isNull());
}

TEST_P(LoadProgressionTest, MemberWithoutStoredProgramGetsNoneMade) {
  TrainingProgram_Name = QStringLiteral("Basic");
  auto visit = Visit(Planned(QStringLiteral("Leg Press"), 3, {40}),
                     Performed(QStringLiteral("Leg Press"), 3, {{60, 10}}));
  // StoreProgram was not called, so there is no program to raise. The call has to report false and
  // leave TrProgs empty, even with a program name set.
  EXPECT_FALSE(ApplyLoadProgression(*visit));
  EXPECT_EQ(rows(QStringLiteral("TrProgs")), 0);
}

// TEST_P cases do not run without an instantiation, and the one for the base class does not cover
// this derived suite.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(LoadProgressionTest);

} // namespace
