#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/virtual-card/machines.h"

namespace virtualcard {

// The 16 KiB memory of a member card and its answers to the three commands a
// card reader sends: SELECT of file 0200, READ BINARY and UPDATE BINARY at
// word addresses (P1 P2 = byte address / 4).
class CardMemory {
public:
  static constexpr std::size_t Size = 16384;

  CardMemory() : bytes_(Size, 0) {}

  // The response (data and status word) to one command.
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& command);

  std::vector<std::uint8_t> Read(std::size_t address, std::size_t length) const;
  void Write(std::size_t address, const std::vector<std::uint8_t>& bytes);

  // Appends a performed record after the program and the records already
  // there, and raises the used length of the header, as a training machine
  // does. False when the record does not fit.
  bool AppendPerformedRecord(const std::vector<std::uint8_t>& record);
  int PerformedRecordCount() const;

  // The card goes round the gym: each machine of the program on the card appends what the
  // member performed there. All records or none: `refusal` says why none.
  struct MachineRound {
    int appended = 0;
    std::string refusal;
  };
  MachineRound PerformProgram(const Workout& workout);
  // Why PerformProgram would append nothing now; empty when it would append.
  std::string RoundRefusal(const Workout& workout) const;
  // The program records on the card (header byte 39), 0 without a valid header.
  int ProgramRecordCount() const;

  // A write-protected card answers every UPDATE BINARY with 69 82 (security status
  // not satisfied) and keeps its bytes: a reader must see the refusal.
  void SetWriteProtected(bool writeProtected) { writeProtected_ = writeProtected; }

private:
  bool HasHeader() const;
  std::vector<std::vector<std::uint8_t>> RoundRecords(const Workout& workout, std::string& refusal) const;

  std::vector<std::uint8_t> bytes_;
  bool selected_ = false;
  bool writeProtected_ = false;
};

} // namespace virtualcard
