#include "tools/virtual-card/machines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace virtualcard {

namespace {

constexpr std::size_t ProgramRecordSize = 104;
constexpr std::size_t PerformedRecordSize = 168;
constexpr std::size_t MaxSets = 15;
constexpr std::uint8_t StrengthTag = 11 << 2;
// A set on a strength machine takes a minute: minutes x 10 + tens of seconds.
constexpr std::uint8_t OneMinute = 10;
// The highest heart rate of a set lies a little above its target.
constexpr int HeartRateRise = 10;

// A planned value of 0 stays 0; any other stays at least 1, as a machine counts no less.
std::uint8_t Scaled(std::uint8_t planned, double factor) {
  if (planned == 0) {
    return 0;
  }
  const long value = std::lround(planned * factor);
  return static_cast<std::uint8_t>(std::clamp(value, 1L, 255L));
}

std::uint8_t Highest(std::uint8_t target) {
  return target == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, target + HeartRateRise));
}

} // namespace

std::vector<std::uint8_t> PerformedRecordFor(const std::vector<std::uint8_t>& program,
                                             const Workout& workout) {
  if (program.size() != ProgramRecordSize) {
    return {};
  }
  const std::uint8_t kind = program[0];
  const std::size_t sets = std::min<std::size_t>(program[40], MaxSets);
  if ((kind != 'S' && kind != 'M') || sets == 0) {
    return {};
  }
  std::vector<std::uint8_t> record(PerformedRecordSize, 0);
  record[0] = kind;
  // The name as the program carries it, always ending in a zero.
  std::copy(program.begin() + 1, program.begin() + 30, record.begin() + 1);
  const std::uint8_t machineHigh = program[31] & 3;
  record[31] = kind == 'S' ? static_cast<std::uint8_t>(machineHigh | StrengthTag) : machineHigh;
  record[32] = program[32];
  record[41] = kind == 'S' ? 0 : 'K';
  record[44] = static_cast<std::uint8_t>(sets);
  for (std::size_t k = 0; k < sets; ++k) {
    const std::uint8_t* planned = program.data() + 41 + 4 * k;
    std::uint8_t* performed = record.data() + 48 + 8 * k;
    if (kind == 'S') {
      // Planned: repetitions, load, target heart rate.
      performed[0] = Scaled(planned[0], workout.factor);
      performed[1] = Scaled(planned[1], workout.factor);
      performed[2] = planned[2];
      performed[3] = Highest(planned[2]);
      performed[4] = OneMinute;
    } else {
      // Planned: resistance / 5, pedalling rate, time / 30, target heart rate.
      performed[0] = Scaled(planned[0], workout.factor);
      performed[1] = Scaled(planned[1], workout.factor);
      performed[2] = planned[2];
      performed[3] = Highest(planned[3]);
      performed[4] = planned[3];
    }
  }
  return record;
}

bool ParseWorkoutFactor(const std::string& text, double& factor) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value < MinWorkoutFactor ||
      value > MaxWorkoutFactor) {
    return false;
  }
  factor = value;
  return true;
}

} // namespace virtualcard
