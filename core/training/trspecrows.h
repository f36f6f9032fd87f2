#pragma once

#include <QString>

#include <vector>

#include "core/data/trprogramdata.h"

// One printed row of a program's training information: one set of an active
// strength exercise.
struct TrSpecRow {
  enum class Label { ExerciseName, TimeBetweenSets, None };

  Label label = Label::None;
  QString exerciseText; // the name on set 1, "Time b.sets: N sec" on set 2, else empty
  int set = 0;          // from 1
  int load = 0;
  int repetitions = 0;
  int targetHeartRate = 0;
  bool bottomLine = false; // closes the list; stays on once on
};

// Every set of the active strength exercises in list order; bike exercises
// and exercises without sets give no row, and the first inactive exercise
// ends the list. Built before a report runs, so a damaged program still gives
// a finite list.
std::vector<TrSpecRow> TrSpecRows(const TrExerciseList& exercises);
