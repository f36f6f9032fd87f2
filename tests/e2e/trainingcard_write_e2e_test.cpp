// The training editor's Write To Card road through the real stack: the private pcscd with the
// virtual reader and the virtual member card. The member's card and program are saved, filled
// into the card image under the card lock and written; the card then holds this member's header
// and program byte for byte.
#include "cardstack.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include <chrono>
#include <memory>
#include <vector>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogram_gym.h"
#include "support/card_samples.h"
#include "support/doubles/recording_messageboxes.h"
#include "tools/virtual-card/virtualcard.h"
#include "ui/main/mdiactions.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/trainingprogramheader.h"
#include "ui/training/trainingroads.h"
#include "ui/training/trprogramvalidationerror_frm.h"

namespace {

using namespace std::chrono_literals;
using S = CardState;
using E = CardError;
using Pair = testsupport::CardReport;
using Log = std::vector<Pair>;
using Bytes = std::vector<std::uint8_t>;
using testsupport::DescribeCardReports;
using trgym::kPerson;

bool WaitUntil(const std::function<bool()>& done) { return testsupport::WaitUntil(done, 10s); }

class TrainingCardWriteEndToEndTest : public trgym::GymFixture {
protected:
  void SetUp() override {
    REQUIRE_CARD_STACK();
    GymFixture::SetUp();
    if (IsSkipped())
      return;
    card_ = std::make_unique<virtualcard::VirtualCard>(e2e::VirtualReaderPort());
    CardControlOptions options;
    options.statusWait = 200ms;
    options.isCtrlHeld = [this] { return ctrlHeld_; };
    CardControl::Create(std::move(options))->AddObserver(new e2e::CardReportLogger(log_));
    ASSERT_TRUE(WaitUntil([&] {
      return Reported({S::NoCardInReader, E::None});
    })) << DescribeCardReports(*log_);
  }

  void TearDown() override {
    if (card_ && CardControl::Exists()) {
      card_->Remove();
      WaitUntil([&] { return Reported({S::NoCardInReader, E::None}); });
    }
    CardControl::Destroy();
    {
      MutexLock lock(CardMutex);
      CardImage.Clear();
    }
    GymFixture::TearDown();
  }

  bool Reported(Pair pair) const { return !log_->empty() && log_->back() == pair; }

  bool ctrlHeld_ = false;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::unique_ptr<virtualcard::VirtualCard> card_;
  platform::ScopedMessageRecorder boxes_;
};

TEST_P(TrainingCardWriteEndToEndTest, WriteToCardPutsTheMembersHeaderAndProgramOnTheCard) {
  Member member(kPerson, true);
  TrSpecification training(member);
  TrainingCardPage page;
  TrainingProgramHeader header;
  TTrProgramValidationErrorForm dialog;
  page.FillCardPage(member, {}, false);
  page.PrivateRadioButton->click();
  QelTrProgram* program = training.CurrentProgram();
  ASSERT_NE(program, nullptr);
  header.FillProgramHeader(*program);

  // Leg Press 3 sets and two bike sets; the others off the program.
  for (auto& exercise : program->Exercises())
    exercise->active = 0;
  auto* legPress = dynamic_cast<Qel_Training_Exercise*>(
      FindExerciseByName(program->Exercises(), QStringLiteral("Leg Press")));
  ASSERT_NE(legPress, nullptr);
  legPress->active = 1;
  legPress->numberOfSets = 3;
  legPress->timeBetweenSets = 60;
  for (int k = 0; k < 3; ++k)
    legPress->sets[k] = {static_cast<qint16>(40 + 5 * k), 10, 120};
  auto* bike = dynamic_cast<Monark_Training_Exercise*>(
      FindExerciseByName(program->Exercises(), QStringLiteral("Bike")));
  ASSERT_NE(bike, nullptr);
  bike->active = 1;
  bike->numberOfSets = 2;
  bike->sets[0] = {20, 60, 1, 120};
  bike->sets[1] = {30, 70, 2, 140};
  program->SortExercises();

  // A new card goes in with Ctrl held: it is not read, so it can be written.
  ctrlHeld_ = true;
  log_->clear();
  ASSERT_TRUE(card_->Insert());
  ASSERT_TRUE(WaitUntil([&] { return Reported({S::CardInReader, E::None}); })) << DescribeCardReports(*log_);
  ctrlHeld_ = false;

  TrainingEditorRoads roads(member, training, page, header, dialog);
  log_->clear();
  ASSERT_TRUE(RunTrainingRoad(MDIWriteToCard, roads)) << boxes_.recorder.texts().join(" | ").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return Reported({S::WriteOK, E::None}); })) << DescribeCardReports(*log_);
  EXPECT_EQ(*log_, (Log{{S::Writing, E::None}, {S::WriteOK, E::None}}));

  // The header on the card decodes to this member's card.
  const Bytes headerBytes = card_->Read(0, CardHeaderSize);
  CardHeader raw{};
  std::copy(headerBytes.begin(), headerBytes.end(), raw.begin());
  Card onCard;
  ASSERT_TRUE(onCard.DecodeHeader(raw));
  EXPECT_EQ(onCard.CardIDText(), FormatCardID(member.GetCard().CardID));
  EXPECT_EQ(onCard.WelcomeNameText(), QStringLiteral("AINO"));
  EXPECT_EQ(onCard.cardType, PrivateCard);
  EXPECT_EQ(onCard.programRecordCount, 2);

  // The program records as the exercises write them, in list order.
  Bytes expected;
  for (const auto& exercise : program->Exercises()) {
    if (!exercise->active || exercise->numberOfSets == 0)
      continue;
    Bytes record(CardProgramRecordSize);
    ASSERT_TRUE(exercise->WriteCardRecord(record));
    expected.insert(expected.end(), record.begin(), record.end());
  }
  EXPECT_EQ(card_->Read(ProgramRecordsAddress, expected.size()), expected);
  EXPECT_EQ(training.CurrentProgramName(), program->Data().Name);
  EXPECT_EQ(rows(QStringLiteral("Cards")), 1);
  EXPECT_TRUE(boxes_.recorder.shown.empty()) << boxes_.recorder.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(SQLite, TrainingCardWriteEndToEndTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
