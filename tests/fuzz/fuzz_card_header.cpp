// Feeds card headers (and the card memory behind them) to the header decoder,
// the performed-record count and the re-encoder.
#include "core/card/cardimage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < CardHeaderSize)
    return 0;
  CardHeader header;
  std::memcpy(header.data(), data, CardHeaderSize);

  static Card card;
  card.Clear();
  const bool valid = card.DecodeHeader(header);
  require(card.programRecordCount <= MaxProgramRecords);
  require(!valid || card.HasFormatMarker());
  card.CountPerformedRecords();
  require(card.performedRecordCount <= MaxPerformedRecords);
  require(card.age <= 127);
  require(card.sex == 0 || card.sex == 0x80);
  (void)card.CardIDText();
  (void)card.WelcomeNameText();

  // A decoded header encodes back to a header that decodes to the same image.
  const CardHeader again = card.EncodeHeader();
  static Card second;
  second.Clear();
  second.DecodeHeader(again);
  require(second.cardType == card.cardType);
  require(second.cardID == card.cardID);
  require(second.welcomeName == card.welcomeName);
  require(second.age == card.age && second.sex == card.sex && second.height == card.height);
  require(second.maxHeartRate == card.maxHeartRate);
  require(second.formatMarker == card.formatMarker);
  require(second.programRecordCount == card.programRecordCount);
  require(second.headerFlagBit0 == card.headerFlagBit0 && second.headerFlagBit1 == card.headerFlagBit1);
  return 0;
}
