/*
 * Converts both ways through one table: decoding indexes it by byte, encoding searches it for the
 * code unit, so an edit to an entry changes both directions together.
 */
#include "platform/cp1252.h"

#include <array>

namespace platform {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// U+20AC sits at index 0 and gives 0x80; U+0081 finds itself at index 1, while U+0080 is not in
// the table and gives '?'.
char encodeOne(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    return static_cast<char>(unit);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}

} // namespace

QString fromCp1252(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    // Where char is signed, byte 0x80 would be negative, miss the range test below and widen to
    // 0xFF80.
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x80 && value < 0xA0) {
      text.append(QChar(kHighControls[value - 0x80]));
    } else {
      text.append(QChar(static_cast<char16_t>(value)));
    }
  }
  return text;
}

QByteArray toCp1252(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i; // one character outside the page, one '?'
      bytes.append('?');
      continue;
    }
    // A surrogate without its partner also lands here and becomes '?'.
    bytes.append(encodeOne(ch.unicode()));
  }
  return bytes;
}

} // namespace platform
