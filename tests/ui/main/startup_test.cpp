// The start-up routine in-process: a database that cannot be opened, and a scripted first
// start on the default database that saves a picture of every window it opens.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include "core/config/machinesingym.h"
#include "core/config/registryprefs.h"
#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/data/users.h"
#include "platform/inifile.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "ui/main/about_frm.h"
#include "ui/main/activemachines_frm.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/generaldbinfo_frm.h"
#include "ui/main/infomessage_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/splash_frm.h"
#include "ui/main/startup.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// Runs RunPlintor inside the test process and steers it through the two hooks in StartupOptions.
// In the failing cases neither hook may run, one error box must be recorded and the global form
// pointers must be null afterwards. In the working case beforeLoop checks the splash and connects
// to the main window's signal, then runLoop plays a user's session and closes MainForm, after
// which RunPlintor returns 0. The tests share the global form pointers, the modal script, the
// settings and the termination flag with the program, so the order of setting and clearing them
// matters.
void setPreferredAlias(const QString& alias) {
  platform::Registry registry(platform::RegistryScope::Machine);
  // A failed ASSERT_TRUE leaves only this helper: the calling test carries on without the alias
  // having been written.
  ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
  registry.writeString(QStringLiteral("OptionalAlias"), alias);
}

class StartupTest : public ::testing::Test {
protected:
  // The modal script, settings and termination flag live outside the fixture, so without this
  // reset the next test would inherit them.
  void TearDown() override {
    SetModalScript({});
    Settings::RestoreDefaults();
    ResetTermination();
  }
};

struct FailureCase {
  const char* name;
  const char* alias;
  // When true, the alias is registered first but its file is never created; when false, the test
  // registers nothing and only the preferred name is set.
  bool registerMissingFile;
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, DatabaseThatCannotBeOpenedShowsOneBoxAndReturns) {
  if (GetParam().registerMissingFile) {
    platform::DbAlias alias;
    alias.name = QString::fromLatin1(GetParam().alias);
    // The test makes no file at this path, so the name is known while the database behind it is
    // absent. This differs from the UnknownAlias case, where the test does not write the name
    // either.
    alias.path = testsupport::folders().scratch + QStringLiteral("/gone.sqlite");
    platform::writeAlias(alias);
  }
  setPreferredAlias(QString::fromLatin1(GetParam().alias));
  bool loopRan = false;
  bool windowsMade = false;
  StartupOptions options;
  options.card = uitest::FakeCardOptions();
  // Both hooks capture locals by reference, which holds because RunPlintor returns before the
  // flags go out of scope.
  options.beforeLoop = [&] { windowsMade = true; };
  options.runLoop = [&] {
    loopRan = true;
    return 0;
  };
  EXPECT_NE(RunPlintor(options), 0);
  EXPECT_FALSE(loopRan);
  EXPECT_FALSE(windowsMade);
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(SplashForm, nullptr);
  EXPECT_FALSE(CardControl::Exists());
  const auto& shown = testsupport::messages().shown;
  // An ASSERT, because shown[0] is read below and would be out of range on an empty list. On
  // failure the texts of all recorded boxes are printed.
  ASSERT_EQ(shown.size(), 1u) << testsupport::messages().texts().join(" / ").toStdString();
  EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(shown[0].caption, QStringLiteral("QEL Trevola"));
  // Only the beginning and the end are compared, so the text after "Alias: " may differ from case
  // to case.
  EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Cannot Connect to QEL Database!\nAlias: ")));
  EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("\nApplication will Terminate.")));
}

INSTANTIATE_TEST_SUITE_P(Databases, StartupFailureTest,
                         ::testing::Values(FailureCase{"UnknownAlias", "NoSuchAlias", false},
                                           FailureCase{"MissingFile", "GoneDB", true},
                                           FailureCase{"NoPreferredAlias", "", false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           // This name becomes the last part of the test's full name, such as
                           // ".../UnknownAlias". GoogleTest needs it to be unique and made of
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A database that has been used before: an administrator exists and an exercise is defined, so
// the start-up checks go straight to the login.
void prepareUsedDatabase() {
  TDMForm dm;
  DMForm = &dm;
  dm.ConnectToAlias(QStringLiteral("QelDB"));
  uitest::AddAdministratorAndExercise(dm);
  // The global must be cleared before dm is destroyed at the closing brace, or RunPlintor would
  // start with a dangling pointer.
  DMForm = nullptr;
}

// Runs the loop until the main window has run its start-up checks.
void waitForStartupChecks(bool& done) {
  (void)QTest::qWaitFor([&] { return done; }, 5000);
}

TEST_F(StartupTest, FirstStartOnTheDefaultDatabase) {
  // The database has to exist before prepareUsedDatabase can connect to its alias and fill it.
  uitest::CreateDefaultDatabase();
  prepareUsedDatabase();
  {
    // The tool-bar layout that an installation writes.
    platform::IniFile ini(Settings::IniFileName(), platform::IniEncoding::Utf8,
                          platform::IniFile::SaveMode::OnUpdate);
    // Starting at 11 and growing by 150, the five bars get left positions 11, 161, 311, 461 and
    // 611, all with top 2.
    int left = 11;
    for (const char* bar : {"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                            "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}) {
      ini.writeInteger(bar, "Visible", 1);
      ini.writeInteger(bar, "Left", left);
      ini.writeInteger(bar, "Top", 2);
      left += 150;
    }
    // The values must be in the file before RunPlintor starts, since the test checks them there
    // again after the run.
    ini.updateFile();
  }
  bool checksRan = false;
  StartupOptions options;
  options.card = uitest::FakeCardOptions();
  options.beforeLoop = [&] {
    // If this fails, only the hook is left: the modal script and the signal connection below would
    // then not be set up.
    ASSERT_NE(SplashForm, nullptr);
    EXPECT_TRUE(SplashForm->isVisible());
    EXPECT_EQ(SplashForm->Operation(), QStringLiteral("Initialization OK."));
    uitest::SaveScreenshot(*SplashForm, QStringLiteral("splash"));
    // The login that the start-up checks offer is cancelled.
    SetModalScript([](QDialog& dialog) {
      EXPECT_NE(qobject_cast<TLoginForm*>(&dialog), nullptr) << dialog.objectName().toStdString();
      return static_cast<int>(QDialog::Rejected);
    });
    // Connected before the loop starts so that the message cannot be missed. The "checksRan ||"
    // makes the flag stick: once WM_STARTUP_CHECKS has set it, a later message with another number
    // leaves it true.
    QObject::connect(MainForm, &TMainForm::privateMessageHandled,
                     [&](int message) { checksRan = checksRan || message == WM_STARTUP_CHECKS; });
  };
  // The user's part, played while the loop would run.
  const auto session = [&] {
    // No real event loop runs in this test, so this wait is what lets posted events reach the main
    // window. It gives up after five seconds, and the next line then reports the failure.
    waitForStartupChecks(checksRan);
    EXPECT_TRUE(checksRan);
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_EQ(MainForm->StatusPanelText(0), QStringLiteral("Client Mode: No One Logged"));
    EXPECT_FALSE(MachineMap.empty());
    EXPECT_TRUE(CardControl::Exists());
    // The database was connected by the browser, which stays hidden until asked for.
    ASSERT_NE(DBBrowserForm, nullptr);
    EXPECT_EQ(DBBrowserForm->Tree(), g_DBTreeView);
    EXPECT_EQ(DBBrowserForm->StatusPanelText(0), QStringLiteral("DB: QelDB"));
    EXPECT_FALSE(DBBrowserForm->isVisible());

    // The splash goes by itself about two seconds after the window showed.
    (void)QTest::qWaitFor([] { return SplashForm == nullptr || !SplashForm->isVisible(); }, 4000);
    // Either outcome counts: the splash object is gone and its pointer null, or it still exists
    // but is hidden.
    EXPECT_TRUE(SplashForm == nullptr || !SplashForm->isVisible());

    // Triggered twice on purpose: each trigger must open another window, hence the two children
    // expected below.
    MainForm->Action(QStringLiteral("ViewActiveMachines_Action"))->trigger();
    MainForm->Action(QStringLiteral("ViewActiveMachines_Action"))->trigger();
    const QList<QMdiSubWindow*> children = MainForm->MDIArea()->subWindowList();
    EXPECT_EQ(children.size(), 2);
    for (QMdiSubWindow* child : children) {
      auto* machines = qobject_cast<TActiveMachinesForm*>(child);
      // A wrong child is reported and passed over, so the remaining children are still checked and
      // the null pointer is not used.
      if (machines == nullptr) {
        ADD_FAILURE() << "an MDI child that is not the machines window";
        continue;
      }
      EXPECT_EQ(machines->ActiveMachinesListView->topLevelItemCount(), static_cast<int>(MachineMap.size()));
      EXPECT_EQ(machines->ActiveMachinesListView->currentItem(),
                machines->ActiveMachinesListView->topLevelItem(0));
      EXPECT_TRUE(machines->PictureShown());
      EXPECT_FALSE(machines->DescriptionMemo->toPlainText().isEmpty());
    }
    children.back()->showMaximized();
    uitest::SaveScreenshot(*MainForm, QStringLiteral("active_machines"));
    MainForm->MDIArea()->closeAllSubWindows();
    // Qt holds back deferred deletions until control returns to a suitable event loop. Sending
    // them here removes closed windows that await deletion before the main window is pictured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    uitest::SaveScreenshot(*MainForm, QStringLiteral("main_window"));

    // Replaces the script that only cancelled the login. From here on each dialog is shown,
    // pictured under its object name and then answered without a user.
    SetModalScript([](QDialog& dialog) {
      dialog.show();
      (void)QTest::qWaitForWindowExposed(&dialog);
      uitest::SaveScreenshot(dialog, dialog.objectName());
      if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
        // The typed name and password serve the picture only. The dialog is answered with
        // Rejected, so the status panel must still say that no one is logged in.
        login->UserNameEdit->setText(QStringLiteral("nobody"));
        login->PasswordEdit->setText(QStringLiteral("wrong"));
        uitest::SaveScreenshot(dialog, QStringLiteral("login_typed"));
        dialog.hide();
        return static_cast<int>(QDialog::Rejected);
      }
      dialog.hide();
      return static_cast<int>(QDialog::Accepted);
    });
    MainForm->findChild<QAction*>(QStringLiteral("About1"))->trigger();
    EXPECT_TRUE(AboutBox->Version->text().startsWith(QStringLiteral("Version: 2.4")));
    MainForm->findChild<QAction*>(QStringLiteral("LoginItem"))->trigger();
    EXPECT_EQ(MainForm->StatusPanelText(0), QStringLiteral("Client Mode: No One Logged"));

    // This dialog and the message form below are locals with MainForm as parent. They are
    // destroyed when the session returns, before MainForm closes; if the parent went first, it
    // would try to delete objects on the stack.
    TGenralDBInfoForm info(MainForm);
    EXPECT_FALSE(TerminationRequested());
    RunModal(info);
    // Rows 0 to 3 are read below. If the count is wrong, the rest of the session is skipped, but
    // runLoop still closes the main window.
    ASSERT_EQ(info.DBInfoListView->topLevelItemCount(), 4);
    EXPECT_EQ(info.DBInfoListView->topLevelItem(0)->text(1), QStringLiteral("QelDB"));
    // The default database lies in the user's data folder, which the dialog shows as its location.
    EXPECT_EQ(info.DBInfoListView->topLevelItem(2)->text(1), testsupport::folders().dataDir);
    EXPECT_EQ(info.DBInfoListView->topLevelItem(3)->text(1), QStringLiteral("SQLite"));

    TInfoMessageForm message(MainForm);
    message.Label->setText(QStringLiteral("Deleting the visit..."));
    RunModal(message);
    LoggedPersonInfoForm->SetDialogMode(true);
    RunModal(*LoggedPersonInfoForm);
  };
  // GoogleTest's ASSERT macros need a function that returns void, so the session is a lambda of
  // its own and this one, which returns int, calls it.
  options.runLoop = [&] {
    session();
    MainForm->close();
    return 0;
  };
  EXPECT_EQ(RunPlintor(options), 0);
  // By the time RunPlintor returns, it must have cleared every one of these globals, not merely
  // hidden the windows.
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(DMForm, nullptr);
  EXPECT_EQ(DBBrowserForm, nullptr);
  EXPECT_EQ(g_DBTreeView, nullptr);
  EXPECT_FALSE(CardControl::Exists());
  EXPECT_TRUE(testsupport::messages().shown.empty())
      << testsupport::messages().texts().join(" / ").toStdString();
  const platform::IniFile ini(Settings::IniFileName());
  for (const char* bar : {"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                          "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}) {
    // The default of -1 tells a lost entry from a stored 0, so the run must have kept the 1
    // written before the start.
    EXPECT_EQ(ini.readInteger(bar, "Visible", -1), 1) << bar;
  }
}

} // namespace
