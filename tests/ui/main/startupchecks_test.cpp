// The start-up checks of the main window on a real database: the defined exercises, the
// automatic login and the login dialog, in their order, with the boxes and dialogs they show.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "core/config/machinesingym.h"
#include "core/config/settings.h"
#include "core/data/users.h"
#include "platform/passwordhash.h"
#include "support/db_fixture.h"
#include "support/test_env.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// Calls the main window's start-up checks directly and records what the user would meet as one
// ordered list of strings. SetUp builds the window and the person form on the fixture's database
// and installs a modal script that answers each dialog. The script moves new message boxes into
// the list before adding the dialog itself, and runChecks collects those shown after the last
// dialog. Each test prepares users, exercises or tree nodes, runs the checks, then compares the
// list, the status panel and the enabled actions.
class StartupChecksTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before anything is built on the database.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // The users manager is a singleton, so a user left logged in by earlier code would otherwise
    // carry over into the new window.
    UsersManager::Instance().Logout();
    window = std::make_unique<TMainForm>(uitest::FakeCardOptions());
    info = std::make_unique<TLoggedPersonInfoForm>(window.get());
    LoggedPersonInfoForm = info.get();
    // Every box and dialog in the order the user meets them.
    SetModalScript([this](QDialog& dialog) -> int {
      // Boxes recorded up to now came before this dialog, so they go into the list first.
      noteMessages();
      if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
        seen.push_back(QStringLiteral("login dialog"));
        if (loginName.isEmpty()) {
          return QDialog::Rejected;
        }
        login->UserNameEdit->setText(loginName);
        login->PasswordEdit->setText(QStringLiteral("pw"));
        // The name serves for one login only. Should the dialog appear again in the same run, it
        // is cancelled instead of being answered the same way once more.
        loginName.clear();
        return QDialog::Accepted;
      }
      seen.push_back(dialog.objectName());
      return QDialog::Accepted;
    });
  }
  // GoogleTest calls this even when SetUp stopped early, so window and info may still be empty;
  // resetting an empty unique_ptr does nothing.
  void TearDown() override {
    // The script captures this fixture, so it must be gone before the fixture is.
    SetModalScript({});
    LoggedPersonInfoForm = nullptr;
    // The person form is a child of the window. It must go first: the window's destructor would
    // delete it, and info would then delete it a second time.
    info.reset();
    window.reset();
    UsersManager::Instance().Logout();
    Settings::RestoreDefaults();
    ResetTermination();
    QELDBTreeView::DestroyInstance();
    DbFixture::TearDown();
  }

  void addLogin(const QString& name, AccessLevel level) {
    User user;
    user.UserName = name;
    // Pads with X or cuts to exactly eight characters: "anna" gives "ANNAXXXX" and "admin" gives
    // "ADMINXXX". Names alike in their first eight letters would get the same ID.
    user.ID = name.toUpper().leftJustified(8, QLatin1Char('X'), true);
    user.AccessLevel = level;
    // The modal script types this same password. It is set before AddUser so that the stored user
    // already carries it.
    UsersManager::SetPassword(user, QStringLiteral("pw"));
    ASSERT_TRUE(UsersManager::Instance().AddUser(user));
  }
  static void defineExercise() { DefinedExercises.push_back({QStringLiteral("Leg Press"), 1, 0}); }

  // The boxes shown since the last note, in order.
  void noteMessages() {
    const auto& shown = testsupport::messages().shown;
    // Continues where the last call stopped: with noted at 1 and three boxes shown, it adds those
    // at 1 and 2 and leaves noted at 3, so no box is listed twice.
    for (; noted < shown.size(); ++noted) {
      seen.push_back(shown[noted].text);
    }
  }
  // Returns everything in seen, not just this run's steps, so a test that calls it repeatedly must
  // clear seen first.
  QStringList runChecks() {
    window->OnStartupChecks();
    noteMessages();
    return seen;
  }

  // As a member, this holds the iteration setting for the whole test, covering both the storing
  // and the checking of passwords.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
  std::unique_ptr<TMainForm> window;
  std::unique_ptr<TLoggedPersonInfoForm> info;
  QString loginName; // what the login dialog is answered with; empty cancels it
  QStringList seen;
  size_t noted = 0;
};

const QString kNoExercises = QStringLiteral(
    "Program discovered no Defined Exercises.\nThis is probably the first time Application runs. "
    "Please check Settings...");

struct AutoLoginCase {
  const char* name;
  const char* autoLoginName;
  const char* autoLoginPassword;
  bool dialogShown;
  const char* panel;
};

TEST_P(StartupChecksTest, AutomaticLoginOrTheLoginDialog) {
  const AutoLoginCase cases[] = {
      {"no automatic login", "", "", true, "Client Mode: No One Logged"},
      {"automatic login of a supervisor", "anna", "pw", false, "Supervisor Mode: anna"},
      {"automatic login of an unknown name", "nobody", "pw", true, "Client Mode: No One Logged"},
      {"automatic login with a wrong password", "anna", "wrong", true, "Client Mode: No One Logged"},
  };
  addLogin(QStringLiteral("admin"), AccessLevel::Administrator);
  addLogin(QStringLiteral("anna"), AccessLevel::Supervisor);
  defineExercise();
  for (const AutoLoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The supervisor case leaves anna logged in; without this the next case would start with her
    // still there.
    UsersManager::Instance().Logout();
    seen.clear();
    // Skips boxes recorded before this case. Clearing seen alone would let runChecks list them
    // again.
    noted = testsupport::messages().shown.size();
    AutoLoginUserName = QString::fromLatin1(c.autoLoginName);
    AutoLoginPassword = QString::fromLatin1(c.autoLoginPassword);
    const QStringList steps = runChecks();
    // A failed automatic login is silent; the dialog (cancelled here) follows.
    QStringList expected;
    // The two outcomes exclude each other: a successful automatic login shows only the person
    // form, and a cancelled dialog is not followed by it.
    if (c.dialogShown) {
      expected << QStringLiteral("login dialog");
    } else {
      expected << QStringLiteral("LoggedPersonInfoForm");
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(window->StatusPanelText(0), QString::fromLatin1(c.panel));
    EXPECT_FALSE(TerminationRequested());
  }
}

TEST_P(StartupChecksTest, NoDefinedExerciseOpensTheSettingsBeforeTheLogin) {
  addLogin(QStringLiteral("admin"), AccessLevel::Administrator);
  // No exercise is defined here, which brings up the box and the settings. The name makes the
  // script log in afterwards instead of cancelling.
  loginName = QStringLiteral("admin");
  const QStringList steps = runChecks();
  // Steps 0 to 3 are read below, so a wrong count has to end the test.
  ASSERT_EQ(steps.size(), 4) << steps.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(steps[0], kNoExercises);
  // The settings dialog opens before anyone is logged in.
  EXPECT_EQ(steps[1], QStringLiteral("DBSettingsForm"));
  EXPECT_EQ(steps[2], QStringLiteral("login dialog"));
  EXPECT_EQ(steps[3], QStringLiteral("LoggedPersonInfoForm"));
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Administrator Mode: admin"));
  EXPECT_TRUE(window->Action(QStringLiteral("Settings_Action"))->isEnabled());
}

struct TreeNodeCase {
  const char* name;
  bool personInTree;
  const char* shownName;
  const char* shownGroup;
};

TEST_P(StartupChecksTest, TheUsersLevelAppliesWithOrWithoutTheirPersonInTheTree) {
  const TreeNodeCase cases[] = {
      {"person in the tree", true, "Aho Anna", "Staff"},
      {"person not in the tree", false, "???", "???"},
  };
  addLogin(QStringLiteral("admin"), AccessLevel::Administrator);
  defineExercise();
  QWidget panel;
  for (const TreeNodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    UsersManager::Instance().Logout();
    // Brings the window back to its state without a user, so the enabled actions checked below
    // come from this case's login.
    window->ApplyUserMode();
    // The second case needs another name: anna's person from the first case is still in the
    // database, whereas "ghost" becomes "GHOSTXXX", an ID the test gives to no person.
    const QString login = c.personInTree ? QStringLiteral("anna") : QStringLiteral("ghost");
    addLogin(login, AccessLevel::Supervisor);
    if (c.personInTree) {
      dm().InsertGroup({QStringLiteral("STAFFGRP"), QStringLiteral("Staff")});
      QELDB::PersonInfo person;
      // Must equal the ID that addLogin derives from "anna", since the login has no other link to
      // this person.
      person.ID = QStringLiteral("ANNAXXXX");
      person.GroupID = QStringLiteral("STAFFGRP");
      person.FirstName = QStringLiteral("Anna");
      person.LastName = QStringLiteral("Aho");
      dm().InsertPerson(person);
    }
    QELDBTreeView* tree = QELDBTreeView::Instance(&panel);
    // Loaded after the inserts, so that the tree can contain the new person when the login looks
    // for it.
    tree->LoadTree();
    seen.clear();
    noted = testsupport::messages().shown.size();
    loginName = login;

    EXPECT_EQ(runChecks(),
              (QStringList{QStringLiteral("login dialog"), QStringLiteral("LoggedPersonInfoForm")}));
    EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Supervisor Mode: ") + login);
    EXPECT_TRUE(window->Action(QStringLiteral("BrowseDB_Action"))->isEnabled());
    EXPECT_TRUE(window->Action(QStringLiteral("ViewVisits_Action"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("Settings_Action"))->isEnabled());
    EXPECT_EQ(info->LoginLabel->text(), login);
    EXPECT_EQ(info->UserNameLabel->text(), QString::fromUtf8(c.shownName));
    EXPECT_EQ(info->GroupLabel->text(), QString::fromUtf8(c.shownGroup));
    EXPECT_EQ(info->AccessRightsLabel->text(), QStringLiteral("Supervisor"));
    EXPECT_EQ(tree->GetSelectedPersonNode() != nullptr, c.personInTree);
  }
  // The panel is a local and is destroyed before TearDown runs. The tree made on it has to go
  // first, while both still exist.
  QELDBTreeView::DestroyInstance();
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(StartupChecksTest);

} // namespace
