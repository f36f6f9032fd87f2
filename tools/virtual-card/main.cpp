// Inserts one virtual member card into the virtual reader and serves it until
// interrupted: virtual-card [--port N] [--host ADDRESS]
#include "tools/virtual-card/virtualcard.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }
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
      std::cerr << "usage: virtual-card [--port N] [--host ADDRESS]\n";
      return 2;
    }
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  virtualcard::VirtualCard card(port, host);
  if (!card.Insert()) {
    std::cerr << "virtual-card: no virtual reader at " << host << ":" << port << "\n";
    return 1;
  }
  std::cout << "virtual-card: inserted at " << host << ":" << port << "; Ctrl+C removes it\n";
  while (!stopRequested && card.IsInserted()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  card.Remove();
  std::cout << "virtual-card: removed after " << card.CommandCount() << " commands\n";
  return 0;
}
