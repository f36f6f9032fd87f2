/*
 * Maps a selection notice and the user's rights to plain on/off states, touching no widget, so
 * that the browser has one table to apply.
 */
#include "ui/main/browseractions.h"

bool MayChangePersons(AccessLevel level) { return level != AccessLevel::Client; }

std::optional<BrowserActionStates> BrowserActionTable(int kind, int flags, AccessLevel level,
                                                      bool canRemovePerson) {
  const bool changes = MayChangePersons(level);
  BrowserActionStates states;
  switch (kind) {
  case 0: // nothing selected: adding a group keeps its state
    return states;
  case 1: // a person
    states.G_Add = changes;
    states.P_Add = changes;
    states.G_View = true;
    states.P_View = true;
    // Visits block removal whatever canRemovePerson says: flags 6 contains bit 2, so P_Remove is
    // false and P_TrHist is true.
    states.P_Remove = (flags & 2) == 0 && canRemovePerson;
    states.P_TrInfo = true;
    states.P_TrHist = (flags & 2) != 0;
    states.TH_PersonExportInfo = changes;
    states.MovePerson = changes;
    return states;
  case 2: // a group
    states.G_Add = changes;
    states.P_Add = changes;
    states.G_View = true;
    states.G_Remove = (flags & 1) == 0 && level == AccessLevel::Administrator;
    return states;
  default:
    return std::nullopt;
  }
}
