#pragma once

#include "core/card/exercises.h"

// How a performed strength exercise or set compares with its plan; the codes
// index every list of rating icons.
enum PerformanceRating : int { NotPerformed = 0, Underperformed = 1, Fullperformed = 2, Overperformed = 3 };

// The grade of one performed value against its target: over at 120 % of the
// target or more (and above 0), full above 80 % (or without a target), else under.
PerformanceRating RatePerformedValue(int performed, int target);

// The grade of a set from the grades of its load and of its repetitions: under
// when either is under, full when both are full, else over. The training
// history folds its set grades into an exercise's grade the same way.
PerformanceRating CombineGrades(PerformanceRating load, PerformanceRating repetitions);

// A planned set (target load and repetitions) against a performed one.
PerformanceRating RatePerformedSet(const QelSet& planned, const Qel_Performed_Exercise_Set& performed);
// Planned set `set` against the performed exercise's set of the same number;
// not performed when there is no such performed set.
PerformanceRating RatePerformedSet(const Qel_Training_Exercise& planned,
                                   const Qel_Performed_Exercise* performed, int set);

// A planned exercise against its performed exercise (none: not performed).
PerformanceRating RatePerformedExercise(const Qel_Training_Exercise& planned,
                                        const Qel_Performed_Exercise* performed);
