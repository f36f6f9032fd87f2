/*
 * Plays a card towards a virtual reader over TCP. Insert connects and starts a thread running
 * Serve, which takes length-prefixed messages, has memory_ answer them and sends the answers until
 * the connection ends or a planned pull-out is due. The card's memory outlives a removal, so the
 * same card can be inserted again. mutex_ guards the memory, the command log, the counters and
 * socket_, which lets callers look at or change the card while it is being served.
 */
#include "tools/virtual-card/virtualcard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace virtualcard {

namespace {

// One-byte messages of the virtual reader: 0 power off, 1 power on, 2 reset
// (no answer) and the ATR request.
constexpr std::uint8_t AtrRequest = 4;
// A memory card speaking T=0: TS 3B, T0 02 (two historical bytes), 14 50.
const std::vector<std::uint8_t> Atr{0x3B, 0x02, 0x14, 0x50};

// TCP may deliver a message in pieces, so this loops until all of it is there. A length of 0
// succeeds at once; a connection closed halfway gives false.
bool ReceiveExactly(int socket, std::uint8_t* target, std::size_t length) {
  while (length > 0) {
    const ssize_t got = recv(socket, target, length, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    target += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

// Sends the length and the payload in one write, so the reader gets them together.
bool SendMessage(int socket, const std::vector<std::uint8_t>& payload) {
  // High byte first: a full read answers 256 bytes and a status word, 258 in all, sent as 01 02.
  std::vector<std::uint8_t> message{static_cast<std::uint8_t>(payload.size() >> 8),
                                    static_cast<std::uint8_t>(payload.size() & 0xFF)};
  message.insert(message.end(), payload.begin(), payload.end());
  const std::uint8_t* data = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    // Without MSG_NOSIGNAL, writing to a reader that has gone would raise SIGPIPE and end the
    // process.
    const ssize_t sent = send(socket, data, left, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    data += sent;
    left -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The reader sends a message's length and payload in two writes; without an
// immediate acknowledgement the second waits for the delayed ACK timer.
void AcknowledgeQuickly(int socket) {
  // The kernel may leave this mode by itself, so Serve sets it again before each receive.
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// Takes a numeric IPv4 address; a host name gives -1, just as an absent reader does. The caller
// owns the returned descriptor.
int ConnectTo(const std::string& host, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

} // namespace

VirtualCard::VirtualCard(std::uint16_t port, std::string host) : port_(port), host_(std::move(host)) {}

// Destroying a thread that is still joinable would terminate the program, so it is joined here.
VirtualCard::~VirtualCard() { Remove(); }

bool VirtualCard::Insert(std::chrono::milliseconds timeout) {
  if (inserted_) {
    return true;
  }
  CloseSocket(); // a card that pulled itself out
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int fd = -1;
  // One attempt is made even with a timeout of 0, as the deadline is looked at after a failure.
  while ((fd = ConnectTo(host_, port_)) < 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard lock(mutex_);
    socket_ = fd;
  }
  // Set before the thread starts: Serve clears it on ending, and setting it later could mark a
  // card as inserted whose connection is already gone.
  inserted_ = true;
  server_ = std::thread(&VirtualCard::Serve, this, fd);
  return true;
}

void VirtualCard::Remove() { CloseSocket(); }

void VirtualCard::CloseSocket() {
  int fd = -1;
  {
    // The lock is let go before the join, because Serve needs it to finish a command and would
    // otherwise never end. Leaving -1 behind makes a second call harmless.
    std::lock_guard lock(mutex_);
    fd = socket_;
    socket_ = -1;
  }
  if (fd >= 0) {
    // Wakes a Serve blocked in recv. The descriptor is closed after the join, so its number cannot
    // be reused while the thread still works with it.
    shutdown(fd, SHUT_RDWR);
  }
  if (server_.joinable()) {
    server_.join();
  }
  if (fd >= 0) {
    close(fd);
  }
  inserted_ = false;
}

void VirtualCard::SetWriteProtected(bool writeProtected) {
  std::lock_guard lock(mutex_);
  memory_.SetWriteProtected(writeProtected);
}

// With 3, the third command from now is still answered and then the card pulls itself out; 0 or
// less plans no removal. Power, reset and ATR messages do not count.
void VirtualCard::RemoveAfterCommands(int commands) {
  std::lock_guard lock(mutex_);
  removeAfter_ = commands;
}

void VirtualCard::Serve(int fd) {
  for (;;) {
    AcknowledgeQuickly(fd);
    std::uint8_t lengthBytes[2];
    if (!ReceiveExactly(fd, lengthBytes, 2)) {
      break;
    }
    std::vector<std::uint8_t> message((std::size_t{lengthBytes[0]} << 8) | lengthBytes[1]);
    AcknowledgeQuickly(fd);
    if (!ReceiveExactly(fd, message.data(), message.size())) {
      break;
    }
    // One-byte messages control the reader's slot and reach neither the memory nor the log. An
    // empty message does, and is answered with 67 00.
    if (message.size() == 1) {
      // Power off, power on and reset need no answer; the ATR always does.
      if (message[0] == AtrRequest && !SendMessage(fd, Atr)) {
        break;
      }
      continue;
    }
    std::vector<std::uint8_t> answer;
    bool pullOut = false;
    {
      // The answer is made under the lock but sent after it, so a slow reader does not hold up
      // other callers.
      std::lock_guard lock(mutex_);
      answer = memory_.Answer(message);
      commands_.push_back(message);
      ++commandCount_;
      if (removeAfter_ > 0 && --removeAfter_ == 0) {
        removeAfter_ = -1;
        pullOut = true;
      }
    }
    if (!SendMessage(fd, answer) || pullOut) {
      break;
    }
  }
  // Pulled out (or the reader went away): the reader sees the connection close.
  shutdown(fd, SHUT_RDWR);
  // The thread cannot join itself, so it leaves the descriptor open for CloseSocket to close.
  inserted_ = false;
}

std::vector<std::uint8_t> VirtualCard::Read(std::size_t address, std::size_t length) const {
  std::lock_guard lock(mutex_);
  return memory_.Read(address, length);
}

void VirtualCard::Write(std::size_t address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  memory_.Write(address, bytes);
}

bool VirtualCard::AppendPerformedRecord(const std::vector<std::uint8_t>& record) {
  std::lock_guard lock(mutex_);
  return memory_.AppendPerformedRecord(record);
}

int VirtualCard::PerformedRecordCount() const {
  std::lock_guard lock(mutex_);
  return memory_.PerformedRecordCount();
}

// One lock spans the round, so no reader command is answered between two of its records.
CardMemory::MachineRound VirtualCard::PerformProgram(const Workout& workout) {
  std::lock_guard lock(mutex_);
  return memory_.PerformProgram(workout);
}

std::string VirtualCard::RoundRefusal(const Workout& workout) const {
  std::lock_guard lock(mutex_);
  return memory_.RoundRefusal(workout);
}

int VirtualCard::ProgramRecordCount() const {
  std::lock_guard lock(mutex_);
  return memory_.ProgramRecordCount();
}

std::size_t VirtualCard::CommandCount() const {
  std::lock_guard lock(mutex_);
  return commandCount_;
}

// Returns a copy, which the caller can go through while Serve adds to the log.
std::vector<std::vector<std::uint8_t>> VirtualCard::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

// Empties the log but leaves CommandCount running.
void VirtualCard::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

} // namespace virtualcard
