/*
 * Builds a program's exercise list, checks what is typed into it, and moves it to the database or
 * into the card image. Construction merges the stored Qel and Monark exercises with the gym's
 * defined ones and sorts the result. Saving and deleting go through DMForm, while the card path
 * only fills the shared CardImage under CardMutex.
 */
#include "core/training/qeltrprogram.h"

#include "core/card/cardimage.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "platform/db.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct GridLimits {
  int minimum;
  int maximum;
};

// Indexed by GridColumn, so the entries must stay in the order of that enum.
constexpr std::array<GridLimits, 6> ColumnLimits{
    {{1, Training_Exercise::MaxSets}, {1, 100}, {10, 220}, {1, 120}, {1, 100}, {1, 100}}};

// Rest times are kept in steps of 6 s, the unit the machines count in.
int roundToSixSeconds(int seconds) {
  // A remainder of 3 or more goes up: 8 gives 6, 9 gives 12. 1 and 2 would give 0 and are raised
  // to 6. The column's maximum of 120 is itself a multiple of 6, so rounding cannot exceed it.
  int rounded = (seconds / 6) * 6;
  if (seconds % 6 > 2)
    rounded += 6;
  return rounded == 0 ? 6 : rounded;
}

} // namespace

// Sets value only on success and message only when the text is refused; a column outside the table
// returns false with neither set.
bool QelTrProgram::CheckGridValue(int column, const QString& text, int& value, QString& message) {
  if (column < 0 || column >= static_cast<int>(ColumnLimits.size()))
    return false;
  const GridLimits limits = ColumnLimits[column];
  const QString limitsText = LoadStr(10065) + QStringLiteral("[") + QString::number(limits.minimum) +
                             QStringLiteral(";") + QString::number(limits.maximum) + QStringLiteral("].");

  // The whole typed number is checked: a value beyond 16 bits is refused, not
  // wrapped into the limits.
  bool isInteger = false;
  // Digits that do not fit 64 bits also clear isInteger, so they get the same message as text that
  // is no number.
  const qlonglong typed = text.trimmed().toLongLong(&isInteger);
  if (!isInteger) {
    message = LoadStr(10066) + QStringLiteral("'") + text + QStringLiteral("'") + LoadStr(10067) + limitsText;
    return false;
  }
  if (typed < limits.minimum || typed > limits.maximum) {
    message = LoadStr(10068) + QString::number(typed) + LoadStr(10069) + limitsText;
    return false;
  }

  const int accepted = static_cast<int>(typed);
  value = column == TimeBetweenSetsColumn ? roundToSixSeconds(accepted) : accepted;
  return true;
}

// Activity is compared as zero or non-zero, so an active exercise with index 9 comes before an
// inactive one with index 2.
bool TrainingExerciseLess(const Training_Exercise& a, const Training_Exercise& b) {
  if ((a.active != 0) != (b.active != 0))
    return a.active != 0;
  return a.index < b.index;
}

Training_Exercise* FindExerciseByName(const TrExerciseList& exercises, const QString& name) {
  // The list keeps ownership. Sorting moves only the owning pointers, so the result stays valid
  // until its exercise is removed.
  const auto found =
      std::ranges::find_if(exercises, [&](const auto& exercise) { return exercise->name == name; });
  return found == exercises.end() ? nullptr : found->get();
}

namespace {

std::unique_ptr<Training_Exercise> NewExerciseFor(char exerciseType) {
  switch (exerciseType) {
  case 'Q':
    return std::make_unique<Qel_Training_Exercise>();
  case 'M':
    return std::make_unique<Monark_Training_Exercise>();
  default:
    return nullptr;
  }
}

} // namespace

QelTrProgram::QelTrProgram(const QString& personId, const TrProgramData& data, bool isNew, Member* member)
    : TrProgram(personId, data, isNew), member_(member) {
  // Loading must come before AddDefinedExercises, which looks for names already present and for an
  // empty list.
  if (!isNew) {
    DMForm->LoadQelExercises(data_.ID, exercises_);
    DMForm->LoadMonarkExercises(data_.ID, exercises_);
  }
  AddDefinedExercises();
  SortExercises();
}

QelTrProgram::~QelTrProgram() = default;

void QelTrProgram::AddDefinedExercises() {
  // Decided once before the loop, because the first exercise added would make the list non-empty
  // and turn the rest inactive.
  const std::uint8_t active = exercises_.empty() ? 1 : 0;
  for (const MachinesInGym::ExercD& defined : DefinedExercises) {
    if (FindExerciseByName(exercises_, defined.Name) != nullptr)
      continue;
    const auto machine = MachineMap.find(defined.MachineID);
    if (machine == MachineMap.end()) {
      platform::ShowMessage(QString::number(defined.MachineID), platform::MsgIcon::None, platform::MbOk,
                            platform::MbOk);
      continue;
    }
    std::unique_ptr<Training_Exercise> exercise = NewExerciseFor(machine->second.MachineExerciseType);
    if (!exercise)
      continue;
    exercise->machineID = static_cast<qint16>(defined.MachineID);
    exercise->name = defined.Name;
    exercise->index = static_cast<qint16>(defined.IndexInGym);
    exercise->active = active;
    exercises_.push_back(std::move(exercise));
  }
}

void QelTrProgram::SortExercises() {
  // Stable, so exercises equal in activity and index keep their relative order.
  std::ranges::stable_sort(exercises_,
                           [](const auto& a, const auto& b) { return TrainingExerciseLess(*a, *b); });
}

bool QelTrProgram::Save() {
  // The save works on a copy, so a refusal or an exception leaves data_ and state_ untouched.
  TrProgramData saved = data_;
  if (!DMForm->SaveTrProgramWithExercises(personId_, saved, state_ == ProgramNew, exercises_))
    return false;
  data_ = saved;
  state_ = ProgramStored;
  return true;
}

bool QelTrProgram::Delete() {
  if (state_ == ProgramNew)
    return true;
  platform::Transaction transaction(DMForm->QELDatabase());
  // Both deletions must succeed before the commit; returning early leaves the transaction
  // uncommitted.
  if (!DMForm->DeleteTrProgram(data_.ID) || !DMForm->DeleteProgramExercises(data_.ID))
    return false;
  transaction.commit();
  return true;
}

bool QelTrProgram::Validate(ValidationLines& lines) const {
  bool valid = true;
  for (const auto& exercise : exercises_) {
    if (!exercise->active)
      continue;
    // Lines are collected per exercise and passed on only when that exercise fails.
    ValidationLines own;
    if (!exercise->Validate(own)) {
      lines.append(own);
      valid = false;
    }
  }
  return valid;
}

bool QelTrProgram::WriteCardExercises() const {
  // Borrowed pointers, gathered first so that the count is checked before the card image is
  // touched.
  std::vector<const Training_Exercise*> onCard;
  for (const auto& exercise : exercises_) {
    if (exercise->active && exercise->numberOfSets > 0)
      onCard.push_back(exercise.get());
  }
  if (onCard.size() > static_cast<std::size_t>(MaxProgramRecords)) {
    platform::ShowError(
        QStringLiteral("The training program '%1' has %2 exercises with sets, but a member card "
                       "holds at most %3.\nThe card was not written.")
            .arg(data_.Name)
            .arg(onCard.size())
            .arg(MaxProgramRecords));
    return false;
  }

  // Held until the record count is set, so other holders of the mutex do not meet a half-written
  // program.
  MutexLock lock(CardMutex);
  int count = 0;
  for (const Training_Exercise* exercise : onCard) {
    if (!exercise->WriteCardRecord(CardImage.ProgramRecord(count))) {
      // Records before the failing one are already overwritten; a count of zero keeps them from
      // passing as a program.
      CardImage.programRecordCount = 0;
      return false;
    }
    ++count;
  }
  CardImage.programRecordCount = static_cast<std::uint8_t>(count);
  return true;
}
