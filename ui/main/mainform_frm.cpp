/*
 * Builds the application's main window around an MDI area and wires its actions, menus, tool bars
 * and status panels together. The constructor registers named QActions first, because the action
 * map, tool bars and menus look them up by name, and it registers the window as notification sink
 * last. An active MDI child decides which shared actions are enabled, and a triggered one travels
 * back to that child as a bit. Card state, tree selection and start-up checks arrive as private
 * messages handled in event(). The first show loads the tool bar layout and starts the card
 * control; closing saves the layout.
 */
#include "ui/main/mainform_frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "core/config/dateformat.h"
#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/users.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/main/about_frm.h"
#include "ui/main/activemachines_frm.h"
#include "ui/main/basemdi_frm.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/elidedlabel.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/findperson_frm.h"
#include "ui/main/generaldbinfo_frm.h"
#include "ui/main/help_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainformnotify.h"
#include "ui/main/mdiactions.h"
#include "ui/main/mdiclient.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/splash_frm.h"
#include "ui/main/standardicon.h"
#include "ui/main/window_helpers.h"
#include "ui/main/toolbarlayout.h"
#include "ui/main/waitcursor.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/printsetup.h"

namespace {

// The hook is a static inside the function, so it is constructed on first use and can be set from
// any other initialiser. It starts empty, which the statistics action tests before calling it.
StatisticsOpener& StatisticsOpenerHook() {
  static StatisticsOpener opener;
  return opener;
}

} // namespace

// The constructor does not set this pointer; whoever creates the window assigns it. The destructor
// resets it only when it still points to the window being destroyed.
TMainForm* MainForm = nullptr;

namespace {

// The label is owned by its parent. The accessible name stands in for the text that a picture-only
// label lacks.
QLabel* iconLabel(QWidget* parent, const QPixmap& pixmap, const QString& accessibleName) {
  auto* label = new QLabel(parent);
  label->setPixmap(pixmap);
  label->setAccessibleName(accessibleName);
  return label;
}

QLabel* iconLabel(QWidget* parent, QStyle::StandardPixmap pixmap, const QString& accessibleName) {
  return iconLabel(parent, DeferredStandardIcon(parent->style(), pixmap).pixmap(16, 16), accessibleName);
}

} // namespace

// MDIClient is created in the initialiser list because the body uses it at once. The build order
// matters: Action() returns null until BuildActions has run, and the other builders dereference
// its result.
TMainForm::TMainForm(CardControlOptions cardOptions, QWidget* parent)
    : QMainWindow(parent), CardOptions(std::move(cardOptions)), MDIClient(new TMDIClient(this)) {
  setObjectName(QStringLiteral("MainForm"));
  // Constructing the window switches this global on for the whole program, not just for the
  // window.
  g_SIUnits = true;
  setWindowTitle(platform::applicationTitle());
  // A caller may supply its own test for the Ctrl key, and only an empty one is replaced. The
  // replacement asks the platform for the keys held at this moment, while keyboardModifiers()
  // would report the state as of the last event Qt delivered.
  if (!CardOptions.isCtrlHeld) {
    CardOptions.isCtrlHeld = [] {
      return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    };
  }
  MDIClient->setObjectName(QStringLiteral("MDIClient"));
  setCentralWidget(MDIClient);

  BuildActions();
  BuildActionMap();
  BuildToolBars();
  BuildMenus();
  BuildStatusBar();
  // This comes after BuildStatusBar because the height hint depends on the panels placed in the
  // bar.
  MDIClient->SetRaise(statusBar()->sizeHint().height());
  setProperty("helpContext", MainWindowHelpContext);
  // F1 opens the page of the window in front, modal dialogs included.
  InstallHelpKey(*this, [this] { HelpForActiveWindow(); });
  // Set last, so that a notification arriving through the sink finds the actions, map and panels
  // already in place.
  SetMainFormSink(this);
}

TMainForm::~TMainForm() {
  // The sink is cleared only when it is still this window; another window that has registered
  // itself since keeps its place.
  if (MainFormSink() == this) {
    SetMainFormSink(nullptr);
  }
  // The children go before this part of the window does, while the sink is already gone.
  const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
  // The loop runs over a copy of the list, so deleting a child, which also removes it from the MDI
  // area, does not disturb the iteration.
  for (QMdiSubWindow* child : children) {
    delete child;
  }
  if (MainForm == this) {
    MainForm = nullptr;
  }
}

// Creates an action owned by the window and files it under its object name, the key that the other
// builders use. Names therefore have to be unique: a second action with the same name would
// replace the first in the lookup.
QAction* TMainForm::MakeAction(const char* name, const QString& caption, const QString& hint,
                               const QKeySequence& shortcut) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  // Without a hint no tool tip is set, and Qt then derives one from the caption.
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
  }
  Actions.insert(action->objectName(), action);
  return action;
}

// An unknown name gives null. Most callers here use the result without a test, so a name changed
// in BuildActions has to be changed at its lookups too.
QAction* TMainForm::Action(const QString& name) const { return Actions.value(name, nullptr); }

// Creates the actions in groups and connects the ones this window handles itself. The shared MDI
// actions get their handler later in BuildActionMap, once their bits are known.
void TMainForm::BuildActions() {
  QStyle* s = style();
  // The shared actions: disabled until an MDI child that supports them is active.
  const struct {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    QStyle::StandardPixmap icon;
  } mdi[] = {
      {"Print_Action", "&Print", "Print Report", QKeySequence(Qt::CTRL | Qt::Key_P),
       QStyle::SP_FileDialogDetailedView},
      {"Export_Action", "&Export  Data", "Export Data", {}, QStyle::SP_DialogSaveButton},
      {"Delete_Action", "&Delete", "Delete", QKeySequence(Qt::Key_Delete), QStyle::SP_TrashIcon},
      {"Write_To_Card_Action",
       "&Write To Card",
       "Write Training InfoTo Smart Card",
       {},
       QStyle::SP_DriveFDIcon},
      {"Save_To_DB_Action",
       "&Save Training Information",
       "Save Training Information to Database",
       {},
       QStyle::SP_DialogSaveButton},
      {"PrintPreview_Action", "Print Pre&view", "Report Preview", {}, QStyle::SP_FileDialogContentsView},
      {"AddNewTrProgram_Action", "Add New", "", {}, QStyle::SP_FileIcon},
      {"DeleteTrProgramAction", "Delete", "", {}, QStyle::SP_TrashIcon},
      {"RenameTrProgramAction", "Rename", "", {}, QStyle::SP_FileIcon},
      {"SaveTrProgramAction", "Save", "", {}, QStyle::SP_DialogSaveButton},
      {"RefreshInsertExMenuAction", "Insert Exercise", "Insert Exercise", {}, QStyle::SP_FileDialogNewFolder},
      {"CopyTrProgramAction", "Copy Training Program", "", {}, QStyle::SP_FileLinkIcon},
      {"PasteTrProgramAction", "Paste Training Program", "", {}, QStyle::SP_FileLinkIcon},
  };
  for (const auto& entry : mdi) {
    QAction* action = MakeAction(entry.name, QString::fromLatin1(entry.caption),
                                 QString::fromLatin1(entry.hint), entry.shortcut);
    action->setIcon(DeferredStandardIcon(s, entry.icon));
    action->setEnabled(false);
  }

  QAction* visits =
      MakeAction("ViewVisits_Action", QStringLiteral("&View Visits"), QStringLiteral("View Active Visits"));
  visits->setCheckable(true);
  visits->setIcon(DeferredStandardIcon(s, QStyle::SP_FileDialogListView));
  // triggered is emitted for a user's click but not for setChecked(). The check mark can therefore
  // be updated from SetVisitsWindow and eventFilter without setting the window's visibility again.
  connect(visits, &QAction::triggered, this, [this](bool checked) {
    if (VisitsWindow) {
      VisitsWindow->setVisible(checked);
    }
  });
  QAction* settings =
      MakeAction("Settings_Action", QStringLiteral("&Settings"), QStringLiteral("Program Settings"));
  settings->setIcon(DeferredStandardIcon(s, QStyle::SP_FileDialogInfoView));
  settings->setEnabled(false);
  // The handler runs inside Guarded because Qt does not support an exception leaving a slot and
  // passing through its event loop.
  connect(settings, &QAction::triggered, this, [this] { Guarded([this] { Settings_ActionExecute(); }); });
  QAction* browse =
      MakeAction("BrowseDB_Action", QStringLiteral("&Browse Database"), QStringLiteral("Browse Database"));
  browse->setIcon(DeferredStandardIcon(s, QStyle::SP_DirOpenIcon));
  browse->setEnabled(false);
  QAction* machines = MakeAction("ViewActiveMachines_Action", QStringLiteral("Qel Equipment"),
                                 QStringLiteral("Present Qel Equipment"));
  connect(machines, &QAction::triggered, this,
          [this] { Guarded([this] { AddMDIChild(new TActiveMachinesForm(this)); }); });
  QAction* printSetup = MakeAction("PrintSetupAction", QStringLiteral("Prin&t Setup"));
  connect(printSetup, &QAction::triggered, this, [this] { RunPrintSetup(this); });

  const struct {
    const char* name;
    const char* caption;
    int tag;
  } bars[] = {{"View_FileDatabaseTBAction", "File Database", 10},
              {"View_PersonTBAction", "Person", 20},
              {"View_GroupTBAction", "Group", 30},
              {"View_TrainingSpecTBAction", "Training Spec", 40},
              {"View_VisitsTBAction", "Visits", 50}};
  for (const auto& entry : bars) {
    QAction* action = MakeAction(entry.name, QString::fromLatin1(entry.caption));
    action->setCheckable(true);
    action->setChecked(true);
    // The tag links the action to its tool bar: ToolBarOfTag turns it into a bar on a click, and
    // BuildToolBars searches for it to keep the check mark in step.
    action->setData(entry.tag);
    connect(action, &QAction::triggered, this, [this, action](bool checked) {
      if (QToolBar* bar = ToolBarOfTag(action->data().toInt())) {
        bar->setVisible(checked);
      }
    });
  }

  QAction* dbInfo = MakeAction("View_GeneralDBInfoAction", QStringLiteral("General DB Info"),
                               QStringLiteral("View Genaral Database Info"));
  dbInfo->setEnabled(false);
  connect(dbInfo, &QAction::triggered, this, [this] {
    Guarded([this] {
      TGenralDBInfoForm dialog(this);
      // Asked after the dialog has been constructed, so a termination requested by then skips the
      // modal loop and the dialog is simply destroyed.
      if (!TerminationRequested()) {
        RunModal(dialog);
      }
    });
  });
  QAction* statistics =
      MakeAction("View_StatisticsAction", QStringLiteral("Statistics"), QStringLiteral("View Statistics "));
  statistics->setEnabled(false);
  connect(statistics, &QAction::triggered, this, [this] {
    Guarded([this] {
      // The hook is read at each click, so an opener installed after the window was built still
      // takes effect.
      if (StatisticsOpenerHook()) {
        // Building the statistics reads every visit; the cursor is back before any error box.
        WaitCursor cursor;
        StatisticsOpenerHook()(*this);
      } else {
        platform::ShowInformation(
            QStringLiteral("The statistics window is not available in this installation."));
      }
    });
  });

  // The standard edit actions work on the focused edit.
  const struct {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    const char* slot;
  } edits[] = {{"EditCut_Action", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), "cut"},
               {"EditCopy_Action", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "copy"},
               {"EditPaste_Action", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "paste"}};
  for (const auto& entry : edits) {
    QAction* action = MakeAction(entry.name, QString::fromLatin1(entry.caption), {}, entry.shortcut);
    // The default context would claim these keys for the whole window. The narrower one leaves
    // Ctrl+X, Ctrl+C and Ctrl+V to the widget that has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Only the pointer to the string literal is captured. The table entry is local to this method
    // and gone when the action fires, but the literal lasts as long as the program.
    const char* slot = entry.slot;
    connect(action, &QAction::triggered, this, [slot] {
      if (QWidget* focused = QApplication::focusWidget()) {
        // Calling the slot by name serves any edit class that has a cut, copy or paste slot
        // without casting to it. On a widget without that slot the call fails and nothing is
        // changed.
        QMetaObject::invokeMethod(focused, slot);
      }
    });
  }

  // The database browser's actions, placed in this window's menus and tool bars; the browser
  // binds its handlers to them. Disabled until the browser and the user's mode enable them.
  const struct {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    QStyle::StandardPixmap icon;
  } browser[] = {
      {"G_AddAction", "Add Group", "Add Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A),
       QStyle::SP_FileDialogNewFolder},
      {"G_RemoveAction", "Remove", "Remove Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
       QStyle::SP_TrashIcon},
      {"G_ViewAction", "View Info", "View / Edit Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q),
       QStyle::SP_DirIcon},
      {"P_AddAction", "Add Person", "Add Person", QKeySequence(Qt::CTRL | Qt::Key_A), QStyle::SP_FileIcon},
      {"P_RemoveAction", "Remove", "Remove Person", QKeySequence(Qt::CTRL | Qt::Key_R), QStyle::SP_TrashIcon},
      {"P_ViewAction", "View Info", "View / Edit Person", QKeySequence(Qt::CTRL | Qt::Key_Q),
       QStyle::SP_FileDialogInfoView},
      {"P_TrInfoAction", "Training Info.", "Training Information", QKeySequence(Qt::CTRL | Qt::Key_I),
       QStyle::SP_FileDialogDetailedView},
      {"P_TrHistAction", "Training History", "Training History", QKeySequence(Qt::CTRL | Qt::Key_H),
       QStyle::SP_BrowserReload},
      {"T_FindPersonAction", "Find Person", "Find Person in DB", QKeySequence(Qt::CTRL | Qt::Key_F),
       QStyle::SP_FileDialogContentsView},
      {"TH_ImportAction",
       "Import Data from THEORG",
       "Import Data from THEORG system",
       {},
       QStyle::SP_ArrowDown},
  };
  for (const auto& entry : browser) {
    QAction* action = MakeAction(entry.name, QString::fromLatin1(entry.caption),
                                 QString::fromLatin1(entry.hint), entry.shortcut);
    action->setIcon(DeferredStandardIcon(s, entry.icon));
    action->setEnabled(false);
  }
  connect(Action(QStringLiteral("T_FindPersonAction")), &QAction::triggered, this,
          [this] { Guarded([this] { OpenFindPersonForm(); }); });
}

// Ties each MDI capability bit to its action, in both directions. ActionMap leads from bit to
// action so that OnMDIActions can enable it, and the connected handler passes the bit on to the
// active child. A new MDI action needs an entry here as well as in BuildActions.
void TMainForm::BuildActionMap() {
  const std::pair<int, const char*> entries[] = {
      {MDIPrint, "Print_Action"},
      {MDIPrintPreview, "PrintPreview_Action"},
      {MDIExport, "Export_Action"},
      {MDIDelete, "Delete_Action"},
      {MDIWriteToCard, "Write_To_Card_Action"},
      {MDISaveToDB, "Save_To_DB_Action"},
      {MDIAddTrProgram, "AddNewTrProgram_Action"},
      {MDIDeleteTrProgram, "DeleteTrProgramAction"},
      {MDIRenameTrProgram, "RenameTrProgramAction"},
      {MDISaveTrProgram, "SaveTrProgramAction"},
      {MDIInsertExerciseMenu, "RefreshInsertExMenuAction"},
      {MDICopyTrProgram, "CopyTrProgramAction"},
      {MDIPasteTrProgram, "PasteTrProgramAction"},
  };
  for (const auto& [bit, name] : entries) {
    QAction* action = Action(QString::fromLatin1(name));
    // The bit shares the data field with the tool bar tags of other actions, which is why
    // BuildToolBars checks the name in addition to the number.
    action->setData(bit);
    ActionMap[bit] = action;
    connect(action, &QAction::triggered, this, [this, bit] { MainMDIActionListExecute(bit); });
  }
}

// Menus and tool bars hold the same QAction objects, so enabling, checking or renaming an action
// shows in both places. Only entries found in no tool bar, such as Login and Logout, are created
// directly in the menu.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  const auto add = [this](QMenu* menu, const char* name) {
    menu->addAction(Action(QString::fromLatin1(name)));
  };

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  QAction* login = file->addAction(QStringLiteral("&Login"));
  login->setObjectName(QStringLiteral("LoginItem"));
  connect(login, &QAction::triggered, this, [this] { Guarded([this] { LoginItemClick(); }); });
  add(file, "BrowseDB_Action");
  QMenu* base = file->addMenu(QStringLiteral("Base DB &Operations"));
  base->setObjectName(QStringLiteral("BaseDBOperations1"));
  for (const char* name : {"G_AddAction", "G_RemoveAction", "G_ViewAction"}) {
    add(base, name);
  }
  base->addSeparator();
  for (const char* name : {"P_AddAction", "P_RemoveAction", "P_ViewAction"}) {
    add(base, name);
  }
  base->addSeparator();
  add(base, "TH_ImportAction");
  add(file, "T_FindPersonAction");
  add(file, "Settings_Action");
  file->addSeparator();
  for (const char* name : {"Print_Action", "PrintPreview_Action", "Export_Action", "PrintSetupAction"}) {
    add(file, name);
  }
  file->addSeparator();
  QAction* logout = file->addAction(QStringLiteral("Logout"));
  logout->setObjectName(QStringLiteral("Logout1"));
  connect(logout, &QAction::triggered, this, [this] { Guarded([this] { Logout1Click(); }); });
  QAction* exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("Exit1"));
  // Exit takes the same path as the window's close button, so closeEvent saves the tool bar layout
  // in both cases.
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("Edit1"));
  for (const char* name : {"EditCut_Action", "EditCopy_Action", "EditPaste_Action", "Delete_Action"}) {
    add(edit, name);
  }

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("View1"));
  add(view, "ViewVisits_Action");
  QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars"));
  toolbars->setObjectName(QStringLiteral("Toolbars1"));
  for (const char* name : {"View_FileDatabaseTBAction", "View_GroupTBAction", "View_PersonTBAction",
                           "View_TrainingSpecTBAction", "View_VisitsTBAction"}) {
    add(toolbars, name);
  }

  QMenu* training = bar->addMenu(QStringLiteral("&Training"));
  training->setObjectName(QStringLiteral("Training1"));
  add(training, "P_TrInfoAction");
  add(training, "P_TrHistAction");
  training->addSeparator();
  QMenu* program = training->addMenu(QStringLiteral("Training Program"));
  program->setObjectName(QStringLiteral("TrainingProgram1"));
  for (const char* name :
       {"AddNewTrProgram_Action", "DeleteTrProgramAction", "RenameTrProgramAction", "SaveTrProgramAction"}) {
    add(program, name);
  }
  program->addSeparator();
  add(program, "CopyTrProgramAction");
  add(program, "PasteTrProgramAction");
  for (const char* name : {"RefreshInsertExMenuAction", "Save_To_DB_Action", "Write_To_Card_Action"}) {
    add(training, name);
  }

  QMenu* tools = bar->addMenu(QStringLiteral("T&ools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  for (const char* name :
       {"ViewActiveMachines_Action", "View_GeneralDBInfoAction", "View_StatisticsAction"}) {
    add(tools, name);
  }

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  QAction* contents = help->addAction(QStringLiteral("&Contents"));
  contents->setObjectName(QStringLiteral("Contents1"));
  connect(contents, &QAction::triggered, this, [] { ShowHelp(HelpContents); });
  QAction* about = help->addAction(QStringLiteral("&About..."));
  about->setObjectName(QStringLiteral("About1"));
  connect(about, &QAction::triggered, this, [] {
    // The box is looked up when the entry is chosen, and without one the entry does nothing.
    if (AboutBox != nullptr) {
      RunModal(*AboutBox);
    }
  });
}

// Creates the five bars and then pairs each with its View action. It needs BuildActions for the
// actions and their tags.
void TMainForm::BuildToolBars() {
  const auto makeBar = [this](const char* name, const QString& caption) {
    auto* bar = new QToolBar(caption, this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(22, 22));
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
  };
  const auto add = [this](QToolBar* bar, const char* name) {
    bar->addAction(Action(QString::fromLatin1(name)));
  };

  QToolBar* fileDB = makeBar("TB_FileDB_ToolBar", QStringLiteral("File Database"));
  for (const char* name : {"BrowseDB_Action", "T_FindPersonAction", "Settings_Action"}) {
    add(fileDB, name);
  }
  fileDB->addSeparator();
  for (const char* name : {"Print_Action", "PrintPreview_Action", "Export_Action"}) {
    add(fileDB, name);
  }
  fileDB->addSeparator();
  InsertExButton = new QToolButton(fileDB);
  InsertExButton->setObjectName(QStringLiteral("InsertExToolButton"));
  InsertExButton->setDefaultAction(Action(QStringLiteral("RefreshInsertExMenuAction")));
  // With InstantPopup a press opens the button's menu and does not trigger its default action. The
  // refresh is therefore triggered from the menu's aboutToShow signal, once
  // OnSetInsertExerciseMenu has attached a menu.
  InsertExButton->setPopupMode(QToolButton::InstantPopup);
  fileDB->addWidget(InsertExButton);
  add(fileDB, "Delete_Action");

  QToolBar* group = makeBar("TB_Group_ToolBar", QStringLiteral("Group"));
  for (const char* name : {"G_AddAction", "G_RemoveAction", "G_ViewAction"}) {
    add(group, name);
  }
  QToolBar* person = makeBar("TB_Person_ToolBar", QStringLiteral("Person"));
  for (const char* name : {"P_AddAction", "P_RemoveAction", "P_ViewAction"}) {
    add(person, name);
  }
  person->addSeparator();
  add(person, "P_TrInfoAction");
  add(person, "P_TrHistAction");
  QToolBar* trainingSpec = makeBar("TB_TrainingSpecToolBar", QStringLiteral("Training Spec"));
  add(trainingSpec, "Save_To_DB_Action");
  add(trainingSpec, "Write_To_Card_Action");
  trainingSpec->addSeparator();
  QToolBar* visits = makeBar("TB_Visits_ToolBar", QStringLiteral("Visits"));
  add(visits, "ViewVisits_Action");
  // The group and person bars start hidden. This has to precede the loop below, which reads their
  // hidden state for the check marks.
  group->hide();
  person->hide();

  // ToolBarOfTag relies on these positions. They do not follow the tags: the group bar is at index
  // 1 with tag 30, the person bar at index 2 with tag 20.
  ToolBars = {fileDB, group, person, trainingSpec, visits};
  for (const auto& [tag, bar] : {std::pair{10, fileDB}, std::pair{20, person}, std::pair{30, group},
                                 std::pair{40, trainingSpec}, std::pair{50, visits}}) {
    QAction* view = nullptr;
    for (QAction* candidate : std::as_const(Actions)) {
      // The number alone is not enough, because BuildActionMap has stored its bits in the same
      // data field. The prefix with the underscore also leaves out ViewVisits_Action, which
      // toggles the visits window and not a bar.
      if (candidate->data().toInt() == tag && candidate->objectName().startsWith(QLatin1String("View_"))) {
        view = candidate;
      }
    }
    view->setChecked(!bar->isHidden());
    // Follows changes made elsewhere, such as from the bar's context menu or a loaded layout.
    // isHidden() describes the bar itself, whereas isVisible() would also be false while the main
    // window is hidden. setChecked() does not emit triggered, so no loop arises.
    connect(bar, &QToolBar::visibilityChanged, view, [view, bar] { view->setChecked(!bar->isHidden()); });
  }
}

// Translates a View action's tag into a position in ToolBars. Tag 20 gives index 2, the person
// bar, and tag 30 gives index 1, the group bar. An unknown tag gives null, which the caller tests.
QToolBar* TMainForm::ToolBarOfTag(int tag) const {
  switch (tag) {
  case 10:
    return ToolBars[0];
  case 20:
    return ToolBars[2];
  case 30:
    return ToolBars[1];
  case 40:
    return ToolBars[3];
  case 50:
    return ToolBars[4];
  default:
    return nullptr;
  }
}

// Builds five text panels and wraps the middle three in boxes with pictures. The mouse filters are
// installed at the end, when the child widgets exist.
void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("MainStatusBar"));
  bar->setSizeGripEnabled(false);
  const int widths[] = {200, 90, 400, 120, 300};
  for (int i = 0; i < 5; ++i) {
    auto* panel = new ElidedLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(widths[i]);
    Panels[static_cast<size_t>(i)] = panel;
  }
  Panels[0]->setText(QStringLiteral("User Mode"));
  Panels[4]->setText(CardStatusText(CardState::NotKnown, CardError::None));

  // Panels 1 to 3 hold pictures beside their texts.
  const auto composite = [bar](int width) {
    // The box takes over the design width, and the panel's own fixed width is lifted afterwards so
    // that the layout can size it beside the picture.
    auto* box = new QWidget(bar);
    box->setFixedWidth(width);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(1, 0, 1, 0);
    layout->setSpacing(2);
    return std::pair{box, layout};
  };
  auto [dbBox, dbLayout] = composite(widths[1]);
  Panels[1]->setText(LoadStr(10034));
  // setFixedWidth above set both the minimum and the maximum to 90. Both limits are released so
  // the caption takes whatever the box leaves beside the picture.
  Panels[1]->setMinimumWidth(0);
  Panels[1]->setMaximumWidth(QWIDGETSIZE_MAX);
  dbLayout->addWidget(Panels[1], 1);
  dbLayout->addWidget(
      iconLabel(dbBox, QELDBTreeNode::Image(QELDBTreeNode::SelectedImage), QStringLiteral("Database")));

  auto [namesBox, namesLayout] = composite(widths[2]);
  // The selected names and the card state give way when the window is narrow.
  namesBox->setMinimumWidth(widths[2] / 3);
  GroupNameLabel = new ElidedLabel(namesBox);
  GroupNameLabel->setObjectName(QStringLiteral("GroupNameLabel"));
  GroupNameLabel->setMaximumWidth(120);
  PersonNameLabel = new ElidedLabel(namesBox);
  PersonNameLabel->setObjectName(QStringLiteral("PersonNameLabel"));
  namesLayout->addWidget(
      iconLabel(namesBox, QELDBTreeNode::Image(QELDBTreeNode::GroupImage), QStringLiteral("Selected group")));
  namesLayout->addWidget(GroupNameLabel, 1);
  namesLayout->addWidget(iconLabel(namesBox, QELDBTreeNode::Image(QELDBTreeNode::PersonImage),
                                   QStringLiteral("Selected person")));
  namesLayout->addWidget(PersonNameLabel, 1);
  // The names box takes this panel's place. The panel object stays in the array so that the
  // indexes hold, but its text is not used: StatusPanelText(2) is put together from Selected.
  Panels[2]->hide();

  auto [deviceBox, deviceLayout] = composite(widths[3]);
  Panels[3]->setText(LoadStr(10035));
  Panels[3]->setMinimumWidth(0);
  Panels[3]->setMaximumWidth(QWIDGETSIZE_MAX);
  deviceLayout->addWidget(iconLabel(deviceBox, QStyle::SP_DriveFDIcon, QStringLiteral("Card reader")));
  deviceLayout->addWidget(Panels[3], 1);
  // The widths were made for a smaller font: a caption is never cut.
  for (auto [box, caption] : {std::pair{dbBox, Panels[1]}, std::pair{deviceBox, Panels[3]}}) {
    // This is the room needed beside the caption, taken as the layout's width hint less the
    // caption's own hint, plus 4 pixels.
    const int around = box->layout()->sizeHint().width() - caption->sizeHint().width() + 4;
    // minimumWidth() still returns the design width, 90 for the database box and 120 for the card
    // reader box, because composite() fixed it.
    box->setFixedWidth(
        platform::fitWidth(box->minimumWidth(), caption->fontMetrics(), caption->text(), around));
  }

  bar->addWidget(Panels[0]);
  bar->addWidget(dbBox);
  bar->addWidget(namesBox, 1);
  bar->addWidget(deviceBox);
  Panels[4]->setMinimumWidth(widths[4] / 3);
  Panels[4]->setMaximumWidth(QWIDGETSIZE_MAX);
  bar->addWidget(Panels[4], 1);
  bar->installEventFilter(this);
  // A mouse press goes to the label or box under the pointer before the bar, so each descendant
  // needs the filter too. findChildren sees just the widgets present now; one added later would
  // have to be given the filter separately.
  for (QWidget* child : bar->findChildren<QWidget*>()) {
    child->installEventFilter(this);
  }
  // Group and person begin with the same text, until the first tree selection message replaces
  // both.
  Selected = {LoadStr(10081), LoadStr(10081)};
  RepaintSelectionPanels();
}

// Gives the text of one panel. Panel 2 is composed from the stored names, so group "A" and person
// "B" give "A | B" even when the labels show them shortened. An index outside 0 to 4 gives an
// empty string and does not reach the array.
QString TMainForm::StatusPanelText(int panel) const {
  if (panel == 2) {
    return Selected.Group + QStringLiteral(" | ") + Selected.Person;
  }
  if (panel < 0 || panel > 4) {
    return {};
  }
  return Panels[static_cast<size_t>(panel)]->text();
}

// Binds the visits window to its menu action. Passing null only drops the binding and leaves the
// check mark as it is. A window bound earlier keeps its filter, but eventFilter compares with the
// current one and ignores it.
void TMainForm::SetVisitsWindow(QWidget* window) {
  VisitsWindow = window;
  QAction* visits = Action(QStringLiteral("ViewVisits_Action"));
  if (window != nullptr) {
    window->installEventFilter(this);
    visits->setChecked(window->isVisible());
  }
}

QMdiArea* TMainForm::MDIArea() const { return MDIClient; }

// Null when no child is active or when the active subwindow is of another class, so callers have
// to test the result.
TBaseMDIForm* TMainForm::ActiveMDIChild() const {
  return qobject_cast<TBaseMDIForm*>(MDIClient->activeSubWindow());
}

// The child is added to the area before it is shown; shown first, it would appear outside the
// area. Activation follows once it is visible.
void TMainForm::AddMDIChild(TBaseMDIForm* child) {
  MDIClient->addSubWindow(child);
  child->show();
  ActivateMDIChild(*MDIClient, *child);
}

TFindPersonForm* TMainForm::OpenFindPersonForm() {
  // One at a time: the open one comes to the front.
  if (TFindPersonForm* open = TFindPersonForm::Instance()) {
    MDIClient->setActiveSubWindow(open);
    open->raise();
    return open;
  }
  auto* form = new TFindPersonForm(this);
  AddMDIChild(form);
  // Moved after AddMDIChild, because the area places a new subwindow itself and would override an
  // earlier position.
  form->move(0, 0);
  return form;
}

// Receives the private messages and dispatches them by number; everything else goes on to
// QMainWindow.
bool TMainForm::event(QEvent* event) {
  if (event->type() >= QEvent::User) {
    // Other code may use event types from QEvent::User upwards as well, so the class of the event
    // decides, not just its type number.
    if (auto* message = dynamic_cast<PrivateMessageEvent*>(event)) {
      Guarded([&] {
        switch (message->Message) {
        case WM_CARD_STATE:
          // The error travels in WParam and the state in LParam. A sender has to keep to this
          // order, since both casts accept any number.
          OnCardState(static_cast<CardError>(message->WParam), static_cast<CardState>(message->LParam));
          break;
        case WM_TREE_SELECTION:
          OnTreeSelection(static_cast<int>(message->WParam), static_cast<int>(message->LParam));
          break;
        case WM_STARTUP_CHECKS:
          OnStartupChecks();
          break;
        default:
          break;
        }
      });
      // Emitted after the handler has finished, and also for a message number that no case knows,
      // so a listener can wait for a message to be dealt with.
      Q_EMIT privateMessageHandled(message->Message);
      return true;
    }
  }
  return QMainWindow::event(event);
}

namespace {

CardObserverInstaller& CardObserverInstallerHook() {
  static CardObserverInstaller installer;
  return installer;
}

} // namespace

// FormShow reads this hook once, so an installer has to be set before the window is first shown. A
// later one has no effect on that window.
void SetCardObserverInstaller(CardObserverInstaller installer) {
  CardObserverInstallerHook() = std::move(installer);
}

void SetStatisticsOpener(StatisticsOpener opener) { StatisticsOpenerHook() = std::move(opener); }

// Qt sends a show event each time the window reappears, for instance after being restored.
// Start-up must run once, and the flag is set before FormShow so that neither a nested show nor a
// failure inside it starts it again.
void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!Shown) {
    Shown = true;
    Guarded([this] { FormShow(); });
  }
}

// Start-up steps that need a visible window. The tool bar layout is loaded before the card control
// is created, and the start-up checks are posted at the end so that they run from the event loop,
// after the show event has returned.
void TMainForm::FormShow() {
  PostPrivateMessage(this, WM_TREE_SELECTION, 0, 0);
  if (SplashForm != nullptr) {
    SplashForm->SetOperation(LoadStr(10115));
  }
  LoadToolBarLayout(*this, ToolBars.data(), static_cast<int>(ToolBars.size()));
  // The card control starts its reader thread; the observers come before it is resumed.
  CardControl* control = CardControl::Create(CardOptions);
  if (CardObserverInstallerHook()) {
    CardObserverInstallerHook()(*this, *control);
  }
  AddCardStateObserver(*control);
  // When the control was created with an error its reader thread is not resumed. The observers are
  // attached in either case.
  if (control->GetError() == CardError::None) {
    control->ResumeThread();
  }
  if (SplashForm != nullptr) {
    SplashForm->SetOperation(LoadStr(10116));
    SplashForm->StartDying();
  }
  PostPrivateMessage(this, WM_STARTUP_CHECKS, 0, 0);
}

// Adds this window's card observer at most once, whichever control is passed later. The window
// keeps no pointer to the observer; it is handed to the control.
void TMainForm::AddCardStateObserver(CardControl& control) {
  if (CardStateObserverAdded) {
    return;
  }
  CardStateObserverAdded = true;
  control.AddObserver(new MainFormNotify(this));
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // FormClose runs while the bars still have the visibility the user left them with, before the
  // base class handles the close.
  Guarded([this] { FormClose(); });
  QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
  // Shown means that FormShow has run, which is where the stored layout is loaded. A window closed
  // without having been shown must not save its initial arrangement over the user's.
  if (Shown) {
    SaveToolBarLayout(*this, ToolBars.data(), static_cast<int>(ToolBars.size()));
  }
  delete SplashForm;
}

// Serves two kinds of watched object: the visits window, whose showing and hiding moves the check
// mark, and the status bar with its children, where a held mouse button shows the logged person.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VisitsWindow.data() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    Action(QStringLiteral("ViewVisits_Action"))->setChecked(event->type() == QEvent::Show);
  } else if (watched == statusBar() ||
             (watched->isWidgetType() && statusBar()->isAncestorOf(static_cast<QWidget*>(watched)))) {
    if (event->type() == QEvent::MouseButtonPress) {
      ShowLoggedPersonPanel();
      // Returning true consumes the press, so the label under the pointer does not see it. The
      // release below is consumed likewise.
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      // The panel goes away on release only if it was opened by the press. In dialog mode the same
      // form stands on its own and stays open.
      if (LoggedPersonInfoForm != nullptr && !LoggedPersonInfoForm->IsDialogMode()) {
        LoggedPersonInfoForm->hide();
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowLoggedPersonPanel() {
  if (LoggedPersonInfoForm == nullptr) {
    return;
  }
  // Dialog mode is switched off before showing, since the release handler hides the form only in
  // that state.
  LoggedPersonInfoForm->SetDialogMode(false);
  const QPoint corner = statusBar()->mapToGlobal(QPoint(0, 0));
  const int height = LoggedPersonInfoForm->MainPanel->sizeHint().height();
  // Global coordinates, with a gap of one pixel to the left and below. A status bar starting at
  // (100, 900) and a panel hint of 200 pixels put the form at (101, 699), so it ends just above
  // the bar.
  LoggedPersonInfoForm->move(corner.x() + 1, corner.y() - height - 1);
  LoggedPersonInfoForm->show();
}

void TMainForm::OnCardState(CardError error, CardState state) {
  Panels[4]->setText(CardStatusText(state, error));
}

// The kind from the message and the Selection member determine both names; the second number is
// not used. The result is kept in Selected, which feeds the labels as well as StatusPanelText.
void TMainForm::OnTreeSelection(int kind, int) {
  Selected = SelectionPanelNames(kind, Selection);
  RepaintSelectionPanels();
}

void TMainForm::RepaintSelectionPanels() {
  GroupNameLabel->setText(Selected.Group);
  // The labels may shorten a long name, so the tool tip carries it in full.
  GroupNameLabel->setToolTip(Selected.Group);
  PersonNameLabel->setText(Selected.Person);
  PersonNameLabel->setToolTip(Selected.Person);
}

// The target is looked up when the action fires, so the bit goes to the child active at that
// moment. Without an active child nothing happens.
void TMainForm::MainMDIActionListExecute(int bit) {
  Guarded([this, bit] {
    if (TBaseMDIForm* child = ActiveMDIChild()) {
      child->ExecuteMDIAction(bit);
    }
  });
}

// Hands the known bits to MDIActionChanges and applies the enabled states it returns. at() throws
// for a bit missing from the map, whereas the index operator would insert a null action and
// dereference it.
void TMainForm::OnMDIActions(int bits, int operation) {
  std::vector<int> mapBits;
  for (const auto& [bit, action] : ActionMap) {
    mapBits.push_back(bit);
  }
  for (const auto& [bit, enabled] : MDIActionChanges(mapBits, bits, operation)) {
    ActionMap.at(bit)->setEnabled(enabled);
  }
}

// Remembers the menu that supplies the exercises; a non-zero wParam is ignored. The drop-down is
// created on the first call and reused, so a later source only replaces the pointer and adds no
// second connection.
void TMainForm::OnSetInsertExerciseMenu(int wParam, QMenu* source) {
  if (wParam != 0) {
    return;
  }
  InsertExSource = source;
  if (InsertExMenu == nullptr) {
    InsertExMenu = new QMenu(this);
    InsertExMenu->setObjectName(QStringLiteral("InsertExDropDown"));
    connect(InsertExMenu, &QMenu::aboutToShow, this, [this] { InsertExToolButtonMouseDown(); });
    InsertExButton->setMenu(InsertExMenu);
  }
}

void TMainForm::OnClearInsertExerciseMenu(int wParam) {
  if (wParam != 0) {
    return;
  }
  if (InsertExMenu != nullptr) {
    // The entries go but the menu object stays attached to the button, ready for the next source.
    InsertExMenu->clear();
  }
  InsertExSource = nullptr;
}

void TMainForm::InsertExToolButtonMouseDown() {
  // trigger() runs its handlers before returning, so the active child can renew the source menu
  // before it is copied. If the action is disabled no handler runs, and the copy is made from the
  // source as it stands.
  Action(QStringLiteral("RefreshInsertExMenuAction"))->trigger();
  FillInsertExerciseMenu();
}

// Rebuilds the drop-down from the current source. Copies are used so that the source keeps its own
// actions and can be rebuilt or destroyed independently.
void TMainForm::FillInsertExerciseMenu() {
  if (InsertExSource.isNull() || InsertExMenu == nullptr) {
    return;
  }
  // The earlier copies are children of this menu, so clear() deletes them along with their
  // connections and repeated openings do not pile them up.
  InsertExMenu->clear();
  for (QAction* item : InsertExSource->actions()) {
    if (item->isSeparator()) {
      InsertExMenu->addSeparator();
      continue;
    }
    auto* copy = new QAction(item->text(), InsertExMenu);
    copy->setData(item->data());
    copy->setEnabled(item->isEnabled());
    // The copy runs its source while the source lives; a source gone meanwhile does nothing.
    const QPointer<QAction> source(item);
    connect(copy, &QAction::triggered, this, [source] {
      if (source) {
        Guarded([&] { source->trigger(); });
      }
    });
    InsertExMenu->addAction(copy);
  }
}

// Tries the windows from the most to the least specific and shows the first help context found.
void TMainForm::HelpForActiveWindow() {
  // The window in front answers: a modal dialog, a window of its own such as the database browser,
  // the active child; inside it the page or part that has the focus.
  QWidget* const ownWindow = QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
  QWidget* const candidates[] = {QApplication::activeModalWidget(), ownWindow, MDIClient->activeSubWindow(),
                                 this};
  for (QWidget* window : candidates) {
    if (window == nullptr)
      continue;
    if (const auto context = HelpContextOfWindow(*window, QApplication::focusWidget())) {
      ShowHelp(*context);
      return;
    }
  }
  // Reached when none of the candidates supplies a context, so F1 still opens a page.
  ShowHelp(MainWindowHelpContext);
}
