#pragma once

#include <QString>

#include "core/card/exercises.h"
#include "core/data/trprogramdata.h"
#include "core/training/trprogram.h"

class Member;

// A training program of the gym's machines: exactly one exercise per defined
// exercise of the gym, each active (part of the program) or not, kept in
// TrainingExerciseLess order. The program owns its exercises.
class QelTrProgram : public TrProgram {
public:
  enum GridColumn {
    SetsColumn = 0,
    LoadColumn = 1,
    TargetHeartRateColumn = 2,
    RepetitionsColumn = 3,
    TimeBetweenSetsColumn = 4,
    SpareColumn = 5
  };

  // A stored program (not `isNew`) loads its stored exercises, active. Every
  // defined exercise not among them is added with 0 sets: active when the
  // program had no stored exercise, else inactive. A defined exercise whose
  // machine is not in the gym is shown (its machine ID) and left out.
  QelTrProgram(const QString& personId, const TrProgramData& data, bool isNew, Member* member);
  ~QelTrProgram() override;

  // Stores the program row and its active exercises in one transaction. On
  // false or an exception the stored rows are as before and the program in
  // memory keeps its ID, dates and state; on true it is stored.
  bool Save() override;
  // Removes the program and its exercises from the database in one
  // transaction (nothing to remove while new); false when the database
  // refused, and then everything stays stored.
  bool Delete() override;
  // Validates every active exercise; true when none reported a problem.
  bool Validate(ValidationLines& lines) const override;

  // Writes the active exercises that have sets, in list order, as the program
  // records of CardImage (under CardMutex) and sets its record count. Refuses
  // with a message, leaving the image untouched, when they are more than a
  // card holds. A card write may be requested only when this AND
  // Member::WriteCardHeader returned true.
  bool WriteCardExercises() const;

  TrExerciseList& Exercises() { return exercises_; }
  const TrExerciseList& Exercises() const { return exercises_; }
  // Orders the exercises by TrainingExerciseLess.
  void SortExercises();
  Member* GetMember() const { return member_; }

  static bool CheckGridValue(int column, const QString& text, int& value, QString& message);

private:
  void AddDefinedExercises();

  Member* member_;
  TrExerciseList exercises_;
};

// Active exercises come before inactive ones; then the smaller index first.
bool TrainingExerciseLess(const Training_Exercise& a, const Training_Exercise& b);

// The first exercise named exactly `name` (case-sensitive), or nullptr.
Training_Exercise* FindExerciseByName(const TrExerciseList& exercises, const QString& name);
