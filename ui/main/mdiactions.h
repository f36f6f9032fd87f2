#pragma once

#include <utility>
#include <vector>

// The main window's shared actions, one bit each; an MDI child declares the ones it supports.
enum MDIActionTag : int {
  MDIPrint = 1,
  MDIExport = 2,
  MDIDelete = 4,
  MDIWriteToCard = 8,
  MDISaveToDB = 16,
  MDIPrintPreview = 32,
  MDIAddTrProgram = 64,
  MDIDeleteTrProgram = 128,
  MDIRenameTrProgram = 256,
  MDISaveTrProgram = 512,
  MDIInsertExerciseMenu = 1024,
  MDICopyTrProgram = 2048,
  MDIPasteTrProgram = 4096,
};

// The masks the children are built with.
inline constexpr int FindPersonFormActionMask = MDIPrint | MDIExport | MDIPrintPreview;
inline constexpr int ActiveMachinesFormActionMask = 0;
inline constexpr int TrainingFormActionMask = MDIPrint | MDIExport | MDIWriteToCard | MDISaveToDB |
                                              MDIPrintPreview | MDICopyTrProgram | MDIPasteTrProgram;
inline constexpr int PersonVisitFormActionMask = MDIPrint | MDIExport | MDIPrintPreview;
inline constexpr int TrainingHistoryFormActionMask = MDIPrint | MDIPrintPreview;
inline constexpr int StatisticsFormActionMask = MDIPrint | MDIPrintPreview;

// Every bit of the action map, in ascending order.
std::vector<int> AllMDIActionBits();

// What WM_MDI_ACTIONS does to the actions of `mapBits` (ascending): each (bit, enabled) to
// apply, in order. Operation bit 0 is the enabled state; with bit 1 set only the action whose
// bit equals `bits` changes (none when no action has it), otherwise every action in `bits`.
std::vector<std::pair<int, bool>> MDIActionChanges(const std::vector<int>& mapBits, int bits, int operation);
