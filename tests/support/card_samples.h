#pragma once

#include "core/card.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace testsupport {

// A valid card header of the given type with n program records and m performed
// records; `headerFlags` is header byte 38.
CardHeader SampleCardHeader(std::uint8_t cardType, int n, int m, const char* cardID = "0000001234",
                            std::uint8_t headerFlags = 3);

// Runs the Qt event loop until `done` holds or `limit` has passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(3));

} // namespace testsupport
