#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/datetime.h"

// What a user may do; Client is also the level while nobody is logged in.
enum class AccessLevel : std::uint8_t { Administrator = 1, Supervisor = 2, Client = 3 };

// A login: one Users row.
struct User {
  QString ID;           // person ID of the user's Persons row
  QString UserName;     // login name, unique
  QString UserPassword; // the stored password verifier (or an earlier version's clear value); never shown
  ::AccessLevel AccessLevel = ::AccessLevel::Client;
  platform::TDateTime LastLogin = 0; // 0 when there was none
};

// How an attempt to log in ended.
enum class LoginOutcome {
  LoggedIn,    // the user is logged in
  Refused,     // no such login or a wrong password
  NotRecorded, // the password matched but the login could not be recorded in Users
  Stopped,     // beforeChange answered false
};

// The one logged-in user of the process.
class UsersManager {
public:
  static UsersManager& Instance();

  // Logs in when the name has a Users row and the password matches it. On
  // false the previous state stays (a user logged in before stays logged in).
  // beforeChange, when given, runs once the password has matched and the login is
  // recorded, right before the user changes; its false leaves the user as he was
  // and answers false.
  bool Login(const QString& userName, const QString& password,
             const std::function<bool()>& beforeChange = {});
  // As Login, telling why a login did not go through. The login is recorded before
  // beforeChange runs, so a failed record leaves what beforeChange would close alone.
  LoginOutcome TryLogin(const QString& userName, const QString& password,
                        const std::function<bool()>& beforeChange = {});
  bool Logout();
  bool GetLoggedUser(User& user) const;
  ::AccessLevel GetAccessLevel() const;
  bool IsLoggedIn() const { return loggedIn_; }

  bool GetSupervisors(std::vector<User>& supervisors) const;
  bool GetUserByID(const QString& personId, User& user) const;
  bool UserNameExists(const QString& userName) const;
  // Replaces the user's stored password by a new verifier of `password`.
  static void SetPassword(User& user, const QString& password);
  bool AddUser(const User& user) const;
  bool UpdateUser(const QString& previousUserName, const User& user) const;
  // Only a logged-in administrator may remove a person, and never himself.
  bool CanRemovePerson(const QString& personId) const;
  bool AdministratorExists() const;

private:
  UsersManager();
  static User nobody();

  bool loggedIn_ = false;
  User user_;
};
