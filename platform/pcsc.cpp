/*
 * Passes smart card calls on to the system's PC/SC service and hands its result codes back
 * unchanged. The object keeps no state: the caller carries the context from establishContext and
 * the card handle from connectExclusiveT0 into the later calls, and gives back the card before the
 * context.
 */
#include "platform/pcsc.h"

#include <cstring>

namespace platform {

namespace {
// The longest response of a short APDU: 256 data bytes and the status word.
constexpr DWORD MaxResponseLength = 258;
} // namespace

LONG PcscLite::establishContext(DWORD scope, SCARDCONTEXT* context) {
  return SCardEstablishContext(scope, nullptr, nullptr, context);
}

LONG PcscLite::releaseContext(SCARDCONTEXT context) { return SCardReleaseContext(context); }

LONG PcscLite::listReaders(SCARDCONTEXT context, std::vector<std::string>* readers) {
  readers->clear();
  char* list = nullptr;
  // With this length the library allocates the list itself and stores its address through the
  // first argument, hence the cast of a pointer to a pointer. The memory must go back through
  // SCardFreeMemory.
  DWORD length = SCARD_AUTOALLOCATE;
  const LONG result = SCardListReaders(context, nullptr, reinterpret_cast<char*>(&list), &length);
  if (result != SCARD_S_SUCCESS) {
    return result;
  }
  // A multi-string: names separated by zero bytes, ended by an empty name.
  for (const char* name = list; name < list + length && *name != '\0'; name += std::strlen(name) + 1) {
    readers->emplace_back(name);
  }
  SCardFreeMemory(context, list);
  return result;
}

LONG PcscLite::getStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                               DWORD count) {
  return SCardGetStatusChange(context, timeoutMs, states, count);
}

LONG PcscLite::cancel(SCARDCONTEXT context) { return SCardCancel(context); }

LONG PcscLite::connectExclusiveT0(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card) {
  // The call demands this output, but only T=0 is offered, so the value tells nothing new.
  DWORD activeProtocol = 0;
  return SCardConnect(context, reader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0, card, &activeProtocol);
}

LONG PcscLite::transmitT0(SCARDHANDLE card, const std::vector<std::uint8_t>& command,
                          std::vector<std::uint8_t>* response) {
  response->assign(MaxResponseLength, 0);
  // Goes in as the room in the buffer and comes back as the bytes received: a bare status word
  // leaves 2 of the 258. A failure empties the response, so the zero filling is never taken for an
  // answer.
  DWORD received = MaxResponseLength;
  const LONG result = SCardTransmit(card, SCARD_PCI_T0, command.data(), static_cast<DWORD>(command.size()),
                                    nullptr, response->data(), &received);
  response->resize(result == SCARD_S_SUCCESS ? received : 0);
  return result;
}

LONG PcscLite::disconnectLeaveCard(SCARDHANDLE card) { return SCardDisconnect(card, SCARD_LEAVE_CARD); }

std::unique_ptr<PcscApi> makeSystemPcsc() { return std::make_unique<PcscLite>(); }

} // namespace platform
