/*
 * Moves the program's settings between global variables and one value object, decides whether the
 * settings dialog may close, and guards the pair of start and end hours. CurrentProgramSettings
 * fills the object and ApplyProgramSettings writes it back, so a new setting needs a line in both.
 * The hours guard is one shared object that lives from its first use until ForgetRunValidHours
 * drops it.
 */
#include "ui/main/programsettings.h"

#include "core/config/countrynames.h"
#include "core/config/registryprefs.h"
#include "core/config/settings.h"

ProgramSettingsValues CurrentProgramSettings() {
  ProgramSettingsValues v;
  v.SIUnits = DBTools::SIPreferred();
  v.PromptAfterWriting = Login_PromptAfterWriting;
  v.CloseInactiveAfter = PersonVisitForm_CloseInactiveAfter;
  // The country goes to its shown form and back. When the mapper has no shown form for it,
  // PreferredCountry keeps its default.
  const QString shown = DBLMapper::Instance().StoredToShown(DBTools::ReadPreferredCountry());
  if (!shown.isEmpty()) {
    v.PreferredCountry = DBLMapper::Instance().ShownToStored(shown);
  }
  v.StartHour = Card_StartHour;
  v.EndHour = Card_EndHour;
  v.Exercises = DefinedExercises;
  v.CompanyName = Company_Name;
  v.CompanyAddress = Company_Address;
  v.CompanyPhone = Company_Phone;
  v.ProgramName = TrainingProgram_Name;
  v.ProgramComments = TrainingProgram_Comments;
  v.NumberOfSets = TrainingProgram_NumberOfSets;
  v.TimeBSets = TrainingProgram_TimeBSets;
  v.Load = TrainingProgram_Load;
  v.NOfReps = TrainingProgram_NOfReps;
  v.TargetHRPercent = TrainingProgram_TargetHRPercent;
  v.UpdateIn = TrainingProgram_UpdateIn;
  v.Update = TrainingProgram_Update;
  v.UseDefaultValues = TrainingProgram_UseDefaultValues;
  v.ShowLastVisit = TrainingProgram_ShowLastVisit;
  v.PromptForComments = TrainingSession_PromptForComments;
  v.AutomaticPrint = TrainingSession_AutomaticPrint;
  v.THPath = THEDEX_Path;
  v.EManualExport = THEDEX_EManualExport;
  v.AutomaticExportOptions = THEDEX_AutomaticExportOptions;
  v.EImport = THEDEX_EImport;
  v.ImportNewPersonGroup = THEDEX_ImportNewPersonGroup;
  return v;
}

void ApplyProgramSettings(const ProgramSettingsValues& v) {
  // Without a value the stored country stays as it is.
  if (v.PreferredCountry) {
    DBTools::SetPreferredCountry(*v.PreferredCountry);
  }
  DBTools::SetSIPreferred(v.SIUnits);
  Login_PromptAfterWriting = v.PromptAfterWriting;
  PersonVisitForm_CloseInactiveAfter = v.CloseInactiveAfter;
  DefinedExercises = v.Exercises;
  // IndexInGym must match the place in the list, so whatever index the incoming entries carry is
  // overwritten.
  for (std::size_t i = 0; i < DefinedExercises.size(); ++i) {
    DefinedExercises[i].IndexInGym = static_cast<int>(i);
  }
  Card_StartHour = static_cast<qint16>(v.StartHour);
  Card_EndHour = static_cast<qint16>(v.EndHour);
  Company_Name = v.CompanyName;
  Company_Address = v.CompanyAddress;
  Company_Phone = v.CompanyPhone;
  // Not taken from the values: applying settings turns this on each time.
  RWDevice_Connect = true;
  TrainingProgram_Name = v.ProgramName;
  TrainingProgram_Comments = v.ProgramComments;
  TrainingProgram_NumberOfSets = v.NumberOfSets;
  TrainingProgram_TimeBSets = v.TimeBSets;
  TrainingProgram_Load = v.Load;
  TrainingProgram_NOfReps = v.NOfReps;
  TrainingProgram_TargetHRPercent = v.TargetHRPercent;
  TrainingProgram_UpdateIn = v.UpdateIn;
  TrainingProgram_Update = v.Update;
  TrainingProgram_UseDefaultValues = v.UseDefaultValues;
  TrainingProgram_ShowLastVisit = v.ShowLastVisit;
  TrainingSession_PromptForComments = v.PromptForComments;
  TrainingSession_AutomaticPrint = v.AutomaticPrint;
  THEDEX_Path = v.THPath;
  THEDEX_EManualExport = v.EManualExport;
  THEDEX_AutomaticExportOptions = v.AutomaticExportOptions;
  THEDEX_EImport = v.EImport;
  THEDEX_ImportNewPersonGroup = v.ImportNewPersonGroup;
}

SettingsCloseDecision DecideSettingsClose(SettingsCloseKind kind, bool exerciseListEmpty,
                                          bool gymHasMachines) {
  constexpr int kNoDefinedExercises = 10235;
  const bool cancelling = kind == SettingsCloseKind::Cancel || kind == SettingsCloseKind::Escape;
  // An empty exercise list stops the close with number 10235, except on Cancel or Escape while the
  // gym has no machines; with machines present, even Cancel is stopped.
  if (exerciseListEmpty && !(cancelling && !gymHasMachines)) {
    return {false, false, kNoDefinedExercises};
  }
  return {true, !cancelling, 0};
}

// Returns the start hour to keep. With 8 to 18 accepted, a start of 18 or 20 gives back 8, since
// equal hours are refused too; a start of 10 is returned and remembered.
int ValidHoursGuard::StartChanged(int start, int end) {
  if (start < end) {
    lastStart_ = start;
    return start;
  }
  return lastStart_;
}

int ValidHoursGuard::EndChanged(int start, int end) {
  if (start < end) {
    lastEnd_ = end;
    return end;
  }
  return lastEnd_;
}

namespace {
std::optional<ValidHoursGuard>& RunValidHoursSlot() {
  static std::optional<ValidHoursGuard> guard;
  return guard;
}
} // namespace

ValidHoursGuard& RunValidHours() {
  std::optional<ValidHoursGuard>& guard = RunValidHoursSlot();
  // The hours are read only when the guard is made, so later changes to them do not reach it until
  // it is forgotten and asked for again.
  if (!guard) {
    guard.emplace(Card_StartHour, Card_EndHour);
  }
  return *guard;
}

void ForgetRunValidHours() { RunValidHoursSlot().reset(); }

// Spaces around the number are ignored, so " 12 " gives 12; empty text, "12.5" and a number too
// large for an int give no value, which keeps them apart from a typed 0.
std::optional<int> ParseWholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) {
    return std::nullopt;
  }
  return value;
}
