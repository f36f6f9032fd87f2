#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text in the DOS code pages of old Paradox tables (437, 737, 850, 852, 857,
// 860, 861, 862, 863, 865, 866), decoded as each code page's published table
// defines it: bytes 0x00 to 0x7F are ASCII, control characters included (the
// IBM converters of some libraries swap 0x1A, 0x1C and 0x7F, which would change
// a memo's bytes), and 0x80 to 0xFF the code page's own letters.
namespace paradox {

// Whether `codePage` is one of these.
bool isDosCodePage(int codePage);

// The text of `bytes`; nothing when the code page is none of these. A byte the
// code page leaves undefined sets `undefinedByte` (when given) to it and gives nothing.
std::optional<QString> decodeDos(int codePage, const QByteArray& bytes, int* undefinedByte = nullptr);

} // namespace paradox
