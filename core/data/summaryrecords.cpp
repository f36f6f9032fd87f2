/*
 * Reads number texts and checks UTF-8 bytes for the record walker, keeping no state. The walker
 * hands over only numbers its own quick pass declines. The byte check belongs before a walk over
 * UTF-8, which takes sequence lengths from lead bytes alone.
 */
#include "core/data/summaryrecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

int SummaryRecordNumber(QStringView digits) {
  const bool negative = digits.startsWith(u'-');
  const QStringView magnitude = negative ? digits.mid(1) : digits;
  if (!magnitude.isEmpty() && magnitude.size() <= 9 &&
      std::all_of(magnitude.begin(), magnitude.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    int value = 0;
    for (const QChar c : magnitude)
      value = value * 10 + (c.unicode() - u'0');
    return negative ? -value : value;
  }
  bool isNumber = false;
  const double value = digits.toDouble(&isNumber);
  // Truncation is toward zero: "-2.7" gives -2.
  return isNumber ? static_cast<int>(std::trunc(value)) : 0;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p < end) {
    // Eight plain characters at a time.
    if (end - p >= 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, p, 8);
      // A set top bit in any byte means non-ASCII; the mask is the same for every byte, so
      // endianness does not matter.
      if ((eight & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // The second byte's range depends on the lead byte; the others are plain continuation bytes.
    unsigned char low = 0x80, high = 0xBF;
    std::ptrdiff_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 followed by less than A0 would be overlong; ED followed by more than 9F would encode a
      // surrogate.
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // Likewise F0 needs at least 90, and F4 8F BF BF is U+10FFFF, the last code point.
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // The length test must come first, as it keeps p[1] within the buffer.
    if (end - p < length || p[1] < low || p[1] > high)
      return false;
    for (std::ptrdiff_t i = 2; i < length; ++i)
      if (!continuation(p[i]))
        return false;
    p += length;
  }
  return true;
}
