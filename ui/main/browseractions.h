#pragma once

#include <optional>

#include "core/data/users.h"

// The database browser's rules for its group and person actions, as plain values.

// The states of the selection-dependent actions after a selection notice. `G_AddAction` is
// left as it is when it has no value.
struct BrowserActionStates {
  std::optional<bool> G_Add;
  bool P_Add = false;
  bool G_View = false;
  bool P_View = false;
  bool G_Remove = false;
  bool P_Remove = false;
  bool P_TrInfo = false;
  bool P_TrHist = false;
  bool TH_PersonExportInfo = false;
  bool MovePerson = false; // the popup's move items

  bool operator==(const BrowserActionStates&) const = default;
};

// The actions for a selection of `kind` (0 nothing, 1 a person, 2 a group) with the notice's
// `flags` (a person: 1 programs, 2 visits, 4 card; a group: 1 has persons), the logged-in
// user's level and whether that user may remove the selected person. Nothing for another kind
// (the notice is then ignored).
std::optional<BrowserActionStates> BrowserActionTable(int kind, int flags, AccessLevel level,
                                                      bool canRemovePerson);

// Whether the level may change groups and persons (add, edit, move): administrators and
// supervisors.
bool MayChangePersons(AccessLevel level);
