// Users of the data module: the logins in table Users and the hand-over of a supervisor's cards.
#include "core/data/dmform.h"

#include "platform/db.h"
#include "platform/passwordhash.h"

using platform::DbQuery;

namespace {

User userFromRow(const DbQuery& query) {
  User user;
  user.UserName = query.text(QStringLiteral("UserName"));
  user.ID = query.text(QStringLiteral("ID"));
  user.UserPassword = query.text(QStringLiteral("UserPassword"));
  user.AccessLevel = static_cast<AccessLevel>(query.integer(QStringLiteral("AccessLevel")));
  user.LastLogin = query.dateTime(QStringLiteral("LastLogin"));
  return user;
}

bool readOneUser(const QSqlDatabase& db, const QString& sql, const QString& parameter, const QString& value,
                 User& user) {
  DbQuery query(db);
  query.prepare(sql).bind(parameter, value).exec();
  if (!query.next()) {
    return false;
  }
  user = userFromRow(query);
  return true;
}

} // namespace

bool TDMForm::ReadUserByName(const QString& userName, User& user) {
  return readOneUser(QELDatabase(), QStringLiteral("SELECT * FROM Users WHERE (UserName = :UserName)"),
                     QStringLiteral("UserName"), userName, user);
}

bool TDMForm::ReadUserByID(const QString& personID, User& user) {
  return readOneUser(QELDatabase(), QStringLiteral("SELECT * FROM Users WHERE (ID = :ID)"),
                     QStringLiteral("ID"), personID, user);
}

bool TDMForm::SaveUser(const QString& previousUserName, const User& user) {
  // Only a verifier is stored: a clear or damaged value would otherwise be written as the password.
  if (!platform::PasswordHash::isVerifier(user.UserPassword)) {
    return false;
  }
  DbQuery query(QELDatabase());
  if (previousUserName.isEmpty()) {
    query
        .prepare(QStringLiteral(
            "INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES (:UserName, :ID, "
            ":UserPassword, :AccessLevel)"))
        .bind(QStringLiteral("ID"), user.ID);
  } else {
    query
        .prepare(QStringLiteral(
            "UPDATE Users SET UserName = :UserName, UserPassword = :UserPassword, AccessLevel = "
            ":AccessLevel\n WHERE (UserName = :Previous_UserName)"))
        .bind(QStringLiteral("Previous_UserName"), previousUserName);
  }
  query.bind(QStringLiteral("UserName"), user.UserName)
      .bind(QStringLiteral("UserPassword"), user.UserPassword)
      .bind(QStringLiteral("AccessLevel"), static_cast<int>(user.AccessLevel))
      .exec();
  return query.rowsAffected() > 0;
}

bool TDMForm::LoadSupervisors(std::vector<User>& supervisors) {
  supervisors.clear();
  DbQuery query(QELDatabase());
  query.run(QStringLiteral("SELECT * FROM Users WHERE (AccessLevel=1 OR AccessLevel=2) ORDER BY UserName"));
  while (query.next()) {
    supervisors.push_back(userFromRow(query));
  }
  return !supervisors.empty();
}

bool TDMForm::SetLastLogin(const User& user) {
  try {
    DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("UPDATE Users SET LastLogin = :LastLogin WHERE (UserName = :UserName)"))
        .bind(QStringLiteral("LastLogin"), platform::toSqlDate(platform::Now()))
        .bind(QStringLiteral("UserName"), user.UserName)
        .exec();
    return true;
  } catch (...) {
    return false;
  }
}

bool TDMForm::ReplaceSupervisor(const QString& previousSupervisorID, const QString& newSupervisorID) {
  try {
    DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("UPDATE Cards SET SupervisorID = :NewID WHERE (SupervisorID = :PreviousID)"))
        .bind(QStringLiteral("NewID"), newSupervisorID)
        .bind(QStringLiteral("PreviousID"), previousSupervisorID)
        .exec();
    return true;
  } catch (...) {
    return false;
  }
}
