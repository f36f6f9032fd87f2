// The card observers that log visits and store the exercises read from the card: which clip a
// reported pair shows, which card operation comes next, and what a failed store leaves.
#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/training/cardobservers.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/visit_samples.h"
#include "trprogram_gym.h"

namespace {

using namespace visittests;

struct ClipCase {
  const char* name;
  CardState state;
  CardError error;
  CardClip clip;
};

// An error decides the clip even when the state reports success: HeaderReadOK with SendFailed
// shows Error, not ReadOK. The exception in the table is NotKnown with NoDevicePresent, which
// shows nothing. CardInReader shows nothing by itself, but Error once BadResponse comes with it.
TEST(CardAnimationClip, ShowsTheClipOfEachReportedPair) {
  const ClipCase cases[] = {
      {"Writing", CardState::Writing, CardError::None, CardClip::Writing},
      {"ReadingHeader", CardState::ReadingHeader, CardError::None, CardClip::ReadingHeader},
      {"ReadingExercises", CardState::ReadingExercises, CardError::None, CardClip::ReadingExercises},
      {"WriteOK", CardState::WriteOK, CardError::None, CardClip::WriteOK},
      {"HeaderReadOK", CardState::HeaderReadOK, CardError::None, CardClip::ReadOK},
      {"ExercisesReadOK", CardState::ExercisesReadOK, CardError::None, CardClip::ReadOK},
      {"WriteFailed", CardState::WriteFailed, CardError::None, CardClip::Error},
      {"ReadFailed", CardState::ReadFailed, CardError::None, CardClip::Error},
      {"CleanUpFailed", CardState::CleanUpFailed, CardError::None, CardClip::Error},
      {"CardInReader", CardState::CardInReader, CardError::None, CardClip::None},
      {"Cleaned", CardState::PrivateCardCleaned, CardError::None, CardClip::None},
      {"StaleErrorOnHeader", CardState::HeaderReadOK, CardError::SendFailed, CardClip::Error},
      {"NoReaderAtStart", CardState::NotKnown, CardError::NoDevicePresent, CardClip::None},
      {"BadResponseInReader", CardState::CardInReader, CardError::BadResponse, CardClip::Error},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CardAnimationClip(c.state, c.error), c.clip);
  }
}

// A control without a reader: the observers choose its next operation.
class TestControl : public CardOperationControl {
public:
  // Opens the base class's result to the cases. After a store has handled a report, true means the
  // card must keep its records, so the control may not go on to clean it.
  bool CardLeftAlone() const { return LastNotificationFailed(); }
};

// Counts into a reference because the log takes ownership of the view: the count stays readable in
// the fixture after the log, and the view with it, is gone.
class ListRecorder : public ActiveVisitsView {
public:
  explicit ListRecorder(int& refreshes) : refreshes_(refreshes) {}
  void RefreshList() override { ++refreshes_; }

private:
  int& refreshes_;
};

class CardObserversTest : public trgym::GymFixture {
protected:
  // The base must be set up first, since it gives the database that SaveCard writes to. When it
  // skips the case, nothing below is made, and TearDown's resets then act on empty pointers.
  void SetUp() override {
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    MemberCard card;
    card.CardIssued = platform::EncodeDate(2026, 1, 1);
    ASSERT_TRUE(dm().SaveCard(trgym::kPerson, card, true));
    cardID_ = card.CardID;
    scopedTree_.emplace(tree_);
    // These settings are global, so each case starts from the same two values; the cases that need
    // others set them after SetUp.
    TrainingSession_PromptForComments = false;
    Login_PromptAfterWriting = true;
    log_ = std::make_unique<CardLog>(std::make_unique<Visits>());
    // The view belongs to this log alone. Cases that replace log_ set no view, so refreshes_ does
    // not count for them.
    log_->SetVisitsView(std::make_unique<ListRecorder>(refreshes_));
    control_.SetOperation(CardOperation::ReadHeader);
  }
  // Takes down in the reverse order of SetUp: the log, then the scoped tree, then the base fixture
  // that both were built upon.
  void TearDown() override {
    log_.reset();
    scopedTree_.reset();
    GymFixture::TearDown();
  }

  // Reports a good header read and returns what the logger asked for. The operation is put back to
  // ReadHeader first, so a choice left from an earlier presentation can't pass for a new one. The
  // answer also stays in control_, where it can be read again without a second report.
  CardOperation HeaderRead() {
    control_.SetOperation(CardOperation::ReadHeader);
    log_->Handle(CardState::HeaderReadOK, CardError::None, control_);
    return control_.GetOperation();
  }

  int cardID_ = 0;
  int refreshes_ = 0;
  TestControl control_;
  std::unique_ptr<CardLog> log_;
  RecordingTree tree_;
  std::optional<ScopedTree> scopedTree_;
  platform::ScopedMessageRecorder boxes_;
  Qel_Training_Exercise legs_ = Planned(QStringLiteral("Leg Press"), 3, {40, 40});
  Qel_Performed_Exercise legsDone_ = Performed(QStringLiteral("Leg Press"), 3, {{50, 10}, {40, 10}});
};

// The three presentations build on each other. The first finds no open visit and logs in, the
// second finds that visit open and closes it, and the third brings performed records while nobody
// is logged in, so the exercises must be read. Each one refreshes the list, hence 3.
TEST_P(CardObserversTest, HeaderReadsChooseTheNextOperation) {
  PresentCard(cardID_, {&legs_}, {});
  EXPECT_EQ(HeaderRead(), CardOperation::Poll) << "logged in: the card goes training";
  PresentCard(cardID_, {&legs_}, {});
  EXPECT_EQ(HeaderRead(), CardOperation::CleanUpCard) << "logged out without records";
  PresentCard(cardID_, {&legs_}, {&legsDone_});
  EXPECT_EQ(HeaderRead(), CardOperation::ReadExercises) << "trained without logging in";
  EXPECT_EQ(refreshes_, 3);
  EXPECT_TRUE(boxes_.recorder.shown.empty());
}

// One warning is shown and the list isn't refreshed, as no visit was logged. Polling goes on, so
// the desk is ready for the next card.
TEST_P(CardObserversTest, UnknownCardIsWarnedAndPolled) {
  PresentCard(cardID_ + 1, {&legs_}, {&legsDone_});
  EXPECT_EQ(HeaderRead(), CardOperation::Poll);
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].caption, LoadStr(10012));
  EXPECT_EQ(boxes_.recorder.shown[0].text, LoadStr(10011));
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(refreshes_, 0);
}

// Each call breaks one of the two conditions for logging: the right state with an error, then no
// error with another state. The operation is still the ReadHeader that SetUp chose, which shows
// that the logger requested nothing.
TEST_P(CardObserversTest, ErrorsAndOtherStatesAreLeftAlone) {
  PresentCard(cardID_, {&legs_}, {});
  log_->Handle(CardState::HeaderReadOK, CardError::SendFailed, control_);
  log_->Handle(CardState::ReadingHeader, CardError::None, control_);
  EXPECT_EQ(control_.GetOperation(), CardOperation::ReadHeader);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 0);
}

// One write of the card: the setting and the answer going in, then the number of questions,
// whether the last visit is open, and the Visits rows expected.
struct WriteCase {
  const char* name;
  bool prompt;
  platform::MsgButton answer;
  bool memberAlreadyIn;
  int questions;
  bool openVisitAfter;
  int visitRows;
};

// Answering yes logs the member in, but a member who is already in stays in: YesWhileIn ends with
// the one row it began with, neither logged out nor logged in twice.
TEST_P(CardObserversTest, LoginQuestionAfterAWrite) {
  const WriteCase cases[] = {
      {"NoPrompt", false, platform::MbYes, false, 0, false, 0},
      {"AnsweredNo", true, platform::MbNo, false, 1, false, 0},
      {"AnsweredYes", true, platform::MbYes, false, 1, true, 1},
      {"YesWhileIn", true, platform::MbYes, true, 1, true, 1},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    exec(QStringLiteral("DELETE FROM Visits"));
    // The log keeps its own list of visits beside the table, so emptying the table isn't enough; a
    // new log starts with an empty list.
    log_ = std::make_unique<CardLog>(std::make_unique<Visits>());
    PresentCard(cardID_, {&legs_}, {});
    if (c.memberAlreadyIn) {
      ASSERT_EQ(HeaderRead(), CardOperation::Poll);
    }
    // Drops what the login above may have recorded, so that shown[0] is the question asked after
    // the write.
    boxes_.recorder.clear();
    Login_PromptAfterWriting = c.prompt;
    boxes_.recorder.queueAnswer(c.answer);
    control_.SetOperation(CardOperation::Poll);

    log_->Handle(CardState::WriteOK, CardError::None, control_);

    ASSERT_EQ(static_cast<int>(boxes_.recorder.shown.size()), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(boxes_.recorder.shown[0].text, LoadStr(10153));
      EXPECT_EQ(boxes_.recorder.shown[0].defaultButton, platform::MbYes);
    }
    EXPECT_EQ(rows(QStringLiteral("Visits")), c.visitRows);
    const auto& visits = log_->GetVisits().GetVisits();
    // A Logout of 0 marks a visit still open. The test for an empty list comes first because
    // back() on an empty vector is undefined, and two of the cases log no visit.
    EXPECT_EQ(!visits.empty() && visits.back().Logout == 0, c.openVisitAfter);
    EXPECT_EQ(control_.GetOperation(), CardOperation::Poll);
  }
}

// The header read has to come first: it closes the visit that the store then fills. The store is
// given no visit here, just the callback that receives the finished one.
TEST_P(CardObserversTest, StoredExercisesOpenTheResultsWindow) {
  PresentCard(cardID_, {&legs_}, {&legsDone_});
  ASSERT_EQ(HeaderRead(), CardOperation::ReadExercises);
  std::unique_ptr<PersonVisit> opened;
  ExercisesCPStore store([&](std::unique_ptr<PersonVisit> visit) { opened = std::move(visit); });

  store.Handle(CardState::ExercisesReadOK, CardError::None, control_);

  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->IsStored());
  EXPECT_FALSE(control_.CardLeftAlone());
  EXPECT_EQ(rows(QStringLiteral("ExercP")), 1);
  EXPECT_TRUE(boxes_.recorder.shown.empty());
}

TEST_P(CardObserversTest, FailedStoreIsShownAndTheCardIsNotCleaned) {
  PresentCard(cardID_, {&legs_}, {&legsDone_});
  ASSERT_EQ(HeaderRead(), CardOperation::ReadExercises);
  // Refused after the header read, so the visit is already logged and the failure falls on the
  // exercises alone.
  Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
  std::unique_ptr<PersonVisit> opened;
  ExercisesCPStore store([&](std::unique_ptr<PersonVisit> visit) { opened = std::move(visit); });

  store.Handle(CardState::ExercisesReadOK, CardError::None, control_);

  EXPECT_TRUE(control_.CardLeftAlone());
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Error);
  // The planned exercises must be gone too, although the refusal hits the performed ones: the
  // store is all or nothing. Both counts are at least 0, so a sum of 0 means that both tables are
  // empty.
  EXPECT_EQ(rows(QStringLiteral("ExercC")) + rows(QStringLiteral("ExercCSets")), 0);
  // The window still opens after the failure, with a visit that says it isn't stored.
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->IsStored());
}

// --- a store that failed, and the presentations after it ---

// One presentation of the card at the desk, as the reader reports it: the header read and, when
// the visit logger asks for them, the exercises.
struct Presentation {
  bool performed = false;  // the card holds performed records
  bool storeFails = false; // the database refuses the exercises
  bool rowLost = false;    // the visit rows are gone before the card comes
  bool readFails = false;  // the card is pulled out while its exercises are read
};

struct RetryCase {
  const char* name;
  std::vector<Presentation> presentations;
  int visitRows;
  int storedPerformed;    // ExercP rows
  bool intoFirstVisit;    // every stored exercise belongs to the first visit logged
  bool lastOpen;          // the last visit row has no logout
  bool lastAwaited;       // the last visit still awaits its exercises
  CardOperation lastNext; // what the last presentation left requested
};

// Traced for the first case: the login makes one visit; the next presentation closes it, but its
// store is refused and the control polls; the third finds the visit still awaiting its exercises
// and stores them there. That leaves one Visits row, one ExercP row and a card to clean up.
TEST_P(CardObserversTest, FailedStoreIsRetriedIntoTheSameVisitAtTheNextPresentation) {
  const Presentation in{};
  const Presentation trained{true, false, false};
  const Presentation trainedStoreFails{true, true, false};
  const Presentation trainedRowLost{true, false, true};
  const Presentation trainedPulledOut{true, false, false, true};
  const RetryCase cases[] = {
      {"RetryStoresIntoTheVisitLoggedOut",
       {in, trainedStoreFails, trained},
       1,
       1,
       true,
       false,
       false,
       CardOperation::CleanUpCard},
      {"SecondFailureStaysWithTheSameVisit",
       {in, trainedStoreFails, trainedStoreFails, trained},
       1,
       1,
       true,
       false,
       false,
       CardOperation::CleanUpCard},
      {"TrainedWithoutLoginThenRetried",
       {trainedStoreFails, trained},
       1,
       1,
       true,
       false,
       false,
       CardOperation::CleanUpCard},
      {"FailedRetryLeavesTheCardAsItIs",
       {in, trainedStoreFails, trainedStoreFails},
       1,
       0,
       true,
       false,
       true,
       CardOperation::Poll},
      {"RecordsGoneFromTheCardLogsInAnew",
       {in, trainedStoreFails, in},
       2,
       0,
       true,
       true,
       false,
       CardOperation::Poll},
      {"VisitRowLostGivesOneVisitWithTheExercises",
       {in, trainedStoreFails, trainedRowLost},
       1,
       1,
       false,
       false,
       false,
       CardOperation::CleanUpCard},
      {"StoredVisitAwaitsNothing", {in, trained}, 1, 1, true, false, false, CardOperation::CleanUpCard},
      {"CardPulledOutDuringTheReadThenRetried",
       {in, trainedPulledOut, trained},
       1,
       1,
       true,
       false,
       false,
       CardOperation::CleanUpCard},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets go before their exercises and exercises before their visits, so no delete leaves rows
    // that name a parent already gone.
    exec(QStringLiteral("DELETE FROM ExercPSets"));
    exec(QStringLiteral("DELETE FROM ExercP"));
    exec(QStringLiteral("DELETE FROM ExercCSets"));
    exec(QStringLiteral("DELETE FROM ExercC"));
    exec(QStringLiteral("DELETE FROM Visits"));
    log_ = std::make_unique<CardLog>(std::make_unique<Visits>());
    // -1 means no visit seen yet; the first presentation replaces it, and later ones move just
    // lastVisit.
    int firstVisit = -1;
    int lastVisit = -1;
    for (const Presentation& p : c.presentations) {
      // Removes the rows but not the log's own list, so the logger still remembers a visit that
      // the database no longer has.
      if (p.rowLost)
        exec(QStringLiteral("DELETE FROM Visits"));
      if (p.performed)
        PresentCard(cardID_, {&legs_}, {&legsDone_});
      else
        PresentCard(cardID_, {&legs_}, {});
      if (p.storeFails)
        Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
      // HeaderRead() runs once per presentation; the branch below asks the control for the result
      // instead, because a second call would report the header again. After a plain login or
      // logout neither branch runs, and the logger's choice stands.
      if (HeaderRead() == CardOperation::ReadExercises && p.readFails) {
        control_.SetOperation(CardOperation::Poll); // ReadFailed: the control polls
      } else if (control_.GetOperation() == CardOperation::ReadExercises) {
        control_.SetOperation(CardOperation::ReadExercises);
        control_.NotifyObservers(); // a new report: what the last one asked is forgotten
        // An empty callback: the exercises are stored, or refused, with no window to open.
        ExercisesCPStore store({});
        store.Handle(CardState::ExercisesReadOK, CardError::None, control_);
        if (!control_.CardLeftAlone())
          control_.SetOperation(CardOperation::CleanUpCard); // what the control does next
        else
          control_.SetOperation(CardOperation::Poll);
      }
      // Lifts the refusal before the next presentation, which may be one that has to succeed.
      if (p.storeFails)
        Allow(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
      ASSERT_FALSE(log_->GetVisits().GetVisits().empty());
      // A retry adds no visit to the list, so back() is then still the first one; a new login or a
      // lost row puts another visit there.
      lastVisit = log_->GetVisits().GetVisits().back().VisitID;
      if (firstVisit < 0)
        firstVisit = lastVisit;
    }
    EXPECT_EQ(rows(QStringLiteral("Visits")), c.visitRows);
    EXPECT_EQ(rows(QStringLiteral("ExercP")), c.storedPerformed);
    const int inFirst = scalar(QStringLiteral("SELECT COUNT(*) FROM ExercP WHERE VisitID = :v"),
                               {{QStringLiteral(":v"), firstVisit}})
                            .toInt();
    // With nothing stored this compares 0 with 0 and holds, as in FailedRetryLeavesTheCardAsItIs.
    // After a lost row the exercise lies in the new visit, so 0 against 1 gives false.
    EXPECT_EQ(inFirst == c.storedPerformed, c.intoFirstVisit);
    const QVariant lastLogout = scalar(QStringLiteral("SELECT Logout FROM Visits WHERE VisitID = :v"),
                                       {{QStringLiteral(":v"), lastVisit}});
    EXPECT_EQ(lastLogout.isNull(), c.lastOpen);
    EXPECT_EQ(ExercisesAwaited(lastVisit), c.lastAwaited);
    EXPECT_EQ(control_.GetOperation(), c.lastNext);
  }
}

// Login at 9:00, logout with a refused store at 10:00, retry at 11:30. The retry must keep 10:00
// as the logout and the comment given then.
TEST_P(CardObserversTest, RetriedVisitKeepsItsLogoutAndAsksNoCommentsAgain) {
  TrainingSession_PromptForComments = true;
  int asked = 0;
  // Replaces the log from SetUp, whose Visits was given no function to ask for comments.
  log_ = std::make_unique<CardLog>(std::make_unique<Visits>([&] {
    ++asked;
    return QStringLiteral("Good session");
  }));
  platform::TDateTime logout = 0;
  {
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    PresentCard(cardID_, {&legs_}, {});
    ASSERT_EQ(HeaderRead(), CardOperation::Poll);
  }
  {
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
    PresentCard(cardID_, {&legs_}, {&legsDone_});
    ASSERT_EQ(HeaderRead(), CardOperation::ReadExercises);
    // The clock stands still in this block, so this is exactly the time that the header read above
    // used for the logout.
    logout = platform::Now();
    Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
    ExercisesCPStore({}).Handle(CardState::ExercisesReadOK, CardError::None, control_);
    Allow(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
    ASSERT_TRUE(control_.CardLeftAlone());
  }
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(11, 30)));
  PresentCard(cardID_, {&legs_}, {&legsDone_});
  // Forgets the calls of the first two presentations, so the check below sees the retry alone: it
  // selects the person and does nothing else to the tree.
  tree_.calls.clear();

  ASSERT_EQ(HeaderRead(), CardOperation::ReadExercises);
  std::unique_ptr<PersonVisit> opened;
  ExercisesCPStore([&](std::unique_ptr<PersonVisit> visit) {
    opened = std::move(visit);
  }).Handle(CardState::ExercisesReadOK, CardError::None, control_);

  // Asked once, at the 10:00 logout; neither the login nor the retry asks.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tree_.calls, QStringList{QStringLiteral("select ") + trgym::kPerson});
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->IsStored());
  EXPECT_EQ(opened->Visit().Logout, logout);
  EXPECT_EQ(opened->Visit().Comments, QStringLiteral("Good session"));
  EXPECT_EQ(rows(QStringLiteral("Visits")), 1);
  VisitData stored;
  stored.VisitID = opened->Visit().VisitID;
  ASSERT_TRUE(dm().ReadVisit(stored));
  // The value in memory is compared exactly, the one read back with a margin for its way through
  // the database. The unit is days, so 1e-8 is just under a millisecond.
  EXPECT_NEAR(stored.Logout, logout, 1e-8);
  EXPECT_EQ(log_->GetVisits().GetVisits().size(), 1u);
}

// Without a current visit a good read opens no window, and a report with an error doesn't either.
TEST_P(CardObserversTest, NoClosedVisitOpensNothing) {
  ResetCurrentVisit();
  bool opened = false;
  ExercisesCPStore store([&](std::unique_ptr<PersonVisit>) { opened = true; });
  store.Handle(CardState::ExercisesReadOK, CardError::None, control_);
  store.Handle(CardState::ExercisesReadOK, CardError::SendFailed, control_);
  EXPECT_FALSE(opened);
}

// Runs the TEST_P cases above on each engine; the clip test needs no database and is a plain TEST.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(CardObserversTest);

} // namespace
