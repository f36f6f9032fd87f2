#pragma once

#include "core/card/cardimage.h"
#include "core/card/cardoperation.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A valid card header of the given type with n program records and m performed
// records; `headerFlags` is header byte 38.
CardHeader SampleCardHeader(std::uint8_t cardType, int n, int m, const char* cardID = "0000001234",
                            std::uint8_t headerFlags = 3);

// Runs the Qt event loop until `done` holds or `limit` has passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(3));

// One (state, error) pair the reader thread reported.
using CardReport = std::pair<CardState, CardError>;
// The reports as "State/Error State/Error ...", for a failure message.
std::string DescribeCardReports(const std::vector<CardReport>& reports);

} // namespace testsupport
