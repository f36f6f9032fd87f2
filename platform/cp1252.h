#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The Windows ANSI code page 1252, the text encoding of files exchanged with
// Windows programs. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page
// leaves undefined, decode to the control characters of the same number (as
// Windows does), so any byte string survives a round trip.
QString fromCp1252(const QByteArray& bytes);

// Characters the code page cannot hold become '?'.
QByteArray toCp1252(const QString& text);

} // namespace platform
