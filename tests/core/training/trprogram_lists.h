#pragma once

// Exercise lists for the tests of what is printed and exported from a program.

#include <QString>

#include <memory>

#include "core/card/exercises.h"
#include "core/data/trprogramdata.h"

namespace trlists {

// A strength exercise with `sets` sets of (10 + set, 8 + set, 120 + set).
inline std::unique_ptr<Training_Exercise> Strength(const char* name, int sets, bool active = true,
                                                   int restTime = 30) {
  auto exercise = std::make_unique<Qel_Training_Exercise>();
  exercise->name = QString::fromUtf8(name);
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->active = active ? 1 : 0;
  exercise->timeBetweenSets = static_cast<qint16>(restTime);
  for (int s = 0; s < Training_Exercise::MaxSets; ++s)
    exercise->sets[s] = {static_cast<qint16>(10 + s + 1), static_cast<qint16>(8 + s + 1),
                         static_cast<qint16>(120 + s + 1)};
  return exercise;
}

// A bike exercise with `sets` sets of (set, 60 + set, set, 130 + set) bytes.
inline std::unique_ptr<Training_Exercise> Bike(const char* name, int sets, bool active = true) {
  auto exercise = std::make_unique<Monark_Training_Exercise>();
  exercise->name = QString::fromUtf8(name);
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->active = active ? 1 : 0;
  for (int s = 0; s < Training_Exercise::MaxSets; ++s)
    exercise->sets[s] = {static_cast<std::uint8_t>(s + 1), static_cast<std::uint8_t>(60 + s + 1),
                         static_cast<std::uint8_t>(s + 1), static_cast<std::uint8_t>(130 + s + 1)};
  return exercise;
}

template <typename... Exercises> TrExerciseList List(Exercises&&... exercises) {
  TrExerciseList list;
  (list.push_back(std::forward<Exercises>(exercises)), ...);
  return list;
}

} // namespace trlists
