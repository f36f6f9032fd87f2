#pragma once

#include "platform/pcsc.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A scripted PC/SC service for tests of the failure paths: it records every
// call and every command, answers like a 16 KiB memory card by default, and
// fails or answers otherwise where the test says so. Safe to script from one
// thread while another uses it.
class FakePcsc : public PcscApi {
public:
  static constexpr std::size_t MemorySize = 16384;

  // A scripted answer to one transmit: a failure code, or a response in place
  // of the card's own.
  struct TransmitScript {
    LONG result = SCARD_S_SUCCESS;
    std::optional<std::vector<std::uint8_t>> response;
  };

  FakePcsc();

  LONG establishContext(DWORD scope, SCARDCONTEXT* context) override;
  LONG releaseContext(SCARDCONTEXT context) override;
  LONG listReaders(SCARDCONTEXT context, std::vector<std::string>* readers) override;
  LONG getStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                       DWORD count) override;
  LONG connectExclusiveT0(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card) override;
  LONG transmitT0(SCARDHANDLE card, const std::vector<std::uint8_t>& command,
                  std::vector<std::uint8_t>* response) override;
  LONG disconnectLeaveCard(SCARDHANDLE card) override;
  // Ends a status wait in progress (it answers SCARD_E_CANCELLED); none in progress: nothing.
  LONG cancel(SCARDCONTEXT context) override;

  // --- scripting ---
  void setEstablishResult(LONG result);
  void setListResult(LONG result, std::vector<std::string> readers = {});
  // The next status waits answer these events in order; without one a wait
  // times out after its timeout (SCARD_E_TIMEOUT).
  void queueStatus(DWORD eventState, LONG result = SCARD_S_SUCCESS);
  void insertCard() { queueStatus(SCARD_STATE_PRESENT | SCARD_STATE_CHANGED); }
  void removeCard() { queueStatus(SCARD_STATE_EMPTY | SCARD_STATE_CHANGED); }
  // The next connects answer these codes in order; afterwards they succeed.
  void queueConnectResult(LONG result);
  // Transmit number `index` (counted from 0 since creation or clearRecord) is answered by `script`, once.
  void scriptTransmit(std::size_t index, TransmitScript script);
  // Runs before each transmit, on the calling thread, with the command.
  void setBeforeTransmit(std::function<void(const std::vector<std::uint8_t>&)> hook);

  // --- what happened ---
  std::vector<std::vector<std::uint8_t>> commands() const;
  // The names of the calls in order: "establish", "release", "list", "status",
  // "connect", "transmit", "disconnect".
  std::vector<std::string> calls() const;
  // Forgets the calls and commands so far; transmits are counted from 0 again.
  void clearRecord();
  std::vector<std::uint8_t> memory(std::size_t address, std::size_t length) const;
  void setMemory(std::size_t address, const std::vector<std::uint8_t>& bytes);

private:
  std::vector<std::uint8_t> answerAsCard(const std::vector<std::uint8_t>& command);
  void record(const char* call);

  mutable std::mutex m_mutex;
  std::condition_variable m_statusQueued;
  LONG m_establishResult = SCARD_S_SUCCESS;
  LONG m_listResult = SCARD_S_SUCCESS;
  std::vector<std::string> m_readers;
  std::deque<std::pair<DWORD, LONG>> m_statusEvents;
  std::deque<LONG> m_connectResults;
  std::map<std::size_t, TransmitScript> m_transmitScripts;
  std::function<void(const std::vector<std::uint8_t>&)> m_beforeTransmit;
  std::size_t m_transmitCount = 0;
  std::vector<std::vector<std::uint8_t>> m_commands;
  std::vector<std::string> m_calls;
  std::vector<std::uint8_t> m_memory;
  bool m_waiting = false;
  bool m_cancelled = false;
};

} // namespace platform
