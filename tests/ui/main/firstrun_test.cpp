// A scripted first run of the program on an empty database: the first administrator, the check
// of the defined exercises, the login, and then the main window in the administrator's mode;
// afterwards a supervisor and a client log in in turn. Pictures of the main window after each
// login go to build/screenshots.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/data/users.h"
#include "platform/inifile.h"
#include "platform/passwordhash.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/editperson_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/startup.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// The main window with a window floating over it, as the screen shows them together.
void SaveWithFloatingWindow(QWidget& main, QWidget& floating, const QString& name) {
  // Grabbing a window draws that window and its children. A floating window is separate, so it has
  // to be painted into the picture afterwards.
  QImage picture = main.grab().toImage();
  QPainter painter(&picture);
  // Turns the screen position into one inside the main window: a floating window at (900, 100)
  // over a main window at (100, 50) is drawn at (800, 50).
  painter.drawPixmap(floating.frameGeometry().topLeft() - main.mapToGlobal(QPoint(0, 0)), floating.grab());
  // The drawing has to be finished before the image is written.
  painter.end();
  picture.save(QDir(testsupport::ScreenshotFolder()).filePath(name + QStringLiteral(".png")));
}

// Lets the real start-up run and plays the user through a script for modal dialogs. Message boxes
// and dialogs are written to one list of steps in the order they appear, so a test can compare the
// whole conversation at once.
class FirstRunTest : public ::testing::Test {
protected:
  // The tree, the modal script, the login, the settings and the termination flag belong to the
  // process and not to this object. The script also points to the fixture, so it must be gone
  // before the fixture is.
  void TearDown() override {
    QELDBTreeView::DestroyInstance();
    SetModalScript({});
    UsersManager::Instance().Logout();
    Settings::RestoreDefaults();
    ResetTermination();
  }

  // The tree of groups and persons of the run, loaded, as the source of the main window's
  // selected names (made here when the start-up has not made it).
  static void attachTree(QWidget& panel) {
    // A tree that exists already is used as it is; only one made here has to be loaded.
    if (g_DBTreeView == nullptr) {
      QELDBTreeView::Instance(&panel)->LoadTree();
    }
    // MainForm is used without a check, so this may be called only after the start-up has made the
    // main window.
    MainForm->SetSelectionSource(g_DBTreeView);
  }

  // The boxes shown since the last note, in order.
  void noteMessages() {
    const auto& shown = testsupport::messages().shown;
    // The position is kept between calls, so no box is noted twice: with three boxes shown and one
    // already noted, two texts are added. This relies on the list of boxes only growing during a
    // test.
    for (; noted < shown.size(); ++noted) {
      steps.push_back(shown[noted].text);
    }
  }

  // Plays the user: the administrator dialog gets a person and a login, the login dialog the
  // login of `loginName`, the logged-user information is read and closed.
  int playDialog(QDialog& dialog) {
    // Boxes shown before this dialog are noted first, which keeps the steps in their true order.
    noteMessages();
    if (auto* editor = qobject_cast<TEditPersonForm*>(&dialog)) {
      steps.push_back(QStringLiteral("administrator dialog"));
      auto* level = editor->findChild<QRadioButton*>(QStringLiteral("AccessLevelAdministrator"));
      // While there is no administrator the dialog must offer just that level: it is already
      // chosen and the supervisor level is disabled.
      EXPECT_TRUE(level != nullptr && level->isChecked());
      auto* supervisor = editor->findChild<QRadioButton*>(QStringLiteral("AccessLevelSupervisor"));
      EXPECT_TRUE(supervisor != nullptr && !supervisor->isEnabled());
      // A missing field is reported by name and then passed over, so the run goes on and later
      // checks can still tell more.
      const auto type = [editor](const char* name, const QString& text) {
        auto* edit = editor->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        if (edit != nullptr) {
          edit->setText(text);
        }
      };
      type("FirstNameEdit", QStringLiteral("Aino"));
      type("LastNameEdit", QStringLiteral("Virtanen"));
      editor->findChild<QRadioButton*>(QStringLiteral("FemaleRadioButton"))->click();
      type("EditLoginName", QStringLiteral("aino"));
      type("EditPassword", QStringLiteral("first secret"));
      type("EditConfirmPassword", QStringLiteral("first secret"));
      // A real click on OK runs the dialog's own checks and saving. The result handed back is
      // therefore the dialog's own, not one assumed by the script.
      editor->findChild<QPushButton*>(QStringLiteral("OKBitBtn"))->click();
      // Boxes raised by the click are noted at once, before those of the next step.
      noteMessages();
      return editor->result();
    }
    if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
      steps.push_back(QStringLiteral("login dialog"));
      // Here the fields are filled in and the dialog is reported as accepted without clicking its
      // button.
      login->UserNameEdit->setText(loginName);
      login->PasswordEdit->setText(loginPassword);
      return QDialog::Accepted;
    }
    if (&dialog == LoggedPersonInfoForm) {
      steps.push_back(QStringLiteral("logged user information"));
      // The texts are copied while the dialog is open, for the test to compare after it has
      // closed.
      shownInfo = {LoggedPersonInfoForm->LoginLabel->text(), LoggedPersonInfoForm->UserNameLabel->text(),
                   LoggedPersonInfoForm->GroupLabel->text(), LoggedPersonInfoForm->AccessRightsLabel->text(),
                   LoggedPersonInfoForm->LastLoginLabel->text()};
      return QDialog::Accepted;
    }
    // A dialog the script does not know is noted by its object name and cancelled, so an
    // unexpected one shows up in the steps. The settings dialog of the first run takes this path.
    steps.push_back(dialog.objectName());
    return QDialog::Rejected;
  }

  // Logs in through File > Login after a logout and waits for the tree's notice to reach the
  // status bar.
  void switchUser(const QString& name, const QString& password) {
    MainForm->findChild<QAction*>(QStringLiteral("Logout1"))->trigger();
    // The name and password have to be in place before the login action is triggered, because the
    // login dialog is played while trigger() is still running.
    loginName = name;
    loginPassword = password;
    // Dropping the earlier steps leaves just those of this login to compare.
    steps.clear();
    MainForm->findChild<QAction*>(QStringLiteral("LoginItem"))->trigger();
    QCoreApplication::sendPostedEvents();
  }

  static bool enabled(const char* action) {
    return MainForm->Action(QString::fromLatin1(action))->isEnabled();
  }

  // Writes a person and a login straight through the data module and the user manager. The tree
  // does not learn of them here, so the caller has to load it again before that person logs in.
  static void addMember(const QString& groupID, const QString& groupName, const QString& personID,
                        const QString& first, const QString& last, const QString& login, AccessLevel level) {
    QELDB::GroupInfo group;
    group.ID = groupID;
    group.Name = groupName;
    // The tree knows groups from its last load. A second member of a newly added group therefore
    // needs a reload in between, or the group would be inserted again.
    if (g_DBTreeView->FindGroupItem(groupID) == nullptr) {
      DMForm->InsertGroup(group);
    }
    QELDB::PersonInfo person;
    person.ID = personID;
    person.GroupID = groupID;
    person.FirstName = first;
    person.LastName = last;
    person.Sex = QStringLiteral("F");
    DMForm->InsertPerson(person);
    User user;
    user.ID = personID;
    user.UserName = login;
    user.AccessLevel = level;
    // The password has to be set in the record before the record is added.
    UsersManager::SetPassword(user, QStringLiteral("pw"));
    // A failed ASSERT leaves this function but not its caller, so the run would go on and fail at
    // that person's login.
    ASSERT_TRUE(UsersManager::Instance().AddUser(user));
  }

  // Lowers the cost of password hashing for as long as the fixture lives; the run sets and checks
  // several passwords.
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
  QStringList steps;
  size_t noted = 0;
  // The same login that the script types into the administrator dialog, so the first login uses
  // the account just made. Both places must be changed together.
  QString loginName = QStringLiteral("aino");
  QString loginPassword = QStringLiteral("first secret");
  QStringList shownInfo;
};

TEST_F(FirstRunTest, EmptyDatabaseAdministratorExercisesLoginThenEachLevelsMainWindow) {
  uitest::CreateDefaultDatabase();
  {
    // The tool bars as an installation lays them out, so the pictures show the actions.
    platform::IniFile ini(Settings::IniFileName(), platform::IniEncoding::Utf8,
                          platform::IniFile::SaveMode::OnUpdate);
    for (const char* bar : {"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                            "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}) {
      ini.writeInteger(bar, "Visible", 1);
    }
    // With SaveMode::OnUpdate the values are written when this is called. It has to happen before
    // RunPlintor starts, as the main window is made there.
    ini.updateFile();
  }
  bool checksRan = false;
  StartupOptions options;
  options.card = uitest::FakeCardOptions();
  // Declared outside the callbacks so that it lives through the whole run; the tree may be made
  // with it as parent.
  QWidget treePanel;
  // Runs once the main window exists and before the start-up checks. The script must be set by
  // then, or the first modal dialog would wait for a user who is not there.
  options.beforeLoop = [&] {
    attachTree(treePanel);
    // Stays true once the message has been seen; messages handled later do not reset it.
    QObject::connect(MainForm, &TMainForm::privateMessageHandled,
                     [&](int message) { checksRan = checksRan || message == WM_STARTUP_CHECKS; });
    SetModalScript([this](QDialog& dialog) { return playDialog(dialog); });
  };
  // Stands in for the program's event loop. The start-up checks arrive as a posted message, so the
  // wait comes first, for ten seconds at most, and the rest of the session is then played in
  // order. The value returned is the result of the loop.
  options.runLoop = [&] {
    (void)QTest::qWaitFor([&] { return checksRan; }, 10000);
    EXPECT_TRUE(checksRan);
    // Picks up boxes that were shown after the last dialog and so were not noted by one.
    noteMessages();
    // The tree announces its selection by a posted notice, and the status bar shows the names only
    // after that has been delivered.
    QCoreApplication::sendPostedEvents();
    // The missing administrator is dealt with before the missing exercises, and the login comes
    // last. Cancelling the settings dialog must not stop the login from being offered.
    EXPECT_EQ(steps,
              (QStringList{
                  QStringLiteral("There is no Administrator in the System.\nIn Order to Create One, "
                                 "Application will Prompt You with Proper Form..."),
                  QStringLiteral("administrator dialog"),
                  QStringLiteral("Program discovered no Defined Exercises.\nThis is probably the first "
                                 "time Application runs. Please check Settings..."),
                  QStringLiteral("DBSettingsForm"),
                  QStringLiteral("login dialog"),
                  QStringLiteral("logged user information"),
              }));
    EXPECT_FALSE(TerminationRequested());
    EXPECT_TRUE(UsersManager::Instance().AdministratorExists());
    // The administrator's person is the tree's selection, in the group made for it.
    EXPECT_EQ(shownInfo, (QStringList{QStringLiteral("aino"), QStringLiteral("Virtanen Aino"),
                                      QStringLiteral("Administrators"), QStringLiteral("Administrator"),
                                      QStringLiteral("NONE")}));
    EXPECT_EQ(MainForm->StatusPanelText(0), QStringLiteral("Administrator Mode: aino"));
    EXPECT_EQ(MainForm->StatusPanelText(2), QStringLiteral("Administrators | Virtanen Aino"));
    for (const char* action :
         {"Settings_Action", "ViewVisits_Action", "T_FindPersonAction", "BrowseDB_Action", "TH_ImportAction",
          "View_GeneralDBInfoAction", "View_StatisticsAction"}) {
      EXPECT_TRUE(enabled(action)) << action;
    }
    uitest::SaveScreenshot(*MainForm, QStringLiteral("main_window_administrator"));

    // The browser counts the administrator's group and person from the start.
    if (DBBrowserForm == nullptr) {
      // An ASSERT returns without a value and cannot be used in a callback that returns int, so
      // the failure is recorded and the callback left by hand.
      ADD_FAILURE() << "no database browser";
      return 1;
    }
    EXPECT_EQ(DBBrowserForm->StatusPanelText(2), QStringLiteral("Groups: 1"));
    EXPECT_EQ(DBBrowserForm->StatusPanelText(3), QStringLiteral("Persons: 1"));
    // Shown for the first time, it stands at the right of the client area and leaves the menu bar
    // and the tool bars free.
    MainForm->Action(QStringLiteral("BrowseDB_Action"))->trigger();
    // The window's place and frame are final once it is on the screen, so the geometry is read
    // after this.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(DBBrowserForm));
    QCoreApplication::processEvents();
    const QRect browser = DBBrowserForm->frameGeometry();
    // Gives a widget's rectangle in screen coordinates, the ones the browser's frame is given in;
    // without this the rectangles could not be compared.
    const auto onScreen = [](const QWidget* widget) {
      return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    EXPECT_FALSE(browser.intersects(onScreen(MainForm->menuBar())));
    for (const QToolBar* bar : MainForm->findChildren<QToolBar*>()) {
      // A hidden tool bar takes no room on the screen, so its rectangle says nothing about
      // overlapping.
      if (bar->isVisible()) {
        EXPECT_FALSE(browser.intersects(onScreen(bar))) << bar->objectName().toStdString();
      }
    }
    const QRect client = onScreen(MainForm->MDIArea());
    // The browser must stand flush with the top right corner of the client area, not just
    // somewhere within it.
    EXPECT_EQ(browser.right(), client.right());
    EXPECT_EQ(browser.top(), client.top());
    SaveWithFloatingWindow(*MainForm, *DBBrowserForm, QStringLiteral("main_window_with_browser"));
    DBBrowserForm->close();

    // Staff and members join; each logs in in turn.
    addMember(QStringLiteral("STAFFGRP"), QStringLiteral("Staff"), QStringLiteral("SUPERVIS"),
              QStringLiteral("Anna"), QStringLiteral("Aho"), QStringLiteral("anna"), AccessLevel::Supervisor);
    addMember(QStringLiteral("MEMBERSG"), QStringLiteral("Members"), QStringLiteral("CLIENTPE"),
              QStringLiteral("Carl"), QStringLiteral("Berg"), QStringLiteral("carl"), AccessLevel::Client);
    // The new persons were written past the tree. It has to be loaded again, because the status
    // bar takes its group and person from the tree's selection.
    g_DBTreeView->LoadTree();

    switchUser(QStringLiteral("anna"), QStringLiteral("pw"));
    // A later login brings no administrator dialog and no exercise check; those belong to the
    // start-up alone.
    EXPECT_EQ(steps,
              (QStringList{QStringLiteral("login dialog"), QStringLiteral("logged user information")}));
    EXPECT_EQ(MainForm->StatusPanelText(0), QStringLiteral("Supervisor Mode: anna"));
    EXPECT_EQ(MainForm->StatusPanelText(2), QStringLiteral("Staff | Aho Anna"));
    for (const char* action :
         {"ViewVisits_Action", "T_FindPersonAction", "BrowseDB_Action", "TH_ImportAction"}) {
      EXPECT_TRUE(enabled(action)) << action;
    }
    // The three actions that a supervisor loses compared with the administrator; the four above
    // stay enabled.
    for (const char* action : {"Settings_Action", "View_GeneralDBInfoAction", "View_StatisticsAction"}) {
      EXPECT_FALSE(enabled(action)) << action;
    }
    uitest::SaveScreenshot(*MainForm, QStringLiteral("main_window_supervisor"));

    switchUser(QStringLiteral("carl"), QStringLiteral("pw"));
    EXPECT_EQ(MainForm->StatusPanelText(0), QStringLiteral("Client Mode: carl"));
    EXPECT_EQ(MainForm->StatusPanelText(2), QStringLiteral("Members | Berg Carl"));
    // The last login reads NONE because this account was made a moment ago and has not been used
    // before.
    EXPECT_EQ(shownInfo,
              (QStringList{QStringLiteral("carl"), QStringLiteral("Berg Carl"), QStringLiteral("Members"),
                           QStringLiteral("Client"), QStringLiteral("NONE")}));
    // The seven actions checked for the administrator, and four that delete, add or remove, are
    // all closed to a client.
    for (const char* action :
         {"Settings_Action", "ViewVisits_Action", "T_FindPersonAction", "BrowseDB_Action", "TH_ImportAction",
          "View_GeneralDBInfoAction", "View_StatisticsAction", "Delete_Action", "G_AddAction",
          "G_RemoveAction", "P_RemoveAction"}) {
      EXPECT_FALSE(enabled(action)) << action;
    }
    uitest::SaveScreenshot(*MainForm, QStringLiteral("main_window_client"));
    // The main window is closed before the callback returns, as a user would end the session.
    MainForm->close();
    return 0;
  };
  EXPECT_EQ(RunPlintor(options), 0);
}

TEST_F(FirstRunTest, CancellingTheFirstAdministratorEndsTheProgram) {
  uitest::CreateDefaultDatabase();
  bool loopRan = false;
  StartupOptions options;
  options.card = uitest::FakeCardOptions();
  QWidget treePanel;
  options.beforeLoop = [&] {
    attachTree(treePanel);
    // Every dialog is noted by its class name and cancelled, so the steps would also show any
    // dialog that came after the first.
    SetModalScript([this](QDialog& dialog) {
      noteMessages();
      steps.push_back(dialog.metaObject()->className());
      return static_cast<int>(QDialog::Rejected);
    });
  };
  options.runLoop = [&] {
    loopRan = true;
    (void)QTest::qWaitFor([] { return TerminationRequested(); }, 10000);
    // The last box comes after the dialog was cancelled, so it is still to be noted here.
    noteMessages();
    return 0;
  };
  // The callback returned 0, yet the program must report failure: the request to terminate counts,
  // not the result of the loop.
  EXPECT_NE(RunPlintor(options), 0);
  // The administrator check happens inside the loop, so the loop is entered even in a run that is
  // bound to fail.
  EXPECT_TRUE(loopRan);
  EXPECT_EQ(steps, (QStringList{QStringLiteral("There is no Administrator in the System.\nIn Order to Create "
                                               "One, Application will Prompt You with Proper Form..."),
                                QStringLiteral("TEditPersonForm"),
                                QStringLiteral("Failed to Create Administrator in the System!\nApplication "
                                               "will Terminate...")}));
  // An ASSERT, because reading the last element of an empty list in the next line would be
  // undefined.
  ASSERT_FALSE(testsupport::messages().shown.empty());
  EXPECT_EQ(testsupport::messages().shown.back().icon, platform::MsgIcon::Error);
}

} // namespace
