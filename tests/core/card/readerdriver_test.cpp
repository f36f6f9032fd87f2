/*
 * Drives a VanduConn against a fake PC/SC layer and checks the commands it sends, the state and
 * error it reports, and what ends up in the card image and on the card. The order of use is
 * Initialize to find a reader, Poll to notice a card and select its file, then ReadHeader before
 * ReadExercises or CleanUpCard, or WriteCard on a filled image. The image is shared between
 * threads under CardMutex, so several tests also check that the lock is free during transfers and
 * after failures. The fake records calls and commands, and clearing that record separates
 * preparation from the operation under test.
 */
#include "core/card/readerdriver.h"

#include "core/card/cardimage.h"
#include "support/card_samples.h"
#include "support/doubles/pcsc_fake.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::FakePcsc;

// Makes the transmit call itself fail, which is reported as SendFailed; an answer with a wrong
// status or length is reported as BadResponse instead.
constexpr LONG TransmitFailure = static_cast<LONG>(SCARD_F_COMM_ERROR);

// Whether a thread other than the caller could take the card lock now.
bool CardMutexFreeForOthers() {
  bool free = false;
  // The question has to come from another thread, because a try_lock by a thread that already owns
  // the mutex gives no usable answer. The join makes the result visible here before it is
  // returned.
  std::thread probe([&free] {
    if (CardMutex.try_lock()) {
      free = true;
      CardMutex.unlock();
    }
  });
  probe.join();
  return free;
}

// Addresses count 4-byte words, high byte first: byte 40 on the card is word 0x000A, and byte 144
// is word 0x0024.
Bytes CommandHead(std::uint8_t instruction, int wordAddress, int length) {
  return {0x00, instruction, static_cast<std::uint8_t>(wordAddress >> 8),
          static_cast<std::uint8_t>(wordAddress & 0xFF), static_cast<std::uint8_t>(length)};
}

// The first five bytes (class, instruction, P1, P2, length) of each command.
std::vector<Bytes> Heads(const std::vector<Bytes>& commands) {
  std::vector<Bytes> heads;
  for (const Bytes& command : commands) {
    heads.emplace_back(command.begin(), command.begin() + std::min<std::size_t>(5, command.size()));
  }
  return heads;
}

// The values run upwards from the seed and wrap after 255, so misplaced bytes are noticed:
// Pattern(168, 99) reaches 255 at index 156, continues with 0 and ends in 10.
Bytes Pattern(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

// A header read back from this has the second argument as programRecordCount and the third as
// performedRecordCount.
CardHeader MakeHeader(std::uint8_t type, int n, int m) { return testsupport::SampleCardHeader(type, n, m); }

class VanduConnTest : public ::testing::Test {
protected:
  // An initialised connection to a card that has just been presented.
  void PresentCard() {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(conn.Initialize());
    fake.insertCard();
    conn.Poll();
    ASSERT_EQ(conn.GetState(), CardState::CardInReader);
    // Drops the select sent on arrival, so command counts and scripted positions in the tests
    // start with their own first command.
    fake.clearRecord();
  }

  // Takes byte offsets, unlike the word addresses in the commands.
  void PutHeaderOnCard(const CardHeader& header) { fake.setMemory(0, Bytes(header.begin(), header.end())); }

  FakePcsc fake;
  Card image;
  // Declared last so that it is destroyed first, while the image and the fake it works with still
  // exist.
  VanduConn conn{image, fake, std::chrono::milliseconds(10)};
};

TEST_F(VanduConnTest, WritesHeaderThenEachProgramRecordInThreeCommands) {
  PresentCard();
  {
    // The lock ends with this block; held any longer, the probe would find it taken during each
    // command.
    MutexLock lock(CardMutex);
    image.cardType = PrivateCard;
    image.formatMarker = CardFormatMarker;
    image.programRecordCount = 2;
    // Both uses of the temporary pattern are within one statement, so it lives until the copy is
    // done.
    std::copy_n(Pattern(208, 1).begin(), 208, image.programArea.begin());
  }
  std::vector<bool> lockFreeDuringCommand;
  fake.setBeforeTransmit([&](const Bytes&) { lockFreeDuringCommand.push_back(CardMutexFreeForOthers()); });

  EXPECT_TRUE(conn.WriteCard());

  EXPECT_EQ(conn.GetState(), CardState::WriteOK);
  EXPECT_EQ(conn.GetError(), CardError::None);
  // A record of 104 bytes goes out as 40 + 40 + 24. Record 0 starts at byte 40, word 0x0A, and
  // each 40 bytes advance the address by 10 words; record 1 starts at byte 144, word 0x24.
  const std::vector<Bytes> expected{
      CommandHead(0xD6, 0x0000, 40), CommandHead(0xD6, 0x000A, 40), CommandHead(0xD6, 0x0014, 40),
      CommandHead(0xD6, 0x001E, 24), CommandHead(0xD6, 0x0024, 40), CommandHead(0xD6, 0x002E, 40),
      CommandHead(0xD6, 0x0038, 24),
  };
  EXPECT_EQ(Heads(fake.commands()), expected);
  EXPECT_EQ(fake.memory(40, 208), Pattern(208, 1));
  const Bytes header = fake.memory(0, 40);
  // Bytes 36 and 37 hold the used length, high byte first: 40 + 208 = 248, so 0x00 and 0xF8. Byte
  // 39 holds the number of program records.
  EXPECT_EQ(header[36] * 256 + header[37], 40 + 104 * 2);
  EXPECT_EQ(header[39], 2);
  // No command is sent while the card lock is held: the GUI thread never waits out a transfer.
  EXPECT_EQ(lockFreeDuringCommand, std::vector<bool>(7, true));
  EXPECT_TRUE(CardMutexFreeForOthers());
}

TEST_F(VanduConnTest, ReadAndCleanUpSendEveryCommandWithTheLockFree) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 2, 2));
  std::vector<bool> lockFreeDuringCommand;
  fake.setBeforeTransmit([&](const Bytes&) { lockFreeDuringCommand.push_back(CardMutexFreeForOthers()); });

  ASSERT_TRUE(conn.ReadHeader());
  ASSERT_TRUE(conn.ReadExercises());
  ASSERT_TRUE(conn.CleanUpCard());

  // Header, 2 program records, 2 x 2 performed parts, the clean-up's header.
  EXPECT_EQ(lockFreeDuringCommand, std::vector<bool>(1 + 2 + 4 + 1, true));
}

TEST_F(VanduConnTest, WriteSendsTheImageAsItWasWhenTheWriteStarted) {
  PresentCard();
  {
    MutexLock lock(CardMutex);
    image.cardType = PrivateCard;
    image.formatMarker = CardFormatMarker;
    image.programRecordCount = 2;
    std::copy_n(Pattern(208, 1).begin(), 208, image.programArea.begin());
  }
  // Another member's fill of the shared image while the records are on their way.
  fake.setBeforeTransmit([&](const Bytes& command) {
    // Matches just the first part of program record 0, when the header has already gone out.
    // Taking the lock here also needs WriteCard to have released it, or the hook would hang.
    if (command[1] == 0xD6 && command[3] == 0x0A) {
      MutexLock lock(CardMutex);
      image.programArea.fill(0xEE);
      image.programRecordCount = 1;
    }
  });

  ASSERT_TRUE(conn.WriteCard());

  EXPECT_EQ(fake.memory(40, 208), Pattern(208, 1));
  // Header plus 2 x 3 parts. Had the write picked up the changed count of 1, there would be only
  // 4.
  EXPECT_EQ(fake.commands().size(), 7u);
  // The write's report goes with the card that was written, used length included.
  const std::shared_ptr<const Card> reported = conn.ReportedCard();
  EXPECT_EQ(reported->programRecordCount, 2);
  EXPECT_EQ(reported->usedLength, 40 + 104 * 2);
  EXPECT_EQ(Bytes(reported->programArea.begin(), reported->programArea.begin() + 208), Pattern(208, 1));
}

TEST_F(VanduConnTest, ReadCardIsPublishedWhenDoneAndReportedAsACopy) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 1, 1));
  fake.setMemory(40, Pattern(104, 3));
  // The performed records start 8 bytes behind the program records: 40 + 104 + 8 = 152. With two
  // program records it is 40 + 208 + 8 = 256.
  fake.setMemory(152, Pattern(168, 9));
  {
    MutexLock lock(CardMutex);
    image.programArea.fill(0x55); // what the shared image held before the read
  }
  // Three outcomes can be told apart: 0x55 would be the image from before the read, 3, 4, 5, 6
  // would be card data published too early, and zeros are the image as published after the header.
  Bytes sharedDuringRead;
  fake.setBeforeTransmit([&](const Bytes& command) {
    if (command[3] == 0x0A) { // the program record: the header is read by then
      MutexLock lock(CardMutex);
      sharedDuringRead.assign(image.programArea.begin(), image.programArea.begin() + 4);
    }
  });

  ASSERT_TRUE(conn.ReadHeader());
  ASSERT_TRUE(conn.ReadExercises());

  // Mid-read the shared image held the header read (published when that was done), not a half card.
  EXPECT_EQ(sharedDuringRead, Bytes(4, 0));
  {
    MutexLock lock(CardMutex);
    EXPECT_EQ(Bytes(image.programArea.begin(), image.programArea.begin() + 104), Pattern(104, 3));
    EXPECT_EQ(Bytes(image.performedArea.begin(), image.performedArea.begin() + 168), Pattern(168, 9));
    image.Clear(); // the GUI thread fills it for a write afterwards
  }
  // Fetched after the shared image was cleared, so the values below can only come from a separate
  // copy.
  const std::shared_ptr<const Card> reported = conn.ReportedCard();
  EXPECT_EQ(reported->CardIDText(), QStringLiteral("0000001234"));
  EXPECT_EQ(reported->performedRecordCount, 1);
  EXPECT_EQ(Bytes(reported->performedArea.begin(), reported->performedArea.begin() + 168), Pattern(168, 9));
}

TEST_F(VanduConnTest, ReadsHeaderProgramAndPerformedRecordsAtTheirWordAddresses) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 2, 1));
  fake.setMemory(40, Pattern(208, 7));
  fake.setMemory(256, Pattern(168, 99));

  ASSERT_TRUE(conn.ReadHeader());
  EXPECT_EQ(conn.GetState(), CardState::HeaderReadOK);
  EXPECT_EQ(image.programRecordCount, 2);
  EXPECT_EQ(image.performedRecordCount, 1);
  ASSERT_TRUE(conn.ReadExercises());

  EXPECT_EQ(conn.GetState(), CardState::ExercisesReadOK);
  EXPECT_EQ(conn.GetError(), CardError::None);
  // Reading takes a program record in one command, while writing needs three. A performed record
  // of 168 bytes is read as 56 + 112, so its second part starts at byte 256 + 56 = 312, word 0x4E.
  const std::vector<Bytes> expected{
      CommandHead(0xB0, 0x0000, 40), CommandHead(0xB0, 0x000A, 104), CommandHead(0xB0, 0x0024, 104),
      CommandHead(0xB0, 0x0040, 56), CommandHead(0xB0, 0x004E, 112),
  };
  // Whole commands are compared without Heads, since a read carries no data after its five bytes.
  EXPECT_EQ(fake.commands(), expected);
  EXPECT_EQ(Bytes(image.programArea.begin(), image.programArea.begin() + 208), Pattern(208, 7));
  EXPECT_EQ(Bytes(image.performedArea.begin(), image.performedArea.begin() + 168), Pattern(168, 99));
  EXPECT_TRUE(CardMutexFreeForOthers());
}

TEST_F(VanduConnTest, ReadExercisesWithoutHeaderReadSendsNothing) {
  PresentCard();
  EXPECT_FALSE(conn.ReadExercises());
  EXPECT_EQ(conn.GetState(), CardState::ReadFailed);
  EXPECT_TRUE(fake.commands().empty());
}

// A header read counts only for the card it came from. Once the card has been taken out, even the
// same card needs a new ReadHeader, because its record counts decide what is read next.
TEST_F(VanduConnTest, ReadExercisesAfterTheCardWasPresentedAgainSendsNothing) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 1, 0));
  ASSERT_TRUE(conn.ReadHeader());
  fake.removeCard();
  // Polled between removal and insertion so that the connection sees two separate events.
  conn.Poll();
  fake.insertCard();
  conn.Poll();
  fake.clearRecord();
  EXPECT_FALSE(conn.ReadExercises());
  EXPECT_EQ(conn.GetState(), CardState::ReadFailed);
  EXPECT_TRUE(fake.commands().empty());
}

TEST_F(VanduConnTest, FailedCommandInSecondProgramRecordEndsTheWriteWithTheLockFree) {
  PresentCard();
  {
    MutexLock lock(CardMutex);
    image.cardType = PrivateCard;
    image.formatMarker = CardFormatMarker;
    image.programRecordCount = 2;
  }
  // Header (0), record 0 (1-3), record 1: first part (4), second part (5) fails.
  fake.scriptTransmit(5, {TransmitFailure, std::nullopt});

  EXPECT_FALSE(conn.WriteCard());

  EXPECT_EQ(conn.GetState(), CardState::WriteFailed);
  EXPECT_EQ(conn.GetError(), CardError::SendFailed);
  // The failed command is included; the third part of record 1 is not sent any more.
  EXPECT_EQ(fake.commands().size(), 6u);
  EXPECT_TRUE(CardMutexFreeForOthers());
}

TEST_F(VanduConnTest, StickySendErrorGoesWithTheCardsRemoval) {
  PresentCard();
  fake.scriptTransmit(0, {TransmitFailure, std::nullopt});
  EXPECT_FALSE(conn.ReadHeader());
  EXPECT_EQ(conn.GetError(), CardError::SendFailed);
  conn.Poll(); // times out: nothing changes
  EXPECT_EQ(conn.GetError(), CardError::SendFailed);
  fake.removeCard();
  conn.Poll();
  EXPECT_EQ(conn.GetState(), CardState::NoCardInReader);
  EXPECT_EQ(conn.GetError(), CardError::None);
}

// --- answers that are no success ---

struct BadAnswerCase {
  std::string name;
  bool write; // WriteCard, else ReadHeader
  // The complete answer: data first, then the two status bytes, where 90 00 means success.
  Bytes response;
  CardState expectedState;
};

void PrintTo(const BadAnswerCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second Test base.
class VanduConnBadAnswerTest : public VanduConnTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(VanduConnBadAnswerTest, FailsWithBadResponseAndKeepsTheImage) {
  const BadAnswerCase& c = GetParam();
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 0, 0));
  {
    MutexLock lock(CardMutex);
    image.programRecordCount = 0;
    // For the read cases this marker must be gone at the end, which shows that a failed read
    // leaves a cleared image and not the earlier one. With 0 program records, a write consists of
    // the header alone.
    image.formatMarker = CardFormatMarker;
  }
  fake.scriptTransmit(0, {SCARD_S_SUCCESS, c.response});

  const bool done = c.write ? conn.WriteCard() : conn.ReadHeader();

  EXPECT_FALSE(done);
  EXPECT_EQ(conn.GetState(), c.expectedState);
  EXPECT_EQ(conn.GetError(), CardError::BadResponse);
  EXPECT_EQ(fake.commands().size(), 1u);
  if (!c.write) {
    // Nothing of the answer reached the image: it stays cleared.
    EXPECT_EQ(image.cardType, ClearedCard);
    EXPECT_FALSE(image.HasFormatMarker());
  }
}

Bytes WithStatus(Bytes data, std::uint8_t sw1, std::uint8_t sw2) {
  data.push_back(sw1);
  data.push_back(sw2);
  return data;
}

// A good header answer is 40 data bytes and 90 00, 42 in all. ReadWithoutStatus has that length
// but ends in 77 77, so length alone is not enough, and ReadRefused has the right data length with
// a status that is no success.
INSTANTIATE_TEST_SUITE_P(
    Answers, VanduConnBadAnswerTest,
    ::testing::Values(
        BadAnswerCase{"WriteRefused", true, {0x6A, 0x82}, CardState::WriteFailed},
        BadAnswerCase{"WriteWithoutStatus", true, {}, CardState::WriteFailed},
        BadAnswerCase{"ReadShort", false, WithStatus(Bytes(10, 0x77), 0x90, 0x00), CardState::ReadFailed},
        BadAnswerCase{"ReadLong", false, WithStatus(Bytes(41, 0x77), 0x90, 0x00), CardState::ReadFailed},
        BadAnswerCase{"ReadWithoutStatus", false, Bytes(42, 0x77), CardState::ReadFailed},
        BadAnswerCase{"ReadRefused", false, WithStatus(Bytes(40, 0x77), 0x6B, 0x00), CardState::ReadFailed}),
    [](const auto& info) { return info.param.name; });

// --- clean-up ---

struct CleanUpCase {
  std::string name;
  std::uint8_t type;
  int n;
  CardState expectedState;
};

void PrintTo(const CleanUpCase& c, std::ostream* os) { *os << c.name; }

class VanduConnCleanUpTest : public VanduConnTest, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(VanduConnCleanUpTest, RewritesTheHeaderAsTheCardTypeAsks) {
  const CleanUpCase& c = GetParam();
  PresentCard();
  const CardHeader asRead = MakeHeader(c.type, c.n, 2);
  PutHeaderOnCard(asRead);
  ASSERT_TRUE(conn.ReadHeader());
  // Leaves the clean-up's command as the only one recorded, so it can be compared as a whole, data
  // included.
  fake.clearRecord();

  EXPECT_TRUE(conn.CleanUpCard());

  EXPECT_EQ(conn.GetState(), c.expectedState);
  Bytes expected(asRead.begin(), asRead.end());
  // A private card keeps its program: the used length shrinks to header and program records, and
  // byte 38 is zeroed. A public card gets 40 zero bytes. Other types get the header back as it was
  // read, but still end in PrivateCardCleaned.
  if (c.type == PrivateCard) {
    const int used = 40 + 104 * c.n;
    expected[36] = static_cast<std::uint8_t>(used >> 8);
    expected[37] = static_cast<std::uint8_t>(used & 0xFF);
    expected[38] = 0;
  } else if (c.type == PublicCard) {
    expected.assign(40, 0);
  }
  Bytes command = CommandHead(0xD6, 0, 40);
  command.insert(command.end(), expected.begin(), expected.end());
  EXPECT_EQ(fake.commands(), std::vector<Bytes>{command});
  EXPECT_EQ(fake.memory(0, 40), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, VanduConnCleanUpTest,
    ::testing::Values(CleanUpCase{"PrivateKeepsProgram", PrivateCard, 3, CardState::PrivateCardCleaned},
                      CleanUpCase{"PublicIsWiped", PublicCard, 3, CardState::PublicCardCleaned},
                      CleanUpCase{"OtherTypeWrittenBackAsRead", 7, 1, CardState::PrivateCardCleaned}),
    [](const auto& info) { return info.param.name; });

// 40 + 3 x 104 = 352 = 0x0160. Both bytes differ from zero and from each other, so a swapped order
// would fail.
TEST_F(VanduConnTest, PrivateCleanUpOfThreeRecordsWritesUsedLength0x0160) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PrivateCard, 3, 1));
  ASSERT_TRUE(conn.ReadHeader());
  ASSERT_TRUE(conn.CleanUpCard());
  const Bytes header = fake.memory(0, 40);
  EXPECT_EQ(header[36], 0x01);
  EXPECT_EQ(header[37], 0x60);
  EXPECT_EQ(header[38], 0);
}

TEST_F(VanduConnTest, FailedCleanUpWriteIsReported) {
  PresentCard();
  PutHeaderOnCard(MakeHeader(PublicCard, 1, 0));
  ASSERT_TRUE(conn.ReadHeader());
  fake.clearRecord();
  fake.scriptTransmit(0, {TransmitFailure, std::nullopt});
  EXPECT_FALSE(conn.CleanUpCard());
  EXPECT_EQ(conn.GetState(), CardState::CleanUpFailed);
  EXPECT_EQ(conn.GetError(), CardError::SendFailed);
}

// --- headers that do not fit the image ---

TEST_F(VanduConnTest, HeaderAnnouncingTooManyProgramRecordsIsAFailedReadWithoutRecordReads) {
  PresentCard();
  CardHeader header = MakeHeader(PrivateCard, 0, 0);
  // One more than the image has room for. The header command itself succeeds, but the read is
  // refused and ReadExercises adds no command.
  header[39] = MaxProgramRecords + 1;
  PutHeaderOnCard(header);

  EXPECT_FALSE(conn.ReadHeader());
  EXPECT_EQ(conn.GetState(), CardState::ReadFailed);
  EXPECT_FALSE(conn.ReadExercises());
  EXPECT_EQ(fake.commands().size(), 1u);
}

// The count is checked before anything is sent, so the card stays as it was, and the lock is
// released on this early way out too.
TEST_F(VanduConnTest, ImageWithMoreProgramRecordsThanTheAreaHoldsIsNotWritten) {
  PresentCard();
  {
    MutexLock lock(CardMutex);
    image.formatMarker = CardFormatMarker;
    image.programRecordCount = MaxProgramRecords + 1;
  }
  EXPECT_FALSE(conn.WriteCard());
  EXPECT_EQ(conn.GetState(), CardState::WriteFailed);
  EXPECT_TRUE(fake.commands().empty());
  EXPECT_TRUE(CardMutexFreeForOthers());
}

TEST_F(VanduConnTest, UsedLengthBeyondThePerformedAreaReadsOnlyWhatFits) {
  PresentCard();
  CardHeader header = MakeHeader(PrivateCard, 0, 0);
  // A used length of 65535 would make room for (65535 - 48) / 168 = 389 performed records, though
  // the header was built with none. The count must stop at MaxPerformedRecords, with two commands
  // for each record.
  header[36] = 0xFF;
  header[37] = 0xFF;
  PutHeaderOnCard(header);

  ASSERT_TRUE(conn.ReadHeader());
  EXPECT_EQ(image.performedRecordCount, MaxPerformedRecords);
  ASSERT_TRUE(conn.ReadExercises());
  EXPECT_EQ(fake.commands().size(), 1u + 2u * MaxPerformedRecords);
}

// --- polling and the connection ---

TEST_F(VanduConnTest, NoServiceStopsEveryCallUntilInitialised) {
  fake.setEstablishResult(static_cast<LONG>(SCARD_E_NO_SERVICE));
  EXPECT_FALSE(conn.Initialize());
  EXPECT_EQ(conn.GetState(), CardState::NotKnown);
  EXPECT_EQ(conn.GetError(), CardError::NoPCSCDriver);
  // Removes Initialize's own calls, so the empty list below shows that Poll does not touch the
  // service.
  fake.clearRecord();
  conn.Poll();
  EXPECT_EQ(conn.GetState(), CardState::NotKnown);
  EXPECT_EQ(conn.GetError(), CardError::NoPCSCDriver);
  EXPECT_TRUE(fake.calls().empty());
}

struct NoReaderCase {
  std::string name;
  LONG listResult;
};

void PrintTo(const NoReaderCase& c, std::ostream* os) { *os << c.name; }

class VanduConnNoReaderTest : public VanduConnTest, public ::testing::WithParamInterface<NoReaderCase> {};

TEST_P(VanduConnNoReaderTest, IsNoDevicePresentAndPollMakesNoCall) {
  fake.setListResult(GetParam().listResult);
  EXPECT_FALSE(conn.Initialize());
  EXPECT_EQ(conn.GetState(), CardState::NotKnown);
  EXPECT_EQ(conn.GetError(), CardError::NoDevicePresent);
  fake.clearRecord();
  conn.Poll();
  EXPECT_TRUE(fake.calls().empty());
}

// A failed listing gives the same result whatever its code, so running out of memory also ends in
// NoDevicePresent.
INSTANTIATE_TEST_SUITE_P(
    Lists, VanduConnNoReaderTest,
    ::testing::Values(NoReaderCase{"NoReadersAvailable", static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE)},
                      NoReaderCase{"OtherListFailure", static_cast<LONG>(SCARD_E_NO_MEMORY)}),
    [](const auto& info) { return info.param.name; });

TEST_F(VanduConnTest, InitializeTakesTheFirstReaderAndTheDestructorForgetsIt) {
  fake.setListResult(SCARD_S_SUCCESS, {"Reader A", "Reader B"});
  {
    VanduConn own(image, fake, std::chrono::milliseconds(10));
    ASSERT_TRUE(own.Initialize());
    // Declared after the connection and therefore released before its destructor runs, which
    // empties the name that this lock guards.
    MutexLock lock(CardMutex);
    EXPECT_EQ(CardReaderName, "Reader A");
  }
  MutexLock lock(CardMutex);
  EXPECT_TRUE(CardReaderName.isEmpty());
}

struct PollCase {
  std::string name;
  CardError errorBefore; // made sticky by a failed command first
  LONG statusResult;     // SCARD_E_TIMEOUT: nothing queued
  DWORD eventState;
  LONG connectResult;
  bool selectFails;
  // A case without a state expects the one the connection had right before the poll, after the
  // preparation.
  std::optional<CardState> expectedState; // none: the state before
  CardError expectedError;
  std::vector<std::string> expectedCalls;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class VanduConnPollTest : public VanduConnTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(VanduConnPollTest, FollowsTheReader) {
  const PollCase& c = GetParam();
  PresentCard();
  // The failed read leaves SendFailed behind, so the case can show whether the poll keeps or
  // clears it. The state to compare with is taken only after this.
  if (c.errorBefore == CardError::SendFailed) {
    fake.scriptTransmit(0, {TransmitFailure, std::nullopt});
    ASSERT_FALSE(conn.ReadHeader());
    ASSERT_EQ(conn.GetError(), CardError::SendFailed);
  }
  const CardState stateBefore = conn.GetState();
  fake.clearRecord();
  if (c.statusResult != static_cast<LONG>(SCARD_E_TIMEOUT)) {
    fake.queueStatus(c.eventState, c.statusResult);
  }
  if (c.connectResult != SCARD_S_SUCCESS) {
    fake.queueConnectResult(c.connectResult);
  }
  if (c.selectFails) {
    // The record has just been cleared, so position 0 is the select that Poll sends after
    // connecting.
    fake.scriptTransmit(0, {TransmitFailure, std::nullopt});
  }

  conn.Poll();

  EXPECT_EQ(conn.GetState(), c.expectedState.value_or(stateBefore));
  EXPECT_EQ(conn.GetError(), c.expectedError);
  EXPECT_EQ(fake.calls(), c.expectedCalls);
}

// The changed bit is what makes Poll act; a status with only the present bit leaves state and
// error alone.
const DWORD Present = SCARD_STATE_PRESENT | SCARD_STATE_CHANGED;
const DWORD Empty = SCARD_STATE_EMPTY | SCARD_STATE_CHANGED;
const LONG Timeout = static_cast<LONG>(SCARD_E_TIMEOUT);
const std::vector<std::string> StatusOnly{"status"};
// An arrival first drops the old connection, then connects and sends the select, in this order.
const std::vector<std::string> Reconnect{"status", "disconnect", "connect", "transmit"};

// Removal and a successful arrival clear an earlier error, while an unresponsive card keeps it. A
// card that vanishes during the connect is treated like a removal. A select that cannot be sent
// gives BadResponse, not SendFailed, and the card still counts as present. A failed status wait
// ends at once, without a disconnect.
INSTANTIATE_TEST_SUITE_P(
    Events, VanduConnPollTest,
    ::testing::Values(
        PollCase{"TimeoutChangesNothing", CardError::SendFailed, Timeout, 0, SCARD_S_SUCCESS, false,
                 std::nullopt, CardError::SendFailed, StatusOnly},
        PollCase{"UnchangedEventChangesNothing", CardError::SendFailed, SCARD_S_SUCCESS, SCARD_STATE_PRESENT,
                 SCARD_S_SUCCESS, false, std::nullopt, CardError::SendFailed, StatusOnly},
        PollCase{"FailedStatusWaitIsNoDriver", CardError::None, static_cast<LONG>(SCARD_E_NO_SERVICE), 0,
                 SCARD_S_SUCCESS, false, CardState::NotKnown, CardError::NoPCSCDriver, StatusOnly},
        PollCase{"RemovalClearsTheError", CardError::SendFailed, SCARD_S_SUCCESS, Empty, SCARD_S_SUCCESS,
                 false, CardState::NoCardInReader, CardError::None,
                 (std::vector<std::string>{"status", "disconnect"})},
        PollCase{"ArrivalConnectsAndSelects", CardError::SendFailed, SCARD_S_SUCCESS, Present,
                 SCARD_S_SUCCESS, false, CardState::CardInReader, CardError::None, Reconnect},
        PollCase{"CardGoneWhileConnecting", CardError::SendFailed, SCARD_S_SUCCESS, Present,
                 static_cast<LONG>(SCARD_W_REMOVED_CARD), false, CardState::NoCardInReader, CardError::None,
                 (std::vector<std::string>{"status", "disconnect", "connect"})},
        PollCase{"UnresponsiveCardKeepsTheError", CardError::SendFailed, SCARD_S_SUCCESS, Present,
                 static_cast<LONG>(SCARD_W_UNRESPONSIVE_CARD), false, CardState::CardNotResponding,
                 CardError::SendFailed, (std::vector<std::string>{"status", "disconnect", "connect"})},
        PollCase{"SelectNotSentIsBadResponse", CardError::None, SCARD_S_SUCCESS, Present, SCARD_S_SUCCESS,
                 true, CardState::CardInReader, CardError::BadResponse, Reconnect}),
    [](const auto& info) { return info.param.name; });

TEST_F(VanduConnTest, ArrivalSendsTheSelectOfFile0200) {
  // PresentCard is not used here because it would clear the select from the record.
  ASSERT_TRUE(conn.Initialize());
  fake.insertCard();
  conn.Poll();
  // 00 A4 is the ISO 7816 select command; the length byte 02 announces the file identifier 02 00
  // behind it. The extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(fake.commands(), (std::vector<Bytes>{{0x00, 0xA4, 0x02, 0x00, 0x02, 0x02, 0x00}}));
}

} // namespace
