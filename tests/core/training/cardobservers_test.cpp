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
  bool CardLeftAlone() const { return LastNotificationFailed(); }
};

class ListRecorder : public ActiveVisitsView {
public:
  explicit ListRecorder(int& refreshes) : refreshes_(refreshes) {}
  void RefreshList() override { ++refreshes_; }

private:
  int& refreshes_;
};

class CardObserversTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    MemberCard card;
    card.CardIssued = platform::EncodeDate(2026, 1, 1);
    ASSERT_TRUE(dm().SaveCard(trgym::kPerson, card, true));
    cardID_ = card.CardID;
    scopedTree_.emplace(tree_);
    TrainingSession_PromptForComments = false;
    Login_PromptAfterWriting = true;
    log_ = std::make_unique<CardLog>(std::make_unique<Visits>());
    log_->SetVisitsView(std::make_unique<ListRecorder>(refreshes_));
    control_.SetOperation(CardOperation::ReadHeader);
  }
  void TearDown() override {
    log_.reset();
    scopedTree_.reset();
    GymFixture::TearDown();
  }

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

TEST_P(CardObserversTest, UnknownCardIsWarnedAndPolled) {
  PresentCard(cardID_ + 1, {&legs_}, {&legsDone_});
  EXPECT_EQ(HeaderRead(), CardOperation::Poll);
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].caption, LoadStr(10012));
  EXPECT_EQ(boxes_.recorder.shown[0].text, LoadStr(10011));
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(refreshes_, 0);
}

TEST_P(CardObserversTest, ErrorsAndOtherStatesAreLeftAlone) {
  PresentCard(cardID_, {&legs_}, {});
  log_->Handle(CardState::HeaderReadOK, CardError::SendFailed, control_);
  log_->Handle(CardState::ReadingHeader, CardError::None, control_);
  EXPECT_EQ(control_.GetOperation(), CardOperation::ReadHeader);
  EXPECT_EQ(rows(QStringLiteral("Visits")), 0);
}

struct WriteCase {
  const char* name;
  bool prompt;
  platform::MsgButton answer;
  bool memberAlreadyIn;
  int questions;
  bool openVisitAfter;
  int visitRows;
};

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
    log_ = std::make_unique<CardLog>(std::make_unique<Visits>());
    PresentCard(cardID_, {&legs_}, {});
    if (c.memberAlreadyIn) {
      ASSERT_EQ(HeaderRead(), CardOperation::Poll);
    }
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
    EXPECT_EQ(!visits.empty() && visits.back().Logout == 0, c.openVisitAfter);
    EXPECT_EQ(control_.GetOperation(), CardOperation::Poll);
  }
}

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
  Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercP"));
  std::unique_ptr<PersonVisit> opened;
  ExercisesCPStore store([&](std::unique_ptr<PersonVisit> visit) { opened = std::move(visit); });

  store.Handle(CardState::ExercisesReadOK, CardError::None, control_);

  EXPECT_TRUE(control_.CardLeftAlone());
  ASSERT_EQ(boxes_.recorder.shown.size(), 1u);
  EXPECT_EQ(boxes_.recorder.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(rows(QStringLiteral("ExercC")) + rows(QStringLiteral("ExercCSets")), 0);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->IsStored());
}

TEST_P(CardObserversTest, NoClosedVisitOpensNothing) {
  ResetCurrentVisit();
  bool opened = false;
  ExercisesCPStore store([&](std::unique_ptr<PersonVisit>) { opened = true; });
  store.Handle(CardState::ExercisesReadOK, CardError::None, control_);
  store.Handle(CardState::ExercisesReadOK, CardError::SendFailed, control_);
  EXPECT_FALSE(opened);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(CardObserversTest);

} // namespace
