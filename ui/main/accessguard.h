#pragma once

#include <optional>

#include "core/data/users.h"

// The writes that only some access levels may start. The windows switch their actions by the
// same rules, but an enabled action can be stale (the state of an earlier user, a window opened
// before a change), so every handler that writes asks again here before it changes anything.
enum class GuardedWrite {
  ChangePersons, // add or edit a group or person, move a person: administrators and supervisors
  RemoveGroup,   // administrators
  Import,        // administrators and supervisors
  Settings,      // the program settings: administrators
  EditTraining,  // store programs and member cards, write to the card: administrators and supervisors
  DeleteVisits,  // administrators and supervisors
};

// The logged-in user's level, or nothing when nobody is logged in (who has a client's rights).
std::optional<AccessLevel> LoggedAccessLevel();

bool MayWrite(GuardedWrite write, std::optional<AccessLevel> level);

// Whether the logged-in user may start `write`; when not, says so and the caller changes nothing.
bool LoggedUserMay(GuardedWrite write);

// Tells the user that his level does not allow what he started; nothing was changed.
void ShowWriteRefused();
