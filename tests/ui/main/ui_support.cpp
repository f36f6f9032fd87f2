/*
 * Supplies the common ground for tests that open the main window: a fixed look, clean-up after
 * each test, a card control without hardware, and a small database with users, groups and persons.
 * The look and the clean-up register themselves with the test framework while the program starts,
 * so a test gets them without asking. The database helpers have an order: CreateDefaultDatabase
 * leaves the connection closed, and the helpers that add rows need an open one.
 */
#include "ui_support.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "core/config/registryprefs.h"
#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "core/data/users.h"
#include "platform/db.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/doubles/pcsc_fake.h"
#include "support/screenshots.h"
#include "ui/main/programsettings.h"

namespace uitest {

namespace {

// The same look for every screenshot whatever the machine: Fusion, one font, one locale.
class PinnedLook : public ::testing::Environment {
public:
  void SetUp() override { testsupport::PinLook(); }
};

// Runs before main, so the environment is in place when the tests start. The framework takes
// ownership and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_look = ::testing::AddGlobalTestEnvironment(new PinnedLook);

// No reader thread outlives the test that started it.
class CardControlListener : public ::testing::EmptyTestEventListener {
public:
  // Called after the test's body and its tear-down, whether it passed or failed, so a failing test
  // can't leave its card control to the next one.
  void OnTestEnd(const ::testing::TestInfo&) override {
    CardControl::Destroy();
    // The settings dialog's last good hours last for a run; a test is one.
    ForgetRunValidHours();
  }
};

// The variable exists only so that its initializer runs before main. The framework owns the
// listener from then on.
[[maybe_unused]] const bool g_listener = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CardControlListener);
  return true;
}();

} // namespace

CardControlOptions FakeCardOptions() {
  // The fake service is held by a shared pointer, so it lives as long as some copy of these
  // options does. The 20 ms wait keeps tests short, and the Ctrl key is reported as not held so
  // that the real keyboard has no influence.
  CardControlOptions options;
  auto pcsc = std::make_shared<platform::FakePcsc>();
  pcsc->removeCard(); // the reader reports itself empty once
  options.pcsc = pcsc;
  options.statusWait = std::chrono::milliseconds(20);
  options.isCtrlHeld = [] { return false; };
  return options;
}

void CreateDefaultDatabase() {
  platform::DbAlias alias;
  alias.name = QStringLiteral("QelDB");
  alias.engine = platform::DbEngine::SQLite;
  alias.path = platform::Paths::dataDir() + QStringLiteral("/qeldb.sqlite");
  Schema::CreateDatabase(alias, QString(), QString(), QStringLiteral(QELDB_SOURCE_DIR "/data/machines"));
  // Ends the connection used to build the database. The program under test then has to connect by
  // itself through the registered alias, as it would at a normal start.
  platform::closeDatabase();
  platform::Registry registry(platform::RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
  registry.writeString(QStringLiteral("OptionalAlias"), alias.name);
}

void AddAdministratorAndExercise(TDMForm& dm) {
  User admin;
  admin.UserName = QStringLiteral("admin");
  admin.ID = QStringLiteral("ADMINAAA");
  admin.AccessLevel = AccessLevel::Administrator;
  // The password goes into the record before AddUser stores it; set afterwards it would change
  // just this local copy.
  UsersManager::SetPassword(admin, QStringLiteral("pw"));
  EXPECT_TRUE(UsersManager::Instance().AddUser(admin));
  EXPECT_TRUE(dm.SaveDefinedExercises({{QStringLiteral("Leg Press"), 1, 0}}));
}

// Values are bound and not pasted into the statement, so a name with an apostrophe works. The ID
// is what AddPerson takes as its group.
void AddGroup(const char* id, const char* name) {
  platform::DbQuery query(platform::database());
  query.prepare(QStringLiteral("INSERT INTO Groups (ID, Name) VALUES (:ID, :N)"))
      .bind(QStringLiteral("ID"), QString::fromUtf8(id))
      .bind(QStringLiteral("N"), QString::fromUtf8(name))
      .exec();
}

void AddPerson(const char* id, const char* group, const char* lastName, const char* firstName) {
  platform::DbQuery query(platform::database());
  query
      .prepare(
          QStringLiteral("INSERT INTO Persons (ID, GroupID, LastName, FirstName) VALUES (:ID, :G, :L, :F)"))
      .bind(QStringLiteral("ID"), QString::fromUtf8(id))
      .bind(QStringLiteral("G"), QString::fromUtf8(group))
      .bind(QStringLiteral("L"), QString::fromUtf8(lastName))
      .bind(QStringLiteral("F"), QString::fromUtf8(firstName))
      .exec();
}

void AddLogin(const char* name, const char* personID, AccessLevel level) {
  User user;
  user.UserName = QString::fromUtf8(name);
  user.ID = QString::fromUtf8(personID);
  user.AccessLevel = level;
  UsersManager::SetPassword(user, QStringLiteral("pw"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(user));
}

} // namespace uitest
