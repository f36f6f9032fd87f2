#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// Decodes a JPEG stream with libjpeg-turbo. Anything that is not a complete,
// valid JPEG (damaged, truncated, empty, or too large to hold in memory) gives
// a null image, never an error.
QImage decodeJpeg(const QByteArray& data);

} // namespace platform
