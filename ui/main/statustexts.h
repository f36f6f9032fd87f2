#pragma once

#include <QString>

#include "core/card/cardoperation.h"
#include "core/data/users.h"

// The texts of the main window's status bar, as pure functions of plain values.

// Panel 4: the card error's text when there is an error, else the state's text.
QString CardStatusText(CardState state, CardError error);

// Where the selected group and person names come from: the tree of groups and persons.
class SelectionSource {
public:
  virtual ~SelectionSource() = default;
  virtual QString GetSelectedGroupName() = 0;
  virtual QString GetSelectedPersonName() = 0;
};

// What a tree selection is: nothing, a person or a group.
enum TreeSelectionKind : int { SelectionNothing = 0, SelectionPerson = 1, SelectionGroup = 2 };

struct SelectedNames {
  QString Group;
  QString Person;
};

// Panel 2's names for a selection of `kind`: "NONE" for both when nothing is selected (or no
// source exists), and "NONE" for a name whose lookup fails.
SelectedNames SelectionPanelNames(int kind, SelectionSource* source);

// Panel 0: the mode of the access level, ": ", and the user's name.
QString UserModeText(AccessLevel level);
QString UserModePanelText(AccessLevel level, const QString& userName);
// The access rights of the level, as the logged-user information shows them.
QString AccessRightsText(AccessLevel level);
