#include "cardstack.h"

#include "tools/virtual-card/virtualcard.h"

#include <QString>
#include <QtGlobal>

namespace e2e {

bool CardStackPresent() { return qEnvironmentVariable("QELDB_TEST_PCSC") == QLatin1String("1"); }

std::uint16_t VirtualReaderPort() {
  bool ok = false;
  const int port = qEnvironmentVariableIntValue("QELDB_TEST_VPCD_PORT", &ok);
  return ok && port > 0 && port < 65536 ? static_cast<std::uint16_t>(port) : virtualcard::DefaultVpcdPort;
}

void UseTestPcscd() {
  const QByteArray socket = qgetenv("QELDB_TEST_PCSC_SOCKET");
  if (!socket.isEmpty()) {
    qputenv("PCSCLITE_CSOCK_NAME", socket);
  }
}

} // namespace e2e
