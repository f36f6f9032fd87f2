// Logging visits in and out from the card, the texts of visit durations, and the card numbers that
// are refused; the visit rows on both engines.
#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "core/training/visits.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/visit_samples.h"
#include "trprogram_gym.h"

namespace {

using namespace visittests;
using platform::EncodeDate;
using platform::EncodeTime;

// --- card numbers ---

struct CardNumberCase {
  const char* name;
  QString digits;
  // Empty when the digits are to be refused, which keeps a refusal apart from a card number of 0.
  std::optional<int> number;
};

// The limit is the largest 32-bit int: 2147483647 is accepted, while 2147483648 also has ten
// digits but no longer fits. Letters among the digits and an empty text are refused too.
TEST(CardNumberOfImage, ReadsTenDigitsThatFitAndRefusesTheRest) {
  const CardNumberCase cases[] = {
      {"LeadingZeros", QStringLiteral("0000001234"), 1234},
      {"Largest", QStringLiteral("2147483647"), 2147483647},
      {"OneTooLarge", QStringLiteral("2147483648"), std::nullopt},
      {"AllNines", QStringLiteral("9999999999"), std::nullopt},
      {"Letters", QStringLiteral("00000012AB"), std::nullopt},
      {"Blank", QString(), std::nullopt},
  };
  for (const CardNumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CardNumberOfImage(c.digits), c.number);
  }
}

// --- durations ---

struct DurationCase {
  const char* name;
  // Day and time of day are added to one value, and adding 1 moves to the next day.
  platform::TDateTime login;
  platform::TDateTime logout;
  int startHour;
  int endHour;
  QString visitTime;
  QString timeOut;
};

// The valid hours belong to the day of the login. In TwentyFiveHours the window is 0 to 24, so the
// 15 hours until midnight count as inside and the 10 hours of the next day as outside.
// AroundTheWholeWindow adds both ends: 7 to 8 and 20 to 21 make two hours.
TEST(VisitDurations, VisitTimeAndTimeOutOfValidHours) {
  const platform::TDateTime day = EncodeDate(2026, 5, 4);
  const DurationCase cases[] = {
      {"Inside", day + EncodeTime(9, 0, 0), day + EncodeTime(10, 30, 15), 8, 20, QStringLiteral("01:30:15"),
       QStringLiteral("00:00:00")},
      {"TwentyFiveHours", day + EncodeTime(9, 0, 0), day + 1 + EncodeTime(10, 0, 0), 0, 24,
       QStringLiteral("25:00:00"), QStringLiteral("10:00:00")},
      {"WhollyBeforeStart", day + EncodeTime(5, 0, 0), day + EncodeTime(6, 30, 0), 8, 20,
       QStringLiteral("01:30:00"), QStringLiteral("01:30:00")},
      {"StartsBeforeStart", day + EncodeTime(7, 15, 0), day + EncodeTime(9, 0, 0), 8, 20,
       QStringLiteral("01:45:00"), QStringLiteral("00:45:00")},
      {"StraddlesTheEnd", day + EncodeTime(19, 0, 0), day + EncodeTime(21, 30, 0), 8, 20,
       QStringLiteral("02:30:00"), QStringLiteral("01:30:00")},
      {"WhollyAfterEnd", day + EncodeTime(21, 0, 0), day + EncodeTime(22, 0, 0), 8, 20,
       QStringLiteral("01:00:00"), QStringLiteral("01:00:00")},
      {"AroundTheWholeWindow", day + EncodeTime(7, 0, 0), day + EncodeTime(21, 0, 0), 8, 20,
       QStringLiteral("14:00:00"), QStringLiteral("02:00:00")},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DurationText(VisitSeconds(c.login, c.logout)), c.visitTime);
    const qint64 out = SecondsOutOfValidHours(c.login, c.logout, c.startHour, c.endHour);
    EXPECT_EQ(DurationText(out), c.timeOut);
    // Time outside the valid hours is a part of the visit, so it can equal the visit time, as in
    // WhollyBeforeStart, but not exceed it.
    EXPECT_LE(out, VisitSeconds(c.login, c.logout));
  }
}

// --- logging in and out ---

constexpr int kCardID = 4711;

class VisitsTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    // A skip in the base fixture merely returns from its own SetUp, so this one must stop by
    // itself before it uses the database.
    if (IsSkipped())
      return;
    MemberCard card;
    card.CardID = kCardID;
    card.StartHour = 7;
    card.EndHour = 21;
    card.CardIssued = EncodeDate(2026, 1, 1);
    card.CardExpiries = EncodeDate(2027, 1, 1);
    card.WelcomeName = QStringLiteral("Aino");
    ASSERT_TRUE(dm().SaveCard(trgym::kPerson, card, true));
    // Read back from the card after saving, so the presentations below use the number the saved
    // card really has.
    cardID_ = card.CardID;
    // The text must be in place before a visit asks the tree for this person; one test clears it
    // to see what happens without.
    tree_.texts[trgym::kPerson] = QStringLiteral("Lahtinen Aino");
    scopedTree_.emplace(tree_);
    // Set for each test again, because this is a global setting and one test switches it off.
    TrainingSession_PromptForComments = true;
  }
  void TearDown() override {
    // Ends the use of the recording tree before the base fixture is taken down.
    scopedTree_.reset();
    GymFixture::TearDown();
  }

  // The visits with a comments dialog that answers `comments` and counts its questions.
  std::unique_ptr<Visits> MakeVisits(const QString& comments = QStringLiteral("Felt strong")) {
    // The answer is captured by value, but the counter is reached through the fixture, so the
    // Visits object must not outlive the test. The tests keep it in a local variable.
    return std::make_unique<Visits>([this, comments] {
      ++asked_;
      return comments;
    });
  }

  // A card with a plan but no performed records; presenting it logs a member in, or out when a
  // visit is open.
  void PresentPlainCard() { PresentCard(cardID_, {&plan_}, {}); }
  // With a performed record on the card, a single presentation is enough to complete a visit.
  void PresentTrainedCard() { PresentCard(cardID_, {&plan_}, {&done_}); }

  // There is no WHERE clause, so the answer is clear only while the table holds a single visit.
  QVariant LogoutOfRow() { return scalar(QStringLiteral("SELECT Logout FROM Visits")); }

  int cardID_ = 0;
  int asked_ = 0;
  Qel_Training_Exercise plan_ = Planned(QStringLiteral("Leg Press"), 3, {40, 40});
  Qel_Performed_Exercise done_ = Performed(QStringLiteral("Leg Press"), 3, {{40, 10}, {40, 10}});
  RecordingTree tree_;
  // Declared after the tree, so it is destroyed before the tree even when TearDown did not reset
  // it.
  std::optional<ScopedTree> scopedTree_;
  platform::ScopedMessageRecorder boxes_;
};

// An open visit has Logout 0 in memory but NULL in its row. It does not count as the current visit
// yet, and no comments are asked for, since that happens at the logout. The clock is fixed so that
// Login can be compared exactly with Now.
TEST_P(VisitsTest, FirstPresentationLogsInWithoutLogout) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 15)));
  auto visits = MakeVisits();
  PresentPlainCard();

  ASSERT_TRUE(visits->LoginCard());

  ASSERT_EQ(visits->GetVisits().size(), 1u);
  const VisitData& visit = visits->GetVisits().front();
  EXPECT_GT(visit.VisitID, 0);
  EXPECT_EQ(visit.Login, platform::Now());
  EXPECT_EQ(visit.Logout, 0);
  EXPECT_EQ(visit.StartHour, 7);
  EXPECT_EQ(visit.EndHour, 21);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
  EXPECT_TRUE(LogoutOfRow().isNull());
  EXPECT_FALSE(CurrentVisit().has_value());
  EXPECT_FALSE(CardHadPerformedRecords());
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(visits->FindPersonText(visit), QStringLiteral("Lahtinen Aino"));
}

TEST_P(VisitsTest, TreeHearsOfTheVisitOnceItsRowExists) {
  auto visits = MakeVisits();
  // Starts at -1 to tell a tree that was not notified from one that was notified before the row
  // was written, which would give 0.
  int rowsWhenNoted = -1;
  tree_.onNote = [&] { rowsWhenNoted = rows(QStringLiteral("Visits")); };
  PresentPlainCard();

  ASSERT_TRUE(visits->LoginCard());

  EXPECT_EQ(rowsWhenNoted, 1);
  EXPECT_EQ(tree_.calls, QStringList{QStringLiteral("note ") + trgym::kPerson});
}

TEST_P(VisitsTest, SecondPresentationLogsOutTheSameVisitWithComments) {
  auto visits = MakeVisits();
  {
    // The block ends the first fixed clock before the second one starts, so login at 9:00 and
    // logout at 10:05 have different times.
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    PresentPlainCard();
    ASSERT_TRUE(visits->LoginCard());
  }
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 5)));
  PresentPlainCard();

  ASSERT_TRUE(visits->LoginCard());

  ASSERT_EQ(visits->GetVisits().size(), 1u);
  const VisitData& visit = visits->GetVisits().front();
  EXPECT_EQ(visit.Logout, platform::Now());
  EXPECT_EQ(visit.Comments, QStringLiteral("Felt strong"));
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Comments FROM Visits")).toString(), QStringLiteral("Felt strong"));
  EXPECT_FALSE(LogoutOfRow().isNull());
  ASSERT_TRUE(CurrentVisit().has_value());
  EXPECT_EQ(CurrentVisit()->Visit.VisitID, visit.VisitID);
  // The current visit carries its own copy of the card, and the pointer in the visit must lead to
  // that copy, not to a card that may disappear.
  EXPECT_EQ(CurrentVisit()->Visit.Card, &CurrentVisit()->Card);
  EXPECT_FALSE(CardHadPerformedRecords());
  EXPECT_EQ(tree_.calls.last(), QStringLiteral("select ") + trgym::kPerson);
}

// The member was not logged in before, yet the card already holds results, so one call writes
// login and logout with the same time. The check against 0 is needed because two empty times would
// be equal as well.
TEST_P(VisitsTest, CardWithPerformedRecordsIsLoggedInAndOutAtOnce) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(11, 0)));
  auto visits = MakeVisits();
  PresentTrainedCard();

  ASSERT_TRUE(visits->LoginCard());

  const VisitData& visit = visits->GetVisits().front();
  EXPECT_EQ(visit.Login, visit.Logout);
  EXPECT_NE(visit.Logout, 0);
  EXPECT_EQ(visit.Comments, QStringLiteral("Felt strong"));
  ASSERT_TRUE(CurrentVisit().has_value());
  EXPECT_TRUE(CardHadPerformedRecords());
  EXPECT_FALSE(LogoutOfRow().isNull());
}

// Without the prompt the dialog is not called and the column gets the text "0" rather than NULL or
// an empty text.
TEST_P(VisitsTest, WithoutPromptTheCommentsAreZero) {
  TrainingSession_PromptForComments = false;
  auto visits = MakeVisits();
  PresentTrainedCard();

  ASSERT_TRUE(visits->LoginCard());

  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT Comments FROM Visits")).toString(), QStringLiteral("0"));
}

// In the normal mode a second presentation would log the member out. LoginOnly still returns true,
// but leaves the open visit as it is and adds no second one.
TEST_P(VisitsTest, LoginAfterWritingNeverLogsOutAMemberWhoIsIn) {
  auto visits = MakeVisits();
  PresentPlainCard();
  ASSERT_TRUE(visits->LoginCard());

  PresentPlainCard();
  ASSERT_TRUE(visits->LoginCard(LoginMode::LoginOnly));

  ASSERT_EQ(visits->GetVisits().size(), 1u);
  EXPECT_EQ(visits->GetVisits().front().Logout, 0);
  EXPECT_TRUE(LogoutOfRow().isNull());
  EXPECT_EQ(asked_, 0);
  EXPECT_FALSE(CurrentVisit().has_value());
}

TEST_P(VisitsTest, WrittenCardAwaitsNothingFromAnEarlierVisit) {
  auto visits = MakeVisits();
  PresentPlainCard();
  ASSERT_TRUE(visits->LoginCard());
  // The first visit is still open, so this presentation logs it out instead of adding another;
  // that is why front() is the visit whose exercises are awaited.
  PresentTrainedCard();
  ASSERT_TRUE(visits->LoginCard());
  const int loggedOut = visits->GetVisits().front().VisitID;
  ASSERT_TRUE(ExercisesAwaited(loggedOut)) << "nothing has stored the exercises yet";

  // Writing the card dropped its performed records: the member is logged in anew.
  PresentPlainCard();
  // No visit is open any more, so LoginOnly creates a second one. The wait for the exercises of
  // the first visit has to end here, or later records could be assigned to it.
  ASSERT_TRUE(visits->LoginCard(LoginMode::LoginOnly));

  EXPECT_FALSE(ExercisesAwaited(loggedOut));
  ASSERT_EQ(visits->GetVisits().size(), 2u);
  EXPECT_EQ(visits->GetVisits().back().Logout, 0);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 2);
  EXPECT_FALSE(CurrentVisit().has_value());
}

TEST_P(VisitsTest, UnknownCardsAreNotRecognisedAndChangeNothing) {
  auto visits = MakeVisits();
  PresentCard(cardID_ + 1, {}, {});
  EXPECT_FALSE(visits->LoginCard());
  {
    // CardImage is changed under its mutex, and the block releases the lock before LoginCard is
    // called.
    MutexLock lock(CardMutex);
    const char digits[] = "9999999999";
    // Leaves out the terminating zero of the literal, so exactly ten characters are copied. This
    // number does not fit an int, whereas the card above has a valid number that no member owns.
    std::copy(std::begin(digits), std::end(digits) - 1, CardImage.cardID.begin());
  }
  EXPECT_FALSE(visits->LoginCard());

  EXPECT_TRUE(visits->GetVisits().empty());
  EXPECT_EQ(rows(QStringLiteral("Visits")), 0);
  EXPECT_TRUE(tree_.calls.isEmpty());
}

// When the row cannot be inserted the exception reaches the caller, and neither the list nor the
// tree may know of a visit that does not exist in the database.
TEST_P(VisitsTest, RefusedLoginRowLeavesTheListAsItWas) {
  auto visits = MakeVisits();
  Refuse(QStringLiteral("INSERT"), QStringLiteral("Visits"));
  PresentPlainCard();

  EXPECT_ANY_THROW(visits->LoginCard());

  EXPECT_TRUE(visits->GetVisits().empty());
  EXPECT_TRUE(tree_.calls.isEmpty());
  EXPECT_FALSE(CurrentVisit().has_value());
}

// The tree only supplies the display text. Without it the login succeeds all the same, and the
// text comes back empty.
TEST_P(VisitsTest, PersonMissingFromTheTreeStillLogs) {
  tree_.texts.clear();
  auto visits = MakeVisits();
  PresentPlainCard();

  ASSERT_TRUE(visits->LoginCard());

  EXPECT_EQ(visits->FindPersonText(visits->GetVisits().front()), QString());
  QString text;
  EXPECT_FALSE(GetVisitNodeText(trgym::kPerson, text));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(VisitsTest);

} // namespace
