#include "core/card/readerdriver.h"

#include <vector>

namespace {

constexpr std::uint8_t InsUpdateBinary = 0xD6;
constexpr std::uint8_t InsReadBinary = 0xB0;
const std::vector<std::uint8_t> SelectFile0200{0x00, 0xA4, 0x02, 0x00, 0x02, 0x02, 0x00};
constexpr std::uint8_t StatusOk1 = 0x90;
constexpr std::uint8_t StatusOk2 = 0x00;

// The three write commands of one program record: offsets and lengths within the record.
constexpr int ProgramWriteChunks[3][2] = {{0, 40}, {40, 40}, {80, 24}};
// The two read commands of one performed record.
constexpr int PerformedReadChunks[2][2] = {{0, 56}, {56, 112}};

std::vector<std::uint8_t> CommandHeader(std::uint8_t instruction, int address, std::size_t length) {
  const int word = address / 4;
  return {0x00, instruction, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF),
          static_cast<std::uint8_t>(length)};
}

// The member cards' classic driver never looked at the status word and took any answer to
// READ BINARY or UPDATE BINARY as done. This one does: an answer other than 90 00 is a
// failed command (BadResponse), so a refused write is never reported as written and an
// error answer never becomes card data. SELECT keeps the classic rule.
bool EndsWithStatusOk(const std::vector<std::uint8_t>& response) {
  return response.size() >= 2 && response[response.size() - 2] == StatusOk1 && response.back() == StatusOk2;
}

} // namespace

VanduConn::VanduConn(Card& image, platform::PcscApi& pcsc, std::chrono::milliseconds statusWait)
    : pcsc_(pcsc), statusWait_(statusWait), image_(image) {
  ownImage_.Clear();
  reported_ = std::make_shared<const Card>(ownImage_);
}

VanduConn::~VanduConn() {
  DisconnectCard();
  ReleaseContext();
  MutexLock lock(CardMutex);
  CardReaderName.clear();
}

void VanduConn::DisconnectCard() {
  if (card_ != 0) {
    pcsc_.disconnectLeaveCard(card_);
    card_ = 0;
  }
}

void VanduConn::ReleaseContext() {
  if (context_ != 0) {
    pcsc_.releaseContext(context_);
    context_ = 0;
  }
}

void VanduConn::Publish() {
  auto snapshot = std::make_shared<const Card>(ownImage_);
  {
    MutexLock lock(CardMutex);
    image_ = *snapshot;
  }
  reported_ = std::move(snapshot);
}

void VanduConn::TakeImageToWrite() {
  {
    MutexLock lock(CardMutex);
    ownImage_ = image_;
  }
  // The write starts from this card: a later fill of the shared image is the next write's.
  reported_ = std::make_shared<const Card>(ownImage_);
}

bool VanduConn::Initialize() {
  ownImage_.Clear();
  Publish();
  DisconnectCard();
  ReleaseContext();
  error_ = CardError::None;

  if (pcsc_.establishContext(SCARD_SCOPE_USER, &context_) != SCARD_S_SUCCESS) {
    context_ = 0;
    state_ = CardState::NotKnown;
    error_ = CardError::NoPCSCDriver;
    return false;
  }
  std::vector<std::string> readers;
  const LONG listed = pcsc_.listReaders(context_, &readers);
  if (listed != SCARD_S_SUCCESS || readers.empty()) {
    // Without a list there is no reader to use, whatever the service's reason.
    state_ = CardState::NotKnown;
    error_ = CardError::NoDevicePresent;
    return false;
  }
  readerName_ = readers.front();
  {
    MutexLock lock(CardMutex);
    CardReaderName = QString::fromStdString(readerName_);
  }
  readerState_ = SCARD_READERSTATE{};
  readerState_.szReader = readerName_.c_str();
  readerState_.pvUserData = nullptr;
  readerState_.dwCurrentState = SCARD_STATE_UNAWARE;
  readerState_.dwEventState = 0;
  readerState_.cbAtr = 0;
  return true;
}

bool VanduConn::Poll() {
  if (HasNoService()) {
    state_ = CardState::NotKnown;
    return false;
  }
  // Published before the last look at the requests, so a request that comes after that look finds
  // the wait to cancel.
  waitingContext_.store(context_);
  if (shouldWait_ && !shouldWait_()) {
    waitingContext_.store(0);
    return true;
  }
  const LONG result =
      pcsc_.getStatusChange(context_, static_cast<DWORD>(statusWait_.count()), &readerState_, 1);
  waitingContext_.store(0);
  if (result == static_cast<LONG>(SCARD_E_TIMEOUT) || result == static_cast<LONG>(SCARD_E_CANCELLED)) {
    return true;
  }
  if (result != SCARD_S_SUCCESS) {
    state_ = CardState::NotKnown;
    error_ = CardError::NoPCSCDriver;
    return false;
  }
  if ((readerState_.dwEventState & SCARD_STATE_CHANGED) == 0) {
    return true;
  }
  readerState_.dwCurrentState = readerState_.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
  if (readerState_.dwEventState & SCARD_STATE_EMPTY) {
    DisconnectCard();
    state_ = CardState::NoCardInReader;
    error_ = CardError::None;
  } else if (readerState_.dwEventState & SCARD_STATE_PRESENT) {
    OnCardPresent();
  }
  return true;
}

void VanduConn::CancelStatusWait() {
  const SCARDCONTEXT context = waitingContext_.load();
  if (context != 0) {
    pcsc_.cancel(context);
  }
}

void VanduConn::OnCardPresent() {
  DisconnectCard();
  const LONG result = pcsc_.connectExclusiveT0(context_, readerName_.c_str(), &card_);
  if (result == static_cast<LONG>(SCARD_W_REMOVED_CARD)) {
    card_ = 0;
    state_ = CardState::NoCardInReader;
    error_ = CardError::None;
    return;
  }
  if (result != SCARD_S_SUCCESS) {
    DisconnectCard();
    state_ = CardState::CardNotResponding;
    return;
  }
  state_ = CardState::CardInReader;
  error_ = CardError::None;
  // The select's answer is not examined: cards answer it differently.
  std::vector<std::uint8_t> response;
  if (!Transmit(SelectFile0200, &response)) {
    error_ = CardError::BadResponse;
  }
}

bool VanduConn::WriteCard() {
  TakeImageToWrite();
  const bool written = WriteHeaderAndProgram();
  state_ = written ? CardState::WriteOK : CardState::WriteFailed;
  return written;
}

bool VanduConn::WriteHeaderAndProgram() {
  if (!WriteHeaderRecord()) {
    return false;
  }
  return ownImage_.programRecordCount == 0 || WriteProgramRecords();
}

bool VanduConn::WriteHeaderRecord() {
  if (ownImage_.programRecordCount > MaxProgramRecords) {
    return false;
  }
  const CardHeader header = ownImage_.EncodeHeader();
  // The card reported with the write's outcome carries the used length that was written.
  reported_ = std::make_shared<const Card>(ownImage_);
  return UpdateBinary(header, 0);
}

bool VanduConn::WriteProgramRecords() {
  for (int i = 0; i < ownImage_.programRecordCount; ++i) {
    const ConstCardProgramRecord record = std::as_const(ownImage_).ProgramRecord(i);
    const int address = ProgramRecordsAddress + static_cast<int>(CardProgramRecordSize) * i;
    for (const auto& [offset, length] : ProgramWriteChunks) {
      if (!UpdateBinary(record.subspan(offset, length), address + offset)) {
        return false;
      }
    }
  }
  return true;
}

bool VanduConn::ReadHeader() {
  ownImage_.Clear();
  const bool read = ReadHeaderRecord();
  if (read) {
    CountPerformedRecords();
  }
  state_ = read ? CardState::HeaderReadOK : CardState::ReadFailed;
  Publish();
  return read;
}

bool VanduConn::ReadHeaderRecord() {
  CardHeader header{};
  if (!ReadBinary(header, 0)) {
    return false;
  }
  rawHeader_ = header;
  return ownImage_.DecodeHeader(rawHeader_);
}

void VanduConn::CountPerformedRecords() { ownImage_.CountPerformedRecords(); }

bool VanduConn::ReadExercises() {
  if (state_ != CardState::HeaderReadOK) {
    state_ = CardState::ReadFailed;
    return false;
  }
  const bool read = ReadProgramRecords() && ReadPerformedRecords();
  state_ = read ? CardState::ExercisesReadOK : CardState::ReadFailed;
  Publish();
  return read;
}

bool VanduConn::ReadProgramRecords() {
  const int n = ownImage_.programRecordCount;
  if (n > MaxProgramRecords) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!ReadBinary(ownImage_.ProgramRecord(i),
                    ProgramRecordsAddress + static_cast<int>(CardProgramRecordSize) * i)) {
      return false;
    }
  }
  return true;
}

bool VanduConn::ReadPerformedRecords() {
  const int n = ownImage_.programRecordCount;
  const int m = ownImage_.performedRecordCount;
  if (n > MaxProgramRecords || m > MaxPerformedRecords) {
    return false;
  }
  const int first = PerformedRecordsAddress + static_cast<int>(CardProgramRecordSize) * n;
  for (int j = 0; j < m; ++j) {
    const CardPerformedRecord record = ownImage_.PerformedRecord(j);
    const int address = first + static_cast<int>(CardPerformedRecordSize) * j;
    for (const auto& [offset, length] : PerformedReadChunks) {
      if (!ReadBinary(record.subspan(offset, length), address + offset)) {
        return false;
      }
    }
  }
  return true;
}

bool VanduConn::CleanUpCard() {
  // The card of the last header read, whatever the shared image has been filled with since.
  const int type = ownImage_.cardType;
  const int n = ownImage_.programRecordCount;
  if (type == PrivateCard) {
    const int usedLength = static_cast<int>(CardHeaderSize + CardProgramRecordSize * n);
    rawHeader_[36] = static_cast<std::uint8_t>(usedLength >> 8);
    rawHeader_[37] = static_cast<std::uint8_t>(usedLength & 0xFF);
    rawHeader_[38] = 0;
  } else if (type == PublicCard) {
    rawHeader_.fill(0);
  }
  if (!UpdateBinary(rawHeader_, 0)) {
    state_ = CardState::CleanUpFailed;
    return false;
  }
  state_ = type == PublicCard ? CardState::PublicCardCleaned : CardState::PrivateCardCleaned;
  return true;
}

bool VanduConn::Transmit(const std::vector<std::uint8_t>& command, std::vector<std::uint8_t>* response) {
  return pcsc_.transmitT0(card_, command, response) == SCARD_S_SUCCESS;
}

bool VanduConn::UpdateBinary(std::span<const std::uint8_t> data, int address) {
  std::vector<std::uint8_t> command = CommandHeader(InsUpdateBinary, address, data.size());
  command.insert(command.end(), data.begin(), data.end());
  std::vector<std::uint8_t> response;
  if (!Transmit(command, &response)) {
    error_ = CardError::SendFailed;
    return false;
  }
  // A card that refuses the write keeps its old data: that is no success.
  if (response.size() != 2 || !EndsWithStatusOk(response)) {
    error_ = CardError::BadResponse;
    return false;
  }
  return true;
}

bool VanduConn::ReadBinary(std::span<std::uint8_t> target, int address) {
  std::vector<std::uint8_t> response;
  if (!Transmit(CommandHeader(InsReadBinary, address, target.size()), &response)) {
    error_ = CardError::SendFailed;
    return false;
  }
  // Only the exact length with a success status is data; anything else would
  // put bytes the card never sent into the image.
  if (response.size() != target.size() + 2 || !EndsWithStatusOk(response)) {
    error_ = CardError::BadResponse;
    return false;
  }
  std::copy_n(response.begin(), target.size(), target.begin());
  return true;
}
