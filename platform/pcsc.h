#pragma once

#include <PCSC/winscard.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The PC/SC calls the card reader driver needs, behind one small interface so
// that tests can put a scripted reader in place of the service.
// Every call answers with the PC/SC result code (SCARD_S_SUCCESS on success).
class PcscApi {
public:
  virtual ~PcscApi() = default;

  virtual LONG establishContext(DWORD scope, SCARDCONTEXT* context) = 0;
  virtual LONG releaseContext(SCARDCONTEXT context) = 0;
  // The names of the readers of all groups, in the service's order.
  virtual LONG listReaders(SCARDCONTEXT context, std::vector<std::string>* readers) = 0;
  virtual LONG getStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                               DWORD count) = 0;
  // Connects exclusively with the T=0 protocol.
  virtual LONG connectExclusiveT0(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card) = 0;
  // One T=0 command; `response` is resized to the bytes received.
  virtual LONG transmitT0(SCARDHANDLE card, const std::vector<std::uint8_t>& command,
                          std::vector<std::uint8_t>* response) = 0;
  // Disconnects and leaves the card as it is.
  virtual LONG disconnectLeaveCard(SCARDHANDLE card) = 0;
  // Ends, from another thread, a status wait of `context` that is in progress: the wait answers
  // SCARD_E_CANCELLED at once. A service without the call leaves the wait to run out.
  virtual LONG cancel(SCARDCONTEXT context) {
    (void)context;
    return SCARD_S_SUCCESS;
  }
};

// The PC/SC service of the system (pcsc-lite).
class PcscLite : public PcscApi {
public:
  LONG establishContext(DWORD scope, SCARDCONTEXT* context) override;
  LONG releaseContext(SCARDCONTEXT context) override;
  LONG listReaders(SCARDCONTEXT context, std::vector<std::string>* readers) override;
  LONG getStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                       DWORD count) override;
  LONG connectExclusiveT0(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card) override;
  LONG transmitT0(SCARDHANDLE card, const std::vector<std::uint8_t>& command,
                  std::vector<std::uint8_t>* response) override;
  LONG disconnectLeaveCard(SCARDHANDLE card) override;
  LONG cancel(SCARDCONTEXT context) override;
};

std::unique_ptr<PcscApi> makeSystemPcsc();

} // namespace platform
