/*
 * Tracks how each program stands against the database and holds a member's programs in a map keyed
 * by name. Loaded rows start as stored and added programs as new; a successful save makes either
 * stored. The map key and the name inside the program must stay equal, so renaming goes through
 * TrSpecification. The walk remembers a name instead of an iterator.
 */
#include "core/training/trprogram.h"

#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "platform/cp1252.h"
#include "platform/datetime.h"

#include <vector>

// 'Z' (0x5A) sorts before 'a' (0x61). Without the second comparison, two names with equal bytes
// would be the same map key.
bool ProgramNameLess::operator()(const QString& a, const QString& b) const {
  const QByteArray aBytes = platform::toCp1252(a);
  const QByteArray bBytes = platform::toCp1252(b);
  if (aBytes != bBytes)
    return aBytes < bBytes;
  return a < b;
}

TrProgram::TrProgram(const QString& personId, const TrProgramData& data, bool isNew)
    : state_(isNew ? ProgramNew : ProgramStored), personId_(personId), data_(data) {}

TrProgram::~TrProgram() = default;

bool TrProgram::MarkModified() {
  // A new program must stay new, since QelTrProgram::Save passes that state on to tell a first
  // save from a later one.
  if (state_ == ProgramNew || state_ == ProgramModified)
    return false;
  state_ = ProgramModified;
  return true;
}

TrSpecification::TrSpecification(Member& member) : member_(member) {
  std::vector<TrProgramData> rows;
  DMForm->LoadTrProgramRows(member_.PersonID(), rows);
  for (const TrProgramData& row : rows)
    programs_[row.Name] = std::make_unique<QelTrProgram>(member_.PersonID(), row, false, &member_);

  if (programs_.empty()) {
    AddProgram(TrainingProgram_Name);
    currentName_ = TrainingProgram_Name;
    return;
  }
  QString stored;
  // A stored name that matches no loaded program is ignored, and the first program in name order
  // becomes current.
  if (DMForm->GetCurrentTrProgramName(member_.PersonID(), stored) && programs_.contains(stored))
    currentName_ = stored;
  else
    currentName_ = programs_.begin()->first;
}

// Defined here because the header only forward-declares QelTrProgram, and destroying the map needs
// the complete type.
TrSpecification::~TrSpecification() = default;

bool TrSpecification::GetProgramCaption(const TrProgram* program, QString& caption) const {
  if (program == nullptr)
    return false;
  caption = program->Data().Name;
  if (program->State() == ProgramModified)
    caption += QStringLiteral(" (ch)");
  else if (program->State() == ProgramNew)
    caption += QStringLiteral(" (n)");
  return true;
}

QelTrProgram* TrSpecification::GetProgram(const QString& name) const {
  const auto found = programs_.find(name);
  return found == programs_.end() ? nullptr : found->second.get();
}

bool TrSpecification::SaveProgram(const QString& name) {
  QelTrProgram* program = GetProgram(name);
  return program != nullptr && program->Save();
}

bool TrSpecification::DeleteProgram(const QString& name) {
  const auto found = programs_.find(name);
  // The entry goes only after Delete succeeded. Erasing it destroys the program, so pointers
  // obtained earlier become invalid.
  if (found == programs_.end() || !found->second->Delete())
    return false;
  programs_.erase(found);
  return true;
}

bool TrSpecification::RenameProgram(const QString& oldName, const QString& newName) {
  if (programs_.contains(newName))
    return false;
  // Extracting the node allows its key to change without recreating the program, so pointers to it
  // stay valid. The check above ensures that the insert finds the new name free.
  auto node = programs_.extract(oldName);
  if (node.empty())
    return false;
  node.key() = newName;
  node.mapped()->SetName(newName);
  programs_.insert(std::move(node));
  return true;
}

QelTrProgram* TrSpecification::AddProgram(const QString& name) {
  if (programs_.contains(name))
    return nullptr;
  TrProgramData data;
  data.Name = name;
  data.LastUpdated = platform::Date();
  data.QelLoadUpdate = 0;
  // Counted in days: an UpdateIn of 30 gives the date thirty days from today; 0 is set unless both
  // settings are on.
  data.UpdateTo = TrainingProgram_UseDefaultValues && TrainingProgram_Update
                      ? platform::Date() + TrainingProgram_UpdateIn
                      : 0;
  data.Comments = TrainingProgram_UseDefaultValues ? TrainingProgram_Comments : QStringLiteral("0");
  auto& slot = programs_[name];
  slot = std::make_unique<QelTrProgram>(member_.PersonID(), data, true, &member_);
  return slot.get();
}

bool TrSpecification::SetCurrentProgram(const QString& name) {
  // The member's current program moves only when the database took it.
  if (!DMForm->SetCurrentTrProgram(member_.PersonID(), name))
    return false;
  currentName_ = name;
  return true;
}

QelTrProgram* TrSpecification::FirstProgram() { return Walk(programs_.cbegin()); }

QelTrProgram* TrSpecification::NextProgram() {
  // Searching for the next greater name works even if the last one is gone: after B is deleted
  // from A, B, C, the walk goes on to C. A program renamed to a later name is met again.
  return walkAtEnd_ ? nullptr : Walk(programs_.upper_bound(walkPosition_));
}

QelTrProgram* TrSpecification::Walk(ProgramMap::const_iterator position) {
  // Once the end is reached, NextProgram keeps returning nullptr until FirstProgram restarts the
  // walk.
  walkAtEnd_ = position == programs_.cend();
  if (walkAtEnd_)
    return nullptr;
  walkPosition_ = position->first;
  return position->second.get();
}
