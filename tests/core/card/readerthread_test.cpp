/*
 * Runs the reader thread of CardControl against a fake PC/SC layer and checks which state and
 * error pairs reach the observers, and in what order. A test scripts the fake, starts the control,
 * then waits; while it waits, queued reports are served to WorkoutObserver, which logs them and
 * may request the next operation. The log is the main evidence, joined by the calls the fake
 * recorded, the card memory and the list of operations that began work. CardControl is one shared
 * instance, so each test has to end with Destroy before the next one creates its own.
 */
#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "support/card_samples.h"
#include "support/doubles/pcsc_fake.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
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

using testsupport::WaitUntil;

// The condition never holds, so the wait runs its full span and serves reports meanwhile. Tests
// use it before checking that something did not happen.
void ServeReportsFor(std::chrono::milliseconds span) {
  WaitUntil([] { return false; }, span);
}

// Searches the whole log, so a pair counts even if others followed it. A test that needs the
// latest state has to look at the last entry instead.
bool Contains(const Log& log, Pair pair) { return std::find(log.begin(), log.end(), pair) != log.end(); }

// Logs every notified pair and, after a header read, chooses the next
// operation as the visit logger does (exercises when there are any, else clean-up).
class WorkoutObserver : public CardOperationObserver {
public:
  // ChooseNext requests an operation, Throw lets an exception escape from the observer, and
  // Nothing only logs, leaving the next step to the test.
  enum class OnHeader { ChooseNext, Throw, Nothing };

  WorkoutObserver(std::shared_ptr<Log> log, OnHeader onHeader) : log_(std::move(log)), onHeader_(onHeader) {}

  // The pair is logged before any reaction, so a report is on record even when the Throw mode
  // leaves this method by exception. The cast is unchecked and relies on the observer being
  // attached to a CardControl.
  void Update(CardOperationControl* control) override {
    auto* cardControl = static_cast<CardControl*>(control);
    log_->emplace_back(cardControl->GetState(), cardControl->GetError());
    // A header report that carries an error is logged but asks for nothing further.
    if (cardControl->GetState() != S::HeaderReadOK || cardControl->GetError() != E::None) {
      return;
    }
    switch (onHeader_) {
    case OnHeader::ChooseNext:
      // With PrivateHeader(1, 1) the count is 1 and the exercises are read; with PrivateHeader(0,
      // 0) it is 0 and the card goes straight to clean-up.
      control->SetOperation(control->ReportedCard()->performedRecordCount > 0 ? CardOperation::ReadExercises
                                                                              : CardOperation::CleanUpCard);
      break;
    case OnHeader::Throw:
      throw std::runtime_error("visit could not be logged");
    case OnHeader::Nothing:
      break;
    }
  }

private:
  // Held jointly with the fixture, so the log lives as long as either of them needs it.
  std::shared_ptr<Log> log_;
  OnHeader onHeader_;
};

// Callers pass the number of program records first and of performed records second, as in
// PrivateHeader(WholeProgram, WholePerformed). The card ID is fixed, and a later test expects
// exactly these ten digits back.
CardHeader PrivateHeader(int n, int m) {
  return testsupport::SampleCardHeader(PrivateCard, n, m, "0000004711", 0);
}

// Holds the fake, the log and the switches that the callbacks of a running control refer to. Tests
// change the fake before Start to shape the first connection, or afterwards to simulate events at
// the reader.
class ReaderThreadTest : public ::testing::Test {
protected:
  // The callbacks given to the control capture this fixture, so the control has to end before the
  // fixture's members do. After a shutdown test, which destroys the control itself, this is a
  // second call.
  void TearDown() override { CardControl::Destroy(); }

  // The observer is attached before the test serves any event, so the log starts with the thread's
  // very first report. The short default wait lets a change at the reader show up quickly; tests
  // that must catch the thread inside a wait pass a longer one.
  CardControl* Start(WorkoutObserver::OnHeader onHeader = WorkoutObserver::OnHeader::ChooseNext,
                     std::chrono::milliseconds statusWait = 20ms) {
    CardControlOptions options;
    options.pcsc = fake;
    options.statusWait = statusWait;
    // Read at the time of the call, so a test can set ctrlHeld after the control has started.
    options.isCtrlHeld = [this] { return ctrlHeld; };
    // Runs on the reader thread, hence the lock and the recorded thread id. The log needs no such
    // lock because observers run while the test thread serves reports.
    options.onOperationStart = [this](CardOperation operation) {
      std::lock_guard lock(startedMutex);
      started.emplace_back(operation, std::this_thread::get_id());
    };
    CardControl* control = CardControl::Create(std::move(options));
    control->AddObserver(new WorkoutObserver(log, onHeader));
    return control;
  }

  // Starts with an empty reader and waits until that is reported.
  CardControl*
  StartWithEmptyReader(WorkoutObserver::OnHeader onHeader = WorkoutObserver::OnHeader::ChooseNext) {
    // The card has to be out before the thread starts. The later insertCard is then a change from
    // a known empty state, and not the state found at start-up.
    fake->removeCard();
    CardControl* control = Start(onHeader);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded here
    // and the control is returned all the same.
    EXPECT_TRUE(WaitUntil([&] {
      return Contains(*log, {S::NoCardInReader, E::None});
    })) << DescribeCardReports(*log);
    return control;
  }

  std::shared_ptr<platform::FakePcsc> fake = std::make_shared<platform::FakePcsc>();
  std::shared_ptr<Log> log = std::make_shared<Log>();
  bool ctrlHeld = false;
  // Guards the list below, which the reader thread appends to while the test thread reads it.
  std::mutex startedMutex;
  std::vector<std::pair<CardOperation, std::thread::id>>
      started; // operations whose card work began, and where
};

// The observer requests only the exercise read, because the header says one performed record. The
// clean-up that follows ExercisesReadOK is not requested by the observer; the control goes on to
// it by itself.
TEST_F(ReaderThreadTest, WorkoutCardIsReadAndCleanedWithEveryStateReported) {
  const CardHeader header = PrivateHeader(1, 1);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  CardControl* control = StartWithEmptyReader();

  fake->insertCard();

  // Waiting for the last expected state first lets the complete log be compared in one step, which
  // also catches extra or doubled reports.
  ASSERT_TRUE(WaitUntil([&] { return !log->empty() && log->back().first == S::PrivateCardCleaned; }))
      << DescribeCardReports(*log);
  const Log expected{
      {S::InitializingConnection, E::None}, {S::NotKnown, E::None},     {S::NoCardInReader, E::None},
      {S::ReadingHeader, E::None},          {S::HeaderReadOK, E::None}, {S::ReadingExercises, E::None},
      {S::ExercisesReadOK, E::None},        {S::CleaningUp, E::None},   {S::PrivateCardCleaned, E::None},
  };
  EXPECT_EQ(*log, expected) << DescribeCardReports(*log);
  EXPECT_EQ(control->GetOperation(), CardOperation::Poll);
  const Bytes cleaned = fake->memory(0, 40);
  // The number is held in two bytes with the high one first: 40 + 104 = 144 is stored as 0 and
  // 144.
  EXPECT_EQ(cleaned[36] * 256 + cleaned[37], 40 + 104);

  std::lock_guard lock(startedMutex);
  std::vector<CardOperation> operations;
  // The card work must have run on a thread other than the one that runs the test.
  for (const auto& [operation, thread] : started) {
    operations.push_back(operation);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  // Polling is not in the expected list: just the four operations with work of their own on the
  // connection or the card show up.
  EXPECT_EQ(operations,
            (std::vector<CardOperation>{CardOperation::InitConnection, CardOperation::ReadHeader,
                                        CardOperation::ReadExercises, CardOperation::CleanUpCard}));
}

TEST_F(ReaderThreadTest, CardInsertedWithCtrlHeldIsOnlyNotified) {
  StartWithEmptyReader();
  // Set after the empty reader was reported and before the card goes in, so the insertion is the
  // first event that meets the held key.
  ctrlHeld = true;
  fake->insertCard();
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::CardInReader, E::None});
  })) << DescribeCardReports(*log);
  // The span covers about seven status waits of 20 ms, time enough for an unwanted header read to
  // be reported.
  ServeReportsFor(150ms);
  EXPECT_FALSE(Contains(*log, {S::ReadingHeader, E::None})) << DescribeCardReports(*log);
}

// The exception leaves the observer during the header report. It must end up as one message to the
// user, and the control must return to polling without starting on the same card again.
TEST_F(ReaderThreadTest, ThrowingObserverIsShownAndPollingResumesWithoutRereading) {
  const CardHeader header = PrivateHeader(0, 0);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  CardControl* control = StartWithEmptyReader(WorkoutObserver::OnHeader::Throw);

  fake->insertCard();
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::HeaderReadOK, E::None});
  })) << DescribeCardReports(*log);
  // About ten status waits pass with the card still in the reader, so a repeated read would raise
  // the count checked below.
  ServeReportsFor(200ms);

  EXPECT_EQ(std::count(log->begin(), log->end(), Pair{S::ReadingHeader, E::None}), 1)
      << DescribeCardReports(*log);
  EXPECT_EQ(control->GetOperation(), CardOperation::Poll);
  // This has to be an ASSERT, since the next line indexes the first message.
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown[0].text.contains("visit could not be logged"));
}

// An observer that could not keep what the card brought (its store failed) leaves the card as it
// is: no clean-up follows the exercise read.
class LeavesTheCard : public CardOperationObserver {
public:
  void Update(CardOperationControl* control) override {
    if (static_cast<CardControl*>(control)->GetState() == S::ExercisesReadOK)
      control->LeaveCardAsItIs();
  }
};

TEST_F(ReaderThreadTest, ObserverThatLeavesTheCardKeepsItFromBeingCleaned) {
  const CardHeader header = PrivateHeader(1, 1);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  CardControl* control = StartWithEmptyReader();
  // Added beside the logging observer, which still requests the exercise read. This one only steps
  // in at the report after it.
  control->AddObserver(new LeavesTheCard);

  fake->insertCard();
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::ExercisesReadOK, E::None});
  })) << DescribeCardReports(*log);
  ServeReportsFor(200ms);

  EXPECT_FALSE(Contains(*log, {S::CleaningUp, E::None})) << DescribeCardReports(*log);
  EXPECT_EQ(control->GetOperation(), CardOperation::Poll);
  // The header on the card must still be byte for byte what was put there, so no clean-up has
  // touched it.
  EXPECT_EQ(fake->memory(0, 40), Bytes(header.begin(), header.end()));
}

// A request that comes while the thread sits in a status wait ends that wait: with a wait of a
// minute, the requested header read still starts within the test's patience.
TEST_F(ReaderThreadTest, RequestEndsTheStatusWaitAndStartsAtOnce) {
  const CardHeader header = PrivateHeader(0, 0);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  fake->removeCard();
  // The observer requests nothing here, so the header read below can only come from the test's own
  // request.
  CardControl* control = Start(WorkoutObserver::OnHeader::Nothing, std::chrono::minutes(1));
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::NoCardInReader, E::None});
  })) << DescribeCardReports(*log);
  // Gives the thread time to go from reporting the empty reader into its minute-long wait.
  // Otherwise the request could arrive before there is a wait to end.
  ServeReportsFor(50ms);

  control->SetOperation(CardOperation::ReadHeader);

  // The start of the operation is awaited, not its outcome, because there is no card in the
  // reader. The lock is taken afresh on each check so that the reader thread can append in
  // between.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(startedMutex);
    return !started.empty() && started.back().first == CardOperation::ReadHeader;
  })) << DescribeCardReports(*log);
  const std::vector<std::string> calls = fake->calls();
  // A recorded cancel shows that the wait was broken off by the request and did not simply run
  // out.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "cancel"), calls.end());
}

TEST_F(ReaderThreadTest, CardRemovedDuringTheReadFailsAndIsThenSeenGone) {
  // One performed record makes the observer request the exercise read, and two program records
  // give that read something to fetch before the performed ones. The failure scripted below hits
  // the first of them.
  const CardHeader header = PrivateHeader(2, 1);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  CardControl* control = StartWithEmptyReader();
  fake->clearRecord();
  // Select (0), header (1), program record 0 (2): the card is gone.
  fake->scriptTransmit(2, {static_cast<LONG>(SCARD_W_REMOVED_CARD), std::nullopt});
  fake->insertCard();
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::ReadFailed, E::SendFailed});
  })) << DescribeCardReports(*log);
  EXPECT_TRUE(Contains(*log, {S::ReadingExercises, E::None})) << DescribeCardReports(*log);
  EXPECT_EQ(control->GetOperation(), CardOperation::Poll);
  fake->removeCard();
  ASSERT_TRUE(WaitUntil([&] {
    // The last entry is compared here because NoCardInReader is already in the log from the start;
    // a search of the whole log would succeed at once and prove nothing.
    return log->back() == Pair{S::NoCardInReader, E::None};
  })) << DescribeCardReports(*log);
}

TEST_F(ReaderThreadTest, NoServiceSuspendsTheThreadWhichThenNeitherCallsNorSpins) {
  // Set before Start, because the thread establishes its connection as soon as it runs.
  fake->setEstablishResult(static_cast<LONG>(SCARD_E_NO_SERVICE));
  CardControl* control = Start();
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::NotKnown, E::NoPCSCDriver});
  })) << DescribeCardReports(*log);
  // The suspension is awaited separately, as the report may be served before the thread has come
  // to rest.
  ASSERT_TRUE(WaitUntil([&] { return control->IsThreadSuspended(); }));

  // Resuming alone must not lead to another attempt to connect: the fake's call list still holds
  // the single establish afterwards.
  control->ResumeThread();
  rusage before{};
  // The figures cover the whole process, including this thread's own waiting, so the limit below
  // cannot be close to zero.
  getrusage(RUSAGE_SELF, &before);
  ServeReportsFor(300ms);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // Adds user and system time in milliseconds: 0 s and 120000 microseconds in total give 120.
  const auto cpuMs = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
  };
  // Half of the 300 ms span. A thread that spins would use close to the full span.
  EXPECT_LT(cpuMs(after) - cpuMs(before), 150.0);
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"establish"});

  // A write requested now is announced with the error and holds the thread again.
  control->SetOperation(CardOperation::WriteCard);
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::Writing, E::NoPCSCDriver});
  })) << DescribeCardReports(*log);
  EXPECT_TRUE(WaitUntil([&] { return control->IsThreadSuspended(); }));
}

TEST_F(ReaderThreadTest, InitializeFromTheSettingsRetriesAtOnce) {
  fake->setEstablishResult(static_cast<LONG>(SCARD_E_NO_SERVICE));
  CardControl* control = Start();
  ASSERT_TRUE(WaitUntil([&] { return control->IsThreadSuspended(); }));
  fake->setEstablishResult(SCARD_S_SUCCESS);
  // Cleared once the thread is suspended, so the first entry checked below belongs to the retry
  // and not to the failed start.
  log->clear();

  control->SetOperation(CardOperation::InitConnection);

  ASSERT_TRUE(WaitUntil([&] { return Contains(*log, {S::NotKnown, E::None}); })) << DescribeCardReports(*log);
  // The retry goes through the same opening report as a first start, before its result is known.
  EXPECT_EQ(log->front(), (Pair{S::InitializingConnection, E::None}));
  EXPECT_FALSE(control->IsThreadSuspended());
}

TEST_F(ReaderThreadTest, ServiceLostDuringAStatusWaitIsReportedAtOnceAndHoldsTheThread) {
  fake->removeCard();
  // The long wait is what makes the time limit below meaningful: with the default 20 ms a report
  // that did wait for the end would still look prompt.
  CardControl* control = Start(WorkoutObserver::OnHeader::ChooseNext, 1000ms);
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::NoCardInReader, E::None});
  })) << DescribeCardReports(*log);
  QElapsedTimer sinceLoss;
  // Started before the loss is queued, so the measured time can only be too long, never too short.
  sinceLoss.start();

  fake->queueStatus(0, static_cast<LONG>(SCARD_E_NO_SERVICE));

  ASSERT_TRUE(WaitUntil([&] {
    return Contains(*log, {S::NotKnown, E::NoPCSCDriver});
  })) << DescribeCardReports(*log);
  // Well within one status wait: the report does not wait for anything.
  EXPECT_LT(sinceLoss.elapsed(), 500);
  EXPECT_TRUE(WaitUntil([&] { return control->IsThreadSuspended(); }));
}

// --- the card lock while a whole card moves ---

// Holds the reader thread inside one command of a transfer until the test lets it go.
class TransferLatch {
public:
  // Blocks the transmit number `index` (counted from the hook's installation).
  void InstallOn(platform::FakePcsc& fake, std::size_t index) {
    // Each transmit passes through this hook and raises the count once. With index 2, commands 0
    // and 1 pass, the third is held, and later ones pass again because the count has moved on.
    fake.setBeforeTransmit([this, index](const Bytes&) {
      std::unique_lock lock(mutex_);
      if (count_++ != index)
        return;
      held_ = true;
      changed_.notify_all();
      // Bounded: a test that fails before letting go does not hang the run.
      changed_.wait_for(lock, 10s, [this] { return released_; });
    });
  }
  // Stays true after the release, so it tells that the command was reached, not that the thread is
  // still waiting there.
  bool IsHeld() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  // The flag is set under the mutex so that the waiting thread cannot miss it, and the
  // notification comes after unlocking so that the thread can go on at once. A release before the
  // hold also works, since the flag stays set.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
  bool held_ = false;
  bool released_ = false;
};

enum class WholeCard { Read, Write };

struct TransferCase {
  std::string name;
  WholeCard operation;
  std::size_t heldAtCommand; // counted from the first command of the card's handling
  Pair done;
};

// GoogleTest finds this overload by argument lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class ReaderThreadTransferTest : public ReaderThreadTest,
                                 public ::testing::WithParamInterface<TransferCase> {};

// A card of the largest program (78 records) and the most performed records (48).
constexpr int WholeProgram = MaxProgramRecords;
constexpr int WholePerformed = MaxPerformedRecords;

// Counts upwards from the seed and wraps after 255, so seed 1 gives 1, 2, up to 255, then 0 and 1
// again. Misplaced or overwritten bytes therefore show up in the comparison.
Bytes ProgramOf(std::uint8_t seed) {
  Bytes bytes(CardProgramRecordSize * WholeProgram);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

// The GUI thread takes the card lock while the reader thread sits in the middle of a whole-card
// transfer: it gets it at once, fills the image for the next write and requests it.
TEST_P(ReaderThreadTransferTest, GuiThreadTakesTheCardLockAtOnceMidTransfer) {
  const TransferCase& c = GetParam();
  TransferLatch latch;
  CardControl* control = nullptr;
  // For a read, the counts in the header decide how many records are fetched, so the header alone
  // makes this a full-size transfer. Inserting the card sets it off.
  if (c.operation == WholeCard::Read) {
    const CardHeader header = PrivateHeader(WholeProgram, WholePerformed);
    fake->setMemory(0, Bytes(header.begin(), header.end()));
    control = StartWithEmptyReader();
    // Installed before the card goes in, so that command 0 is the first one of the card's
    // handling.
    latch.InstallOn(*fake, c.heldAtCommand);
    fake->insertCard();
  } else {
    control = StartWithEmptyReader();
    // The held key keeps the inserted card from being read. The image filled below is then not
    // replaced by a read, and the latch counts only the commands of the write.
    ctrlHeld = true;
    fake->insertCard();
    ASSERT_TRUE(WaitUntil([&] {
      return Contains(*log, {S::CardInReader, E::None});
    })) << DescribeCardReports(*log);
    {
      // The image is shared with the reader thread, so it is filled under its lock. The scope ends
      // before the write is requested.
      MutexLock lock(CardMutex);
      CardImage.Clear();
      CardImage.cardType = PrivateCard;
      CardImage.formatMarker = CardFormatMarker;
      CardImage.programRecordCount = WholeProgram;
      const Bytes program = ProgramOf(1);
      std::copy(program.begin(), program.end(), CardImage.programArea.begin());
    }
    latch.InstallOn(*fake, c.heldAtCommand);
    control->SetOperation(CardOperation::WriteCard);
  }
  // The reports before the transfer are served meanwhile: the reader waits for each.
  ASSERT_TRUE(WaitUntil([&] { return latch.IsHeld(); })) << DescribeCardReports(*log);

  // An attempt that never blocks: if the reader thread, now stopped inside a command, held the
  // lock, this would return false where a plain lock would hang until the latch gave up.
  const bool taken = CardMutex.try_lock();
  if (taken) {
    // The training editor's road: fill and request under the lock.
    CardImage.programArea.fill(0xEE);
    CardImage.programRecordCount = 1;
    control->SetOperation(CardOperation::Poll);
    CardMutex.unlock();
  }
  // Released before the checks, because the transfer has to run to its end for the awaited final
  // report.
  latch.Release();

  EXPECT_TRUE(taken) << "the reader thread held the card lock during a transfer";
  ASSERT_TRUE(WaitUntil([&] { return Contains(*log, c.done); })) << DescribeCardReports(*log);
  if (c.operation == WholeCard::Write) {
    // The card got the bytes of the write that was under way, not the fill made meanwhile.
    EXPECT_EQ(fake->memory(ProgramRecordsAddress, ProgramOf(1).size()), ProgramOf(1));
  }
}

// With 78 program and 48 performed records the read has 2 + 78 + 96 commands, and 120 falls among
// the performed parts, two to a record. The write has 1 + 78 * 3, and 117 is about half way. Both
// holds thus hit the transfer proper, with records moved and records still to come.
INSTANTIATE_TEST_SUITE_P(
    Transfers, ReaderThreadTransferTest,
    ::testing::Values(
        // Select (0), header (1), program records (2..79), performed parts (80..175).
        TransferCase{"ReadOfAWholeCard", WholeCard::Read, 120, {S::ExercisesReadOK, E::None}},
        // Header (0), three commands per program record (1..234).
        TransferCase{"WriteOfAWholeProgram", WholeCard::Write, 117, {S::WriteOK, E::None}}),
    [](const auto& info) { return info.param.name; });

// What an observer reads is the card the report is about, even when the shared image has been
// filled for another member by the time it is told.
class ReadsTheReportedCard : public CardOperationObserver {
public:
  explicit ReadsTheReportedCard(QString& cardID) : cardID_(cardID) {}
  void Update(CardOperationControl* control) override {
    if (static_cast<CardControl*>(control)->GetState() != S::HeaderReadOK)
      return;
    {
      // Overwrites the shared image with nines before the report's card is read. An ID taken from
      // the shared image would then come out as nines, so the two sources cannot be confused.
      MutexLock lock(CardMutex);
      CardImage.Clear();
      CardImage.cardID.fill('9');
    }
    cardID_ = control->ReportedCard()->CardIDText();
  }

private:
  QString& cardID_;
};

TEST_F(ReaderThreadTest, ObserversReadTheCardOfTheReportNotTheSharedImage) {
  const CardHeader header = PrivateHeader(0, 0);
  fake->setMemory(0, Bytes(header.begin(), header.end()));
  CardControl* control = StartWithEmptyReader();
  QString seen;
  control->AddObserver(new ReadsTheReportedCard(seen));

  fake->insertCard();

  // The string stays empty until the header report is served, so its filling is the signal to go
  // on.
  ASSERT_TRUE(WaitUntil([&] { return !seen.isEmpty(); })) << DescribeCardReports(*log);
  EXPECT_EQ(seen, QStringLiteral("0000004711"));
}

// --- shutdown ---

enum class ShutdownMoment { Suspended, InStatusWait, ReportPending };

struct ShutdownCase {
  std::string name;
  ShutdownMoment moment;
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class ReaderThreadShutdownTest : public ReaderThreadTest,
                                 public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ReaderThreadShutdownTest, EndsPromptlyAndRunsNoObserverAfterwards) {
  switch (GetParam().moment) {
  case ShutdownMoment::Suspended: {
    fake->setEstablishResult(static_cast<LONG>(SCARD_E_NO_SERVICE));
    CardControl* control = Start();
    ASSERT_TRUE(WaitUntil([&] { return control->IsThreadSuspended(); }));
    break;
  }
  case ShutdownMoment::InStatusWait:
    Start(WorkoutObserver::OnHeader::ChooseNext, 1000ms);
    ASSERT_TRUE(WaitUntil([&] {
      return Contains(*log, {S::NotKnown, E::None});
    })) << DescribeCardReports(*log);
    // The last recorded call being a status call shows that the thread has entered its wait, which
    // at 1000 ms is long enough for Destroy to meet it there.
    ASSERT_TRUE(WaitUntil([&] { return !fake->calls().empty() && fake->calls().back() == "status"; }));
    break;
  case ShutdownMoment::ReportPending:
    Start();
    // No events are served: the thread's first report stays queued.
    std::this_thread::sleep_for(100ms);
    break;
  }
  // Taken before Destroy, so a report delivered during the shutdown counts as a failure just like
  // one delivered after it.
  const std::size_t notifiedBefore = log->size();
  QElapsedTimer timer;
  timer.start();

  CardControl::Destroy();

  EXPECT_LT(timer.elapsed(), 1500);
  EXPECT_FALSE(CardControl::Exists());
  // Serving events once more gives a report that was still queued its chance to arrive; the log
  // must not grow.
  ServeReportsFor(50ms);
  EXPECT_EQ(log->size(), notifiedBefore) << DescribeCardReports(*log);
}

INSTANTIATE_TEST_SUITE_P(Moments, ReaderThreadShutdownTest,
                         ::testing::Values(ShutdownCase{"WhileSuspended", ShutdownMoment::Suspended},
                                           ShutdownCase{"DuringAStatusWait", ShutdownMoment::InStatusWait},
                                           ShutdownCase{"WithAReportPending", ShutdownMoment::ReportPending}),
                         [](const auto& info) { return info.param.name; });

} // namespace
