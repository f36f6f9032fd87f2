#pragma once

#include <QHash>
#include <QMainWindow>

#include <array>

#include "core/data/dbnodesinfo.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;
class QELDBTreeView;
class TMainForm;

inline constexpr int DBBrowserHelpContext = 180;

// The database browser "Contents of the Database": a floating window with the tree of groups and
// persons and the actions on groups and persons. Its actions are the main window's shared ones
// (found there by name; a browser without a main window makes its own), so they work while the
// browser is hidden. Creating it connects the database through the tree; closing it only hides it.
class TBaseDBBrowserForm : public QMainWindow {
  Q_OBJECT
public:
  // `mainForm`: the owner whose shared actions the browser runs (nullptr in tests).
  explicit TBaseDBBrowserForm(TMainForm* mainForm);
  ~TBaseDBBrowserForm() override;

  // Creates the tree on the tree panel and connects the database through it; a failure is shown
  // and the program is asked to end.
  void InitDatabase(const QString& alias);
  // The group and person counts of the status bar.
  void UpdateStatusCounts();
  // The handler of the selection notice: the actions follow the selection and the user's level.
  void OnTreeSelection(int kind, int flags);

  // The action of that object name, shared or the browser's own (nullptr when there is none).
  QAction* Action(const QString& name) const;
  QString StatusPanelText(int panel) const;
  // Shows the window and brings it to the front; the first time it is placed at the right edge
  // of the main window's client area, where it covers neither the menu bar nor the tool bars.
  void ShowBrowser();
  bool IsShown() const { return shown_; }
  QELDBTreeView* Tree() const { return tree_; }
  QMenu* PopupMenu() const { return DBBrowsePopupMenu; }
  QMenu* MoveMenu() const { return MovePersonMenu; }

  // The handlers of the actions and menus.
  void G_AddActionExecute();
  void G_RemoveActionExecute();
  void G_ViewActionExecute();
  void P_AddActionExecute();
  void P_RemoveActionExecute();
  void P_ViewActionExecute();
  void P_TrInfoActionExecute();
  void P_TrHistActionExecute();
  void T_FindPersonActionExecute();
  void DBBrowser_CloseActionExecute();
  void TH_ImportActionExecute();
  void TH_PersonExportInfoActionExecute();
  void Menu_PMIClick();
  void Right_PMIClick();
  void StatusBar_PMIClick();
  // Fills the popup before it opens: the move submenu for a selected person.
  void DBBrowsePopupMenuPopup();
  void MovePersonToOtherGroupSubItemClick(const QString& groupID);

  // The windows that a person's actions open; the derived browser provides them.
  virtual void ShowPersonTraining(const QString& personText, DBNodesInfo::PersonNodeInfo* node) = 0;
  virtual void ShowPersonTrainingHistory(const QString& personText, DBNodesInfo::PersonNodeInfo* node) = 0;
  virtual void ShowFindPerson() = 0;

Q_SIGNALS:
  // After the handler of a posted private message has run (tests wait for it).
  void privateMessageHandled(int message);

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildActions(TMainForm* mainForm);
  void BuildWindow();
  void BuildMenus();
  void BuildPopup();
  void SetEnabled(const char* name, bool enabled);
  void PlaceAtRightOfClientArea();
  // The person node that the tree has selected, or nullptr.
  DBNodesInfo::PersonNodeInfo* SelectedPerson() const;

  TMainForm* mainForm_ = nullptr; // the owner; told only while it is the program's main window
  QELDBTreeView* tree_ = nullptr;
  bool shown_ = false;
  bool placed_ = false;
  QHash<QString, QAction*> actions_;
  std::array<QLabel*, 4> Panels{};
  QWidget* LeftPanel = nullptr;
  QWidget* RightPanel = nullptr;
  QWidget* DBTreePanel = nullptr;
  QMenu* DBBrowsePopupMenu = nullptr;
  QMenu* MovePersonMenu = nullptr;
  QAction* MoveItem = nullptr;
  QAction* MoveSeparator = nullptr;
  QAction* ExportItem = nullptr;
  QAction* Menu_PMI = nullptr;
  QAction* Right_PMI = nullptr;
  QAction* StatusBar_PMI = nullptr;
};
