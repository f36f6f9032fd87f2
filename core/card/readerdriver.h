#pragma once

#include "core/card/cardimage.h"
#include "core/card/cardoperation.h"
#include "platform/pcsc.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The member-card reader driver: finds the reader, watches it for cards, and
// moves the header and the records between the card and the card image. Each
// operation carries out one CardOperation and leaves its outcome in the card
// state and the (sticky) card error. Lives on the reader thread only.
//
// The commands go to and from a card image of the driver's own, never the shared one: the
// shared image is taken under CardMutex only to copy it, so the GUI thread never waits for the
// lock while a whole card (175 commands to read, 235 to write) is moved. A write takes its bytes from the
// shared image when it starts; a read puts what it read there when it ends, and leaves the same
// card as the snapshot that goes with the next report.
class VanduConn {
public:
  static constexpr std::chrono::milliseconds DefaultStatusWait{1000};

  VanduConn(Card& image, platform::PcscApi& pcsc, std::chrono::milliseconds statusWait = DefaultStatusWait);
  ~VanduConn();
  VanduConn(const VanduConn&) = delete;
  VanduConn& operator=(const VanduConn&) = delete;

  bool Initialize();
  bool Poll();
  bool WriteCard();
  bool ReadHeader();
  bool ReadExercises();
  bool CleanUpCard();

  CardState GetState() const { return state_; }
  CardError GetError() const { return error_; }
  // The errors after which no PC/SC call is made until an initialisation succeeds.
  bool HasNoService() const {
    return error_ == CardError::NoDevicePresent || error_ == CardError::NoPCSCDriver;
  }

  // Asked right before each status wait: false leaves the wait out (a request is already there).
  void SetWaitCondition(std::function<bool()> shouldWait) { shouldWait_ = std::move(shouldWait); }
  // Ends a status wait in progress at once; callable from any thread. A poll that is ended so
  // reports nothing new.
  void CancelStatusWait();

  // The card as the last operation left it (read, being written or cleared): the copy that goes
  // with a report, so its observers read what was reported whatever the shared image holds by
  // then. A cleared card before the first operation.
  std::shared_ptr<const Card> ReportedCard() const { return reported_; }

private:
  bool WriteHeaderAndProgram();
  bool WriteHeaderRecord();
  bool WriteProgramRecords();
  bool ReadHeaderRecord();
  void CountPerformedRecords();
  bool ReadProgramRecords();
  bool ReadPerformedRecords();
  bool UpdateBinary(std::span<const std::uint8_t> data, int address);
  bool ReadBinary(std::span<std::uint8_t> target, int address);
  bool Transmit(const std::vector<std::uint8_t>& command, std::vector<std::uint8_t>* response);
  void DisconnectCard();
  void ReleaseContext();
  void OnCardPresent();
  // The driver's card becomes the shared image (under a short hold of CardMutex) and the snapshot.
  void Publish();
  // The shared image becomes the card the driver writes (under a short hold of CardMutex).
  void TakeImageToWrite();

  platform::PcscApi& pcsc_;
  std::chrono::milliseconds statusWait_;
  SCARDCONTEXT context_ = 0;
  // The context while a status wait may be in progress, for a cancel from another thread; 0 otherwise.
  std::atomic<SCARDCONTEXT> waitingContext_{0};
  std::function<bool()> shouldWait_;
  SCARDHANDLE card_ = 0;
  std::string readerName_; // what the reader-state record points at
  SCARD_READERSTATE readerState_{};
  CardState state_ = CardState::NotKnown;
  CardError error_ = CardError::None;
  Card& image_;   // the shared image: taken only under CardMutex, and only to copy it
  Card ownImage_; // the driver's own: the commands move its bytes
  std::shared_ptr<const Card> reported_;
  CardHeader rawHeader_{};
};
