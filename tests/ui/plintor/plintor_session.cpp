/*
 * Runs the program's own start-up within a test. The database is filled while a data module is
 * briefly connected, then RunPlintor gets hooks in place of the user and of the event loop: a
 * modal script answers the login, and the loop hook plays the test's session and closes the main
 * window. Selecting a person goes through the tree and is confirmed by a counter raised from the
 * browser's messages. The main window is gone once the run returns, so the helpers that reach into
 * it belong inside a session.
 */
#include "plintor_session.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "../main/ui_support.h"
#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/data/users.h"
#include "core/training/cardobservers.h"
#include "ui/history/historylinks.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/mainformnotify.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/startup.h"
#include "ui/plintor/windowopeners.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/trprogramvalidationerror_frm.h"
#include "ui/training/visitobservers.h"

namespace plintortest {

void PlintorSession::SetUp() {
  uitest::CreateDefaultDatabase();
  {
    TDMForm dm;
    DMForm = &dm;
    dm.ConnectToAlias(QStringLiteral("QelDB"));
    uitest::AddAdministratorAndExercise(dm);
    prepareGym();
    // The module is a local of this block, so the global pointer is cleared before it is
    // destroyed.
    DMForm = nullptr;
  }
  // As the program does before its main window exists.
  InstallVisitObservers();
  InstallTrProgramValidationErrorForm();
  InstallWindowOpeners();
}

// The openers, the modal script, the login and the settings outlive a test, so they are reset here
// for the next one in the same process.
void PlintorSession::TearDown() {
  SetBrowserWindowOpeners({});
  SetOpenStoredVisit({});
  SetStatisticsOpener({});
  SetCardObserverInstaller({});
  SetRunWindowsMaker({});
  SetVisitPersonTree(nullptr);
  SetModalScript({});
  UsersManager::Instance().Logout();
  Settings::RestoreDefaults();
  ResetTermination();
}

void PlintorSession::runLoggedIn(const std::function<void()>& session) {
  // The handlers below hold this by reference, so it has to live until RunPlintor has returned.
  bool checksRan = false;
  StartupOptions options;
  options.card = uitest::FakeCardOptions();
  options.beforeLoop = [&] {
    // Stands in for the user at each modal dialog. One that is not foreseen is rejected with a
    // failure, so the run does not hang waiting for an answer.
    SetModalScript([](QDialog& dialog) {
      if (&dialog == LoggedPersonInfoForm)
        return static_cast<int>(QDialog::Accepted); // the welcome after the login
      auto* login = qobject_cast<TLoginForm*>(&dialog);
      if (login == nullptr) {
        ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
        return static_cast<int>(QDialog::Rejected);
      }
      login->UserNameEdit->setText(QStringLiteral("admin"));
      login->PasswordEdit->setText(QStringLiteral("pw"));
      return static_cast<int>(QDialog::Accepted);
    });
    // Connected before the loop hook runs, so that the notice it waits for is not missed.
    QObject::connect(MainForm, &TMainForm::privateMessageHandled,
                     [&](int message) { checksRan = checksRan || message == WM_STARTUP_CHECKS; });
    QObject::connect(DBBrowserForm, &TBaseDBBrowserForm::privateMessageHandled, [this](int message) {
      if (message == WM_TREE_SELECTION)
        ++selectionNotices;
    });
  };
  options.runLoop = [&] {
    (void)QTest::qWaitFor([&] { return checksRan; }, 5000);
    EXPECT_TRUE(checksRan);
    EXPECT_EQ(UsersManager::Instance().GetAccessLevel(), AccessLevel::Administrator);
    // Played after the start-up checks have been waited for, up to 5 seconds, so the session does
    // not overlap with them.
    session();
    MainForm->close();
    return 0;
  };
  EXPECT_EQ(RunPlintor(options), 0);
  EXPECT_EQ(MainForm, nullptr);
}

void PlintorSession::selectPerson(const QString& personID) {
  DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(personID);
  ASSERT_NE(person, nullptr) << personID.toStdString();
  // Setting the current item again would change nothing, so no notice would come and the wait
  // below would run out.
  if (g_DBTreeView->currentItem() == person->Node)
    return;
  // Read before the selection changes, so that an earlier notice does not end the wait: with 3
  // counted so far, it goes on until there are 4.
  const int before = selectionNotices;
  g_DBTreeView->setCurrentItem(person->Node);
  ASSERT_TRUE(QTest::qWaitFor([&] { return selectionNotices > before; }, 5000));
}

QAction* PlintorSession::browserAction(const char* name) {
  return DBBrowserForm->Action(QString::fromLatin1(name));
}

QMdiArea* PlintorSession::area() { return MainForm->MDIArea(); }

void PlintorSession::settle() {
  // Windows given up with deleteLater wait for this event. It is sent by name because
  // processEvents alone may leave such deletions for later.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

} // namespace plintortest
