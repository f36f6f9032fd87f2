#pragma once

#include "core/training/personvisit.h"

class QelTrProgram;

// Loads are raised up to this many kilograms, never beyond.
inline constexpr int MaxRaisedLoad = 99;

// Raises, in the program, the load of every set that the visit shows overperformed by `step`
// kilograms (at most MaxRaisedLoad). An exercise is left alone when nothing of it was performed,
// when the program has no exercise of exactly its name, or when the program's exercise differs in
// kind or in its number of sets. Answers how many sets were raised.
int RaiseOverperformedLoads(QelTrProgram& program, const Qel_Exercises_Bonded& pairs, int step);

// The load raise after a card read: the member's current stored program gets its overperformed
// sets raised by its load step and is saved in one transaction, whether or not a load changed.
// Nothing is saved when the program has no load step or the member has no stored current
// program. Answers whether the program was saved; database failures reach the caller.
bool ApplyLoadProgression(const PersonVisit& visit);
