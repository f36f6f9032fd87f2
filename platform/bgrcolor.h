#pragma once

#include <QColor>
#include <cstdint>

namespace platform {

// The colours of the window and report designs are 0x00BBGGRR numbers (red in the low byte).
inline QColor fromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace platform
