#pragma once

#include <QString>

#include "core/data/trprogramdata.h"
#include "platform/datetime.h"

class QelTrProgram;

// The process-wide clipboard of one training program: clones of its
// exercises and its update date, load step and comments.
class TrProgramStorage {
public:
  static TrProgramStorage& Instance();

  // Replaces the clipboard by clones of every exercise of the program
  // (active and inactive, in list order) and its header fields.
  bool Copy(const QelTrProgram& program);
  // Replaces the program's exercises by clones of the stored ones and sets its
  // update date, load step and comments; name, ID, last update and state stay.
  // False, and the program untouched, while the clipboard is empty.
  bool Paste(QelTrProgram& program) const;
  bool IsEmpty() const { return exercises_.empty(); }
  int ExerciseCount() const { return static_cast<int>(exercises_.size()); }

  // Frees every exercise of the list and empties it.
  static void ClearExercises(TrExerciseList& exercises);

  TrProgramStorage(const TrProgramStorage&) = delete;
  TrProgramStorage& operator=(const TrProgramStorage&) = delete;

private:
  TrProgramStorage() = default;

  TrExerciseList exercises_;
  platform::TDateTime updateTo_ = 0;
  int qelLoadUpdate_ = 0;
  QString comments_;
};
