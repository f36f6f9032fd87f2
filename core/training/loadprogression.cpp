/*
 * Raises the loads of a member's stored program after a visit. ApplyLoadProgression finds the
 * current program and its step, and RaiseOverperformedLoads matches the visit's exercise pairs to
 * the program by name and edits its sets in memory. Only the final Save makes the raise lasting.
 */
#include "core/training/loadprogression.h"

#include <algorithm>

#include "core/card/performancerating.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"

int RaiseOverperformedLoads(QelTrProgram& program, const Qel_Exercises_Bonded& pairs, int step) {
  int raised = 0;
  for (const auto& pair : pairs) {
    if (pair.planned == nullptr || pair.performed == nullptr)
      continue;
    const Qel_Training_Exercise& planned = *pair.planned;
    Training_Exercise* found = FindExerciseByName(program.Exercises(), planned.name);
    if (found == nullptr || found->Kind() != planned.Kind() || found->numberOfSets != planned.numberOfSets)
      continue;
    auto* target = dynamic_cast<Qel_Training_Exercise*>(found);
    if (target == nullptr)
      continue;
    const int sets = HeldSetCount(planned.numberOfSets);
    for (int i = 0; i < sets; ++i) {
      if (RatePerformedSet(planned, pair.performed, i) != Overperformed)
        continue;
      // The step goes on top of the program's present load, not the load planned at the visit.
      // With step 5, a load of 97 becomes 99, and a set already at 99 still counts as raised.
      qint16& load = target->sets[static_cast<std::size_t>(i)].load;
      load = static_cast<qint16>(std::min(load + step, MaxRaisedLoad));
      ++raised;
    }
  }
  return raised;
}

bool ApplyLoadProgression(const PersonVisit& visit) {
  // Passing true skips reading the member's card, which nothing here uses.
  Member member(visit.Card().PersonID, true);
  TrSpecification training(member);
  QelTrProgram* program = training.CurrentProgram();
  // A member without a stored program gets none made here.
  if (program == nullptr || program->State() == ProgramNew)
    return false;
  const int step = program->Data().QelLoadUpdate;
  if (step <= 0)
    return false;
  RaiseOverperformedLoads(*program, visit.QelPairs(), step);
  program->MarkModified();
  return program->Save();
}
