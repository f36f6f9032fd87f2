#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/data/users.h"

// What the logged-in user's access level makes of the main window, as a pure function of plain
// values; the main window applies the result to its actions and status bar.

// One action the level switches, by its object name.
struct UserModeSwitch {
  QString Action;
  bool Enabled = false;
};

struct UserMode {
  ::AccessLevel Level = ::AccessLevel::Client;
  // Status panel 0: the level's mode, ": ", and the user name ("No One Logged" for nobody).
  QString PanelText;
  // The level as the logged-user information names it.
  QString AccessRights;
  // The actions the level switches; an action not listed keeps its state (the browser and the
  // MDI children switch those).
  std::vector<UserModeSwitch> Switches;
};

// The mode of a logged-in user of `level` named `userName`, or of nobody when `level` is empty
// (nobody has the client's level).
UserMode UserModeFor(std::optional<::AccessLevel> level, const QString& userName);
