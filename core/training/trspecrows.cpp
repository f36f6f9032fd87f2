/*
 * Flattens the strength exercises of a program into printable rows, one per set. It walks the list
 * once up to the first inactive exercise and looks one exercise ahead to find where the closing
 * line belongs.
 */
#include "core/training/trspecrows.h"

#include "core/card/exercises.h"
#include "core/config/strtable.h"

std::vector<TrSpecRow> TrSpecRows(const TrExerciseList& exercises) {
  std::vector<TrSpecRow> rows;
  bool bottomLine = false;
  for (std::size_t position = 0; position < exercises.size(); ++position) {
    const Training_Exercise& exercise = *exercises[position];
    if (exercise.active == 0)
      break;
    const auto* strength = dynamic_cast<const Qel_Training_Exercise*>(&exercise);
    if (strength == nullptr)
      continue;
    const int setCount = HeldSetCount(strength->numberOfSets);
    // The list closes at its last exercise or before one without sets. With exercises of 3 and 0
    // sets, the third row of the first one gets the bottom line. The size test comes first, so the
    // look-ahead stays inside the list.
    const bool closesList = position + 1 == exercises.size() || exercises[position + 1]->numberOfSets <= 0;
    for (int set = 1; set <= setCount; ++set) {
      const QelSet& values = strength->sets[static_cast<std::size_t>(set - 1)];
      TrSpecRow row;
      row.set = set;
      row.load = values.load;
      row.repetitions = values.repetitions;
      row.targetHeartRate = values.targetHeartRate;
      if (set == 1) {
        row.label = TrSpecRow::Label::ExerciseName;
        row.exerciseText = strength->name;
      } else if (set == 2) {
        row.label = TrSpecRow::Label::TimeBetweenSets;
        row.exerciseText = LoadStr(10141) + QStringLiteral(": ") +
                           QString::number(strength->timeBetweenSets) + QLatin1Char(' ') + LoadStr(10142);
      }
      if (set == setCount && closesList)
        bottomLine = true;
      row.bottomLine = bottomLine;
      rows.push_back(row);
    }
  }
  return rows;
}
