// The database browser: its action table, the construction that connects the database, the
// selection notices, the popup with the move submenu, the panels, and import and export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <deque>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/qeldberror.h"
#include "core/data/users.h"
#include "platform/messagebox.h"
#include "platform/passwordhash.h"
#include "platform/registry.h"
#include "support/cut_texts.h"
#include "support/db_fixture.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/browseractions.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/exchangegate.h"
#include "ui/main/help_frm.h"
#include "ui/main/privatemessages.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui_support.h"

namespace {

using platform::MbNo;
using platform::MbYes;

// --- the action table -------------------------------------------------------------

struct ActionCase {
  // Also becomes the suffix of the generated test's name, so it must be unique and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  // In the cases below 1 is a person, 2 a group and 0 no selection. Other values give no result.
  int kind;
  // Bits whose meaning depends on the kind. For a person, 2 stands for visits and turns the
  // history on; for a group, 1 stands for persons in it and blocks its removal.
  int flags;
  AccessLevel level;
  // The table takes this as given. In AdministratorPersonWithVisits it is true and removal is
  // allowed despite the visits, so keeping such a person from being removed is up to the caller
  // that computes the value.
  bool canRemove;
  BrowserActionStates expected;
};

// Fills the aggregate by position, so the parameters must follow the field order of
// BrowserActionStates; two swapped bools would still compile. An empty gAdd means that the action
// for adding groups is left as it is.
BrowserActionStates states(std::optional<bool> gAdd, bool pAdd, bool gView, bool pView, bool gRemove,
                           bool pRemove, bool trInfo, bool trHist, bool exportInfo, bool move) {
  return {gAdd, pAdd, gView, pView, gRemove, pRemove, trInfo, trHist, exportInfo, move};
}

class BrowserActionTableTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(BrowserActionTableTest, GivesTheStatesOfTheSelection) {
  const ActionCase& c = GetParam();
  const std::optional<BrowserActionStates> result = BrowserActionTable(c.kind, c.flags, c.level, c.canRemove);
  // Stops here when there is no result, because dereferencing an empty optional is undefined.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, c.expected);
}

constexpr AccessLevel kAdmin = AccessLevel::Administrator;
constexpr AccessLevel kSupervisor = AccessLevel::Supervisor;
constexpr AccessLevel kClient = AccessLevel::Client;

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserActionTableTest,
    ::testing::Values(
        // gAdd, pAdd, gView, pView, gRemove, pRemove, trInfo, trHist, export, move
        ActionCase{"ClientPersonWithVisits", 1, 2 | 4, kClient, false,
                   states(false, false, true, true, false, false, true, true, false, false)},
        ActionCase{"ClientPersonWithoutVisits", 1, 4, kClient, false,
                   states(false, false, true, true, false, false, true, false, false, false)},
        ActionCase{"SupervisorPerson", 1, 1, kSupervisor, false,
                   states(true, true, true, true, false, false, true, false, true, true)},
        ActionCase{"AdministratorPersonWithoutVisits", 1, 1 | 4, kAdmin, true,
                   states(true, true, true, true, false, true, true, false, true, true)},
        ActionCase{"AdministratorSelectingHimself", 1, 0, kAdmin, false,
                   states(true, true, true, true, false, false, true, false, true, true)},
        ActionCase{"AdministratorPersonWithVisits", 1, 2 | 4, kAdmin, true,
                   states(true, true, true, true, false, false, true, true, true, true)},
        ActionCase{"AdministratorGroupWithPersons", 2, 1, kAdmin, false,
                   states(true, true, true, false, false, false, false, false, false, false)},
        ActionCase{"AdministratorEmptyGroup", 2, 0, kAdmin, false,
                   states(true, true, true, false, true, false, false, false, false, false)},
        ActionCase{"SupervisorEmptyGroup", 2, 0, kSupervisor, false,
                   states(true, true, true, false, false, false, false, false, false, false)},
        ActionCase{"ClientGroup", 2, 0, kClient, false,
                   states(false, false, true, false, false, false, false, false, false, false)},
        ActionCase{"NothingKeepsAddingGroups", 0, 0, kAdmin, true,
                   states(std::nullopt, false, false, false, false, false, false, false, false, false)}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// An unknown kind gives an empty optional, which differs from kind 0: that one returns states
// which switch everything off except the adding of groups.
TEST(BrowserActionTable, IgnoresOtherKinds) {
  for (int kind : {-1, 3, 100}) {
    EXPECT_FALSE(BrowserActionTable(kind, 0, kAdmin, true).has_value()) << kind;
  }
}

TEST(BrowserActionTable, MovingNeedsTheLevelOfEditing) {
  EXPECT_TRUE(MayChangePersons(kAdmin));
  EXPECT_TRUE(MayChangePersons(kSupervisor));
  EXPECT_FALSE(MayChangePersons(kClient));
}

// --- the window -----------------------------------------------------------------------

// Records what the browser asks of the exchange.
struct ExchangeScript {
  // The defaults describe an exchange that succeeds but finds no files, so a test sets just what
  // differs. importRuns and exports are filled in by the controller and read back by the test.
  bool scanned = true;
  int files = 0;
  bool imported = true;
  bool exported = true;
  int lastError = 0;
  QString lastErrorText;
  int importRuns = 0;
  QString raised; // ImportFiles raises this database error when it is not empty
  // The last name and option of each export attempt, including those scripted to fail.
  std::vector<std::pair<QString, int>> exports;
};

// Holds a reference to the script and no state of its own, so controllers made one after another
// by the factory share the same settings and counts. The script must outlive them.
class ScriptedExchange : public ExchangeController {
public:
  explicit ScriptedExchange(ExchangeScript& script) : script_(script) {}
  bool ScanImportFiles() override { return script_.scanned; }
  int ImportFileCount() const override { return script_.files; }
  bool ImportFiles() override {
    // Counted before the error is raised, so that a run which throws still shows up as a run.
    ++script_.importRuns;
    if (!script_.raised.isEmpty()) {
      throw QELDBError(script_.raised);
    }
    return script_.imported;
  }
  bool ExportPerson(const QELDB::PersonInfo& person, int option) override {
    script_.exports.emplace_back(person.LastName, option);
    return script_.exported;
  }
  int LastError() const override { return script_.lastError; }
  QString LastErrorText() const override { return script_.lastErrorText; }

private:
  ExchangeScript& script_;
};

// Names the database that the browser connects to when it is constructed, so it has to be called
// before open(). A failed ASSERT in here ends this helper, not the calling test.
void SetPreferredAlias(const QString& alias) {
  platform::Registry registry(platform::RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(DatabaseRegistryKey, true));
  registry.writeString(QStringLiteral("OptionalAlias"), alias);
}

// Prepares a small database of three groups and four persons, with a login for each access level,
// and replaces the exchange and the modal dialogs by scripts. The browser itself is not made in
// SetUp, so that a test can first change the data, the alias or the login.
class BrowserTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function. Without this
    // check the statements below would run against a database that is not there.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // The login and the termination request outlive a single test, so they are reset both here and
    // in TearDown.
    UsersManager::Instance().Logout();
    ResetTermination();
    // The default locale is process-wide. It is saved before it is replaced and put back in
    // TearDown.
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetPreferredAlias(QString::fromLatin1(testsupport::kTestAlias));
    uitest::AddGroup("GRPSTAFF", "Staff");
    uitest::AddGroup("GRPMEMBR", "Members");
    uitest::AddGroup("GRPEMPTY", "Empty");
    uitest::AddPerson("ADMINAAA", "GRPSTAFF", "Boss", "Big");
    uitest::AddPerson("MEMBERAA", "GRPMEMBR", "Aho", "Anna");
    uitest::AddPerson("MEMBERBB", "GRPMEMBR", "Berg", "Bo");
    uitest::AddPerson("VISITORA", "GRPMEMBR", "Virta", "Ville");
    // This person alone gets a card with a visit. The cases about the training history and about
    // removal being refused because of visits rely on it.
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (1, 'VISITORA', '0')");
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (1, 1)");
    uitest::AddLogin("boss", "ADMINAAA", AccessLevel::Administrator);
    uitest::AddLogin("anna", "MEMBERAA", AccessLevel::Supervisor);
    uitest::AddLogin("bo", "MEMBERBB", AccessLevel::Client);
    // Each call makes a new controller on the same script. The factory and the modal script
    // capture the fixture, so TearDown must clear them before the fixture is destroyed.
    SetExchangeControllerFactory([this] { return std::make_unique<ScriptedExchange>(exchange); });
    SetModalScript([this](QDialog& dialog) {
      // A dialog that no step was queued for fails the test and is rejected at once, instead of
      // waiting for a user.
      if (steps.empty()) {
        ADD_FAILURE() << "unexpected dialog";
        return int(QDialog::Rejected);
      }
      // The step leaves the queue before it runs, so a dialog opened from within it would get the
      // next step and not the same one again.
      auto step = std::move(steps.front());
      steps.pop_front();
      return step(dialog);
    });
  }
  void TearDown() override {
    // The browser goes first, while the openers, the scripts and the database that it may use are
    // still in place.
    browser.reset();
    SetBrowserWindowOpeners({});
    SetExchangeControllerFactory({});
    SetModalScript({});
    // With a null receiver this drops the pending events of all objects, so that no late notice
    // reaches the next test.
    QCoreApplication::removePostedEvents(nullptr);
    UsersManager::Instance().Logout();
    ResetTermination();
    QLocale::setDefault(savedLocale_);
    DbFixture::TearDown();
  }

  void logIn(const char* name) {
    ASSERT_TRUE(UsersManager::Instance().Login(QString::fromLatin1(name), QStringLiteral("pw")));
  }
  // The constructor connects to the database and loads the tree. The counter is attached
  // afterwards, so it leaves out what was handled during construction, and it counts selection
  // notices only.
  void open() {
    browser = std::make_unique<TDBBrowserForm>(nullptr);
    QObject::connect(browser.get(), &TBaseDBBrowserForm::privateMessageHandled,
                     [this](int message) { handled += message == WM_TREE_SELECTION ? 1 : 0; });
    browser->Tree()->expandAll();
  }
  // Selects the node and waits until the browser has handled its notice.
  void selectNode(QTreeWidgetItem* node) {
    // Without this return the wait below would run into its five seconds and fail, since selecting
    // the current node again posts nothing.
    if (browser->Tree()->SelectedNode() == node) {
      return; // no change, no notice
    }
    // Taken before the selection changes, so that the wait sees a notice caused by this change.
    // The notice is handled later than setCurrentItem returns, and reading the actions straight
    // away could show their old states.
    const int before = handled;
    browser->Tree()->setCurrentItem(node);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled > before; }, 5000));
  }
  void selectPerson(const char* id) { selectNode(browser->Tree()->FindPersonNode(id)->Node); }
  void selectGroup(const char* id) { selectNode(browser->Tree()->FindGroupItem(id)); }
  bool enabled(const char* name) const { return browser->Action(QString::fromLatin1(name))->isEnabled(); }
  QStringList moveItems() const {
    QStringList texts;
    for (QAction* action : browser->MoveMenu()->actions()) {
      texts << action->text();
    }
    return texts;
  }
  QAction* popupItem(const char* name) const {
    return browser->PopupMenu()->findChild<QAction*>(QString::fromLatin1(name));
  }
  QStringList shownTexts() const { return testsupport::messages().texts(); }

  std::unique_ptr<TDBBrowserForm> browser;
  int handled = 0;
  ExchangeScript exchange;
  // Answers to the modal dialogs in the order in which they are expected; each step is used once
  // and returns the dialog's result.
  std::deque<std::function<int(QDialog&)>> steps;

private:
  QLocale savedLocale_;
  // A member and not a local of SetUp, so that it covers both the creation of the logins and their
  // later check in logIn().
  platform::PasswordHash::ScopedIterations fastHashing_{1000};
};

// Runs on both engines with nobody logged in and nothing selected, and checks what the constructor
// alone has done.
TEST_P(BrowserTest, CreatingTheBrowserConnectsAndLoadsTheTree) {
  open();
  EXPECT_EQ(g_DBTreeView, browser->Tree());
  EXPECT_EQ(DBBrowserForm, browser.get());
  EXPECT_EQ(browser->Tree()->parentWidget()->objectName(), QStringLiteral("DBTreePanel"));
  EXPECT_EQ(browser->windowTitle(), QStringLiteral("Contents of the Database"));
  EXPECT_EQ(browser->StatusPanelText(0), QStringLiteral("DB: QelTest"));
  EXPECT_EQ(browser->StatusPanelText(1),
            isPostgres() ? QStringLiteral("Driver: ODBC/SQL") : QStringLiteral("Driver: Standard"));
  EXPECT_EQ(browser->StatusPanelText(2), QStringLiteral("Groups: 3"));
  EXPECT_EQ(browser->StatusPanelText(3), QStringLiteral("Persons: 4"));
  // No selection has been made yet, and an empty one would leave this action alone, so it is still
  // enabled although nobody is logged in.
  EXPECT_TRUE(enabled("G_AddAction"));
  for (const char* name : {"P_AddAction", "G_ViewAction", "P_ViewAction", "G_RemoveAction", "P_RemoveAction",
                           "P_TrInfoAction", "P_TrHistAction", "T_FindPersonAction", "TH_ImportAction"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  EXPECT_TRUE(enabled("DBBrowser_CloseAction"));
  EXPECT_FALSE(browser->isVisible());
  EXPECT_FALSE(TerminationRequested());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(BrowserTest);

// A separate class so that the window tests can be instantiated for SQLite alone, while the
// connection test of the base class runs on both engines.
class BrowserWindowTest : public BrowserTest {};

TEST_P(BrowserWindowTest, AnEmptyDatabaseShowsNoCounts) {
  exec("DELETE FROM Persons");
  exec("DELETE FROM Groups");
  open();
  // Without groups and persons the panels stay empty; they do not read "Groups: 0" or "Persons:
  // 0".
  EXPECT_EQ(browser->StatusPanelText(2), QString());
  EXPECT_EQ(browser->StatusPanelText(3), QString());
}

TEST_P(BrowserWindowTest, AFailedConnectionIsShownAndEndsTheProgram) {
  // Replaces the alias written by SetUp, which works because the browser has not been made yet.
  SetPreferredAlias(QStringLiteral("NoSuchAlias"));
  open();
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  const platform::MessageRequest& box = testsupport::messages().shown[0];
  EXPECT_EQ(box.icon, platform::MsgIcon::Error);
  // The fixed opening and closing texts are checked; whatever the message holds between them is
  // left open.
  EXPECT_TRUE(box.text.startsWith(LoadStr(10014)));
  EXPECT_TRUE(box.text.endsWith(LoadStr(10004)));
  // The end of the program is only requested. The form still exists, names the alias that it tried
  // and has an empty tree.
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(browser->StatusPanelText(0), QStringLiteral("DB: NoSuchAlias"));
  EXPECT_EQ(browser->StatusPanelText(2), QString());
  EXPECT_EQ(browser->Tree()->topLevelItemCount(), 0);
}

// Each row logs somebody in, or nobody, and selects one person or group. The on and off lists name
// the actions that matter for the row and are not a full account of its states.
TEST_P(BrowserWindowTest, TheSelectionNoticeSetsTheActionsForTheLoggedInUser) {
  const struct {
    const char* name;
    const char* login; // nullptr: nobody
    const char* person;
    const char* group;
    std::vector<const char*> on;
    std::vector<const char*> off;
  } cases[] = {
      {"NobodyAPerson",
       nullptr,
       "MEMBERAA",
       nullptr,
       {"G_ViewAction", "P_ViewAction", "P_TrInfoAction"},
       {"G_AddAction", "P_AddAction", "P_RemoveAction", "TH_PersonExportInfoAction", "P_TrHistAction"}},
      {"ClientAPersonWithVisits",
       "bo",
       "VISITORA",
       nullptr,
       {"P_ViewAction", "P_TrInfoAction", "P_TrHistAction"},
       {"G_AddAction", "P_AddAction", "P_RemoveAction"}},
      {"SupervisorAPerson",
       "anna",
       "MEMBERBB",
       nullptr,
       {"G_AddAction", "P_AddAction", "TH_PersonExportInfoAction"},
       {"P_RemoveAction", "G_RemoveAction"}},
      {"AdministratorAnotherPerson", "boss", "MEMBERBB", nullptr, {"P_RemoveAction"}, {"G_RemoveAction"}},
      {"AdministratorHimself", "boss", "ADMINAAA", nullptr, {"P_ViewAction"}, {"P_RemoveAction"}},
      {"AdministratorAPersonWithVisits", "boss", "VISITORA", nullptr, {"P_TrHistAction"}, {"P_RemoveAction"}},
      {"AdministratorAnEmptyGroup",
       "boss",
       nullptr,
       "GRPEMPTY",
       {"G_RemoveAction", "G_ViewAction"},
       {"P_ViewAction", "P_TrInfoAction"}},
      {"AdministratorAGroupWithPersons", "boss", nullptr, "GRPMEMBR", {"G_ViewAction"}, {"G_RemoveAction"}},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsersManager::Instance().Logout();
    if (c.login != nullptr) {
      logIn(c.login);
    }
    // The login changes between rows without a notice. Clearing the selection makes the next one a
    // real change; otherwise MEMBERBB, used in two successive rows, would keep the states of the
    // supervisor in the administrator's row.
    selectNode(nullptr);
    if (c.person != nullptr) {
      selectPerson(c.person);
    } else {
      selectGroup(c.group);
    }
    for (const char* name : c.on) {
      EXPECT_TRUE(enabled(name)) << name;
    }
    for (const char* name : c.off) {
      EXPECT_FALSE(enabled(name)) << name;
    }
  }
  selectNode(nullptr);
  for (const char* name :
       {"P_AddAction", "G_ViewAction", "P_ViewAction", "P_RemoveAction", "P_TrInfoAction"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
}

TEST_P(BrowserWindowTest, TheNoticeReadsTheSelectionWhenItIsHandled) {
  logIn("boss");
  open();
  // A person notice that arrives after the selection has gone to the administrator himself.
  browser->Tree()->setCurrentItem(browser->Tree()->FindPersonNode("MEMBERBB")->Node);
  {
    // With the tree's signals blocked this change posts no notice of its own, so the one still
    // waiting is that of the earlier selection.
    const QSignalBlocker blocker(browser->Tree());
    browser->Tree()->setCurrentItem(browser->Tree()->FindPersonNode("ADMINAAA")->Node);
  }
  QCoreApplication::sendPostedEvents();
  // Had the notice carried the person it was sent for, MEMBERBB, removal would be enabled here. It
  // is off because the handler looks at the present selection, which is the user himself.
  EXPECT_FALSE(enabled("P_RemoveAction"));
}

TEST_P(BrowserWindowTest, ThePopupOffersTheOtherGroupsForAPerson) {
  logIn("boss");
  open();
  selectPerson("MEMBERAA");
  // Called directly in place of opening the menu; it fills the move submenu and sets the items for
  // the present selection.
  browser->DBBrowsePopupMenuPopup();
  EXPECT_TRUE(popupItem("MovePersonToGroup_PMI")->isVisible());
  // The person's own group, Members, is left out. The others come in order of name, not in the
  // order in which SetUp added them.
  EXPECT_EQ(moveItems(), (QStringList{"Empty", "Staff"}));
  EXPECT_TRUE(popupItem("ExportPerson_PMI")->isEnabled());

  selectGroup("GRPMEMBR");
  browser->DBBrowsePopupMenuPopup();
  // For a group the move item is hidden, while the export item stays in the menu and is disabled.
  EXPECT_FALSE(popupItem("MovePersonToGroup_PMI")->isVisible());
  EXPECT_FALSE(popupItem("ExportPerson_PMI")->isEnabled());

  selectNode(nullptr);
  browser->DBBrowsePopupMenuPopup();
  EXPECT_FALSE(popupItem("MovePersonToGroup_PMI")->isVisible());
}

TEST_P(BrowserWindowTest, AClientIsOfferedNoMove) {
  logIn("bo");
  open();
  selectPerson("MEMBERAA");
  browser->DBBrowsePopupMenuPopup();
  EXPECT_FALSE(popupItem("MovePersonToGroup_PMI")->isVisible());
  // Calls the handler past the hidden menu item, to show that the access level is checked there
  // too. The unchanged row in the database is the proof.
  browser->MovePersonToOtherGroupSubItemClick("GRPEMPTY");
  EXPECT_EQ(scalar("SELECT GroupID FROM Persons WHERE ID = 'MEMBERAA'").toString(), "GRPMEMBR");
}

TEST_P(BrowserWindowTest, ThePopupsMoveSubmenuMovesWithoutAQuestion) {
  logIn("boss");
  open();
  selectPerson("MEMBERAA");
  browser->DBBrowsePopupMenuPopup();
  // The first entry is the group Empty, as names are sorted.
  browser->MoveMenu()->actions().at(0)->trigger();
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(scalar("SELECT GroupID FROM Persons WHERE ID = 'MEMBERAA'").toString(), "GRPEMPTY");
  // The selection follows the person to the new group, and the number of persons stays as it was.
  EXPECT_EQ(browser->Tree()->GetSelectedGroupName(), QStringLiteral("Empty"));
  EXPECT_EQ(browser->StatusPanelText(3), QStringLiteral("Persons: 4"));
}

TEST_P(BrowserWindowTest, ThePersonInTheOnlyGroupGetsAnEmptyButShownSubmenu) {
  // Leaves the one group that holds both the supervisor who logs in below and the person who is
  // selected.
  exec("DELETE FROM Persons WHERE GroupID <> 'GRPMEMBR'");
  exec("DELETE FROM Groups WHERE ID <> 'GRPMEMBR'");
  logIn("anna");
  open();
  selectPerson("MEMBERBB");
  browser->DBBrowsePopupMenuPopup();
  // Whether the item shows depends on the selection and the access level, not on there being a
  // group to move to.
  EXPECT_TRUE(popupItem("MovePersonToGroup_PMI")->isVisible());
  EXPECT_TRUE(moveItems().isEmpty());
}

TEST_P(BrowserWindowTest, ThePanelSwitchesShowAndHideTheirParts) {
  open();
  browser->resize(420, 380);
  browser->show();
  // isVisible() is false for a child as long as its window is hidden, so the checks below mean
  // something only once the window is up.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  QWidget* right = browser->findChild<QWidget*>("RightPanel");
  browser->Right_PMIClick();
  EXPECT_FALSE(right->isVisible());
  EXPECT_FALSE(browser->findChild<QAction*>("Right_PMI")->isChecked());
  browser->Right_PMIClick();
  EXPECT_TRUE(right->isVisible());
  browser->Menu_PMIClick();
  EXPECT_FALSE(browser->menuBar()->isVisible());
  browser->StatusBar_PMIClick();
  EXPECT_FALSE(browser->statusBar()->isVisible());
  // Through the popup's items as the user clicks them.
  browser->findChild<QAction*>("StatusBar_PMI")->trigger();
  // Triggering a checkable QAction flips its check mark before the handler runs, which a direct
  // call of the handler does not. Both ways must leave the mark and the visible state in
  // agreement.
  EXPECT_TRUE(browser->statusBar()->isVisible());
  EXPECT_TRUE(browser->findChild<QAction*>("StatusBar_PMI")->isChecked());
}

TEST_P(BrowserWindowTest, ShowingAttachesTheTreeAndClosingOnlyHides) {
  open();
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  EXPECT_TRUE(browser->IsShown());
  EXPECT_TRUE(browser->Tree()->isVisible());
  // Closing hides the window but keeps the form and its tree alive, so the global pointer checked
  // below stays valid.
  browser->Action("DBBrowser_CloseAction")->trigger();
  EXPECT_FALSE(browser->IsShown());
  EXPECT_FALSE(browser->isVisible());
  EXPECT_EQ(g_DBTreeView, browser->Tree());
}

TEST_P(BrowserWindowTest, AddingAndRemovingUpdateTheCounts) {
  logIn("boss");
  open();
  // Runs in place of the modal dialog: it fills in the name and calls the OK handler directly. The
  // reference cast throws if some other dialog turns up.
  steps.push_back([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("NameEdit")->setText(QStringLiteral("Aqua"));
    dynamic_cast<TEditGroupForm&>(dialog).OKBitBtnClick();
    return dialog.result();
  });
  browser->Action("G_AddAction")->trigger();
  EXPECT_EQ(browser->StatusPanelText(2), QStringLiteral("Groups: 4"));
  // Removal is enabled only for a group without persons, so the empty one is chosen.
  selectGroup("GRPEMPTY");
  // Queued before the trigger, because the question is asked and answered within that call.
  testsupport::messages().queueAnswer(MbYes);
  browser->Action("G_RemoveAction")->trigger();
  EXPECT_EQ(browser->StatusPanelText(2), QStringLiteral("Groups: 3"));
}

TEST_P(BrowserWindowTest, TrainingWindowsOpenThroughTheirOpeners) {
  logIn("boss");
  open();
  selectPerson("VISITORA");
  // No openers are set yet, so a message takes the place of the window.
  browser->Action("P_TrInfoAction")->trigger();
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(shownTexts()[0].contains(QStringLiteral("not available")));

  QStringList opened;
  BrowserWindowOpeners openers;
  // These lambdas write to a local of the test, so they must not be called once the test body has
  // ended. TearDown destroys the browser and then clears the openers.
  openers.training = [&](const QString& text, DBNodesInfo::PersonNodeInfo& node) {
    opened << "training " + text + " " + node.PersonID;
  };
  openers.history = [&](const QString& text, DBNodesInfo::PersonNodeInfo& node) {
    opened << "history " + text + " " + node.PersonID;
  };
  SetBrowserWindowOpeners(openers);
  browser->Action("P_TrInfoAction")->trigger();
  browser->Action("P_TrHistAction")->trigger();
  EXPECT_EQ(opened, (QStringList{"training Virta Ville VISITORA", "history Virta Ville VISITORA"}));

  // A double click runs Training Info. only while the browser is shown.
  opened.clear();
  // The call stands for a double click. It has no effect while the browser is hidden, and the same
  // call opens the window once it is shown.
  browser->Tree()->OpenSelectedPersonTrainingInfo(browser->Tree()->FindPersonNode("VISITORA")->Node);
  EXPECT_TRUE(opened.isEmpty());
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  browser->Tree()->OpenSelectedPersonTrainingInfo(browser->Tree()->FindPersonNode("VISITORA")->Node);
  EXPECT_EQ(opened, QStringList{"training Virta Ville VISITORA"});
}

// One way through the import: what the exchange is scripted to do and how the question is
// answered, then the expected messages in order and the number of import runs.
struct ImportCase {
  const char* name;
  bool scanned;
  int files;
  platform::MsgButton answer;
  bool imported;
  QStringList texts;
  int importRuns;
};

TEST_P(BrowserWindowTest, ImportReportsEachOutcome) {
  // The leading number is the count of files found, so it fits the rows that script two files.
  const QString question = QStringLiteral("2 ") + LoadStr(10163) + "\n" + LoadStr(10164);
  const ImportCase cases[] = {
      {"ScanFails", false, 0, MbYes, true, {LoadStr(10161)}, 0},
      {"NoFiles", true, 0, MbYes, true, {LoadStr(10162)}, 0},
      {"AnsweredNo", true, 2, MbNo, true, {question}, 0},
      {"Imported", true, 2, MbYes, true, {question, LoadStr(10165)}, 1},
      {"ImportFails", true, 2, MbYes, false, {question, LoadStr(10161)}, 1},
  };
  logIn("anna");
  open();
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    // Also sets importRuns back to zero, so each row counts for itself.
    exchange = ExchangeScript{};
    exchange.scanned = c.scanned;
    exchange.files = c.files;
    exchange.imported = c.imported;
    testsupport::messages().queueAnswer(c.answer);
    browser->TH_ImportActionExecute();
    EXPECT_EQ(shownTexts(), c.texts);
    EXPECT_EQ(exchange.importRuns, c.importRuns);
    for (const platform::MessageRequest& box : testsupport::messages().shown) {
      EXPECT_EQ(box.caption, LoadStr(10160));
    }
  }
  // The messages of the last row are still there. Its first box is the question, and Yes is its
  // default button.
  ASSERT_FALSE(testsupport::messages().shown.empty());
  EXPECT_EQ(testsupport::messages().shown.front().defaultButton, MbYes);
}

TEST_P(BrowserWindowTest, ADatabaseErrorOfTheImportIsCaughtAndShown) {
  logIn("boss");
  open();
  exchange.files = 1;
  exchange.raised = QStringLiteral("01.tdx: server closed the connection");
  testsupport::messages().queueAnswer(MbYes);
  browser->TH_ImportActionExecute();
  EXPECT_EQ(exchange.importRuns, 1);
  // The error raised by the exchange is shown with its own text and followed by the general
  // failure message, so the user sees three boxes. The exception does not get as far as the test.
  EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("1 ") + LoadStr(10163) + "\n" + LoadStr(10164),
                                       exchange.raised, LoadStr(10161)}));
}

// Error 1 gives the path hint and leaves out the exchange's own reason, here "no folder". For
// error 3 the reason follows on a second line if there is one.
TEST_P(BrowserWindowTest, ExportReportsItsOutcomeWithThePathHint) {
  const struct {
    const char* name;
    bool exported;
    int lastError;
    QString reason;
    QString text;
  } cases[] = {
      {"Exported", true, 0, {}, LoadStr(10169)},
      {"Failed", false, 3, {}, LoadStr(10166)},
      {"FailedWithAReason", false, 3, "the value of CFirstName cannot be carried",
       LoadStr(10166) + "\nthe value of CFirstName cannot be carried"},
      {"InvalidPath", false, 1, "no folder", LoadStr(10166) + "\n" + LoadStr(10167)},
  };
  logIn("boss");
  open();
  // Without a selected person the export ends silently, with no message.
  browser->TH_PersonExportInfoActionExecute();
  EXPECT_TRUE(testsupport::messages().shown.empty()); // nobody selected
  selectPerson("MEMBERAA");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::messages().clear();
    exchange.exported = c.exported;
    exchange.lastError = c.lastError;
    exchange.lastErrorText = c.reason;
    exchange.exports.clear();
    browser->TH_PersonExportInfoActionExecute();
    EXPECT_EQ(shownTexts(), QStringList{c.text});
    EXPECT_EQ(testsupport::messages().shown[0].caption, LoadStr(10168));
    // An attempt is recorded even in the rows where it fails, and it asks for the ClientInfo
    // option.
    EXPECT_EQ(exchange.exports,
              (std::vector<std::pair<QString, int>>{{"Aho", ExchangeController::ClientInfo}}));
  }
}

TEST_P(BrowserWindowTest, WithoutTheExchangeImportAndExportSaySo) {
  // Undoes what SetUp registered. The import and the export then each show the same text, which
  // makes two messages.
  SetExchangeControllerFactory({});
  logIn("boss");
  open();
  selectPerson("MEMBERAA");
  browser->TH_ImportActionExecute();
  browser->TH_PersonExportInfoActionExecute();
  EXPECT_EQ(shownTexts(), (QStringList{ExchangeUnavailableText(), ExchangeUnavailableText()}));
}

TEST_P(BrowserWindowTest, HasTheSystemMenuOnlyAndStaysOnTop) {
  open();
  const Qt::WindowFlags flags = browser->windowFlags();
  // Comparing under the mask tests the exact window type. Qt builds types such as Dialog and Tool
  // from the Window bit plus others, so testing that bit alone would accept them too.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "a normal window, framed with its system menu";
  for (const Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowTitleHint,
                                    Qt::WindowStaysOnTopHint, Qt::CustomizeWindowHint}) {
    EXPECT_TRUE(flags.testFlag(hint)) << hint;
  }
  for (const Qt::WindowType hint :
       {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
    EXPECT_FALSE(flags.testFlag(hint)) << hint;
  }
}

// Whether the browser asks to stay on top, on the widget and on its window on the screen.
bool BrowserOnTop(QWidget& browser) {
  const bool widget = browser.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  const bool window =
      browser.windowHandle() == nullptr || browser.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  EXPECT_EQ(widget, window) << "the widget and its window disagree";
  return widget && window;
}

TEST_P(BrowserWindowTest, ModalDialogsAndTheHelpWindowAreNeverUnderIt) {
  logIn("boss");
  open();
  browser->move(300, 40);
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  // Changing the flags of a visible Qt widget hides it, and it has to be shown again. The position
  // is noted here so that the end of the test can tell whether the window came back to its place.
  const QPoint place = browser->pos();
  ASSERT_TRUE(BrowserOnTop(*browser));

  {
    // A window that is neither modal nor the help window leaves it on top.
    QWidget plain;
    plain.show();
    EXPECT_TRUE(BrowserOnTop(*browser));
  }

  {
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    EXPECT_FALSE(BrowserOnTop(*browser)) << "under a modal dialog";
    // A second dialog opens and closes above the first. The browser must not return to the top
    // with it, which would happen if the end of just one dialog were enough.
    QDialog second(&dialog);
    second.setModal(true);
    second.show();
    second.hide();
    EXPECT_FALSE(BrowserOnTop(*browser)) << "while one modal dialog is still up";
    dialog.hide();
    EXPECT_TRUE(BrowserOnTop(*browser)) << "back on top when the dialogs are gone";
  }

  // A message box run as the program runs it, answered while it is up.
  bool onTopUnderTheBox = true;
  // Starts as true so that a box which was never inspected fails the check below, and boxSeen then
  // tells that case apart.
  bool boxSeen = false;
  // show() does not return until the box is answered, so the check has to run from a timer inside
  // the box's own event loop. It fires every 20 ms and does nothing until the box is the active
  // modal widget.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
      return;
    boxSeen = true;
    onTopUnderTheBox = BrowserOnTop(*browser);
    // Return presses the default button, which closes the box and lets show() return.
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(20);
  platform::WidgetMessageBoxes().show({QStringLiteral("QEL Trevola"), QStringLiteral("Saved."),
                                       platform::MsgIcon::Information, platform::MbOk, platform::MbOk});
  answer.stop();
  EXPECT_TRUE(boxSeen);
  EXPECT_FALSE(onTopUnderTheBox) << "a message box comes above it";
  EXPECT_TRUE(BrowserOnTop(*browser));

  ShowHelp(DBBrowserHelpContext);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->isVisible());
  EXPECT_FALSE(BrowserOnTop(*browser)) << "under the help window";
  HelpWindow()->close();
  EXPECT_TRUE(BrowserOnTop(*browser)) << "on top again once the help window is closed";
  CloseHelp();

  // Lets pending window events arrive first, so that a late move would show in the position
  // compared next.
  QApplication::processEvents();
  EXPECT_EQ(browser->pos(), place) << "its place stays";
  EXPECT_TRUE(browser->isVisible());
}

TEST_P(BrowserWindowTest, StatusPanelsSitSideBySideAtAnyWidth) {
  logIn("boss");
  open();
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  // The least widths of the panels, 404 pixels together. The request for 300 below is too small
  // for them, yet they must keep these widths and fit the bar, so the window's minimum size has to
  // win over the resize.
  const int designed[] = {110, 110, 84, 100};
  for (const int width : {0, 300, 700}) { // 0: the size the window gives itself
    SCOPED_TRACE(width);
    if (width > 0) {
      browser->resize(width, browser->height());
    }
    QApplication::processEvents();
    std::vector<QLabel*> panels;
    for (int i = 0; i < 4; ++i) {
      panels.push_back(browser->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i)));
      ASSERT_NE(panels.back(), nullptr) << i;
      EXPECT_GE(panels.back()->width(), designed[i]) << i;
    }
    for (int i = 0; i + 1 < 4; ++i) {
      // right() is the last pixel inside a rectangle, so strictly less means that two neighbours
      // share no pixel.
      EXPECT_LT(panels[i]->geometry().right(), panels[i + 1]->geometry().left()) << i;
    }
    EXPECT_LE(panels[3]->geometry().right(), browser->statusBar()->width());
  }
}

TEST_P(BrowserWindowTest, ShowingTakesInTreeChangesMadeElsewhere) {
  exec("DELETE FROM Persons");
  exec("DELETE FROM Groups");
  open();
  EXPECT_EQ(browser->StatusPanelText(2), QString());
  // As the first administrator is added at start-up: the tree learns of the new nodes, not the browser.
  uitest::AddGroup("GRPADMIN", "Administrators");
  uitest::AddPerson("ADMINAAA", "GRPADMIN", "Virtanen", "Aino");
  // Reloads the tree alone. The status panels are expected to catch up when the browser is shown,
  // which is what the next lines check.
  browser->Tree()->LoadTree();
  browser->show();
  EXPECT_EQ(browser->StatusPanelText(2), QStringLiteral("Groups: 1"));
  EXPECT_EQ(browser->StatusPanelText(3), QStringLiteral("Persons: 1"));
}

TEST_P(BrowserWindowTest, Screenshot) {
  logIn("boss");
  open();
  // Keeps the window's own width, so the caption check below judges the buttons at the size that
  // users get.
  browser->resize(browser->width(), 400);
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
  selectPerson("MEMBERAA");
  // Every button of the column shows its caption whole.
  const QList<QToolButton*> buttons =
      browser->findChild<QWidget*>(QStringLiteral("RightPanel"))->findChildren<QToolButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  for (const QToolButton* button : buttons)
    EXPECT_FALSE(testsupport::captionCut(*button)) << button->text().toStdString();
  // The window's 8-point font reaches its buttons, its caption strip and its status panels.
  EXPECT_EQ(browser->font().family(), QStringLiteral("Tahoma"));
  // The point size is read from the children because a font set on the window reaches them only by
  // inheritance, which a style or a font of their own can override.
  EXPECT_EQ(buttons.first()->font().pointSize(), 8);
  EXPECT_EQ(browser->findChild<QLabel*>(QStringLiteral("CaptionPanel"))->font().pointSize(), 8);
  EXPECT_EQ(browser->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->font().pointSize(), 8);
  // The status bar closes the window: its panels, without a grip, take its height, nothing under them.
  const QWidget* panel = browser->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
  // The panel's own coordinates start at its top left corner, so its lower edge is mapped into the
  // window before it is compared with the window's height.
  const int panelBottom = panel->mapTo(browser.get(), QPoint(0, panel->height())).y();
  // bottom() is top plus height minus one, so a bar that ends with the window gives the height
  // less one.
  EXPECT_EQ(browser->statusBar()->geometry().bottom(), browser->height() - 1);
  EXPECT_EQ(browser->statusBar()->findChild<QSizeGrip*>(), nullptr);
  EXPECT_LE(browser->height() - panelBottom, 3);
  testsupport::SaveScreenshot(*browser, QStringLiteral("dbbrowser"));
}

// The window's behaviour is tested on one engine only; connecting and loading on both is covered
// by BrowserTest.
INSTANTIATE_TEST_SUITE_P(SQLite, BrowserWindowTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
