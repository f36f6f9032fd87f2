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
  // A new login always carries a verifier. An existing one may also carry the value it was read
  // with (an empty or clear password of an earlier version, replaced at its next login): that
  // value is written back only while the row still holds exactly it, so no other value than a
  // verifier ever becomes a password here.
  const bool verifier = platform::PasswordHash::isVerifier(user.UserPassword);
  if (!verifier && previousUserName.isEmpty()) {
    return false;
  }
  // An empty password is stored as empty text, never as NULL.
  const QString password = user.UserPassword.isNull() ? QStringLiteral("") : user.UserPassword;
  DbQuery query(QELDatabase());
  if (previousUserName.isEmpty()) {
    query
        .prepare(QStringLiteral(
            "INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES (:UserName, :ID, "
            ":UserPassword, :AccessLevel)"))
        .bind(QStringLiteral("ID"), user.ID);
  } else {
    query
        .prepare(QStringLiteral("UPDATE Users SET UserName = :UserName, UserPassword = :UserPassword, "
                                "AccessLevel = :AccessLevel\n WHERE (UserName = :Previous_UserName)") +
                 (verifier ? QString()
                           : QStringLiteral(" AND (COALESCE(UserPassword, '') = :Stored_UserPassword)")))
        .bind(QStringLiteral("Previous_UserName"), previousUserName);
    if (!verifier) {
      query.bind(QStringLiteral("Stored_UserPassword"), password);
    }
  }
  query.bind(QStringLiteral("UserName"), user.UserName)
      .bind(QStringLiteral("UserPassword"), password)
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
