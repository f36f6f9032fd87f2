/*
 * Runs the floating database browser: a tree of groups and persons with buttons, menus and a popup
 * that share one set of QActions. The constructor builds the actions and the widgets around them,
 * then opens the database in the tree. A selection in the tree comes back as a posted message,
 * which event() hands to OnTreeSelection to enable or disable the actions. A triggered action runs
 * its handler through Guarded; the handlers that add or remove check the user's rights and then
 * refresh the counts in the status bar. The destructor cuts the tree's links to this window.
 */
#include "ui/main/basedbbrowser_frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "core/data/qeldberror.h"
#include "core/data/users.h"
#include "platform/db.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/browseractions.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/exchangegate.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/ontopguard.h"
#include "ui/main/privatemessages.h"
#include "ui/main/qeldbtree.h"

namespace {

// The browser's actions: those of the main window's menus and tool bars, and two of its own.
struct ActionEntry {
  // The key in actions_, and the name under which the main window is asked for its own action
  // first.
  const char* name;
  const char* caption;
  const char* hint;
  QKeySequence shortcut;
  // Like the caption, hint and shortcut, used only where the main window has no action of this
  // name; an action taken from there keeps its own state.
  bool enabled;
};

// The builders and SetEnabled use the action they look up without a null test, so every name they
// pass needs an entry here.
const ActionEntry kActions[] = {
    {"G_AddAction", "Add Group", "Add Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), true},
    {"G_RemoveAction", "Remove", "Remove Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), true},
    {"G_ViewAction", "View Info", "View / Edit Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q), true},
    {"P_AddAction", "Add Person", "Add Person", QKeySequence(Qt::CTRL | Qt::Key_A), true},
    {"P_RemoveAction", "Remove", "Remove Person", QKeySequence(Qt::CTRL | Qt::Key_R), true},
    {"P_ViewAction", "View Info", "View / Edit Person", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
    {"P_TrInfoAction", "Training Info.", "Training Information", QKeySequence(Qt::CTRL | Qt::Key_I), true},
    {"P_TrHistAction", "Training History", "Training History", QKeySequence(Qt::CTRL | Qt::Key_H), true},
    {"T_FindPersonAction", "Find Person", "Find Person in DB", QKeySequence(Qt::CTRL | Qt::Key_F), false},
    {"DBBrowser_CloseAction", "Close", "Close DB Browser", {}, true},
    {"TH_ImportAction", "Import Data from THEORG", "Import Data from THEORG system", {}, false},
    {"TH_PersonExportInfoAction", "Export Person Info to THEORG", "", {}, false},
};

void ShowBox(const QString& caption, const QString& text, platform::MsgIcon icon) {
  platform::messageBoxes().show({caption, text, icon, platform::MbOk, platform::MbOk});
}

// setDefaultAction puts the action's own text on the button, so the caption has to be set after
// it. The object name comes from the action's: G_AddAction gives G_AddActionButton.
QToolButton* ActionButton(QWidget* parent, QAction* action, const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setObjectName(action->objectName() + QStringLiteral("Button"));
  return button;
}

} // namespace

TBaseDBBrowserForm::TBaseDBBrowserForm(TMainForm* mainForm) : QMainWindow(mainForm), mainForm_(mainForm) {
  setObjectName(QStringLiteral("DBBrowserForm"));
  setWindowTitle(QStringLiteral("Contents of the Database"));
  // A floating window that stays above the main window, with the system menu (and its close box)
  // only. A normal window type: window managers give tool windows a reduced frame without it.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setProperty("helpContext", DBBrowserHelpContext);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // Modal dialogs and the help window come above it.
  new OnTopGuard(*this);
  // The order matters. The window, menus and popup look their actions up in actions_, so the
  // actions come first. InitDatabase needs the tree panel and the status panels from BuildWindow,
  // and its context menu opens the popup from BuildPopup.
  BuildActions(mainForm);
  BuildWindow();
  BuildMenus();
  BuildPopup();
  InitDatabase(DBTools::ReadPreferredDB());
  adjustSize();
  setWindowIcon(QApplication::windowIcon());
  DBTools::SIPreferred();
  DBTools::ReadPreferredCountry();
  if (mainForm != nullptr) {
    if (QAction* browse = mainForm->Action(QStringLiteral("BrowseDB_Action"))) {
      connect(browse, &QAction::triggered, this, &TBaseDBBrowserForm::ShowBrowser);
    }
  }
}

TBaseDBBrowserForm::~TBaseDBBrowserForm() {
  // The opener holds this window's pointer and the notices are addressed to it, so both are cut
  // before the window goes; a tree that lives on would otherwise reach a destroyed object.
  if (tree_ != nullptr) {
    tree_->SetNoticeReceivers(nullptr, nullptr);
    tree_->SetTrainingInfoOpener({});
  }
  // A main window that is being destroyed (and frees this window with it) has already left
  // MainForm and is not told.
  if (mainForm_ != nullptr && MainForm == mainForm_) {
    mainForm_->SetSelectionSource(nullptr);
  }
}

void TBaseDBBrowserForm::BuildActions(TMainForm* mainForm) {
  for (const ActionEntry& entry : kActions) {
    const QString name = QString::fromLatin1(entry.name);
    QAction* action = mainForm != nullptr ? mainForm->Action(name) : nullptr;
    // An action of the main window is shared, not copied: its trigger also runs the handler here,
    // and SetEnabled changes it in both windows. Only the actions made here have this window as
    // their parent.
    if (action == nullptr) {
      action = new QAction(QString::fromLatin1(entry.caption), this);
      action->setObjectName(name);
      action->setToolTip(QString::fromLatin1(entry.hint));
      action->setShortcut(entry.shortcut);
      action->setEnabled(entry.enabled);
    }
    // The shortcuts work in this window too.
    addAction(action);
    actions_.insert(name, action);
  }
  const std::pair<const char*, void (TBaseDBBrowserForm::*)()> handlers[] = {
      {"G_AddAction", &TBaseDBBrowserForm::G_AddActionExecute},
      {"G_RemoveAction", &TBaseDBBrowserForm::G_RemoveActionExecute},
      {"G_ViewAction", &TBaseDBBrowserForm::G_ViewActionExecute},
      {"P_AddAction", &TBaseDBBrowserForm::P_AddActionExecute},
      {"P_RemoveAction", &TBaseDBBrowserForm::P_RemoveActionExecute},
      {"P_ViewAction", &TBaseDBBrowserForm::P_ViewActionExecute},
      {"P_TrInfoAction", &TBaseDBBrowserForm::P_TrInfoActionExecute},
      {"P_TrHistAction", &TBaseDBBrowserForm::P_TrHistActionExecute},
      {"T_FindPersonAction", &TBaseDBBrowserForm::T_FindPersonActionExecute},
      {"DBBrowser_CloseAction", &TBaseDBBrowserForm::DBBrowser_CloseActionExecute},
      {"TH_ImportAction", &TBaseDBBrowserForm::TH_ImportActionExecute},
      {"TH_PersonExportInfoAction", &TBaseDBBrowserForm::TH_PersonExportInfoActionExecute},
  };
  // The outer lambda copies the member pointer, because the handlers table is local and is gone by
  // the time an action fires.
  for (const auto& [name, handler] : handlers) {
    connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
  }
}

void TBaseDBBrowserForm::BuildWindow() {
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);

  LeftPanel = new QWidget(central);
  LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
  auto* left = new QVBoxLayout(LeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(QStringLiteral("Select Group or Person"), LeftPanel);
  caption->setObjectName(QStringLiteral("CaptionPanel"));
  caption->setFrameShape(QFrame::StyledPanel);
  left->addWidget(caption);
  DBTreePanel = new QWidget(LeftPanel);
  DBTreePanel->setObjectName(QStringLiteral("DBTreePanel"));
  DBTreePanel->setMinimumSize(220, 280);
  auto* treeLayout = new QVBoxLayout(DBTreePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  left->addWidget(DBTreePanel, 1);
  layout->addWidget(LeftPanel, 1);

  RightPanel = new QWidget(central);
  RightPanel->setObjectName(QStringLiteral("RightPanel"));
  auto* right = new QVBoxLayout(RightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  // Makes one titled box with a column of buttons and adds it to the right panel, so the order of
  // the calls below is the order on screen. Each pair holds an action's name and the caption for
  // its button.
  const auto box = [&](const char* name, const QString& title,
                       std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* group = new QGroupBox(title, RightPanel);
    group->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(group);
    for (const auto& [action, text] : buttons) {
      column->addWidget(ActionButton(group, Action(QString::fromLatin1(action)), QString::fromLatin1(text)));
    }
    right->addWidget(group);
  };
  box("GroupBox", QStringLiteral(" Group  "),
      {{"G_AddAction", "Add Group"}, {"G_RemoveAction", "Remove"}, {"G_ViewAction", "View Info"}});
  box("PersonBox", QStringLiteral(" Person  "),
      {{"P_AddAction", "Add Person"},
       {"P_RemoveAction", "Remove"},
       {"P_ViewAction", "View Info"},
       {"P_TrInfoAction", "Training Info."},
       {"P_TrHistAction", "Training History"}});
  box("ToolsBox", QStringLiteral(" Tools  "), {{"T_FindPersonAction", "Find Person"}});
  right->addStretch(1);
  right->addWidget(
      ActionButton(RightPanel, Action(QStringLiteral("DBBrowser_CloseAction")), QStringLiteral("Close")));
  // The buttons' column keeps its designed width unless a caption needs more in the font in use.
  platform::fitFixedWidth(*RightPanel, 134);
  layout->addWidget(RightPanel);
  setCentralWidget(central);

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  // The window sizes itself to its contents: no grip, whose height would leave a strip under the
  // panels.
  statusBar()->setSizeGripEnabled(false);
  // The panels sit in a row of their own, whose minimum width is known at once and is kept as
  // the status bar's minimum below.
  auto* panelRow = new QWidget(statusBar());
  panelRow->setObjectName(QStringLiteral("StatusPanels"));
  auto* panelLayout = new QHBoxLayout(panelRow);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(2);
  // Minimum widths by panel: 0 the database, 1 the driver, 2 the groups, 3 the nodes that are not
  // groups. Panels must not have more entries than this array.
  const int widths[] = {110, 110, 84, 100};
  for (std::size_t i = 0; i < Panels.size(); ++i) {
    Panels[i] = new QLabel(panelRow);
    Panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    Panels[i]->setMinimumWidth(widths[i]);
    Panels[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Only the last panel gets a stretch factor, so it takes the spare width and the others keep
    // theirs.
    panelLayout->addWidget(Panels[i], i + 1 == Panels.size() ? 1 : 0);
  }
  statusBar()->addWidget(panelRow, 1);
  // The window's layout keeps only the status bar's own minimum, not its panels': without it a
  // window narrower than the four panels (its natural size among them) lays them over each other.
  const QSizeGrip* grip = statusBar()->findChild<QSizeGrip*>();
  // Turning the size grip off above removes it, so none is normally found and it counts as 0. The
  // row then needs 110 + 110 + 84 + 100 plus three gaps of 2, which is 410, and the status bar's
  // minimum becomes 410 + 0 + 16 = 426.
  const int gripWidth = grip != nullptr ? grip->sizeHint().width() : 0;
  // The status bar adds its margins and spacing around each item and the grip (some pixels each).
  constexpr int statusBarPadding = 16;
  statusBar()->setMinimumWidth(panelRow->minimumSizeHint().width() + gripWidth + statusBarPadding);
}

void TBaseDBBrowserForm::BuildMenus() {
  menuBar()->setObjectName(QStringLiteral("MainMenu"));
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(Action(QStringLiteral("DBBrowser_CloseAction")));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  const auto item = [&](QMenu* menu, const char* name, const char* text) {
    // A menu item with its own caption that runs the shared action and follows its state.
    QAction* action = Action(QString::fromLatin1(name));
    // Without a text the shared action itself goes into the menu, with its own caption and
    // shortcut.
    if (text == nullptr) {
      menu->addAction(action);
      return;
    }
    // Both remove actions are captioned just "Remove" in the table, which suits a button inside a
    // titled box; the Edit menu holds both, so it needs the longer text.
    QAction* proxy = menu->addAction(action->icon(), QString::fromLatin1(text));
    proxy->setObjectName(QString::fromLatin1(name) + QStringLiteral("_MI"));
    proxy->setEnabled(action->isEnabled());
    // The proxy is a separate QAction, so its enabled state has to be copied now and again at each
    // change. It is also the context of the connection, which therefore ends with it.
    connect(action, &QAction::changed, proxy, [proxy, action] { proxy->setEnabled(action->isEnabled()); });
    connect(proxy, &QAction::triggered, action, &QAction::trigger);
  };
  item(edit, "G_AddAction", nullptr);
  item(edit, "G_RemoveAction", "Remove Group");
  item(edit, "G_ViewAction", "View / Edit Group");
  edit->addSeparator();
  item(edit, "P_AddAction", nullptr);
  item(edit, "P_RemoveAction", "Remove Person");
  item(edit, "P_ViewAction", "View / Edit Person");
  edit->addSeparator();
  item(edit, "P_TrInfoAction", nullptr);
  item(edit, "P_TrHistAction", nullptr);
  edit->addSeparator();
  item(edit, "T_FindPersonAction", nullptr);
  QMenu* exchange = menuBar()->addMenu(QStringLiteral("Export/Imoprt"));
  item(exchange, "TH_ImportAction", nullptr);
  item(exchange, "TH_PersonExportInfoAction", nullptr);
}

void TBaseDBBrowserForm::BuildPopup() {
  DBBrowsePopupMenu = new QMenu(this);
  DBBrowsePopupMenu->setObjectName(QStringLiteral("DBBrowsePopupMenu"));
  MovePersonMenu = new QMenu(QStringLiteral("Move Person to Group"), DBBrowsePopupMenu);
  MovePersonMenu->setObjectName(QStringLiteral("MovePersonMenu"));
  MoveItem = DBBrowsePopupMenu->addMenu(MovePersonMenu);
  MoveItem->setObjectName(QStringLiteral("MovePersonToGroup_PMI"));
  QAction* exportAction = Action(QStringLiteral("TH_PersonExportInfoAction"));
  ExportItem = DBBrowsePopupMenu->addAction(QStringLiteral("Export Person to THEORG"));
  ExportItem->setObjectName(QStringLiteral("ExportPerson_PMI"));
  // Follows the shared export action in the same way as the proxies in BuildMenus: the state is
  // copied once here and then at each change.
  ExportItem->setEnabled(exportAction->isEnabled());
  connect(exportAction, &QAction::changed, ExportItem,
          [this, exportAction] { ExportItem->setEnabled(exportAction->isEnabled()); });
  connect(ExportItem, &QAction::triggered, exportAction, &QAction::trigger);
  MoveSeparator = DBBrowsePopupMenu->addSeparator();
  QMenu* panels = DBBrowsePopupMenu->addMenu(QStringLiteral("View Panels"));
  panels->setObjectName(QStringLiteral("ViewPanelsMenu"));
  const auto check = [&](const char* name, const char* text, void (TBaseDBBrowserForm::*handler)()) {
    QAction* action = panels->addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(true);
    // The handler toggles the check itself.
    connect(action, &QAction::triggered, this, [this, action, handler] {
      // Qt flips a checkable action before it emits triggered. This flips it back, so that the
      // handler's own toggle decides. With the panel shown, a click turns the check off, this line
      // turns it on again, and the handler turns it off and hides the panel. Without this line the
      // two flips would cancel out and the panel would stay.
      action->setChecked(!action->isChecked());
      (this->*handler)();
    });
    return action;
  };
  Menu_PMI = check("Menu_PMI", "Browse Menu", &TBaseDBBrowserForm::Menu_PMIClick);
  Right_PMI = check("Right_PMI", "Right Panel", &TBaseDBBrowserForm::Right_PMIClick);
  StatusBar_PMI = check("StatusBar_PMI", "Status Bar", &TBaseDBBrowserForm::StatusBar_PMIClick);
  connect(DBBrowsePopupMenu, &QMenu::aboutToShow, this,
          [this] { Guarded([this] { DBBrowsePopupMenuPopup(); }); });
}

// Gives null for a name that is not in actions_.
QAction* TBaseDBBrowserForm::Action(const QString& name) const { return actions_.value(name, nullptr); }

// An index outside the panels, such as -1, gives an empty string.
QString TBaseDBBrowserForm::StatusPanelText(int panel) const {
  return panel >= 0 && panel < static_cast<int>(Panels.size())
             ? Panels[static_cast<std::size_t>(panel)]->text()
             : QString();
}

// Placed only at the first call, so later calls bring the window back where the user left it.
void TBaseDBBrowserForm::ShowBrowser() {
  const bool first = !placed_;
  if (first) {
    placed_ = true;
    PlaceAtRightOfClientArea();
  }
  show();
  raise();
  activateWindow();
  if (first) {
    // The window manager adds the frame only once the window is mapped; the frame's width is
    // known then, and the place is taken again with it.
    QMetaObject::invokeMethod(this, &TBaseDBBrowserForm::PlaceAtRightOfClientArea, Qt::QueuedConnection);
  }
}

void TBaseDBBrowserForm::PlaceAtRightOfClientArea() {
  QMdiArea* area = mainForm_ != nullptr ? mainForm_->MDIArea() : nullptr;
  // Without a visible MDI area there is nothing to align with, and the window keeps its position.
  if (area == nullptr || !area->isVisible()) {
    return;
  }
  const QRect client(area->mapToGlobal(QPoint(0, 0)), area->size());
  const QRect frame = frameGeometry();
  // QRect::right() is the last column inside the rectangle, hence the + 1. An area from 0 to 999
  // and a frame 300 wide give 1000 - 300 = 700. If the area is narrower than the frame, the window
  // starts at the area's left edge, not further left.
  const int left = std::max(client.left(), client.right() + 1 - frame.width());
  move(left, client.top());
}

// Changes the shared action, so the buttons, the menu proxies and, for an action taken from the
// main window, its items there follow at once. The name must be one from kActions.
void TBaseDBBrowserForm::SetEnabled(const char* name, bool enabled) {
  Action(QString::fromLatin1(name))->setEnabled(enabled);
}

void TBaseDBBrowserForm::InitDatabase(const QString& alias) {
  tree_ = QELDBTreeView::Instance(DBTreePanel);
  // The receiver, the opener and the selection source are set before OpenDatabase, so that they
  // are in place for whatever the tree reports while it loads.
  tree_->SetNoticeReceivers(nullptr, this);
  // Goes through the action rather than the handler, so that the tree cannot open the training
  // window while the action is disabled. It also does nothing until the browser has been shown, or
  // after it was closed.
  tree_->SetTrainingInfoOpener([this] {
    QAction* trainingInfo = Action(QStringLiteral("P_TrInfoAction"));
    if (shown_ && trainingInfo->isEnabled()) {
      trainingInfo->trigger();
    }
  });
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { DBBrowsePopupMenu->popup(tree_->viewport()->mapToGlobal(at)); });
  if (mainForm_ != nullptr) {
    mainForm_->SetSelectionSource(tree_);
  }
  try {
    tree_->OpenDatabase(alias);
  } catch (const QELDBError& error) {
    platform::ShowError(error.Message + LoadStr(10004));
    RequestTermination();
  }
  Panels[0]->setText(QStringLiteral("DB: ") + g_PreferredAlias);
  // This can also run after a failed open, so isOpen() is asked before the engine is.
  const bool server = platform::database().isOpen() &&
                      platform::engineOf(platform::database()) == platform::DbEngine::PostgreSQL;
  Panels[1]->setText(server ? QStringLiteral("Driver: ODBC/SQL") : QStringLiteral("Driver: Standard"));
  UpdateStatusCounts();
  // The starting state for no selection: a group can be added, while the actions that work on a
  // selected group or person wait for OnTreeSelection.
  SetEnabled("G_AddAction", true);
  for (const char* name : {"P_AddAction", "G_ViewAction", "P_ViewAction", "G_RemoveAction", "P_RemoveAction",
                           "P_TrInfoAction", "P_TrHistAction"}) {
    SetEnabled(name, false);
  }
}

// Reads the totals from the tree each time and keeps no count of its own, so code that changes the
// number of nodes has to call it afterwards. An empty tree blanks both panels instead of showing
// zeros.
void TBaseDBBrowserForm::UpdateStatusCounts() {
  if (tree_ == nullptr || tree_->topLevelItemCount() == 0) {
    Panels[2]->clear();
    Panels[3]->clear();
    return;
  }
  Panels[2]->setText(LoadStr(10002) + QString::number(tree_->GroupCount()));
  // NodeCount includes the groups: 25 nodes with 4 groups show 21 here.
  Panels[3]->setText(LoadStr(10003) + QString::number(tree_->NodeCount() - tree_->GroupCount()));
}

DBNodesInfo::PersonNodeInfo* TBaseDBBrowserForm::SelectedPerson() const {
  return tree_ != nullptr ? tree_->GetSelectedPersonNode() : nullptr;
}

// Turns a selection notice into action states. BrowserActionTable decides from the kind and flags
// in the notice, the user's access level and whether the selected person may be removed; this
// method only applies the result.
void TBaseDBBrowserForm::OnTreeSelection(int kind, int flags) {
  // The notice was posted: the selection may have changed since, so the person is read afresh.
  const DBNodesInfo::PersonNodeInfo* person = SelectedPerson();
  UsersManager& users = UsersManager::Instance();
  const bool canRemove = person != nullptr && users.CanRemovePerson(person->PersonID);
  const std::optional<BrowserActionStates> states =
      BrowserActionTable(kind, flags, users.GetAccessLevel(), canRemove);
  // No entry for this combination: the actions keep the states they had.
  if (!states) {
    return;
  }
  // G_Add is optional within the result as well; when it is not set, the action stays as it is,
  // while the other states are always applied.
  if (states->G_Add) {
    SetEnabled("G_AddAction", *states->G_Add);
  }
  SetEnabled("P_AddAction", states->P_Add);
  SetEnabled("G_ViewAction", states->G_View);
  SetEnabled("P_ViewAction", states->P_View);
  SetEnabled("G_RemoveAction", states->G_Remove);
  SetEnabled("P_RemoveAction", states->P_Remove);
  SetEnabled("P_TrInfoAction", states->P_TrInfo);
  SetEnabled("P_TrHistAction", states->P_TrHist);
  SetEnabled("TH_PersonExportInfoAction", states->TH_PersonExportInfo);
}

bool TBaseDBBrowserForm::event(QEvent* event) {
  // Posted messages have types from QEvent::User upwards, so the cast is spared for ordinary
  // events. An event in that range that is not a PrivateMessageEvent goes on to QMainWindow.
  if (event->type() >= QEvent::User) {
    if (auto* message = dynamic_cast<PrivateMessageEvent*>(event)) {
      if (message->Message == WM_TREE_SELECTION) {
        // For this message WParam carries the kind of selection and LParam its flags.
        Guarded(
            [&] { OnTreeSelection(static_cast<int>(message->WParam), static_cast<int>(message->LParam)); });
      }
      // Emitted after the handling, so a listener finds the actions already updated. It is sent
      // for other private messages too, which are consumed here without further action.
      Q_EMIT privateMessageHandled(message->Message);
      return true;
    }
  }
  return QMainWindow::event(event);
}

void TBaseDBBrowserForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  shown_ = true;
  // The tree may have changed without this window (the first administrator is added at start-up).
  UpdateStatusCounts();
  if (tree_ != nullptr) {
    // Repeated at each show, so the tree is in this window's panel even if it was attached
    // elsewhere in the meantime.
    tree_->AttachTo(DBTreePanel);
  }
}

void TBaseDBBrowserForm::closeEvent(QCloseEvent* event) {
  // From here on the tree's training opener does nothing, until showEvent sets the flag again.
  shown_ = false;
  QMainWindow::closeEvent(event);
}

// --- handlers -----------------------------------------------------------------------

void TBaseDBBrowserForm::G_AddActionExecute() {
  // The action's enabled state dates from the last selection notice; this asks again at the moment
  // of the change.
  if (!LoggedUserMay(GuardedWrite::ChangePersons)) {
    return;
  }
  tree_->EditGroup(true);
  UpdateStatusCounts();
}

void TBaseDBBrowserForm::G_RemoveActionExecute() {
  if (!LoggedUserMay(GuardedWrite::RemoveGroup)) {
    return;
  }
  tree_->RemoveGroup();
  UpdateStatusCounts();
}

// With false the tree opens the existing group instead of adding one. The number of nodes does not
// change, so the counts are not refreshed.
void TBaseDBBrowserForm::G_ViewActionExecute() { tree_->EditGroup(false); }

void TBaseDBBrowserForm::P_AddActionExecute() {
  if (!LoggedUserMay(GuardedWrite::ChangePersons)) {
    return;
  }
  tree_->EditPerson(true);
  UpdateStatusCounts();
}

void TBaseDBBrowserForm::P_RemoveActionExecute() {
  // The right to remove depends on the person, not only on the user's level, so CanRemovePerson is
  // asked with the ID. Without a selected person there is no ID to check, and the call goes on to
  // the tree.
  const DBNodesInfo::PersonNodeInfo* person = SelectedPerson();
  if (person != nullptr && !UsersManager::Instance().CanRemovePerson(person->PersonID)) {
    ShowWriteRefused();
    return;
  }
  tree_->RemovePerson();
  UpdateStatusCounts();
}

void TBaseDBBrowserForm::P_ViewActionExecute() { tree_->EditPerson(false); }

void TBaseDBBrowserForm::P_TrInfoActionExecute() {
  DBNodesInfo::PersonNodeInfo* person = SelectedPerson();
  if (person == nullptr) {
    return;
  }
  try {
    ShowPersonTraining(tree_->GetSelectedPersonName(), person);
  } catch (const QELDBError& error) {
    // No window opens; the user learns why and the program goes on.
    platform::ShowError(error.Message);
  }
}

void TBaseDBBrowserForm::P_TrHistActionExecute() {
  if (DBNodesInfo::PersonNodeInfo* person = SelectedPerson()) {
    ShowPersonTrainingHistory(tree_->GetSelectedPersonName(), person);
  }
}

void TBaseDBBrowserForm::T_FindPersonActionExecute() { ShowFindPerson(); }

// close() passes through closeEvent, so the button, the menu item and the title bar's close box
// all clear shown_.
void TBaseDBBrowserForm::DBBrowser_CloseActionExecute() { close(); }

void TBaseDBBrowserForm::TH_ImportActionExecute() {
  if (!LoggedUserMay(GuardedWrite::Import)) {
    return;
  }
  const QString caption = LoadStr(10160);
  std::unique_ptr<ExchangeController> exchange = CreateExchangeController();
  if (!exchange) {
    ShowBox(caption, ExchangeUnavailableText(), platform::MsgIcon::Information);
    return;
  }
  // The scan comes before the count, which is read from the same controller. A failed scan is an
  // error, while a scan that finds no files is only reported as information.
  if (!exchange->ScanImportFiles()) {
    ShowBox(caption, LoadStr(10161), platform::MsgIcon::Error);
    return;
  }
  const int files = exchange->ImportFileCount();
  if (files == 0) {
    ShowBox(caption, LoadStr(10162), platform::MsgIcon::Information);
    return;
  }
  // Three files give "3 " and string 10163 on the first line, and string 10164 on the second. Yes
  // is the default button; any other answer ends the import before a file is read in.
  const platform::MsgButton answer = platform::messageBoxes().show(
      {caption,
       QString::number(files) + QLatin1Char(' ') + LoadStr(10163) + QLatin1Char('\n') + LoadStr(10164),
       platform::MsgIcon::Question, platform::MbYes | platform::MbNo, platform::MbYes});
  if (answer != platform::MbYes) {
    return;
  }
  // Stays false when ImportFiles throws, so the box with the error's own message is followed by
  // the general one with string 10161, as after a plain false result.
  bool imported = false;
  try {
    imported = exchange->ImportFiles();
  } catch (const QELDBError& error) {
    // What was imported before stays; the failing file stays in the folder.
    ShowBox(caption, error.Message, platform::MsgIcon::Error);
  } catch (const platform::DbError& error) {
    ShowBox(caption, error.message(), platform::MsgIcon::Error);
  }
  if (imported) {
    ShowBox(caption, LoadStr(10165), platform::MsgIcon::Information);
    UpdateStatusCounts();
  } else {
    ShowBox(caption, LoadStr(10161), platform::MsgIcon::Error);
  }
}

void TBaseDBBrowserForm::TH_PersonExportInfoActionExecute() {
  const DBNodesInfo::PersonNodeInfo* person = SelectedPerson();
  if (person == nullptr) {
    return;
  }
  const QString caption = LoadStr(10168);
  std::unique_ptr<ExchangeController> exchange = CreateExchangeController();
  if (!exchange) {
    ShowBox(caption, ExchangeUnavailableText(), platform::MsgIcon::Information);
    return;
  }
  // The record is read from the database by the person's ID, since the tree node only serves to
  // identify the person. An exception from the read is not caught here and leaves through Guarded.
  QELDB::PersonInfo record;
  DMForm->ReadPersonInfo(person->PersonID, record);
  if (exchange->ExportPerson(record, ExchangeController::ClientInfo)) {
    ShowBox(caption, LoadStr(10169), platform::MsgIcon::Information);
    return;
  }
  QString text = LoadStr(10166);
  // A bad exchange path gets the fixed hint of string 10167. For other errors the controller's own
  // text is added, and if that is empty the general message stands alone.
  if (exchange->LastError() == ExchangeController::InvalidExchangePath) {
    text += QLatin1Char('\n') + LoadStr(10167);
  } else if (const QString reason = exchange->LastErrorText(); !reason.isEmpty()) {
    text += QLatin1Char('\n') + reason;
  }
  ShowBox(caption, text, platform::MsgIcon::Error);
}

// Flips the check and then shows or hides the bar by it, so it works the same when called
// directly. With the bar hidden, the popup on the tree still offers the way back, and the
// shortcuts go on working because BuildActions added the actions to the window itself.
void TBaseDBBrowserForm::Menu_PMIClick() {
  Menu_PMI->setChecked(!Menu_PMI->isChecked());
  menuBar()->setVisible(Menu_PMI->isChecked());
}

void TBaseDBBrowserForm::Right_PMIClick() {
  Right_PMI->setChecked(!Right_PMI->isChecked());
  // Without the right panel the tree panel fills the window; the actions stay in the menus.
  RightPanel->setVisible(Right_PMI->isChecked());
}

void TBaseDBBrowserForm::StatusBar_PMIClick() {
  StatusBar_PMI->setChecked(!StatusBar_PMI->isChecked());
  statusBar()->setVisible(StatusBar_PMI->isChecked());
}

void TBaseDBBrowserForm::DBBrowsePopupMenuPopup() {
  // Rebuilt each time the popup opens, so the list fits the present selection and groups. clear()
  // deletes the items the menu made last time, and their connections go with them.
  MovePersonMenu->clear();
  QELDBTreeNode* selected = tree_ != nullptr ? tree_->SelectedNode() : nullptr;
  // Moving changes the person: it needs the level that editing needs.
  const bool offered = selected != nullptr && selected->IsPerson() &&
                       MayChangePersons(UsersManager::Instance().GetAccessLevel());
  MoveItem->setVisible(offered);
  MoveSeparator->setVisible(offered);
  if (!offered) {
    return;
  }
  std::vector<TreeGroupEntry> groups;
  tree_->ListGroups(groups);
  // A person's own group is left out, as a move there would change nothing. The lookup relies on
  // the check above that the selected node is a person.
  const QString ownGroup = QELDBTreeView::GroupNodeOf(selected)->GroupInfo()->GroupID;
  for (const TreeGroupEntry& group : groups) {
    if (group.GroupID == ownGroup) {
      continue;
    }
    QAction* item = MovePersonMenu->addAction(group.Name);
    item->setData(group.GroupID);
    // The ID is copied into the lambda because groups is local and is gone before the user clicks.
    const QString groupID = group.GroupID;
    connect(item, &QAction::triggered, this,
            [this, groupID] { Guarded([&] { MovePersonToOtherGroupSubItemClick(groupID); }); });
  }
}

void TBaseDBBrowserForm::MovePersonToOtherGroupSubItemClick(const QString& groupID) {
  if (!LoggedUserMay(GuardedWrite::ChangePersons)) {
    return;
  }
  // Person and group are looked up again at the click, since the tree may have changed while the
  // menu was open. If the selection is no longer a person or the group is gone, nothing happens.
  QELDBTreeNode* person = tree_->SelectedNode();
  QTreeWidgetItem* group = tree_->FindGroupItem(groupID);
  if (person != nullptr && person->IsPerson() && group != nullptr) {
    tree_->MovePerson(person, group, false, true);
  }
}
