// The main window on real widgets: its actions, the shared actions on the active child, the
// private messages, the Insert Exercise drop-down, the status bar and help.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/db.h"
#include "platform/report_printer.h"
#include "support/test_env.h"
#include "ui/main/basemdi_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/help_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/main/mdiclient.h"
#include "ui/main/programicon.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

// Runs the main window with real child windows and follows what users and children cause in it:
// action states, status texts, menus, cursors and help pages. Test children record the action bits
// they receive, and the fixture records the private messages the window has handled, so that tests
// can wait for posted ones before checking results. Several collaborators are global, such as the
// modal script, the statistics opener and the help window, and have to be released before the
// locals they refer to are gone. The last tests need no main window and cover help pages and the
// placing of the background picture.
class Child : public TBaseMDIForm {
public:
  explicit Child(int mask) : TBaseMDIForm(nullptr, mask) { resize(240, 160); }
  void ExecuteMDIAction(int bit) override { executed.push_back(bit); }
  std::vector<int> executed;
};

class MainFormTest : public ::testing::Test {
protected:
  // Connects before the window is shown and the event loop runs, so that the start-up messages are
  // recorded too. Tests therefore begin with the start-up checks done.
  void SetUp() override {
    window = std::make_unique<TMainForm>(uitest::FakeCardOptions());
    QObject::connect(window.get(), &TMainForm::privateMessageHandled,
                     [this](int message) { handled.push_back(message); });
    window->resize(1000, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitFor(WM_STARTUP_CHECKS);
    // What the start-up posted besides is handled before a test posts its own.
    QCoreApplication::sendPostedEvents(window.get());
    // Both records are cleared together because waiting compares them. If the start-up wait stayed
    // counted while the handled list was empty, the next wait for that message would expect two
    // and time out after one.
    handled.clear();
    waited.clear();
  }
  void TearDown() override {
    window.reset();
    // The help window is reached through a global and not through the main window, so it is closed
    // here to keep a page opened by one test from satisfying the next.
    CloseHelp();
  }
  // Runs the event loop until the window has handled one more posted message of that number
  // than the test waited for before.
  void waitFor(int message) {
    // A new map entry starts at zero, so the first wait for a message expects one and the second
    // expects two. A message already waited for cannot satisfy the next wait, while one handled
    // before the wait began still counts.
    const long expected = ++waited[message];
    const auto count = [&] { return std::count(handled.begin(), handled.end(), message); };
    (void)QTest::qWaitFor([&] { return count() >= expected; }, 5000);
    // A failed assertion leaves this helper but not the calling test, which goes on to its own
    // checks.
    ASSERT_GE(count(), expected) << message;
  }
  Child* addChild(int mask) {
    // Created without a parent and handed to the window, with which it is destroyed unless it was
    // closed before. Tests must not delete the returned pointer.
    auto* child = new Child(mask);
    window->AddMDIChild(child);
    return child;
  }
  bool enabled(const char* name) const { return window->Action(QString::fromLatin1(name))->isEnabled(); }

  std::vector<int> handled;
  std::map<int, long> waited;
  std::unique_ptr<TMainForm> window;
};

TEST_F(MainFormTest, EveryNamedActionExistsUnderItsName) {
  for (const char* name : {"Print_Action",
                           "Export_Action",
                           "Delete_Action",
                           "Write_To_Card_Action",
                           "Save_To_DB_Action",
                           "PrintPreview_Action",
                           "AddNewTrProgram_Action",
                           "DeleteTrProgramAction",
                           "RenameTrProgramAction",
                           "SaveTrProgramAction",
                           "RefreshInsertExMenuAction",
                           "CopyTrProgramAction",
                           "PasteTrProgramAction",
                           "ViewVisits_Action",
                           "Settings_Action",
                           "BrowseDB_Action",
                           "ViewActiveMachines_Action",
                           "PrintSetupAction",
                           "View_FileDatabaseTBAction",
                           "View_PersonTBAction",
                           "View_GroupTBAction",
                           "View_TrainingSpecTBAction",
                           "View_VisitsTBAction",
                           "View_GeneralDBInfoAction",
                           "View_StatisticsAction",
                           "EditCut_Action",
                           "EditCopy_Action",
                           "EditPaste_Action",
                           "G_AddAction",
                           "G_RemoveAction",
                           "G_ViewAction",
                           "P_AddAction",
                           "P_RemoveAction",
                           "P_ViewAction",
                           "P_TrInfoAction",
                           "P_TrHistAction",
                           "T_FindPersonAction",
                           "TH_ImportAction"}) {
    const QAction* action = window->findChild<QAction*>(QString::fromLatin1(name));
    // Expects instead of asserting, so one run reports all missing names.
    EXPECT_NE(action, nullptr) << name;
  }
  EXPECT_EQ(window->windowTitle(), QStringLiteral("QEL Trevola"));
  EXPECT_NE(window->findChild<QToolButton*>(QStringLiteral("InsertExToolButton")), nullptr);
  EXPECT_NE(window->findChild<QStatusBar*>(QStringLiteral("MainStatusBar")), nullptr);
}

TEST(PrivateMessages, RegisteredUnderTheirOwnNumbers) {
  // The numbers are written out so that a change in the mapping shows up here. They lie between
  // QEvent::User (1000) and QEvent::MaxUser (65535), the range Qt leaves to applications.
  EXPECT_EQ(PrivateEventType(WM_CARD_STATE), static_cast<QEvent::Type>(0x8190));
  EXPECT_EQ(PrivateEventType(WM_TREE_SELECTION), static_cast<QEvent::Type>(0x81F4));
  EXPECT_EQ(PrivateEventType(WM_MDI_ACTIONS), static_cast<QEvent::Type>(0x8258));
  EXPECT_EQ(PrivateEventType(WM_MDI_INSERTEX_MENU), static_cast<QEvent::Type>(0x8259));
  EXPECT_EQ(PrivateEventType(WM_MDI_INSERTEX_CLEAR), static_cast<QEvent::Type>(0x825A));
  EXPECT_EQ(PrivateEventType(WM_STARTUP_CHECKS), static_cast<QEvent::Type>(0x82BC));
}

TEST_F(MainFormTest, SharedActionsStartDisabled) {
  for (const int bit : AllMDIActionBits()) {
    for (QAction* action : window->findChildren<QAction*>()) {
      // An action without data yields 0 here. The View_ actions are left out by name, so a number
      // they carry is not taken for a shared action's bit.
      if (action->data().toInt() == bit && !action->objectName().startsWith(QLatin1String("View_"))) {
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
      }
    }
  }
}

TEST_F(MainFormTest, SwitchingFromFindPersonToStatisticsKeepsPrintAndPreview) {
  addChild(FindPersonFormActionMask);
  EXPECT_TRUE(enabled("Export_Action"));
  // The Find Person mask holds bits 1, 2 and 32, the Statistics mask 1 and 32. If switching off
  // for the child that loses activation took effect after switching on for the new one, the shared
  // bits 1 and 32 would end up disabled.
  addChild(StatisticsFormActionMask);
  EXPECT_TRUE(enabled("Print_Action"));
  EXPECT_TRUE(enabled("PrintPreview_Action"));
  EXPECT_FALSE(enabled("Export_Action"));
}

TEST_F(MainFormTest, SharedActionRunsOnTheActiveChild) {
  Child* first = addChild(FindPersonFormActionMask);
  // The child added last is the active one, so the trigger has to reach it and leave the first
  // alone.
  Child* second = addChild(StatisticsFormActionMask);
  window->Action("PrintPreview_Action")->trigger();
  EXPECT_EQ(second->executed, std::vector<int>{MDIPrintPreview});
  EXPECT_TRUE(first->executed.empty());
}

TEST_F(MainFormTest, ClosingTheOnlyChildDisablesItsActions) {
  Child* child = addChild(FindPersonFormActionMask);
  child->close();
  // Deferred deletions are delivered explicitly, because the test does not return to the event
  // loop before it checks the actions.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(enabled("Print_Action"));
  EXPECT_FALSE(enabled("Export_Action"));
  EXPECT_FALSE(enabled("PrintPreview_Action"));
}

TEST_F(MainFormTest, ChildrenGoWithTheWindowAndNoLongerSend) {
  QPointer<Child> inactive = addChild(TrainingFormActionMask);
  QPointer<Child> active = addChild(FindPersonFormActionMask);
  // Destroys the window with one active and one inactive child still inside. The guarded pointers
  // turn null only if the children really were deleted.
  window.reset();
  EXPECT_TRUE(inactive.isNull());
  EXPECT_TRUE(active.isNull());
  // The global window pointer and the sink for child messages must both be cleared, or a later
  // send would go to a destroyed window.
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(MainFormSink(), nullptr);
}

TEST_F(MainFormTest, CardStateMessageShowsTheErrorOrTheState) {
  // Sent, as the card observer sends it: handled when the call returns, whatever the reader
  // reports meanwhile.
  SendPrivateMessage(window.get(), WM_CARD_STATE, static_cast<int>(CardError::None),
                     static_cast<int>(CardState::HeaderReadOK));
  EXPECT_EQ(window->StatusPanelText(4), QStringLiteral("Header Data Read Successfully"));
  // Carries an error and a state at once: the error's text wins, and the state's text appears only
  // when the error is None.
  SendPrivateMessage(window.get(), WM_CARD_STATE, static_cast<int>(CardError::NoDevicePresent),
                     static_cast<int>(CardState::InitializingConnection));
  EXPECT_EQ(window->StatusPanelText(4), QStringLiteral("No Device Present"));
}

TEST_F(MainFormTest, TheReadersStateReachesTheStatusBar) {
  // The scripted service has one reader and no card in it.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window->StatusPanelText(4) == QStringLiteral("No Card in Reader"); }, 5000))
      << window->StatusPanelText(4).toStdString();
}

// Behaves like a tree with a group node selected, where asking for a person throws. The window has
// to keep the group's name and show NONE for the person, without letting the exception spoil the
// message.
class ThrowingPersonTree : public SelectionSource {
public:
  QString GetSelectedGroupName() override { return QStringLiteral("Evening Group"); }
  QString GetSelectedPersonName() override { throw std::runtime_error("a group node is selected"); }
};

TEST_F(MainFormTest, TreeSelectionMessageShowsTheNames) {
  EXPECT_EQ(window->SelectionNames().Group, QStringLiteral("NONE"));
  ThrowingPersonTree tree;
  window->SetSelectionSource(&tree);
  // Posted, not sent, so nothing changes until the event loop runs; the wait below must come
  // before the text is read.
  PostPrivateMessage(window.get(), WM_TREE_SELECTION, SelectionGroup, 1);
  waitFor(WM_TREE_SELECTION);
  EXPECT_EQ(window->StatusPanelText(2), QStringLiteral("Evening Group | NONE"));
  // The tree would still name its group, so NONE in both places shows that the message's selection
  // kind decides and not the source alone.
  PostPrivateMessage(window.get(), WM_TREE_SELECTION, SelectionNothing, 0);
  waitFor(WM_TREE_SELECTION);
  EXPECT_EQ(window->StatusPanelText(2), QStringLiteral("NONE | NONE"));
  // The tree is a local that dies before the window does, so the window must let go of it here.
  window->SetSelectionSource(nullptr);
}

TEST_F(MainFormTest, StartupChecksShowNobodyLoggedIn) {
  // Nothing is triggered in this test: the set-up has already waited for the start-up checks that
  // fill these panels.
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Client Mode: No One Logged"));
  EXPECT_FALSE(window->StatusPanelText(4).isEmpty());
}

// A training editor's Insert Exercise menu, as the drop-down copies it.
class EditorWithMenu : public Child {
public:
  EditorWithMenu() : Child(TrainingFormActionMask), menu(QStringLiteral("Insert Exercise")) {
    for (const char* name : {"Leg Press", "Chest Press", "Bike"}) {
      QAction* item = menu.addAction(QString::fromLatin1(name));
      // The size is read after the item was added, so the numbers start at 1: Leg Press 1, Chest
      // Press 2, Bike 3.
      item->setData(menu.actions().size());
      connect(item, &QAction::triggered, this, [this, item] { chosen.push_back(item->data().toInt()); });
    }
  }
  void ExecuteMDIAction(int bit) override {
    Child::ExecuteMDIAction(bit);
    // Answers the refresh request before returning, so the window has the current menu when it
    // goes on to fill its drop-down.
    if (bit == MDIInsertExerciseMenu) {
      SetInsertExerciseMenu(0, &menu);
    }
  }
  QMenu menu;
  std::vector<int> chosen;
};

TEST_F(MainFormTest, InsertExerciseDropDownCopiesTheEditorsMenu) {
  auto* editor = new EditorWithMenu;
  window->AddMDIChild(editor);
  editor->SetActionEnabled(MDIInsertExerciseMenu, true);
  EXPECT_TRUE(enabled("RefreshInsertExMenuAction"));
  editor->SetInsertExerciseMenu(0, &editor->menu);
  // Pressing the button makes the window ask the editor for its menu and then copy it. The refresh
  // action has to be enabled first, which is why the bit was switched on above.
  window->InsertExToolButtonMouseDown();
  QMenu* dropDown = window->InsertExerciseDropDown();
  ASSERT_NE(dropDown, nullptr);
  EXPECT_EQ(window->InsertExToolButton()->menu(), dropDown);
  ASSERT_EQ(dropDown->actions().size(), 3);
  EXPECT_EQ(dropDown->actions()[1]->text(), QStringLiteral("Chest Press"));
  // Triggering the copy has to trigger the editor's own item. The second entry carries 2, so the
  // editor records exactly that.
  dropDown->actions()[1]->trigger();
  EXPECT_EQ(editor->chosen, std::vector<int>{2});
  // The request is counted over the whole test: opening the drop-down asks once, and choosing an
  // entry does not ask again.
  EXPECT_EQ(std::count(editor->executed.begin(), editor->executed.end(), MDIInsertExerciseMenu), 1);
}

TEST_F(MainFormTest, InsertExerciseCopyOfAGoneItemDoesNothing) {
  auto* editor = new EditorWithMenu;
  window->AddMDIChild(editor);
  editor->SetInsertExerciseMenu(0, &editor->menu);
  window->FillInsertExerciseMenu();
  QMenu* dropDown = window->InsertExerciseDropDown();
  ASSERT_EQ(dropDown->actions().size(), 3);
  // Deleting the original takes it out of the editor's menu but not out of the drop-down, which
  // was filled earlier. The copy must notice that its original is gone instead of following a
  // dangling pointer.
  delete editor->menu.actions()[0];
  dropDown->actions()[0]->trigger();
  EXPECT_TRUE(editor->chosen.empty());
}

TEST_F(MainFormTest, InsertExerciseWithoutSourceLeavesTheDropDown) {
  auto* editor = new EditorWithMenu;
  window->AddMDIChild(editor);
  editor->SetInsertExerciseMenu(0, &editor->menu);
  window->FillInsertExerciseMenu();
  editor->SetInsertExerciseMenu(1, nullptr); // a non-zero wParam is ignored
  // The source set before is still in force, so the drop-down is filled again. Three entries and
  // not six show that refilling replaces the old copies.
  window->FillInsertExerciseMenu();
  EXPECT_EQ(window->InsertExerciseDropDown()->actions().size(), 3);
  // Empties the drop-down at once and also forgets the source, so the fill that follows finds
  // nothing to copy.
  editor->ClearInsertExerciseMenu(0);
  EXPECT_TRUE(window->InsertExerciseDropDown()->actions().isEmpty());
  window->FillInsertExerciseMenu();
  EXPECT_TRUE(window->InsertExerciseDropDown()->actions().isEmpty());
}

TEST_F(MainFormTest, HoldingTheMouseOnTheStatusBarShowsWhoIsLoggedIn) {
  // A local with the window as parent: it is destroyed at the end of the test, before the window,
  // and so takes itself off the parent's list and is not deleted twice.
  TLoggedPersonInfoForm info(window.get());
  LoggedPersonInfoForm = &info;
  QStatusBar* bar = window->statusBar();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(info.isVisible());
  EXPECT_FALSE(info.LowerPanel->isVisible());
  EXPECT_EQ(info.LoginLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info.UserNameLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info.GroupLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info.AccessRightsLabel->text(), QStringLiteral("NONE"));
  EXPECT_EQ(info.LastLoginLabel->text(), QStringLiteral("NONE"));
  // Both values are screen coordinates, with y growing downwards, so the panel has to end above
  // the top edge of the status bar.
  EXPECT_LT(info.geometry().bottom(), bar->mapToGlobal(QPoint(0, 0)).y());
  uitest::SaveScreenshot(info, QStringLiteral("logged_person_panel"));
  // The panel stays up only while the button is held; the release hides it.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(info.isVisible());
  // The global must not keep pointing at the local panel once the test returns.
  LoggedPersonInfoForm = nullptr;
}

TEST_F(MainFormTest, PrintSetupWorksOnTheSharedPrinter) {
  QPrinter* shown = nullptr;
  SetModalScript([&](QDialog& dialog) {
    // Another kind of dialog leaves the pointer null, which fails the comparison with the shared
    // printer.
    if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
      shown = print->printer();
    }
    return static_cast<int>(QDialog::Rejected);
  });
  window->Action("PrintSetupAction")->trigger();
  // The script refers to a local of this test and the fixture does not clear it, so it is removed
  // here.
  SetModalScript({});
  EXPECT_EQ(shown, &platform::sharedPrinter());
}

// Qt returns a null pointer when no override cursor is set. Mapping that to an empty optional
// keeps "no override" apart from a real shape, and copying the shape keeps the result valid after
// the cursor is restored.
std::optional<Qt::CursorShape> CurrentCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
}

TEST_F(MainFormTest, StatisticsAreMadeUnderTheHourglassAndTheCursorComesBackOnEveryPath) {
  const struct {
    const char* name;
    bool fails;
  } cases[] = {{"window made", false}, {"database error while building", true}};
  QAction* statistics = window->Action("View_StatisticsAction");
  statistics->setEnabled(true); // as for an administrator
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    std::optional<Qt::CursorShape> whileMaking;
    // Holds the cursor as it was at each message box. The failing case expects one entry without
    // an override, so the hourglass has to be gone before the box appears, not merely after it
    // closes.
    std::vector<std::optional<Qt::CursorShape>> atBox;
    testsupport::messages().onShow = [&](const platform::MessageRequest&) {
      atBox.push_back(CurrentCursor());
    };
    SetStatisticsOpener([&](TMainForm&) {
      whileMaking = CurrentCursor();
      if (c.fails) {
        // Thrown from inside the action's handler. The error has to become a message box there,
        // since the checks below are reached only if the trigger returns normally.
        throw platform::DbError(QStringLiteral("The visits cannot be read."));
      }
    });
    statistics->trigger();
    // Stays empty if the opener was not called, so this also proves that the action reached it.
    EXPECT_EQ(whileMaking, Qt::WaitCursor);
    EXPECT_EQ(CurrentCursor(), std::nullopt);
    if (c.fails) {
      EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("The visits cannot be read.")});
      EXPECT_EQ(atBox, (std::vector<std::optional<Qt::CursorShape>>{std::nullopt}));
    } else {
      EXPECT_TRUE(atBox.empty());
    }
    ResetTermination();
  }
  // The last opener refers to locals of a finished loop pass and must not stay installed.
  SetStatisticsOpener({});
}

TEST_F(MainFormTest, WindowsInsideShowTheProgramsIconNotTheToolkitsLogo) {
  // Icons have no equality operator in Qt, so both are drawn at the same size and compared as
  // images.
  const QImage programs = ProgramIcon().pixmap(16).toImage();
  const QImage logo = window->style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16).toImage();
  // If the two pictures were equal, the comparisons below could not tell which icon a window
  // shows.
  ASSERT_NE(programs, logo);
  addChild(0);
  window->Action("ViewActiveMachines_Action")->trigger();
  window->OpenFindPersonForm();
  QStringList seen;
  for (QMdiSubWindow* child : window->MDIArea()->subWindowList()) {
    seen << QString::fromLatin1(child->metaObject()->className());
    EXPECT_EQ(child->windowIcon().pixmap(16).toImage(), programs) << child->metaObject()->className();
  }
  // Sorted so that the result does not depend on the order in which the area lists its windows.
  seen.sort();
  // The test child has no meta-object of its own and therefore reports the class name of its base,
  // TBaseMDIForm.
  EXPECT_EQ(seen, (QStringList{"TActiveMachinesForm", "TBaseMDIForm", "TFindPersonForm"}));
  uitest::SaveScreenshot(*window, QStringLiteral("main_window_children_icons"));
}

TEST_F(MainFormTest, F1OpensThePageOfTheActiveChild) {
  window->Action("ViewActiveMachines_Action")->trigger();
  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  // The slash belongs to the comparison: without it a page whose number merely ends in 370 would
  // pass as well.
  EXPECT_TRUE(HelpWindow()->CurrentPage().endsWith(QStringLiteral("/370.html")));
}

TEST_F(MainFormTest, F1OpensThePageOfThePartOfTheActiveChildThatHasTheFocus) {
  Child* child = addChild(0);
  child->setProperty("helpContext", 412);
  auto* page = new QWidget;
  // The page inside the child has a context of its own, and the line edit has none. Going outwards
  // from the focus meets 220 before the child's 412, so the nearer one has to win.
  page->setProperty("helpContext", 220);
  auto* edit = new QLineEdit(page);
  child->setWidget(page);
  child->show();
  window->MDIArea()->setActiveSubWindow(child);
  window->activateWindow();
  // A widget takes the keyboard focus only in an active window, so the focus is set after this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->CurrentPage().endsWith(QStringLiteral("/220.html")))
      << HelpWindow()->CurrentPage().toStdString();
}

TEST_F(MainFormTest, F1OpensThePageOfAWindowOfItsOwnInFront) {
  addChild(0)->setProperty("helpContext", 370);
  // A window without a parent, outside the main window. The active child there has context 370, so
  // page 270 shows that the window in front decides and not the main window's child.
  QWidget visits; // as the active visits and the database browser are
  visits.setProperty("helpContext", 270);
  visits.show();
  visits.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&visits));
  QTest::keyClick(&visits, Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->CurrentPage().endsWith(QStringLiteral("/270.html")))
      << HelpWindow()->CurrentPage().toStdString();
}

TEST_F(MainFormTest, ToolBarViewActionsFollowTheirBars) {
  QAction* person = window->Action("View_PersonTBAction");
  // Gives the action a known state, because the trigger flips it: from unchecked to checked, which
  // must show the bar.
  person->setChecked(false);
  person->trigger();
  EXPECT_TRUE(window->ToolBarOfTag(20)->isVisible());
  EXPECT_EQ(window->ToolBarOfTag(20)->objectName(), QStringLiteral("TB_Person_ToolBar"));
  // The other direction: hiding the bar itself has to uncheck its action.
  window->ToolBarOfTag(20)->hide();
  EXPECT_FALSE(person->isChecked());
  // A tag that belongs to no bar gives a null pointer, so callers have to check.
  EXPECT_EQ(window->ToolBarOfTag(60), nullptr);
}

// The name becomes part of the test's name, so it has to be unique and consist of letters and
// digits without spaces.
struct HelpCase {
  const char* name;
  int context;
};

class HelpPagesTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpPagesTest, EveryWindowHasItsPage) {
  const QString page = HelpPagePath(GetParam().context);
  // Checked before the page is shown because a canonical path is empty for a missing file, and two
  // empty paths would compare equal below.
  EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
  ShowHelp(GetParam().context);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(QFileInfo(HelpWindow()->CurrentPage()).canonicalFilePath(), QFileInfo(page).canonicalFilePath());
  // There is no fixture to clean up, so the test closes the global help window itself.
  CloseHelp();
}

INSTANTIATE_TEST_SUITE_P(Contexts, HelpPagesTest,
                         ::testing::Values(HelpCase{"Contents", HelpContents},
                                           HelpCase{"MainWindow", MainWindowHelpContext},
                                           HelpCase{"Login", 400}, HelpCase{"Machines", 370},
                                           HelpCase{"DatabaseInformation", 380}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) {
                           return std::string(info.param.name);
                         });

struct PictureCase {
  const char* name;
  QSize area;
  QPoint origin;
};

class BackgroundPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(BackgroundPictureTest, CentredAndRaisedByTheStatusBar) {
  // The picture is 360 by 120 and the status bar 22 high. For 1000 by 600, x is (1000 - 360) / 2 =
  // 320 and y is (600 - 120) / 2 - 22 = 218; odd remainders are dropped. Negative results become
  // 0: at 800 by 150, y would be 15 - 22 = -7, so the picture stays at the top edge while x is
  // still centred at 220.
  EXPECT_EQ(TMDIClient::PictureOrigin(GetParam().area, QSize(360, 120), 22), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, BackgroundPictureTest,
    ::testing::Values(PictureCase{"Large", QSize(1000, 600), QPoint(320, 218)},
                      PictureCase{"OddHalves", QSize(1001, 601), QPoint(320, 218)},
                      PictureCase{"SmallerThanThePicture", QSize(300, 100), QPoint(0, 0)},
                      PictureCase{"LowOnly", QSize(800, 150), QPoint(220, 0)}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(HelpPages, UnknownContextShowsTheContents) {
  // A number without a page falls back to the contents, so a window with an unknown context still
  // gets help.
  ShowHelp(9999);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->CurrentPage().endsWith(QStringLiteral("contents.html")));
  CloseHelp();
}

} // namespace
