#pragma once

#include <QString>

#include <cstdint>
#include <span>

// Text on a member card (welcome name, exercise names) is single-byte
// Windows-1252. These are the one pair of conversions between card text
// fields and the program's text.

// The field's text up to its first zero byte (the whole field when it has none).
QString ReadCardText(std::span<const std::uint8_t> field);
QString ReadCardText(std::span<const char> field);

// The first `maxChars` characters of `text` into the field, zero bytes after
// them; never more bytes than the field holds.
void WriteCardText(std::span<std::uint8_t> field, const QString& text, int maxChars);
void WriteCardText(std::span<char> field, const QString& text, int maxChars);
