// File > Login and Logout on the main window with a real database: the login dialog until the
// password is right, then the user's mode; Cancel keeps whoever was logged in.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>

#include "core/data/users.h"
#include "platform/messagebox.h"
#include "platform/passwordhash.h"
#include "support/db_fixture.h"
#include "support/test_env.h"
#include "ui/main/basemdi_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// An MDI child that keeps itself open while it is told to (unsaved work the user keeps).
class StubbornChild : public TBaseMDIForm {
public:
  StubbornChild() : TBaseMDIForm(nullptr, 0) { resize(200, 120); }
  void ExecuteMDIAction(int) override {}
  // Read at each attempt to close, so a test can change it while the window is open.
  bool keepOpen = true;

protected:
  void closeEvent(QCloseEvent* event) override {
    if (keepOpen) {
      // Ignoring the event makes close() return false and leaves the window open, which is how the
      // main window learns of the refusal.
      event->ignore();
      return;
    }
    TBaseMDIForm::closeEvent(event);
  }
};

// Gives each test a database with one administrator, a main window and the logged-user form. Modal
// dialogs are answered by a script, so a login runs through the main window's own command without
// anyone typing.
class LoginTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function. Going on would
    // use a database that is not there.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // The manager is a singleton and outlives a test, so a user left logged in must not carry
    // over.
    UsersManager::Instance().Logout();
    User user;
    user.UserName = QStringLiteral("admin");
    user.ID = QStringLiteral("ADMINAAA");
    user.AccessLevel = AccessLevel::Administrator;
    // The password is set before AddUser, so the user is stored with it.
    UsersManager::SetPassword(user, QStringLiteral("right"));
    ASSERT_TRUE(UsersManager::Instance().AddUser(user));
    window = std::make_unique<TMainForm>(uitest::FakeCardOptions());
    info = std::make_unique<TLoggedPersonInfoForm>(window.get());
    // The logged-user form is reached through this global, so it must point to a live form while a
    // login runs.
    LoggedPersonInfoForm = info.get();
  }
  void TearDown() override {
    // The order matters. The script captures this fixture and goes first; the global is cleared
    // before its form is destroyed; the form was created with the window as its owner and goes
    // before it; the logout comes while the database is still there.
    SetModalScript({});
    LoggedPersonInfoForm = nullptr;
    info.reset();
    window.reset();
    UsersManager::Instance().Logout();
    DbFixture::TearDown();
  }

  // Plays the login dialog with the passwords in turn (an empty one cancels), and records the
  // logged-user information shown after a login.
  void script(std::vector<QString> passwords) {
    // The passwords are captured by copy, because the script runs long after this function has
    // returned.
    SetModalScript([this, passwords](QDialog& dialog) -> int {
      if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
        // Counts each showing of the login dialog, cancelled ones included, and picks the
        // password. With {"wrong", "right"} turn 0 types "wrong", turn 1 "right", and a turn 2
        // would cancel, so a login that keeps asking still ends. Reset asked before playing a
        // script from its start.
        const size_t turn = static_cast<size_t>(asked++);
        if (turn >= passwords.size() || passwords[turn].isEmpty()) {
          return QDialog::Rejected;
        }
        // Taken before the name is overwritten, so it shows what the dialog itself held when it
        // opened.
        typedNames.push_back(login->UserNameEdit->text());
        login->UserNameEdit->setText(QStringLiteral("admin"));
        login->PasswordEdit->setText(passwords[turn]);
        return QDialog::Accepted;
      }
      // Compared by address: just the fixture's own form is recorded, and other dialogs are simply
      // accepted.
      if (&dialog == info.get()) {
        shownLogins.push_back(info->LoginLabel->text());
      }
      return QDialog::Accepted;
    });
  }

  // Makes every change of a Users row fail while the table stays readable, as a database that
  // turned read-only under the running program.
  void refuseUsersWrites() {
    // PostgreSQL triggers must call a function, while SQLite takes the statement inline. Both
    // refuse UPDATE only, so rows can still be read and added.
    if (isPostgres()) {
      exec(QStringLiteral("CREATE FUNCTION refuse_users_write() RETURNS trigger LANGUAGE plpgsql AS "
                          "'BEGIN RAISE EXCEPTION ''Users is read-only''; END'"));
      exec(QStringLiteral("CREATE TRIGGER users_read_only BEFORE UPDATE ON Users FOR EACH ROW "
                          "EXECUTE FUNCTION refuse_users_write()"));
    } else {
      exec(QStringLiteral("CREATE TRIGGER users_read_only BEFORE UPDATE ON Users "
                          "BEGIN SELECT RAISE(ABORT, 'Users is read-only'); END"));
    }
  }

  void allowUsersWrites() {
    // PostgreSQL names a trigger per table and needs the ON clause; SQLite does not accept one.
    exec(isPostgres() ? QStringLiteral("DROP TRIGGER users_read_only ON Users")
                      : QStringLiteral("DROP TRIGGER users_read_only"));
    // Dropped after the trigger, which depends on it.
    if (isPostgres()) {
      exec(QStringLiteral("DROP FUNCTION refuse_users_write()"));
    }
  }

  // Lowers the hashing iterations to keep the many logins quick. As a member it is in force before
  // SetUp hashes the first password and until the fixture is destroyed.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
  std::unique_ptr<TMainForm> window;
  std::unique_ptr<TLoggedPersonInfoForm> info;
  int asked = 0;
  QStringList typedNames;
  QStringList shownLogins;
};

TEST_P(LoginTest, WrongPasswordAsksAgainWithoutAMessage) {
  script({QStringLiteral("wrong"), QStringLiteral("right")});
  window->LoginItemClick();
  EXPECT_EQ(asked, 2);
  // The dialog keeps what was typed between the tries.
  EXPECT_EQ(typedNames, (QStringList{QString(), QStringLiteral("admin")}));
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(shownLogins, QStringList{QStringLiteral("admin")});
  EXPECT_EQ(info->AccessRightsLabel->text(), QStringLiteral("Administrator"));
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Administrator Mode: admin"));
}

TEST_P(LoginTest, CancelKeepsTheUserTheModeAndTheOpenWindows) {
  script({QStringLiteral("right")});
  window->LoginItemClick();
  auto* closable = new StubbornChild;
  // This child would close if asked, so finding it open after a cancel proves that no one tried to
  // close it.
  closable->keepOpen = false;
  window->AddMDIChild(closable);
  const QPointer<StubbornChild> open = closable;
  const struct {
    const char* name;
    std::vector<QString> passwords;
  } cancels[] = {{"cancel at once", {QString()}},
                 {"cancel after a wrong password", {QStringLiteral("wrong"), QString()}}};
  for (const auto& c : cancels) {
    SCOPED_TRACE(c.name);
    asked = 0;
    script(c.passwords);
    window->LoginItemClick();
    // Closed windows may be deleted only later by the event loop, which does not run here. Without
    // this a window closed by mistake would still look open to the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One showing for the immediate cancel, two when a wrong password comes first.
    EXPECT_EQ(asked, static_cast<int>(c.passwords.size()));
    EXPECT_TRUE(UsersManager::Instance().IsLoggedIn());
    EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Administrator Mode: admin"));
    ASSERT_FALSE(open.isNull()) << "the window was closed before the login";
    EXPECT_EQ(window->MDIArea()->subWindowList().size(), 1);
  }
  // A login that goes through closes the windows of the user before.
  asked = 0;
  script({QStringLiteral("right")});
  window->LoginItemClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
  EXPECT_TRUE(window->MDIArea()->subWindowList().isEmpty());
}

TEST_P(LoginTest, LogoutShowsNobody) {
  script({QStringLiteral("right")});
  window->LoginItemClick();
  for (const char* name : {"Settings_Action", "BrowseDB_Action", "T_FindPersonAction", "TH_ImportAction",
                           "ViewVisits_Action", "View_GeneralDBInfoAction", "View_StatisticsAction"}) {
    EXPECT_TRUE(window->Action(QString::fromLatin1(name))->isEnabled()) << name;
  }
  for (const char* name : {"Delete_Action", "G_AddAction", "G_RemoveAction", "P_RemoveAction"}) {
    // Switched on by hand, so that finding them disabled below is the work of the logout and not
    // their earlier state.
    window->Action(QString::fromLatin1(name))->setEnabled(true); // as the browser leaves them
  }
  window->Logout1Click();
  for (const char* name : {"Settings_Action", "BrowseDB_Action", "T_FindPersonAction", "TH_ImportAction",
                           "ViewVisits_Action", "View_GeneralDBInfoAction", "View_StatisticsAction",
                           "Delete_Action", "G_AddAction", "G_RemoveAction", "P_RemoveAction"}) {
    EXPECT_FALSE(window->Action(QString::fromLatin1(name))->isEnabled()) << name;
  }
  EXPECT_FALSE(UsersManager::Instance().IsLoggedIn());
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Client Mode: No One Logged"));
  EXPECT_EQ(info->LoginLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info->AccessRightsLabel->text(), QStringLiteral("NONE"));
}

// A user change made by File > Login or Logout while a child refuses to close.
struct RefusalCase {
  const char* name;
  bool loggedInBefore;
  // The command under test, so that login and logout go through the same steps and checks.
  void (TMainForm::*change)();
};

TEST_P(LoginTest, AChildThatStaysOpenStopsTheChangeOfUser) {
  const RefusalCase cases[] = {
      {"login with nobody logged in", false, &TMainForm::LoginItemClick},
      {"login over a logged-in user", true, &TMainForm::LoginItemClick},
      {"logout", true, &TMainForm::Logout1Click},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from nobody logged in. The manager is changed directly here, so the window
    // has to be told through ApplyUserMode.
    UsersManager::Instance().Logout();
    window->ApplyUserMode();
    asked = 0;
    if (c.loggedInBefore) {
      script({QStringLiteral("right")});
      window->LoginItemClick();
      ASSERT_TRUE(UsersManager::Instance().IsLoggedIn());
    }
    const QString panelBefore = window->StatusPanelText(0);
    const bool browseBefore = window->Action(QStringLiteral("BrowseDB_Action"))->isEnabled();
    // A willing child beside the refusing one: a single refusal must be enough to stop the change.
    // Whether this one survives is not checked.
    auto* other = new StubbornChild;
    other->keepOpen = false;
    window->AddMDIChild(other);
    QPointer<StubbornChild> stubborn = new StubbornChild;
    window->AddMDIChild(stubborn);
    testsupport::messages().clear();
    asked = 0;
    shownLogins.clear();
    script({QStringLiteral("right")});

    (window.get()->*c.change)();

    // Decides the expectations: Login shows its dialog once, Logout shows none.
    const bool loginCommand = c.change == &TMainForm::LoginItemClick;
    // The windows are closed only once the password is right, so Login asks it first.
    EXPECT_EQ(asked, loginCommand ? 1 : 0);
    // The logged-user form appears only after a completed login, so nothing may be recorded here.
    EXPECT_TRUE(shownLogins.isEmpty());
    EXPECT_EQ(UsersManager::Instance().IsLoggedIn(), c.loggedInBefore);
    EXPECT_EQ(window->StatusPanelText(0), panelBefore);
    EXPECT_EQ(window->Action(QStringLiteral("BrowseDB_Action"))->isEnabled(), browseBefore);
    ASSERT_FALSE(stubborn.isNull());
    EXPECT_TRUE(window->MDIArea()->subWindowList().contains(stubborn.data()));
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].text,
              QStringLiteral("A window could not be closed, so the user was not changed.\n"
                             "Close that window, then try again."));
    EXPECT_EQ(testsupport::messages().shown[0].caption, QStringLiteral("QEL Trevola"));

    // Once the child lets itself be closed, the same command changes the user.
    stubborn->keepOpen = false;
    testsupport::messages().clear();
    // The script is still installed; starting the count again makes it answer "right" once more.
    asked = 0;
    (window.get()->*c.change)();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stubborn.isNull());
    EXPECT_TRUE(window->MDIArea()->subWindowList().isEmpty());
    EXPECT_TRUE(testsupport::messages().shown.empty());
    // After the repeat a user is logged in exactly when the command was Login, whatever the state
    // before.
    EXPECT_EQ(UsersManager::Instance().IsLoggedIn(), loginCommand);
    EXPECT_EQ(window->StatusPanelText(0), loginCommand ? QStringLiteral("Administrator Mode: admin")
                                                       : QStringLiteral("Client Mode: No One Logged"));
  }
}

TEST_P(LoginTest, AWindowOpenedWhileTheDialogIsUpStopsTheLogin) {
  QPointer<StubbornChild> stubborn;
  SetModalScript([&](QDialog& dialog) -> int {
    if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
      ++asked;
      // The child does not exist when the command starts. The login must therefore look at the
      // windows after the dialog closes, not at a list taken before it.
      stubborn = new StubbornChild; // as a card read opens its visit's window
      window->AddMDIChild(stubborn);
      login->UserNameEdit->setText(QStringLiteral("admin"));
      login->PasswordEdit->setText(QStringLiteral("right"));
      return QDialog::Accepted;
    }
    // Records whatever dialog follows the login dialog; none may, since the login does not go
    // through.
    shownLogins.push_back(dialog.objectName());
    return QDialog::Accepted;
  });
  window->LoginItemClick();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(UsersManager::Instance().IsLoggedIn());
  EXPECT_TRUE(shownLogins.isEmpty());
  ASSERT_FALSE(stubborn.isNull());
  EXPECT_TRUE(window->MDIArea()->subWindowList().contains(stubborn.data()));
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown[0].text.startsWith(
      QStringLiteral("A window could not be closed, so the user was not changed.")));
}

TEST_P(LoginTest, ALoginThatCannotBeRecordedKeepsTheUserAndHisWindowsAndSaysSo) {
  const struct {
    const char* name;
    bool loggedInBefore;
  } cases[] = {{"over a logged-in administrator", true}, {"with nobody logged in", false}};
  // A second user, so that a change of user shows: "admin" or nobody before, "super" after.
  User other;
  other.UserName = QStringLiteral("super");
  other.ID = QStringLiteral("SUPERAAA");
  other.AccessLevel = AccessLevel::Supervisor;
  UsersManager::SetPassword(other, QStringLiteral("right"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(other));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsersManager::Instance().Logout();
    window->ApplyUserMode();
    if (c.loggedInBefore) {
      script({QStringLiteral("right")});
      window->LoginItemClick();
      ASSERT_TRUE(UsersManager::Instance().IsLoggedIn());
    }
    const QString panelBefore = window->StatusPanelText(0);
    auto* child = new StubbornChild;
    child->keepOpen = false;
    window->AddMDIChild(child);
    const QPointer<StubbornChild> open = child;
    // Read anew for each case, because the login that ends the first case has already changed the
    // value.
    const QVariant lastLoginBefore =
        scalar(QStringLiteral("SELECT LastLogin FROM Users WHERE UserName = 'super'"));
    // Comes after the administrator's login above, which has to be recorded normally.
    refuseUsersWrites();
    testsupport::messages().clear();
    asked = 0;
    shownLogins.clear();
    // Types the right password at every showing, so a second showing could only come from treating
    // the failed write like a wrong password.
    SetModalScript([this](QDialog& dialog) -> int {
      if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
        ++asked;
        login->UserNameEdit->setText(QStringLiteral("super"));
        login->PasswordEdit->setText(QStringLiteral("right"));
        return QDialog::Accepted;
      }
      shownLogins.push_back(dialog.objectName());
      return QDialog::Accepted;
    });

    window->LoginItemClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(asked, 1) << "the dialog is not shown again as after a wrong password";
    EXPECT_TRUE(shownLogins.isEmpty());
    User logged;
    // The return value tells whether anybody is logged in, so it must match the state before the
    // attempt.
    EXPECT_EQ(UsersManager::Instance().GetLoggedUser(logged), c.loggedInBefore);
    if (c.loggedInBefore) {
      EXPECT_EQ(logged.UserName, QStringLiteral("admin"));
    }
    EXPECT_EQ(window->StatusPanelText(0), panelBefore);
    ASSERT_FALSE(open.isNull()) << "the windows were closed although the login failed";
    EXPECT_EQ(window->MDIArea()->subWindowList().size(), 1);
    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_EQ(testsupport::messages().shown[0].text,
              QStringLiteral("The login of 'super' could not be recorded in the database, so the user was not "
                             "changed.\nCheck the connection to the database, then try again."));
    EXPECT_EQ(testsupport::messages().shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastLogin FROM Users WHERE UserName = 'super'")), lastLoginBefore);

    // Writable again, the same login goes through and closes the windows.
    allowUsersWrites();
    // The refusal's message is cleared, so the empty list at the end speaks for the second attempt
    // alone. The script set above answers it again.
    testsupport::messages().clear();
    window->LoginItemClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    ASSERT_TRUE(UsersManager::Instance().GetLoggedUser(logged));
    EXPECT_EQ(logged.UserName, QStringLiteral("super"));
    EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Supervisor Mode: super"));
    EXPECT_TRUE(testsupport::messages().shown.empty());
  }
}

// The tests are parameterised by engine and get their instances here. It must stand after the
// fixture is defined.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(LoginTest);

} // namespace
