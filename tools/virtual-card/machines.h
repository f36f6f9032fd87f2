#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace virtualcard {

// How the member did on the machines: every planned set is performed, its load and
// repetitions (on a bike its resistance and pedalling rate) times `factor`; 1 is as planned,
// 1.2 over and 0.8 under the plan.
struct Workout {
  double factor = 1.0;
};

// The smallest and largest factor a workout may have.
inline constexpr double MinWorkoutFactor = 0.1;
inline constexpr double MaxWorkoutFactor = 5.0;

// The 168-byte record that a strength machine ("S") or a bike ("M") appends for one 104-byte
// program record; empty for a record of another kind or one without sets.
std::vector<std::uint8_t> PerformedRecordFor(const std::vector<std::uint8_t>& programRecord,
                                             const Workout& workout);

// Reads a factor as typed ("1", "1.2", "0.8"); false for anything else or one out of range.
bool ParseWorkoutFactor(const std::string& text, double& factor);

} // namespace virtualcard
