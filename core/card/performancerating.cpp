/*
 * Grades a performed strength exercise against its plan from the bottom up: value grades make a
 * set grade, and set grades make the exercise grade. One under decides the result; one over lifts
 * it only when nothing is under.
 */
#include "core/card/performancerating.h"

#include <algorithm>

PerformanceRating RatePerformedValue(int performed, int target) {
  // In integers, so that exactly 120 % counts as over and exactly 80 % as under.
  const long long value = performed;
  const long long goal = target;
  // Target 50 is over from 60 (300 >= 300) and under up to 40 (200 > 200 fails). Against target 0,
  // a value of 1 is over, but 0 falls through to full.
  if (5 * value >= 6 * goal && value > 0)
    return Overperformed;
  if (5 * value > 4 * goal || goal == 0)
    return Fullperformed;
  return Underperformed;
}

PerformanceRating CombineGrades(PerformanceRating load, PerformanceRating repetitions) {
  if (load == Underperformed || repetitions == Underperformed)
    return Underperformed;
  if (load == Fullperformed && repetitions == Fullperformed)
    return Fullperformed;
  return Overperformed;
}

PerformanceRating RatePerformedSet(const QelSet& planned, const Qel_Performed_Exercise_Set& performed) {
  return CombineGrades(RatePerformedValue(performed.load, planned.load),
                       RatePerformedValue(performed.repetitions, planned.repetitions));
}

PerformanceRating RatePerformedSet(const Qel_Training_Exercise& planned,
                                   const Qel_Performed_Exercise* performed, int set) {
  // The held count is at most MaxSets, so a set number that passes fits both arrays.
  if (!performed || set < 0 || set >= HeldSetCount(performed->numberOfSets))
    return NotPerformed;
  return RatePerformedSet(planned.sets[set], performed->sets[set]);
}

PerformanceRating RatePerformedExercise(const Qel_Training_Exercise& planned,
                                        const Qel_Performed_Exercise* performed) {
  if (!performed || performed->numberOfSets <= 0)
    return NotPerformed;
  if (performed->numberOfSets < planned.numberOfSets)
    return Underperformed;
  // Performed sets beyond the plan are not graded; a plan without sets skips the loop and gives
  // full.
  const int plannedSets = HeldSetCount(planned.numberOfSets);
  bool anyOver = false;
  for (int set = 0; set < plannedSets; ++set) {
    const PerformanceRating rating = RatePerformedSet(planned.sets[set], performed->sets[set]);
    if (rating == Underperformed)
      return Underperformed;
    anyOver = anyOver || rating == Overperformed;
  }
  return anyOver ? Overperformed : Fullperformed;
}
