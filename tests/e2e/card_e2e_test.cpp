#include "cardstack.h"

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "support/card_samples.h"
#include "tools/virtual-card/virtualcard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using S = CardState;
using E = CardError;
using Pair = testsupport::CardReport;
using Log = std::vector<Pair>;
using testsupport::DescribeCardReports;
using Bytes = std::vector<std::uint8_t>;

bool WaitUntil(const std::function<bool()>& done) { return testsupport::WaitUntil(done, 10s); }

Bytes Pattern(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

// What the desk does after each header read: the test plans it, as the visit
// logger would decide it (log in and poll, read the exercises, clean up).
struct Desk {
  Log log;
  std::deque<CardOperation> afterHeader;
};

class DeskObserver : public CardOperationObserver {
public:
  explicit DeskObserver(std::shared_ptr<Desk> desk) : desk_(std::move(desk)) {}
  void Update(CardOperationControl* control) override {
    auto* cardControl = static_cast<CardControl*>(control);
    desk_->log.emplace_back(cardControl->GetState(), cardControl->GetError());
    if (cardControl->GetState() == S::HeaderReadOK && cardControl->GetError() == E::None &&
        !desk_->afterHeader.empty()) {
      control->SetOperation(desk_->afterHeader.front());
      desk_->afterHeader.pop_front();
    }
  }

private:
  std::shared_ptr<Desk> desk_;
};

class CardEndToEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_CARD_STACK();
    card = std::make_unique<virtualcard::VirtualCard>(e2e::VirtualReaderPort());
    CardControlOptions options;
    options.statusWait = 200ms;
    options.isCtrlHeld = [this] { return ctrlHeld; };
    CardControl* control = CardControl::Create(std::move(options));
    control->AddObserver(new DeskObserver(desk));
    ASSERT_TRUE(WaitUntil([&] {
      return Reported({S::NoCardInReader, E::None});
    })) << DescribeCardReports(desk->log);
    ASSERT_EQ(
        desk->log,
        (Log{{S::InitializingConnection, E::None}, {S::NotKnown, E::None}, {S::NoCardInReader, E::None}}))
        << DescribeCardReports(desk->log);
  }

  void TearDown() override {
    if (card && CardControl::Exists()) {
      // The next test starts with an empty reader: the service has to see this card go.
      card->Remove();
      EXPECT_TRUE(WaitUntil([&] {
        return Reported({S::NoCardInReader, E::None});
      })) << DescribeCardReports(desk->log);
    }
    CardControl::Destroy();
  }

  bool Reported(Pair pair) const { return !desk->log.empty() && desk->log.back() == pair; }

  // Everything reported from the last removal on is forgotten; the card goes in.
  void InsertAndWaitFor(Pair last) {
    desk->log.clear();
    ASSERT_TRUE(card->Insert());
    ASSERT_TRUE(WaitUntil([&] { return Reported(last); })) << DescribeCardReports(desk->log);
  }

  void RemoveAndWait() {
    card->Remove();
    ASSERT_TRUE(WaitUntil([&] {
      return Reported({S::NoCardInReader, E::None});
    })) << DescribeCardReports(desk->log);
  }

  std::shared_ptr<Desk> desk = std::make_shared<Desk>();
  std::unique_ptr<virtualcard::VirtualCard> card;
  bool ctrlHeld = false;
};

TEST_F(CardEndToEndTest, WorkoutFromWritingTheProgramToCleaningTheCard) {
  // A new card goes in with Ctrl held: it is not read, so it can be written.
  ctrlHeld = true;
  InsertAndWaitFor({S::CardInReader, E::None});
  ctrlHeld = false;
  EXPECT_EQ(desk->log, (Log{{S::CardInReader, E::None}}));

  const Bytes program = Pattern(2 * CardProgramRecordSize, 3);
  {
    MutexLock lock(CardMutex);
    CardImage.Clear();
    CardHeaderSource member;
    member.cardType = PrivateCard;
    member.cardID = 4711;
    member.welcomeName = QStringLiteral("Anna");
    member.birthDate = QDate(1970, 7, 1);
    member.sex = QStringLiteral("F");
    member.heightCm = 170;
    member.weightGrams = 65000;
    ASSERT_TRUE(CardImage.FillHeader(member));
    CardImage.programRecordCount = 2;
    std::copy(program.begin(), program.end(), CardImage.programArea.begin());
  }
  desk->log.clear();
  CardControl::Instance()->SetOperation(CardOperation::WriteCard);
  ASSERT_TRUE(WaitUntil([&] { return Reported({S::WriteOK, E::None}); })) << DescribeCardReports(desk->log);
  EXPECT_EQ(desk->log, (Log{{S::Writing, E::None}, {S::WriteOK, E::None}}));
  EXPECT_EQ(CardControl::Instance()->GetOperation(), CardOperation::Poll);
  EXPECT_EQ(card->Read(40, program.size()), program);
  const Bytes header = card->Read(0, CardHeaderSize);
  EXPECT_EQ(header[36] * 256 + header[37], 40 + 104 * 2);
  EXPECT_EQ(header[39], 2);

  // Presented again: the header is read; the member is logged in and polling goes on.
  RemoveAndWait();
  desk->afterHeader = {CardOperation::Poll};
  InsertAndWaitFor({S::HeaderReadOK, E::None});
  EXPECT_EQ(desk->log, (Log{{S::ReadingHeader, E::None}, {S::HeaderReadOK, E::None}}));
  {
    MutexLock lock(CardMutex);
    EXPECT_EQ(CardImage.CardIDText(), "0000004711");
    EXPECT_EQ(CardImage.WelcomeNameText(), "Anna");
    EXPECT_EQ(CardImage.programRecordCount, 2);
    EXPECT_EQ(CardImage.performedRecordCount, 0);
  }

  // The member trains: a machine appends one performed record.
  RemoveAndWait();
  const Bytes performed = Pattern(CardPerformedRecordSize, 40);
  ASSERT_TRUE(card->AppendPerformedRecord(performed));

  // At the desk again: header, exercises, clean-up of the private card.
  desk->afterHeader = {CardOperation::ReadExercises};
  InsertAndWaitFor({S::PrivateCardCleaned, E::None});
  EXPECT_EQ(desk->log, (Log{{S::ReadingHeader, E::None},
                            {S::HeaderReadOK, E::None},
                            {S::ReadingExercises, E::None},
                            {S::ExercisesReadOK, E::None},
                            {S::CleaningUp, E::None},
                            {S::PrivateCardCleaned, E::None}}))
      << DescribeCardReports(desk->log);
  {
    MutexLock lock(CardMutex);
    EXPECT_EQ(Bytes(CardImage.programArea.begin(), CardImage.programArea.begin() + program.size()), program);
    EXPECT_EQ(Bytes(CardImage.performedArea.begin(), CardImage.performedArea.begin() + performed.size()),
              performed);
  }
  const Bytes cleaned = card->Read(0, CardHeaderSize);
  EXPECT_EQ(cleaned[36] * 256 + cleaned[37], 40 + 104 * 2);
  EXPECT_EQ(cleaned[38], 0);
  EXPECT_EQ(card->PerformedRecordCount(), 0);
  EXPECT_EQ(card->Read(40, program.size()), program);

  // The same card as a public card: logged out without exercises, it is wiped.
  RemoveAndWait();
  card->Write(0, {PublicCard});
  desk->afterHeader = {CardOperation::CleanUpCard};
  InsertAndWaitFor({S::PublicCardCleaned, E::None});
  EXPECT_EQ(desk->log, (Log{{S::ReadingHeader, E::None},
                            {S::HeaderReadOK, E::None},
                            {S::CleaningUp, E::None},
                            {S::PublicCardCleaned, E::None}}))
      << DescribeCardReports(desk->log);
  EXPECT_EQ(card->Read(0, CardHeaderSize), Bytes(CardHeaderSize, 0));
}

// The card answers the write with an error status through the real service: the write
// fails and the desk is told, never "written".
TEST_F(CardEndToEndTest, WriteRefusedByTheCardIsAFailedWrite) {
  ctrlHeld = true;
  InsertAndWaitFor({S::CardInReader, E::None});
  ctrlHeld = false;
  const Bytes before = card->Read(0, CardHeaderSize + CardProgramRecordSize);
  card->SetWriteProtected(true);
  {
    MutexLock lock(CardMutex);
    CardImage.Clear();
    CardHeaderSource member;
    member.cardType = PrivateCard;
    member.cardID = 4712;
    member.welcomeName = QStringLiteral("Bo");
    member.birthDate = QDate(1980, 1, 2);
    member.sex = QStringLiteral("M");
    ASSERT_TRUE(CardImage.FillHeader(member));
    CardImage.programRecordCount = 1;
    const Bytes program = Pattern(CardProgramRecordSize, 5);
    std::copy(program.begin(), program.end(), CardImage.programArea.begin());
  }
  desk->log.clear();
  CardControl::Instance()->SetOperation(CardOperation::WriteCard);
  ASSERT_TRUE(WaitUntil([&] {
    return Reported({S::WriteFailed, E::BadResponse});
  })) << DescribeCardReports(desk->log);
  EXPECT_EQ(desk->log, (Log{{S::Writing, E::None}, {S::WriteFailed, E::BadResponse}}));
  EXPECT_EQ(card->Read(0, CardHeaderSize + CardProgramRecordSize), before);
}

TEST_F(CardEndToEndTest, CardPulledOutDuringTheExerciseReadFailsAndIsSeenGone) {
  Card written;
  written.cardType = PrivateCard;
  std::copy_n("0000000815", CardIDDigits, written.cardID.begin());
  written.formatMarker = CardFormatMarker;
  written.programRecordCount = 2;
  const CardHeader header = written.EncodeHeader();
  card->Write(0, Bytes(header.begin(), header.end()));
  card->Write(40, Pattern(2 * CardProgramRecordSize, 9));
  ASSERT_TRUE(card->AppendPerformedRecord(Pattern(CardPerformedRecordSize, 1)));
  // Select, header, first program record: then the card is out.
  card->RemoveAfterCommands(3);
  desk->afterHeader = {CardOperation::ReadExercises};

  InsertAndWaitFor({S::NoCardInReader, E::None});

  // Whether the next command fails to go out or comes back without data depends on whether the reader
  // has seen the card go before it: either way the read fails and the card is seen gone.
  const auto logWith = [](E readError) {
    return Log{{S::ReadingHeader, E::None},
               {S::HeaderReadOK, E::None},
               {S::ReadingExercises, E::None},
               {S::ReadFailed, readError},
               {S::NoCardInReader, E::None}};
  };
  EXPECT_TRUE(desk->log == logWith(E::SendFailed) || desk->log == logWith(E::BadResponse))
      << DescribeCardReports(desk->log);
  EXPECT_EQ(CardControl::Instance()->GetOperation(), CardOperation::Poll);
}

} // namespace
