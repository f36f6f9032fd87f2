/*
 * Converts between fixed-size, zero-padded card fields and QString; the char overloads only
 * reinterpret the bytes and pass them to the std::uint8_t ones, which do the work.
 */
#include "core/card/cardtext.h"

#include "platform/cp1252.h"

#include <algorithm>
#include <cstring>

QString ReadCardText(std::span<const std::uint8_t> field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  const auto* end = std::find(begin, begin + field.size(), '\0');
  return platform::fromCp1252(QByteArray(begin, static_cast<qsizetype>(end - begin)));
}

QString ReadCardText(std::span<const char> field) {
  return ReadCardText(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field.data()), field.size()));
}

void WriteCardText(std::span<std::uint8_t> field, const QString& text, int maxChars) {
  const QByteArray bytes = platform::toCp1252(text.left(std::max(maxChars, 0)));
  // The smallest of three limits wins, so neither a long text nor a large maxChars writes past the
  // field; a negative maxChars just empties it.
  const std::size_t count = std::min({field.size(), static_cast<std::size_t>(bytes.size()),
                                      static_cast<std::size_t>(std::max(maxChars, 0))});
  // Clearing first removes the tail of a longer old text. A text as long as the field leaves no
  // zero byte, which ReadCardText accepts.
  std::fill(field.begin(), field.end(), std::uint8_t{0});
  std::memcpy(field.data(), bytes.constData(), count);
}

void WriteCardText(std::span<char> field, const QString& text, int maxChars) {
  WriteCardText(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(field.data()), field.size()), text,
                maxChars);
}
