/*
 * Stands in for the smart card service with a card held in memory. Calls take their results from
 * what the test has scripted: fixed codes for establish and list, queues for status and connect,
 * and numbered scripts for transmit. A transmit without a scripted answer goes to answerAsCard,
 * which reads and writes m_memory. One mutex guards all of this state, and a condition variable
 * lets a status wait on one thread be woken by queueStatus or cancel on another.
 */
#include "support/doubles/pcsc_fake.h"

#include <chrono>

namespace platform {

namespace {
constexpr SCARDCONTEXT FakeContext = 0x1234;
constexpr SCARDHANDLE FakeCard = 0x5678;
const std::vector<std::uint8_t> StatusOk{0x90, 0x00};
const std::vector<std::uint8_t> StatusWrongLength{0x67, 0x00};
const std::vector<std::uint8_t> StatusOutOfRange{0x6B, 0x00};
const std::vector<std::uint8_t> StatusNotSupported{0x6D, 0x00};
} // namespace

FakePcsc::FakePcsc() : m_readers{"Fake Reader 00 00"}, m_memory(MemorySize, 0) {}

// Takes no lock itself; the caller must already hold m_mutex, which is not recursive.
void FakePcsc::record(const char* call) { m_calls.emplace_back(call); }

LONG FakePcsc::establishContext(DWORD, SCARDCONTEXT* context) {
  std::lock_guard lock(m_mutex);
  record("establish");
  *context = m_establishResult == SCARD_S_SUCCESS ? FakeContext : 0;
  return m_establishResult;
}

LONG FakePcsc::releaseContext(SCARDCONTEXT) {
  std::lock_guard lock(m_mutex);
  record("release");
  return SCARD_S_SUCCESS;
}

LONG FakePcsc::listReaders(SCARDCONTEXT, std::vector<std::string>* readers) {
  std::lock_guard lock(m_mutex);
  record("list");
  readers->clear();
  if (m_listResult == SCARD_S_SUCCESS) {
    *readers = m_readers;
  }
  return m_listResult;
}

LONG FakePcsc::getStatusChange(SCARDCONTEXT, DWORD timeoutMs, SCARD_READERSTATE* states, DWORD count) {
  std::unique_lock lock(m_mutex);
  record("status");
  m_waiting = true;
  m_cancelled = false;
  // The mutex is released while waiting, so another thread can queue an event or cancel. An event
  // queued earlier satisfies the condition at once, without any wait.
  const bool woken = m_statusQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [this] { return m_cancelled || !m_statusEvents.empty(); });
  m_waiting = false;
  // Cancelling wins over a queued event, which stays in the queue for the next wait.
  if (m_cancelled) {
    m_cancelled = false;
    return SCARD_E_CANCELLED;
  }
  if (!woken) {
    return SCARD_E_TIMEOUT;
  }
  // The pair is copied, so its values outlive the pop.
  const auto [eventState, result] = m_statusEvents.front();
  m_statusEvents.pop_front();
  // Each reader in the array gets the same event state. With a failure code the array is left as
  // the caller passed it.
  if (result == SCARD_S_SUCCESS) {
    for (DWORD i = 0; i < count; ++i) {
      states[i].dwEventState = eventState;
    }
  }
  return result;
}

LONG FakePcsc::cancel(SCARDCONTEXT) {
  {
    std::lock_guard lock(m_mutex);
    record("cancel");
    // A cancel outside a wait leaves no mark, so it cannot end a later wait.
    if (!m_waiting) {
      return SCARD_S_SUCCESS;
    }
    m_cancelled = true;
  }
  m_statusQueued.notify_all();
  return SCARD_S_SUCCESS;
}

LONG FakePcsc::connectExclusiveT0(SCARDCONTEXT, const char*, SCARDHANDLE* card) {
  std::lock_guard lock(m_mutex);
  record("connect");
  LONG result = SCARD_S_SUCCESS;
  // An empty queue means success; each queued code serves one connect.
  if (!m_connectResults.empty()) {
    result = m_connectResults.front();
    m_connectResults.pop_front();
  }
  *card = result == SCARD_S_SUCCESS ? FakeCard : 0;
  return result;
}

LONG FakePcsc::transmitT0(SCARDHANDLE, const std::vector<std::uint8_t>& command,
                          std::vector<std::uint8_t>* response) {
  // The hook is copied under the lock but called without it, so it may use the fake itself, for
  // example setMemory, without deadlock. It runs before the command is recorded and counted.
  std::function<void(const std::vector<std::uint8_t>&)> hook;
  {
    std::lock_guard lock(m_mutex);
    hook = m_beforeTransmit;
  }
  if (hook) {
    hook(command);
  }
  std::lock_guard lock(m_mutex);
  record("transmit");
  m_commands.push_back(command);
  // Failed transmits are counted too, so after two failures the next one has index 2.
  const std::size_t index = m_transmitCount++;
  response->clear();
  if (const auto found = m_transmitScripts.find(index); found != m_transmitScripts.end()) {
    // Taken out of the map before use, so that the script answers once. A script with a success
    // code and no response is used up as well, and the card then answers by itself.
    const TransmitScript script = std::move(found->second);
    m_transmitScripts.erase(found);
    if (script.result != SCARD_S_SUCCESS) {
      return script.result;
    }
    if (script.response) {
      *response = *script.response;
      return SCARD_S_SUCCESS;
    }
  }
  *response = answerAsCard(command);
  return SCARD_S_SUCCESS;
}

LONG FakePcsc::disconnectLeaveCard(SCARDHANDLE) {
  std::lock_guard lock(m_mutex);
  record("disconnect");
  return SCARD_S_SUCCESS;
}

// Runs with m_mutex held by transmitT0. Each answer ends in two status bytes, and a refused
// command leaves the memory unchanged.
std::vector<std::uint8_t> FakePcsc::answerAsCard(const std::vector<std::uint8_t>& command) {
  if (command.size() < 4) {
    return StatusWrongLength;
  }
  const std::uint8_t instruction = command[1];
  // Bytes 2 and 3 form a big-endian number of four-byte units: 0x01 0x10 is unit 272, which is
  // byte 1088.
  const std::size_t address = 4u * ((std::size_t{command[2]} << 8) | command[3]);
  if (instruction == 0xA4) {
    return StatusOk;
  }
  if (command.size() < 5) {
    return StatusWrongLength;
  }
  // A single byte cannot hold 256, so 0 stands for it.
  const std::size_t length = command[4] == 0 ? 256 : command[4];
  if (instruction == 0xB0) {
    if (command.size() != 5) {
      return StatusWrongLength;
    }
    // A range may end exactly at the end of memory: unit 0x0FFF is byte 16380, where 4 bytes fit
    // and 5 are out of range.
    if (address + length > m_memory.size()) {
      return StatusOutOfRange;
    }
    std::vector<std::uint8_t> answer(m_memory.begin() + address, m_memory.begin() + address + length);
    answer.insert(answer.end(), StatusOk.begin(), StatusOk.end());
    return answer;
  }
  if (instruction == 0xD6) {
    // The data follows the five header bytes and must match the stated length; with a length byte
    // of 0 the command is 261 bytes long.
    if (command.size() != 5 + length) {
      return StatusWrongLength;
    }
    if (address + length > m_memory.size()) {
      return StatusOutOfRange;
    }
    std::copy(command.begin() + 5, command.end(), m_memory.begin() + address);
    return StatusOk;
  }
  return StatusNotSupported;
}

void FakePcsc::setEstablishResult(LONG result) {
  std::lock_guard lock(m_mutex);
  m_establishResult = result;
}

void FakePcsc::setListResult(LONG result, std::vector<std::string> readers) {
  std::lock_guard lock(m_mutex);
  m_listResult = result;
  // An empty list keeps the reader names set before, so a test can change the result alone.
  if (!readers.empty()) {
    m_readers = std::move(readers);
  }
}

void FakePcsc::queueStatus(DWORD eventState, LONG result) {
  {
    std::lock_guard lock(m_mutex);
    m_statusEvents.emplace_back(eventState, result);
  }
  m_statusQueued.notify_all();
}

void FakePcsc::queueConnectResult(LONG result) {
  std::lock_guard lock(m_mutex);
  m_connectResults.push_back(result);
}

void FakePcsc::scriptTransmit(std::size_t index, TransmitScript script) {
  std::lock_guard lock(m_mutex);
  m_transmitScripts[index] = std::move(script);
}

void FakePcsc::setBeforeTransmit(std::function<void(const std::vector<std::uint8_t>&)> hook) {
  std::lock_guard lock(m_mutex);
  m_beforeTransmit = std::move(hook);
}

std::vector<std::vector<std::uint8_t>> FakePcsc::commands() const {
  std::lock_guard lock(m_mutex);
  return m_commands;
}

std::vector<std::string> FakePcsc::calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

// Memory, queues and unused scripts stay. A script left for index 3 then answers the fourth
// transmit after this call.
void FakePcsc::clearRecord() {
  std::lock_guard lock(m_mutex);
  m_commands.clear();
  m_calls.clear();
  m_transmitCount = 0;
}

// The caller must keep address plus length within MemorySize; the range is not checked here or in
// setMemory.
std::vector<std::uint8_t> FakePcsc::memory(std::size_t address, std::size_t length) const {
  std::lock_guard lock(m_mutex);
  return {m_memory.begin() + address, m_memory.begin() + address + length};
}

void FakePcsc::setMemory(std::size_t address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(m_mutex);
  std::copy(bytes.begin(), bytes.end(), m_memory.begin() + address);
}

} // namespace platform
