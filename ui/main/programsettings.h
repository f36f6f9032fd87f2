#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/config/machinesingym.h"

// What the program settings dialog edits, as plain values: read from the settings variables and
// the user's registry preferences when the dialog opens, checked whole, and only then copied back.

struct ProgramSettingsValues {
  // [General]
  bool SIUnits = true;
  bool PromptAfterWriting = true;
  int CloseInactiveAfter = 20;
  // [Person & Card]; no country when the stored one is not in the table of names: the preference
  // is then left as it is.
  std::optional<QString> PreferredCountry;
  int StartHour = 0;
  int EndHour = 24;
  // [Defined Exercises], in the gym's order.
  std::vector<MachinesInGym::ExercD> Exercises;
  // [Company]
  QString CompanyName;
  QString CompanyAddress;
  QString CompanyPhone;
  // [Training Program]
  QString ProgramName;
  QString ProgramComments;
  int NumberOfSets = 1;
  int TimeBSets = 6;
  int Load = 10;
  int NOfReps = 5;
  int TargetHRPercent = 70;
  int UpdateIn = 30;
  bool Update = false;
  bool UseDefaultValues = false;
  bool ShowLastVisit = false;
  // [Training Session]
  bool PromptForComments = true;
  bool AutomaticPrint = false;
  // [THEDEX]
  QString THPath;
  bool EManualExport = false;
  int AutomaticExportOptions = 0;
  bool EImport = false;
  QString ImportNewPersonGroup;
};

// The values as the settings variables and the registry preferences hold them now (the two
// registry reads write their defaults back when missing, as they always do).
ProgramSettingsValues CurrentProgramSettings();

// Copies the values into the settings variables and the registry preferences, the reader
// connection switched on, each exercise's IndexInGym its position. Saves nothing to the file.
void ApplyProgramSettings(const ProgramSettingsValues& values);

// How the dialog is being closed.
enum class SettingsCloseKind { OK, CloseBox, Cancel, Escape };

struct SettingsCloseDecision {
  bool close = false; // the dialog ends
  bool save = false;  // the values are checked, copied and saved first
  int message = 0;    // string-table text of the error box shown instead of closing; 0: none
};

// The close rule: the way of closing decides on its own (an earlier refused Cancel is forgotten);
// nothing closes while the exercise list is empty, except a Cancel when the gym has no machine
// from which an exercise could be defined.
SettingsCloseDecision DecideSettingsClose(SettingsCloseKind kind, bool exerciseListEmpty,
                                          bool gymHasMachines);

// The card's valid hours while they are edited: a new starting or ending hour is kept only while
// starting < ending; otherwise the spin goes back to the last good hour.
class ValidHoursGuard {
public:
  ValidHoursGuard(int start, int end) : lastStart_(start), lastEnd_(end) {}
  // The starting hour to show after the spin was set to `start` (the ending spin shows `end`).
  int StartChanged(int start, int end);
  int EndChanged(int start, int end);

private:
  int lastStart_;
  int lastEnd_;
};

// The last good hours of the whole run, shared by every opening of the settings dialog: they start
// from the card's "StartHour" and "EndHour" settings when the dialog first needs them.
ValidHoursGuard& RunValidHours();
// Forgets them, so the next use starts from the settings again (the end of a test).
void ForgetRunValidHours();

// The "Update Training Program in" days as typed: a whole number, else nothing.
std::optional<int> ParseWholeNumber(const QString& text);
