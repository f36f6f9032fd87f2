/*
 * Answers reader commands from a 16 KiB byte image and lets simulated machines add their records
 * to it. Answer is the reader's way in; Read and Write reach the same bytes directly and take no
 * notice of write protection. Header byte 39 (program records) and the big-endian used length in
 * bytes 36 and 37 decide where performed records lie and how many there are. PerformProgram has
 * RoundRecords build and check a whole round before the first append, so a refused round changes
 * no byte.
 */
#include "tools/virtual-card/cardmemory.h"

#include <algorithm>
#include <stdexcept>

namespace virtualcard {

namespace {

constexpr std::uint8_t InsSelect = 0xA4;
constexpr std::uint8_t InsReadBinary = 0xB0;
constexpr std::uint8_t InsUpdateBinary = 0xD6;
constexpr std::size_t PerformedRecordSize = 168;
constexpr std::size_t ProgramRecordSize = 104;
constexpr std::size_t HeaderSize = 40;
constexpr std::size_t MaxPerformedRecords = 48;

std::vector<std::uint8_t> Status(std::uint8_t sw1, std::uint8_t sw2) { return {sw1, sw2}; }

} // namespace

// The first check that fails decides the status word, and an update copies its data after the last
// of them, so a refused one leaves the memory as it was.
std::vector<std::uint8_t> CardMemory::Answer(const std::vector<std::uint8_t>& command) {
  if (command.size() < 4) {
    return Status(0x67, 0x00);
  }
  if (command[0] != 0x00) {
    return Status(0x6E, 0x00);
  }
  const std::uint8_t instruction = command[1];
  if (instruction == InsSelect) {
    const bool file0200 = command.size() == 7 && command[4] == 2 && command[5] == 0x02 && command[6] == 0x00;
    if (!file0200) {
      return Status(0x6A, 0x82);
    }
    selected_ = true;
    return Status(0x90, 0x00);
  }
  if (instruction != InsReadBinary && instruction != InsUpdateBinary) {
    return Status(0x6D, 0x00);
  }
  if (command.size() < 5) {
    return Status(0x67, 0x00);
  }
  // P1 P2 = 00 0A gives 4 * 10 = 40, the start of the first program record.
  const std::size_t address = 4 * ((std::size_t{command[2]} << 8) | command[3]);
  // A length byte of 0 stands for 256, so an update with it must be 261 bytes long.
  const std::size_t length = command[4] == 0 ? 256 : command[4];
  if (instruction == InsReadBinary) {
    if (command.size() != 5) {
      return Status(0x67, 0x00);
    }
    if (address + length > Size) {
      return Status(0x6B, 0x00);
    }
    std::vector<std::uint8_t> answer(bytes_.begin() + address, bytes_.begin() + address + length);
    answer.push_back(0x90);
    answer.push_back(0x00);
    return answer;
  }
  if (command.size() != 5 + length) {
    return Status(0x67, 0x00);
  }
  if (address + length > Size) {
    return Status(0x6B, 0x00);
  }
  // Checked after length and range: a malformed update gets 67 00 or 6B 00 even on a protected
  // card.
  if (writeProtected_) {
    return Status(0x69, 0x82);
  }
  std::copy(command.begin() + 5, command.end(), bytes_.begin() + address);
  return Status(0x90, 0x00);
}

std::vector<std::uint8_t> CardMemory::Read(std::size_t address, std::size_t length) const {
  if (address + length > Size) {
    throw std::out_of_range("beyond the card memory");
  }
  return {bytes_.begin() + address, bytes_.begin() + address + length};
}

void CardMemory::Write(std::size_t address, const std::vector<std::uint8_t>& bytes) {
  if (address + bytes.size() > Size) {
    throw std::out_of_range("beyond the card memory");
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + address);
}

int CardMemory::PerformedRecordCount() const {
  const std::size_t n = bytes_[39];
  // With 2 program records, first is 48 + 208 = 256; a used length of 592 then gives 336 / 168 = 2
  // records. A used length below first, as on a blank card, counts as 0 instead of wrapping round.
  const std::size_t used = (std::size_t{bytes_[36]} << 8) | bytes_[37];
  const std::size_t first = 48 + ProgramRecordSize * n;
  return used < first ? 0 : static_cast<int>((used - first) / PerformedRecordSize);
}

bool CardMemory::AppendPerformedRecord(const std::vector<std::uint8_t>& record) {
  if (record.size() != PerformedRecordSize) {
    return false;
  }
  const std::size_t n = bytes_[39];
  const std::size_t address = 48 + ProgramRecordSize * n + PerformedRecordSize * PerformedRecordCount();
  const std::size_t used = address + PerformedRecordSize;
  // The used length has two header bytes, hence the 0xFFFF limit beside the memory size.
  if (used > 0xFFFF || used > Size) {
    return false;
  }
  std::copy(record.begin(), record.end(), bytes_.begin() + address);
  bytes_[36] = static_cast<std::uint8_t>(used >> 8);
  bytes_[37] = static_cast<std::uint8_t>(used & 0xFF);
  return true;
}

bool CardMemory::HasHeader() const {
  return std::all_of(bytes_.begin() + 30, bytes_.begin() + 36, [](std::uint8_t b) { return b == 0x77; });
}

int CardMemory::ProgramRecordCount() const { return HasHeader() ? bytes_[39] : 0; }

std::vector<std::vector<std::uint8_t>> CardMemory::RoundRecords(const Workout& workout,
                                                                std::string& refusal) const {
  if (!HasHeader()) {
    refusal = "the card carries no member header; write a program onto it first";
    return {};
  }
  const std::size_t n = bytes_[39];
  std::vector<std::vector<std::uint8_t>> records;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t address = HeaderSize + ProgramRecordSize * i;
    // Byte 39 can claim up to 255 records but 157 fit; stopping here keeps Read from throwing.
    if (address + ProgramRecordSize > Size) {
      break;
    }
    std::vector<std::uint8_t> record = PerformedRecordFor(Read(address, ProgramRecordSize), workout);
    // Records of another kind or without sets come back empty and are skipped, so a round may hold
    // fewer records than the program.
    if (!record.empty()) {
      records.push_back(std::move(record));
    }
  }
  if (records.empty()) {
    refusal = "the program on the card has no exercise with sets";
    return {};
  }
  const std::size_t present = static_cast<std::size_t>(PerformedRecordCount());
  // Room is checked for the round as a whole: with 47 records present, a round of 2 is refused
  // entirely. With 80 program records, 48 performed ones would need 16432 bytes and fail on size.
  const std::size_t used = 48 + ProgramRecordSize * n + PerformedRecordSize * (present + records.size());
  if (present + records.size() > MaxPerformedRecords || used > 0xFFFF || used > Size) {
    refusal = "the card has no room for " + std::to_string(records.size()) + " more performed records";
    return {};
  }
  return records;
}

std::string CardMemory::RoundRefusal(const Workout& workout) const {
  std::string refusal;
  RoundRecords(workout, refusal);
  return refusal;
}

CardMemory::MachineRound CardMemory::PerformProgram(const Workout& workout) {
  MachineRound round;
  const auto records = RoundRecords(workout, round.refusal);
  for (const auto& record : records) {
    // The result needs no check, as RoundRecords has already made sure of the room; after a
    // refusal the list is empty and appended stays 0.
    AppendPerformedRecord(record);
  }
  round.appended = static_cast<int>(records.size());
  return round;
}

} // namespace virtualcard
