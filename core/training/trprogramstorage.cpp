/*
 * Keeps one training program in memory so that it can be put into another. Copying and pasting
 * both clone the exercises, so the source, the clipboard and the target never share an exercise
 * object, and one copy can be pasted many times.
 */
#include "core/training/trprogramstorage.h"

#include "core/training/qeltrprogram.h"

namespace {

TrExerciseList ClonesOf(const TrExerciseList& exercises) {
  TrExerciseList clones;
  clones.reserve(exercises.size());
  for (const auto& exercise : exercises)
    clones.push_back(exercise->Clone());
  return clones;
}

} // namespace

TrProgramStorage& TrProgramStorage::Instance() {
  static TrProgramStorage storage;
  return storage;
}

bool TrProgramStorage::Copy(const QelTrProgram& program) {
  exercises_ = ClonesOf(program.Exercises());
  updateTo_ = program.Data().UpdateTo;
  qelLoadUpdate_ = program.Data().QelLoadUpdate;
  comments_ = program.Data().Comments;
  return true;
}

bool TrProgramStorage::Paste(QelTrProgram& program) const {
  // A program without exercises can be copied, but its header fields alone are never pasted.
  if (exercises_.empty())
    return false;
  program.Exercises() = ClonesOf(exercises_);
  program.SetUpdateTo(updateTo_);
  program.SetQelLoadUpdate(qelLoadUpdate_);
  program.SetComments(comments_);
  return true;
}

void TrProgramStorage::ClearExercises(TrExerciseList& exercises) { exercises.clear(); }
