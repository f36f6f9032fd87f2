#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>

#include "core/card/cardcontrol.h"
#include "ui/main/privatemessages.h"
#include "ui/main/statustexts.h"

class QAction;
class QLabel;
class QMdiArea;
class TMDIClient;
class QMenu;
class QToolBar;
class QToolButton;
class TBaseMDIForm;
class TFindPersonForm;
struct UserMode;

// The MDI frame of the program: menus, the five tool bars, the status bar, the shared actions
// that run on the active MDI child, and the one receiver of the private messages.
class TMainForm : public QMainWindow, public MDIMessageSink {
  Q_OBJECT
public:
  // `cardOptions`: how the card control is built when the window is first shown (the window
  // adds its Ctrl-key check when none is given).
  explicit TMainForm(CardControlOptions cardOptions = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The action, menu or tool bar of that object name (nullptr when there is none).
  QAction* Action(const QString& name) const;
  QMdiArea* MDIArea() const;
  TBaseMDIForm* ActiveMDIChild() const;
  // Adds the child to the MDI area and shows it.
  void AddMDIChild(TBaseMDIForm* child);
  // Opens the Find Person window at the top-left corner, or brings the open one to the front.
  TFindPersonForm* OpenFindPersonForm();
  // The tool bars in the order of their sections: "File Database", "Group", "Person",
  // "Training Spec", "Visits".
  const std::array<QToolBar*, 5>& ToolBarList() const { return ToolBars; }
  QToolButton* InsertExToolButton() const { return InsertExButton; }
  QMenu* InsertExerciseDropDown() const { return InsertExMenu; }
  // The text of a status panel (0-4); panel 2 gives the group and person names.
  QString StatusPanelText(int panel) const;
  const SelectedNames& SelectionNames() const { return Selected; }

  // Where the selected group and person names come from (the tree, once it exists; not owned).
  void SetSelectionSource(SelectionSource* source) { Selection = source; }
  // The active-visits window that View Visits shows and hides (not owned).
  void SetVisitsWindow(QWidget* window);
  // Registers the observer that shows each card state in the status bar, once. The installed
  // observers call it where it belongs among them (after the card animation); otherwise the
  // window adds it after them.
  void AddCardStateObserver(CardControl& control);

  // Messages sent by the MDI children.
  void OnMDIActions(int bits, int operation) override;
  void OnSetInsertExerciseMenu(int wParam, QMenu* source) override;
  void OnClearInsertExerciseMenu(int wParam) override;

  // Handlers of the posted messages.
  void OnCardState(CardError error, CardState state);
  void OnTreeSelection(int kind, int flags);
  void OnStartupChecks();

  // Closes the MDI children, selects the logged-in user's person in the tree, shows the user
  // (or nobody) in the status bar and the logged-user information, and switches the actions of
  // the user's access level.
  void ApplyUserMode();
  // File > Login: the login dialog until a login succeeds or the user cancels. The MDI children
  // are closed first; when one stays open the user is told and nothing changes.
  void LoginItemClick();
  // File > Logout, after closing the MDI children as for a login.
  void Logout1Click();
  // Opens the program settings dialog (also run by the start-up checks while the action is
  // still disabled).
  void Settings_ActionExecute();
  // Asks every MDI child to close; false as soon as one refuses (those after it are not asked).
  bool CloseMDIChildren();

  // The Insert Exercise drop-down: asks the active child for its menu, then copies it.
  void InsertExToolButtonMouseDown();
  void FillInsertExerciseMenu();

  // View > Toolbars: the bar of a tag (10 File Database, 20 Person, 30 Group, 40 Training Spec,
  // 50 Visits); nullptr for any other tag.
  QToolBar* ToolBarOfTag(int tag) const;

Q_SIGNALS:
  // After the handler of a posted private message has run (tests wait for it).
  void privateMessageHandled(int message);

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAction* MakeAction(const char* name, const QString& caption, const QString& hint = {},
                      const QKeySequence& shortcut = {});
  void BuildActions();
  void BuildActionMap();
  void BuildMenus();
  void BuildToolBars();
  void BuildStatusBar();
  void FormShow();
  void ApplyMode(const UserMode& mode);
  void FormClose();
  void MainMDIActionListExecute(int bit);
  void RepaintSelectionPanels();
  void ShowLoggedPersonPanel();
  void HelpForActiveWindow();

  CardControlOptions CardOptions;
  bool Shown = false;
  bool CardStateObserverAdded = false;
  TMDIClient* MDIClient;
  QHash<QString, QAction*> Actions;
  std::map<int, QAction*> ActionMap;
  std::array<QToolBar*, 5> ToolBars{};
  QToolButton* InsertExButton = nullptr;
  QMenu* InsertExMenu = nullptr;
  QPointer<QMenu> InsertExSource;
  std::array<QLabel*, 5> Panels{};
  QLabel* GroupNameLabel = nullptr;
  QLabel* PersonNameLabel = nullptr;
  SelectedNames Selected;
  SelectionSource* Selection = nullptr;
  QPointer<QWidget> VisitsWindow;
};

// The program's main window while it exists (not owned here).
extern TMainForm* MainForm;

// Adds the card observers of the windows above this one (the card animation, then the window's
// own card-state observer through TMainForm::AddCardStateObserver, the visit logger with the
// active-visits window, the exercise store with the results window) to the card control, when
// the main window is first shown; an empty installer adds none.
using CardObserverInstaller = std::function<void(TMainForm& window, CardControl& control)>;
void SetCardObserverInstaller(CardObserverInstaller installer);

// Opens the statistics window, which lies above this library; without one the Statistics command
// says the window is not available.
using StatisticsOpener = std::function<void(TMainForm& window)>;
void SetStatisticsOpener(StatisticsOpener opener);
