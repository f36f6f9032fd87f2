#pragma once

#include "tools/virtual-card/cardmemory.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace virtualcard {

// The port on which the virtual reader's driver waits for its first card.
inline constexpr std::uint16_t DefaultVpcdPort = 35963;

// A member card in the virtual reader: inserting connects to the reader's
// loopback socket, removing closes it. While inserted it answers the reader's
// power and ATR messages and the card commands over its memory, which stays
// with the card across removals.
class VirtualCard {
public:
  explicit VirtualCard(std::uint16_t port = DefaultVpcdPort, std::string host = "127.0.0.1");
  ~VirtualCard();
  VirtualCard(const VirtualCard&) = delete;
  VirtualCard& operator=(const VirtualCard&) = delete;

  // Connects to the reader, retrying until `timeout`; false when it could not.
  bool Insert(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  void Remove();
  bool IsInserted() const { return inserted_; }
  // Pulls the card out right after it has answered `commands` more card commands.
  void RemoveAfterCommands(int commands);
  // Refuses every write with an error status, as a write-protected card does.
  void SetWriteProtected(bool writeProtected);

  std::vector<std::uint8_t> Read(std::size_t address, std::size_t length) const;
  void Write(std::size_t address, const std::vector<std::uint8_t>& bytes);
  bool AppendPerformedRecord(const std::vector<std::uint8_t>& record);
  int PerformedRecordCount() const;
  // The machines append what the member performed for the program on the card (see CardMemory).
  CardMemory::MachineRound PerformProgram(const Workout& workout);
  std::string RoundRefusal(const Workout& workout) const;
  int ProgramRecordCount() const;

  // The card commands answered since the card was made, and the commands themselves.
  std::size_t CommandCount() const;
  std::vector<std::vector<std::uint8_t>> Commands() const;
  void ClearCommands();

private:
  void Serve(int socket);
  void CloseSocket();

  std::uint16_t port_;
  std::string host_;
  mutable std::mutex mutex_;
  CardMemory memory_;
  std::vector<std::vector<std::uint8_t>> commands_;
  std::size_t commandCount_ = 0;
  int removeAfter_ = -1;
  int socket_ = -1;
  std::atomic<bool> inserted_{false};
  std::thread server_;
};

} // namespace virtualcard
