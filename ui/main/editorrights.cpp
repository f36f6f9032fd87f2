/*
 * Maps the logged-in user's level to what the group and person editors may change. It keeps no
 * state, so an editor can ask again whenever the login may have changed.
 */
#include "ui/main/editorrights.h"

namespace {

// Nobody logged in must never see more than a client: an unattended workstation would
// otherwise store whatever was opened.
AccessLevel effectiveLevel(std::optional<AccessLevel> logged) { return logged.value_or(AccessLevel::Client); }

} // namespace

bool GroupEditorViewMode(std::optional<AccessLevel> logged) {
  return effectiveLevel(logged) == AccessLevel::Client;
}

PersonEditorRights PersonEditorRightsFor(std::optional<AccessLevel> logged, AccessLevel editedLevel,
                                         bool ownLogin) {
  PersonEditorRights rights;
  rights.accessPageShown = logged.has_value();
  switch (effectiveLevel(logged)) {
  case AccessLevel::Administrator:
    rights.accessLevelEnabled = !ownLogin;
    break;
  case AccessLevel::Supervisor:
    rights.accessLevelEnabled = false;
    // A supervisor may edit clients and their own record. For another supervisor or an
    // administrator both pages and the login boxes are locked, yet viewMode stays false.
    if (!ownLogin && editedLevel != AccessLevel::Client) {
      rights.generalEnabled = false;
      rights.physicalEnabled = false;
      rights.loginControlsEnabled = false;
    }
    break;
  case AccessLevel::Client:
    rights.generalEnabled = false;
    rights.physicalEnabled = false;
    rights.loginControlsEnabled = false;
    rights.accessLevelEnabled = false;
    rights.viewMode = true;
    break;
  }
  return rights;
}
