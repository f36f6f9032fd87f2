/*
 * Decides whether the logged-in user may start a given write. LoggedUserMay fetches the level,
 * lets MayWrite judge it and shows the refusal message when the answer is no. MayWrite depends on
 * no login state, so it can be asked about any level.
 */
#include "ui/main/accessguard.h"

#include "platform/messagebox.h"
#include "ui/main/browseractions.h"

std::optional<AccessLevel> LoggedAccessLevel() {
  User logged;
  if (!UsersManager::Instance().IsLoggedIn() || !UsersManager::Instance().GetLoggedUser(logged)) {
    return std::nullopt;
  }
  return logged.AccessLevel;
}

bool MayWrite(GuardedWrite write, std::optional<AccessLevel> level) {
  // Nobody logged in has a client's rights, and a stored level outside the three none at all.
  const AccessLevel effective = level.value_or(AccessLevel::Client);
  // A level that is neither of these two fails every case below, since each one needs staff or the
  // administrator level.
  const bool staff = effective == AccessLevel::Administrator || effective == AccessLevel::Supervisor;
  switch (write) {
  case GuardedWrite::ChangePersons:
    return staff && MayChangePersons(effective);
  case GuardedWrite::RemoveGroup:
  case GuardedWrite::Settings:
    return effective == AccessLevel::Administrator;
  case GuardedWrite::Import:
  case GuardedWrite::EditTraining:
  case GuardedWrite::DeleteVisits:
    return staff;
  }
  // A value outside the enumeration matches no case and is refused.
  return false;
}

void ShowWriteRefused() {
  platform::ShowInformation(
      QStringLiteral("The access level of the logged-in user does not allow this; nothing was changed."));
}

bool LoggedUserMay(GuardedWrite write) {
  if (MayWrite(write, LoggedAccessLevel())) {
    return true;
  }
  ShowWriteRefused();
  return false;
}
