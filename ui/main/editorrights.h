#pragma once

#include <optional>

#include "core/data/users.h"

// What the logged-in user may change in the group and person editors. Nobody logged in
// (an empty optional) has exactly the rights of a client.

// Clients and nobody only look at a group: the boxes are disabled and OK stores nothing.
bool GroupEditorViewMode(std::optional<AccessLevel> logged);

struct PersonEditorRights {
  bool generalEnabled = true;       // the page "General"
  bool physicalEnabled = true;      // the page "Physical Attributes"
  bool loginControlsEnabled = true; // login name and both password boxes
  bool accessLevelEnabled = true;   // the access level choice
  bool accessPageShown = true;      // the page "Access Rights"; nobody logged in does not see logins
  bool viewMode = false;            // "(View Mode)" in the caption; OK checks and stores nothing

  bool operator==(const PersonEditorRights&) const = default;
};

// `editedLevel` is the level of the edited person's login (a person without one is a
// client); `ownLogin` whether that login is the logged-in user's own.
PersonEditorRights PersonEditorRightsFor(std::optional<AccessLevel> logged, AccessLevel editedLevel,
                                         bool ownLogin);
