// The main window opens the program settings dialog and the one Find Person window.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <memory>

#include "core/config/settings.h"
#include "support/test_env.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/findperson_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// Triggers main window actions on a real, shown window and looks at what they open. The modal
// dialog is answered by a script that notes what it was given, while the Find Person window is
// followed through its single shared instance. Script and settings are global, so they are put
// back after each test.
class MainFormOpenersTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<TMainForm>(uitest::FakeCardOptions());
    window->resize(1000, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The script holds references to locals of a test that has ended, so it goes before the window
    // does.
    SetModalScript({});
    window.reset();
    Settings::RestoreDefaults();
  }
  std::unique_ptr<TMainForm> window;
};

TEST_F(MainFormOpenersTest, SettingsRunsTheSettingsDialogModally) {
  QString shown;
  SetModalScript([&](QDialog& dialog) {
    shown = QString::fromLatin1(dialog.metaObject()->className());
    EXPECT_EQ(dialog.parentWidget(), window.get());
    // Ends the dialog without a user; had none run, the class name noted would stay empty and the
    // comparison below would fail.
    return int(QDialog::Rejected);
  });
  QAction* settings = window->Action(QStringLiteral("Settings_Action"));
  settings->setEnabled(true); // as for an administrator
  settings->trigger();
  EXPECT_EQ(shown, QStringLiteral("TDBSettingsForm"));
}

TEST_F(MainFormOpenersTest, FindPersonOpensOneWindowAtTheTopLeftAndBringsItBack) {
  QAction* find = window->Action(QStringLiteral("T_FindPersonAction"));
  find->setEnabled(true);
  find->trigger();
  // Turns null if the window is destroyed, so the later comparisons cannot pass on a dangling
  // pointer.
  QPointer<TFindPersonForm> first = TFindPersonForm::Instance();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->pos(), QPoint(0, 0));
  EXPECT_EQ(window->ActiveMDIChild(), first.data());
  first->move(40, 30);
  find->trigger();
  EXPECT_EQ(TFindPersonForm::Instance(), first.data());
  EXPECT_EQ(window->MDIArea()->subWindowList().size(), 1);
  EXPECT_EQ(window->ActiveMDIChild(), first.data());
}

} // namespace
