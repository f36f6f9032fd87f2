#include "core/data/users.h"

#include <exception>

#include "core/data/dmform.h"
#include "platform/passwordhash.h"

namespace {

// Earlier versions kept the password in clear in a 20-character column.
constexpr int kMaxClearValueLength = 20;

// A stored value that is no verifier is a clear value only when it cannot have been meant as one:
// a longer value or one with the verifier's tag is a damaged verifier, which no password matches
// (typing the stored text itself must not log in).
bool isClearValue(const QString& stored) {
  return stored.size() <= kMaxClearValueLength && !platform::PasswordHash::hasVerifierTag(stored);
}

// A password of an earlier version, stored in clear: the typed one must match it exactly.
bool matchesClearValue(const QString& typed, const QString& stored) { return typed == stored; }

} // namespace

UsersManager& UsersManager::Instance() {
  static UsersManager manager;
  return manager;
}

UsersManager::UsersManager() : user_(nobody()) {}

User UsersManager::nobody() { return User{}; }

bool UsersManager::Login(const QString& userName, const QString& password,
                         const std::function<bool()>& beforeChange) {
  return TryLogin(userName, password, beforeChange) == LoginOutcome::LoggedIn;
}

LoginOutcome UsersManager::TryLogin(const QString& userName, const QString& password,
                                    const std::function<bool()>& beforeChange) {
  User candidate = nobody();
  if (!DMForm->ReadUserByName(userName, candidate)) {
    return LoginOutcome::Refused;
  }
  const bool storedAsVerifier = platform::PasswordHash::isVerifier(candidate.UserPassword);
  const bool matches = storedAsVerifier ? platform::PasswordHash::verify(password, candidate.UserPassword)
                                        : isClearValue(candidate.UserPassword) &&
                                              matchesClearValue(password, candidate.UserPassword);
  if (!matches) {
    return LoginOutcome::Refused;
  }
  // Recorded first: what beforeChange closes cannot be had back if the record failed after it.
  if (!DMForm->SetLastLogin(candidate)) {
    return LoginOutcome::NotRecorded;
  }
  if (beforeChange && !beforeChange()) {
    return LoginOutcome::Stopped;
  }
  if (!storedAsVerifier) {
    // Replace the clear value; if that fails it stays and is replaced at the next login.
    try {
      User upgraded = candidate;
      SetPassword(upgraded, password);
      if (DMForm->SaveUser(upgraded.UserName, upgraded)) {
        candidate.UserPassword = upgraded.UserPassword;
      }
    } catch (const std::exception&) {
    }
  }
  user_ = candidate;
  loggedIn_ = true;
  return LoginOutcome::LoggedIn;
}

bool UsersManager::Logout() {
  if (loggedIn_) {
    loggedIn_ = false;
    user_ = nobody();
  }
  return true;
}

bool UsersManager::GetLoggedUser(User& user) const {
  if (!loggedIn_) {
    return false;
  }
  user = user_;
  return true;
}

AccessLevel UsersManager::GetAccessLevel() const {
  return loggedIn_ ? user_.AccessLevel : AccessLevel::Client;
}

bool UsersManager::GetSupervisors(std::vector<User>& supervisors) const {
  return DMForm->LoadSupervisors(supervisors);
}

bool UsersManager::GetUserByID(const QString& personId, User& user) const {
  return DMForm->ReadUserByID(personId, user);
}

bool UsersManager::UserNameExists(const QString& userName) const {
  User scratch;
  return DMForm->ReadUserByName(userName, scratch);
}

void UsersManager::SetPassword(User& user, const QString& password) {
  user.UserPassword = platform::PasswordHash::makeVerifier(password);
}

bool UsersManager::AddUser(const User& user) const { return DMForm->SaveUser(QString(), user); }

bool UsersManager::UpdateUser(const QString& previousUserName, const User& user) const {
  return DMForm->SaveUser(previousUserName, user);
}

bool UsersManager::CanRemovePerson(const QString& personId) const {
  return loggedIn_ && user_.AccessLevel == AccessLevel::Administrator && user_.ID != personId;
}

bool UsersManager::AdministratorExists() const {
  std::vector<User> supervisors;
  DMForm->LoadSupervisors(supervisors);
  for (const User& user : supervisors) {
    if (user.AccessLevel == AccessLevel::Administrator) {
      return true;
    }
  }
  return false;
}
