// Inserts one virtual member card into the virtual reader and serves it until interrupted:
// virtual-card [--port N] [--host ADDRESS]
// While it runs, commands on its input take the card out, put it back and play the gym's
// machines, so that writing a program, the workout and its read-out can be tried by hand.
#include "tools/virtual-card/virtualcard.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

constexpr const char* Commands =
    "commands:\n"
    "  remove         take the card out of the reader\n"
    "  insert         put the card into the reader\n"
    "  train [F]      take the card round the machines of its program and back into the reader:\n"
    "                 every planned set performed, loads and repetitions times F (default 1;\n"
    "                 1.2 is over, 0.8 under the plan)\n"
    "  status         where the card is and what it carries\n"
    "  quit           take the card out and end\n";

void PrintStatus(const virtualcard::VirtualCard& card) {
  std::cout << "virtual-card: " << (card.IsInserted() ? "in the reader" : "out of the reader") << "; "
            << card.ProgramRecordCount() << " program records, " << card.PerformedRecordCount()
            << " performed records\n";
}

bool Insert(virtualcard::VirtualCard& card, const std::string& host, std::uint16_t port) {
  if (card.Insert()) {
    return true;
  }
  std::cout << "virtual-card: no virtual reader at " << host << ":" << port << "\n";
  return false;
}

// Runs one command line; false when the program is to end.
bool RunCommand(const std::string& line, virtualcard::VirtualCard& card, const std::string& host,
                std::uint16_t port) {
  std::istringstream words(line);
  std::string command;
  if (!(words >> command)) {
    return true;
  }
  std::string argument;
  words >> argument;
  std::string extra;
  if (words >> extra) {
    std::cout << "virtual-card: too many words; type help\n";
    return true;
  }
  if (command == "quit" || command == "exit") {
    return false;
  }
  if (command == "remove") {
    card.Remove();
    PrintStatus(card);
  } else if (command == "insert") {
    if (Insert(card, host, port)) {
      PrintStatus(card);
    }
  } else if (command == "train") {
    virtualcard::Workout workout;
    if (!argument.empty() && !virtualcard::ParseWorkoutFactor(argument, workout.factor)) {
      std::cout << "virtual-card: the factor must be a number from " << virtualcard::MinWorkoutFactor
                << " to " << virtualcard::MaxWorkoutFactor << ", not \"" << argument << "\"\n";
      return true;
    }
    // A refused round leaves the card where it is: pulling it out and back would log a visit.
    if (const std::string refusal = card.RoundRefusal(workout); !refusal.empty()) {
      std::cout << "virtual-card: nothing performed: " << refusal << "\n";
      return true;
    }
    // The card is at the machines, not in the desk reader, while they write to it.
    card.Remove();
    const auto round = card.PerformProgram(workout);
    std::cout << "virtual-card: the machines appended " << round.appended << " performed records\n";
    if (Insert(card, host, port)) {
      PrintStatus(card);
    }
  } else if (command == "status") {
    PrintStatus(card);
  } else {
    std::cout << Commands;
  }
  return true;
}

// A line of the standard input when one arrived within `wait`; false at its end.
bool ReadLine(std::string& line, bool& got, int waitMs) {
  got = false;
  // Lines pasted together wait in the stream's buffer, not on the descriptor.
  if (std::cin.rdbuf()->in_avail() <= 0) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, waitMs) <= 0) {
      return true;
    }
  }
  if (!std::getline(std::cin, line)) {
    return false;
  }
  got = true;
  return true;
}
} // namespace

int main(int argc, char** argv) {
  std::uint16_t port = virtualcard::DefaultVpcdPort;
  std::string host = "127.0.0.1";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (option == "--host" && i + 1 < argc) {
      host = argv[++i];
    } else {
      std::cerr << "usage: virtual-card [--port N] [--host ADDRESS]\n" << Commands;
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  virtualcard::VirtualCard card(port, host);
  if (!card.Insert()) {
    std::cerr << "virtual-card: no virtual reader at " << host << ":" << port << "\n";
    return 1;
  }
  std::cout << "virtual-card: inserted at " << host << ":" << port << "; Ctrl+C removes it; type help\n"
            << std::flush;
  // Without an input (started in the background) the card just stays until interrupted.
  bool inputOpen = true;
  while (!stopRequested) {
    if (!inputOpen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    std::string line;
    bool got = false;
    inputOpen = ReadLine(line, got, 100);
    if (got && !RunCommand(line, card, host, port)) {
      break;
    }
    std::cout << std::flush;
  }
  card.Remove();
  std::cout << "virtual-card: removed after " << card.CommandCount() << " commands\n";
  return 0;
}
