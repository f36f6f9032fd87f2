/*
 * Builds card headers for tests, waits for a condition while keeping the Qt event loop running,
 * and turns reader reports into text for failure messages.
 */
#include "support/card_samples.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <thread>

namespace testsupport {

CardHeader SampleCardHeader(std::uint8_t cardType, int n, int m, const char* cardID,
                            std::uint8_t headerFlags) {
  Card card;
  card.cardType = cardType;
  // Copies exactly CardIDDigits characters, so a shorter `cardID` would be read past its end.
  std::copy_n(cardID, CardIDDigits, card.cardID.begin());
  card.formatMarker = CardFormatMarker;
  card.programRecordCount = static_cast<std::uint8_t>(n);
  CardHeader header = card.EncodeHeader();
  // With n = 2 and m = 0 this is 40 + 208 = 248, stored as 0x00 0xF8; with m = 1 it is 48 + 208 +
  // 168 = 424, stored high byte first as 0x01 0xA8.
  const int used = m == 0 ? 40 + 104 * n : 48 + 104 * n + 168 * m;
  header[36] = static_cast<std::uint8_t>(used >> 8);
  header[37] = static_cast<std::uint8_t>(used & 0xFF);
  header[38] = headerFlags;
  return header;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string DescribeCardReports(const std::vector<CardReport>& reports) {
  std::string text;
  for (const auto& [state, error] : reports) {
    text += std::string(CardStateName(state)) + "/" + CardErrorName(error) + " ";
  }
  return text;
}

} // namespace testsupport
