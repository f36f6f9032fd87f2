// Users: the Users statements of the data module and the logged-in user, on both engines.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "core/data/dmform.h"
#include "core/data/users.h"
#include "platform/passwordhash.h"
#include "support/db_fixture.h"

namespace {

namespace ph = platform::PasswordHash;

// The logged-in user lives in the single UsersManager instance and so outlasts a test, which is
// why the fixture logs out on both sides of each one. Rows get in by two routes: addUser goes
// through the manager and stores a verifier, addClearUser writes the column directly.
// storedPassword and loggedName then let a test check the database and the session separately.
class UsersTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    UsersManager::Instance().Logout();
  }
  // Logout comes first, while the database of the fixture is still there, in the reverse of the
  // order in SetUp.
  void TearDown() override {
    UsersManager::Instance().Logout();
    DbFixture::TearDown();
  }

  // A small count keeps the tests fast; the product's default stays as it is.
  ph::ScopedIterations fastHashing_{1000};

  // SetPassword must come before AddUser, as it puts the verifier into the user. The returned copy
  // carries that same verifier, so a test can save it back as it stands. The check is an EXPECT
  // because an ASSERT can't be used in a function that returns a value.
  User addUser(const QString& name, const QString& personID, AccessLevel level, const QString& password) {
    User user;
    user.UserName = name;
    user.ID = personID;
    user.AccessLevel = level;
    UsersManager::SetPassword(user, password);
    EXPECT_TRUE(UsersManager::Instance().AddUser(user));
    return user;
  }

  // A row as an earlier version stored it: the password in clear.
  void addClearUser(const QString& name, const QString& personID, AccessLevel level,
                    const QString& password) {
    // Plain SQL is needed here: SaveUser refuses a new user whose password is no verifier. The
    // text goes into the column as given, so tests also use this to plant damaged verifiers.
    exec(
        QStringLiteral("INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES (:N, :I, :P, :L)"),
        {{QStringLiteral("N"), name},
         {QStringLiteral("I"), personID},
         {QStringLiteral("P"), password},
         {QStringLiteral("L"), static_cast<int>(level)}});
  }

  // Reads the column itself, so a test sees what was really stored and not the copy held by the
  // logged-in user.
  QString storedPassword(const QString& name) {
    return scalar(QStringLiteral("SELECT UserPassword FROM Users WHERE UserName = :N"),
                  {{QStringLiteral("N"), name}})
        .toString();
  }

  // The marker text lets one comparison check both whether somebody is logged in and who it is.
  QString loggedName() {
    User user;
    return UsersManager::Instance().GetLoggedUser(user) ? user.UserName : QStringLiteral("<nobody>");
  }
};

TEST_P(UsersTest, NewUserIsStoredWithAVerifierAndLogsIn) {
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor,
          QStringLiteral("Kissa123"));
  const QString stored = storedPassword(QStringLiteral("anna"));
  EXPECT_TRUE(ph::isVerifier(stored));
  EXPECT_FALSE(stored.contains(QStringLiteral("Kissa123")));

  UsersManager& users = UsersManager::Instance();
  ASSERT_TRUE(users.Login(QStringLiteral("anna"), QStringLiteral("Kissa123")));
  EXPECT_EQ(loggedName(), QStringLiteral("anna"));
  EXPECT_EQ(users.GetAccessLevel(), AccessLevel::Supervisor);
  // A value that is already a verifier is left as it is by a login; just clear values get
  // replaced.
  EXPECT_EQ(storedPassword(QStringLiteral("anna")), stored);
}

// An empty password is hashed like any other, so the column doesn't stay blank. The login with a
// single blank must fail, which shows that the typed text is not trimmed before it is compared.
TEST_P(UsersTest, EmptyPasswordHasAVerifierToo) {
  addUser(QStringLiteral("guest"), QStringLiteral("GUESTPER"), AccessLevel::Client, QString());
  EXPECT_TRUE(ph::isVerifier(storedPassword(QStringLiteral("guest"))));
  EXPECT_FALSE(UsersManager::Instance().Login(QStringLiteral("guest"), QStringLiteral(" ")));
  EXPECT_TRUE(UsersManager::Instance().Login(QStringLiteral("guest"), QString()));
}

// One row of the table in the test below. The name goes to SCOPED_TRACE, so that a failure inside
// the loop tells which row caused it.
struct RefusedLoginCase {
  const char* name;
  QString userName;
  QString password;
};

// A refused login must leave the session whole. The user logged in beforehand is an administrator
// while the names tried belong to supervisors or to nobody, so a login that changed just the name
// or just the level would show up.
TEST_P(UsersTest, RefusedLoginsKeepTheUserLoggedInBefore) {
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor,
          QStringLiteral("Kissa123"));
  addUser(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator,
          QStringLiteral("Koira"));
  // This row holds a clear value, so the cases for it go through the comparison with clear text,
  // while those for anna go through the verifier. Both comparisons are exact: letter case and a
  // trailing blank count.
  addClearUser(QStringLiteral("old"), QStringLiteral("OLDPERSO"), AccessLevel::Supervisor,
               QStringLiteral("Vanha"));
  UsersManager& users = UsersManager::Instance();
  ASSERT_TRUE(users.Login(QStringLiteral("boss"), QStringLiteral("Koira")));

  const RefusedLoginCase cases[] = {
      {"wrong_password", QStringLiteral("anna"), QStringLiteral("Kissa124")},
      {"letter_case_differs", QStringLiteral("anna"), QStringLiteral("kissa123")},
      {"clear_value_letter_case_differs", QStringLiteral("old"), QStringLiteral("vanha")},
      {"clear_value_with_blank", QStringLiteral("old"), QStringLiteral("Vanha ")},
      {"unknown_login_name", QStringLiteral("nobody"), QStringLiteral("Kissa123")},
      {"login_name_case_differs", QStringLiteral("ANNA"), QStringLiteral("Kissa123")},
      {"empty_password", QStringLiteral("anna"), QString()},
  };
  for (const RefusedLoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(users.Login(c.userName, c.password));
    EXPECT_EQ(loggedName(), QStringLiteral("boss"));
    EXPECT_EQ(users.GetAccessLevel(), AccessLevel::Administrator);
  }
  // A clear value is replaced after a match, not on an attempt: two refused logins on this row
  // leave it as it was.
  EXPECT_EQ(storedPassword(QStringLiteral("old")), QStringLiteral("Vanha"));
}

TEST_P(UsersTest, ClearValueOfAnEarlierVersionLogsInOnceAndIsReplacedByAVerifier) {
  addClearUser(QStringLiteral("old"), QStringLiteral("OLDPERSO"), AccessLevel::Administrator,
               QStringLiteral("Vanha"));
  UsersManager& users = UsersManager::Instance();
  ASSERT_TRUE(users.Login(QStringLiteral("old"), QStringLiteral("Vanha")));
  const QString replaced = storedPassword(QStringLiteral("old"));
  EXPECT_TRUE(ph::isVerifier(replaced));
  User logged;
  ASSERT_TRUE(users.GetLoggedUser(logged));
  // The logged-in user must carry the new verifier too. With the old clear text in it, saving that
  // user back would be refused, as the row no longer holds that value.
  EXPECT_EQ(logged.UserPassword, replaced);

  // The second login is checked against the verifier made by the first and must not make another.
  // The last attempt shows that letter case still counts after the replacement.
  users.Logout();
  EXPECT_TRUE(users.Login(QStringLiteral("old"), QStringLiteral("Vanha")));
  EXPECT_EQ(storedPassword(QStringLiteral("old")), replaced);
  EXPECT_FALSE(users.Login(QStringLiteral("old"), QStringLiteral("VANHA")));
}

// A verifier well formed but for its iteration count: never derived, and no password matches it.
QString verifierWithAbsurdCount() {
  // The fields of a verifier are separated by dollar signs and the second one is the iteration
  // count. Starting from a real verifier keeps the other fields well formed, so the count alone is
  // out of range.
  QStringList parts = ph::makeVerifier(QStringLiteral("x")).split(QLatin1Char('$'));
  parts[1] = QStringLiteral("99999999");
  return parts.join(QLatin1Char('$'));
}

// The typed password is the one the verifier was made from. A derivation with 99999999 rounds
// would show as a test that runs for a very long time.
TEST_P(UsersTest, VerifierWithAnAbsurdIterationCountIsNotComputed) {
  addClearUser(QStringLiteral("evil"), QStringLiteral("EVILPERS"), AccessLevel::Administrator,
               verifierWithAbsurdCount());
  EXPECT_FALSE(UsersManager::Instance().Login(QStringLiteral("evil"), QStringLiteral("x")));
  EXPECT_EQ(loggedName(), QStringLiteral("<nobody>"));
}

struct StoredValueCase {
  const char* name;
  QString stored;
  bool isClearValue; // the stored text itself is the password
};

// Only a short value without the verifier's tag is a password of an earlier version; any other
// value that is no verifier is a damaged one, and typing its text must not log in.
TEST_P(UsersTest, OnlyAShortUntaggedValueIsTakenAsAClearPassword) {
  // The limit is twenty characters: the text ending in t has 20 and is a password, the one ending
  // in u has 21 and is not. The tag decides regardless of length, as the tagged text has just 18
  // characters and is still refused. An empty value counts as a clear, empty password.
  const StoredValueCase cases[] = {
      {"clear_value_of_twenty_characters", QStringLiteral("abcdefghijklmnopqrst"), true},
      {"empty_clear_value", QStringLiteral(""), true},
      {"longer_than_a_clear_value", QStringLiteral("abcdefghijklmnopqrstu"), false},
      {"short_with_the_verifier_tag", QStringLiteral("pbkdf2-sha256$1$AA"), false},
      {"verifier_with_absurd_count", verifierWithAbsurdCount(), false},
      {"verifier_cut_short", ph::makeVerifier(QStringLiteral("x")).chopped(4), false},
  };
  int row = 0;
  for (const StoredValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QStringLiteral("user%1").arg(++row);
    // Each case gets its own row. The number is padded to two digits, so the first case is user1
    // with PERSON01, which keeps the person ID at eight characters.
    addClearUser(name, QStringLiteral("PERSON%1").arg(row, 2, 10, QLatin1Char('0')), AccessLevel::Supervisor,
                 c.stored);
    // A refused login keeps the user logged in before, so without this the user of an accepted
    // case would still be there when the next case expects nobody.
    UsersManager::Instance().Logout();
    // The stored text is also what is typed, so a successful login means that the column was taken
    // as a clear password.
    EXPECT_EQ(UsersManager::Instance().Login(name, c.stored), c.isClearValue);
    EXPECT_EQ(loggedName(), c.isClearValue ? name : QStringLiteral("<nobody>"));
    // A refused value stays as it was; an accepted clear value is replaced by a verifier.
    EXPECT_EQ(ph::isVerifier(storedPassword(name)), c.isClearValue);
  }
}

struct UnsavedPasswordCase {
  const char* name;
  QString password;
};

// SaveUser is called directly with passwords that did not pass through SetPassword. An empty first
// argument asks for a new row, a login name for a change to that row, and both must refuse the
// value.
TEST_P(UsersTest, SaveStoresNothingButAVerifier) {
  User stored = addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor,
                        QStringLiteral("pw"));
  const QString verifier = storedPassword(QStringLiteral("anna"));
  const UnsavedPasswordCase cases[] = {
      {"clear_value", QStringLiteral("Kissa123")},
      {"empty", QString()},
      {"damaged_verifier", verifierWithAbsurdCount()},
  };
  for (const UnsavedPasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    User added;
    added.UserName = QStringLiteral("bert");
    added.ID = QStringLiteral("BERTPERS");
    added.UserPassword = c.password;
    EXPECT_FALSE(dm().SaveUser(QString(), added));
    EXPECT_FALSE(UsersManager::Instance().UserNameExists(QStringLiteral("bert")));

    User updated = stored;
    // The level is changed together with the password, so that reading the row back shows whether
    // any part of a refused save got through.
    updated.AccessLevel = AccessLevel::Administrator;
    updated.UserPassword = c.password;
    EXPECT_FALSE(dm().SaveUser(QStringLiteral("anna"), updated));
    User read;
    ASSERT_TRUE(UsersManager::Instance().GetUserByID(QStringLiteral("ANNAPERS"), read));
    EXPECT_EQ(read.UserPassword, verifier);
    EXPECT_EQ(read.AccessLevel, AccessLevel::Supervisor);
  }
  // The row read back carries its verifier and saves unchanged.
  stored.AccessLevel = AccessLevel::Administrator;
  EXPECT_TRUE(dm().SaveUser(QStringLiteral("anna"), stored));
  EXPECT_TRUE(UsersManager::Instance().Login(QStringLiteral("anna"), QStringLiteral("pw")));
}

// A login that an upgrade brought along keeps its stored value when it is saved back as it was read,
// and still logs in with it; a value the row no longer holds is never written back.
TEST_P(UsersTest, AnOldLoginSavedBackAsReadKeepsItsPassword) {
  struct OldLogin {
    const char* name;
    QString login, personID, stored;
  };
  const OldLogin logins[] = {
      {"empty_password", QStringLiteral("bo"), QStringLiteral("BOPERSON"), QStringLiteral("")},
      {"clear_password", QStringLiteral("liisa"), QStringLiteral("LIISAPER"), QStringLiteral("Tiger42")},
  };
  for (const OldLogin& old : logins) {
    SCOPED_TRACE(old.name);
    addClearUser(old.login, old.personID, AccessLevel::Supervisor, old.stored);
    User read;
    ASSERT_TRUE(UsersManager::Instance().GetUserByID(old.personID, read));
    User renamed = read;
    renamed.UserName = old.login + QStringLiteral("2");
    renamed.AccessLevel = AccessLevel::Administrator;
    // The first argument finds the row by its present name and the user carries the new one, so bo
    // becomes bo2. The clear value is accepted because it equals what the row holds; the same kind
    // of value is refused when the row holds a verifier.
    ASSERT_TRUE(UsersManager::Instance().UpdateUser(old.login, renamed));
    EXPECT_EQ(storedPassword(renamed.UserName), old.stored);
    // This login replaces the stored value with a verifier, which makes the password in the
    // renamed copy out of date for the update below.
    ASSERT_TRUE(UsersManager::Instance().Login(renamed.UserName, old.stored));
    EXPECT_EQ(UsersManager::Instance().GetAccessLevel(), AccessLevel::Administrator);
    const QString verifier = storedPassword(renamed.UserName);
    EXPECT_TRUE(ph::isVerifier(verifier));
    // The copy read before the login still carries the old value: saving it would bring the old
    // password back, so nothing is written.
    renamed.AccessLevel = AccessLevel::Supervisor;
    EXPECT_FALSE(UsersManager::Instance().UpdateUser(renamed.UserName, renamed));
    EXPECT_EQ(storedPassword(renamed.UserName), verifier);
    EXPECT_TRUE(UsersManager::Instance().Login(renamed.UserName, old.stored));
    // The refused update asked for Supervisor. Finding Administrator here shows that the level was
    // held back along with the password.
    EXPECT_EQ(UsersManager::Instance().GetAccessLevel(), AccessLevel::Administrator);
  }
}

// A login hands the logged-in user the time stored by the login before it, and stores its own time
// for the next one. The login on 5 May at 9:00 therefore reports 4 May at 8:15.
TEST_P(UsersTest, LastLoginKeptIsThePreviousOne) {
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor, QStringLiteral("pw"));
  UsersManager& users = UsersManager::Instance();
  const QDateTime first(QDate(2026, 5, 4), QTime(8, 15, 0));
  {
    // The block ends the first fixed clock before the second one is set up.
    platform::ScopedFixedClock clock(first);
    ASSERT_TRUE(users.Login(QStringLiteral("anna"), QStringLiteral("pw")));
  }
  User logged;
  users.GetLoggedUser(logged);
  // Zero stands for no earlier login.
  EXPECT_EQ(logged.LastLogin, 0);

  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 5), QTime(9, 0, 0)));
  ASSERT_TRUE(users.Login(QStringLiteral("anna"), QStringLiteral("pw")));
  users.GetLoggedUser(logged);
  EXPECT_EQ(logged.LastLogin, platform::toTDateTime(first));
}

// Login writes the time to the Users row, and the trigger makes that write fail. The password is
// right, so the refusal comes from the failed write, and nobody may be left logged in after it.
// The trigger fires on updates, which is why the row can be added normally first.
TEST_P(UsersTest, FailedLastLoginUpdateRefusesTheLogin) {
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor, QStringLiteral("pw"));
  QSqlQuery ddl(db());
  // PostgreSQL needs a separate function for the trigger to call, while SQLite takes the failing
  // statement in the trigger body.
  if (isPostgres()) {
    ASSERT_TRUE(
        ddl.exec(QStringLiteral("CREATE FUNCTION injected_failure() RETURNS trigger AS $$ BEGIN RAISE "
                                "EXCEPTION 'injected failure'; END; $$ LANGUAGE plpgsql")));
    ASSERT_TRUE(ddl.exec(QStringLiteral(
        "CREATE TRIGGER injected BEFORE UPDATE ON Users FOR EACH ROW EXECUTE FUNCTION injected_failure()")));
  } else {
    ASSERT_TRUE(ddl.exec(QStringLiteral("CREATE TRIGGER injected BEFORE UPDATE ON Users BEGIN SELECT "
                                        "RAISE(ABORT, 'injected failure'); END")));
  }
  EXPECT_FALSE(UsersManager::Instance().Login(QStringLiteral("anna"), QStringLiteral("pw")));
  EXPECT_EQ(loggedName(), QStringLiteral("<nobody>"));
}

TEST_P(UsersTest, LogoutReturnsToNobody) {
  UsersManager& users = UsersManager::Instance();
  // Logging out with nobody logged in succeeds as well, and the level without a user is Client,
  // the same as after a real logout.
  EXPECT_TRUE(users.Logout());
  EXPECT_EQ(users.GetAccessLevel(), AccessLevel::Client);
  addUser(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator,
          QStringLiteral("pw"));
  ASSERT_TRUE(users.Login(QStringLiteral("boss"), QStringLiteral("pw")));
  EXPECT_TRUE(users.Logout());
  // The name is filled in beforehand to show that GetLoggedUser leaves its argument alone when it
  // returns false.
  User untouched;
  untouched.UserName = QStringLiteral("kept");
  EXPECT_FALSE(users.GetLoggedUser(untouched));
  EXPECT_EQ(untouched.UserName, QStringLiteral("kept"));
  EXPECT_EQ(users.GetAccessLevel(), AccessLevel::Client);
}

struct RemovalCase {
  const char* name;
  QString loggedInAs; // empty: nobody
  QString person;
  bool allowed;
};

// The answer depends on the level of the logged-in user and on whether the person is that same
// user: boss may remove ANNAPERS but not BOSSPERS. MEMBERPE has no login among the rows added
// here, so the person asked about need not be a user.
TEST_P(UsersTest, OnlyALoggedInAdministratorMayRemoveOthers) {
  addUser(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator,
          QStringLiteral("pw"));
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor, QStringLiteral("pw"));
  addUser(QStringLiteral("cli"), QStringLiteral("CLIENTPE"), AccessLevel::Client, QStringLiteral("pw"));
  const RemovalCase cases[] = {
      {"administrator_removes_member", QStringLiteral("boss"), QStringLiteral("MEMBERPE"), true},
      {"administrator_removes_supervisor", QStringLiteral("boss"), QStringLiteral("ANNAPERS"), true},
      {"administrator_removes_self", QStringLiteral("boss"), QStringLiteral("BOSSPERS"), false},
      {"supervisor_removes_member", QStringLiteral("anna"), QStringLiteral("MEMBERPE"), false},
      {"client_removes_member", QStringLiteral("cli"), QStringLiteral("MEMBERPE"), false},
      {"nobody_logged_in", QString(), QStringLiteral("MEMBERPE"), false},
  };
  UsersManager& users = UsersManager::Instance();
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    users.Logout();
    if (!c.loggedInAs.isEmpty()) {
      ASSERT_TRUE(users.Login(c.loggedInAs, QStringLiteral("pw")));
    }
    // This asks for permission and removes nothing: anna can still log in for the case after the
    // one that allows her removal.
    EXPECT_EQ(users.CanRemovePerson(c.person), c.allowed);
  }
}

TEST_P(UsersTest, AdministratorExistsOnlyWithAnAdministratorRow) {
  UsersManager& users = UsersManager::Instance();
  // The list starts with three entries so that the check for an empty one proves that
  // GetSupervisors clears it even when it finds nobody and returns false.
  std::vector<User> supervisors(3);
  EXPECT_FALSE(users.AdministratorExists());
  EXPECT_FALSE(users.GetSupervisors(supervisors));
  EXPECT_TRUE(supervisors.empty());

  addUser(QStringLiteral("cli"), QStringLiteral("CLIENTPE"), AccessLevel::Client, QStringLiteral("pw"));
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor, QStringLiteral("pw"));
  EXPECT_FALSE(users.AdministratorExists());
  ASSERT_TRUE(users.GetSupervisors(supervisors));
  ASSERT_EQ(supervisors.size(), 1u);
  EXPECT_EQ(supervisors[0].UserName, QStringLiteral("anna"));

  addUser(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator,
          QStringLiteral("pw"));
  EXPECT_TRUE(users.AdministratorExists());
  ASSERT_TRUE(users.GetSupervisors(supervisors));
  // Administrators are listed along with supervisors, while the client is left out.
  EXPECT_EQ(supervisors.size(), 2u);
}

TEST_P(UsersTest, UpdateChangesNameLevelAndPasswordButNotThePerson) {
  User user = addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor,
                      QStringLiteral("old pw"));
  UsersManager& users = UsersManager::Instance();
  EXPECT_TRUE(users.UserNameExists(QStringLiteral("anna")));
  user.UserName = QStringLiteral("anna.k");
  // The row is found by the old login name and the person ID in the user is not written, so the
  // lookup by ANNAPERS below still finds the renamed row.
  user.ID = QStringLiteral("OTHERPER");
  user.AccessLevel = AccessLevel::Administrator;
  UsersManager::SetPassword(user, QStringLiteral("new pw"));
  ASSERT_TRUE(users.UpdateUser(QStringLiteral("anna"), user));
  EXPECT_FALSE(users.UserNameExists(QStringLiteral("anna")));

  User read;
  ASSERT_TRUE(users.GetUserByID(QStringLiteral("ANNAPERS"), read));
  EXPECT_EQ(read.UserName, QStringLiteral("anna.k"));
  EXPECT_EQ(read.AccessLevel, AccessLevel::Administrator);
  EXPECT_TRUE(users.Login(QStringLiteral("anna.k"), QStringLiteral("new pw")));
  // An update that matches no row reports false instead of adding one.
  EXPECT_FALSE(users.UpdateUser(QStringLiteral("no such user"), user));
  User untouched;
  untouched.UserName = QStringLiteral("kept");
  EXPECT_FALSE(users.GetUserByID(QStringLiteral("NOBODYPE"), untouched));
  EXPECT_EQ(untouched.UserName, QStringLiteral("kept"));
}

// The twin has another person ID and a proper verifier, so the login name is what clashes. The
// clash arrives as an exception from the database, not as a false result, and callers must be
// ready for both.
TEST_P(UsersTest, ExistingLoginNameCannotBeAddedTwice) {
  addUser(QStringLiteral("anna"), QStringLiteral("ANNAPERS"), AccessLevel::Supervisor, QStringLiteral("pw"));
  User twin;
  twin.UserName = QStringLiteral("anna");
  twin.ID = QStringLiteral("TWINPERS");
  UsersManager::SetPassword(twin, QStringLiteral("other"));
  EXPECT_THROW(UsersManager::Instance().AddUser(twin), platform::DbError);
}

// Cards 1 and 2 belong to the supervisor being replaced and move to the new one; card 3 has
// another supervisor and must stay with it.
TEST_P(UsersTest, SupervisorsCardsGoToAnother) {
  exec(QStringLiteral(
      "INSERT INTO Cards (CardID, PersonID, CardType, SupervisorID) VALUES (1, 'MEMBERAA', '0', "
      "'OLDSUPER'), (2, 'MEMBERBB', '0', 'OLDSUPER'), (3, 'MEMBERCC', '0', 'KEEPSUPE')"));
  EXPECT_TRUE(DMForm->ReplaceSupervisor(QStringLiteral("OLDSUPER"), QStringLiteral("NEWSUPER")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Cards WHERE SupervisorID = 'NEWSUPER'")).toInt(), 2);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Cards WHERE SupervisorID = 'KEEPSUPE'")).toInt(), 1);
  // A supervisor without cards is no failure: there is nothing to move and the result is still
  // true, unlike UpdateUser, which reports false when no row matches.
  EXPECT_TRUE(DMForm->ReplaceSupervisor(QStringLiteral("NOCARDSS"), QStringLiteral("NEWSUPER")));
}

// The tests above are parameterized and get their engine from here; without this line none of them
// would run.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(UsersTest);

} // namespace
