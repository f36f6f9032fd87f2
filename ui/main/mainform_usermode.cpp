// The main window's operations that establish the logged-in user and apply the user's access
// level: the start-up checks, File > Login and Logout, and the user mode.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

#include "core/config/dateformat.h"
#include "core/config/machinesingym.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "core/data/users.h"
#include "platform/messagebox.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/usermode.h"
#include "ui/reports/modalrunner.h"

namespace {

// A child that keeps itself open (unsaved work the user wants to keep) must not lose its
// user under it: the change of user waits until it can be closed.
QString childStaysOpenText() {
  return QStringLiteral("A window could not be closed, so the user was not changed.\n"
                        "Close that window, then try again.");
}

// The login is recorded before anything of the present user is closed: when the record fails,
// the user and his windows stay as they were.
QString loginNotRecordedText(const QString& loginName) {
  return QStringLiteral("The login of '%1' could not be recorded in the database, so the user was not "
                        "changed.\nCheck the connection to the database, then try again.")
      .arg(loginName);
}

// The person of the logged-in user selected in the tree of groups and persons, found again by
// the person's ID; false when the tree has no node of that person.
bool SelectUserPerson(const QString& personID) {
  QELDBTreeView* tree = g_DBTreeView;
  if (tree == nullptr) {
    return false;
  }
  DBNodesInfo::PersonNodeInfo* person = tree->FindPersonNode(personID);
  if (person == nullptr || person->Node == nullptr) {
    return false;
  }
  // One repaint for the change of the selection.
  tree->setUpdatesEnabled(false);
  tree->setCurrentItem(person->Node);
  tree->setUpdatesEnabled(true);
  return true;
}

void ClearTreeSelection() {
  if (g_DBTreeView != nullptr) {
    g_DBTreeView->setCurrentItem(nullptr);
    g_DBTreeView->clearSelection();
  }
}

// While the start-up checks run the settings for a database without exercises, before anybody
// can log in.
bool g_firstRunSettings = false;

// The first administrator is made through the tree, which adds the person's node and its group;
// the browser's counts take them in at once.
bool CreateFirstAdministrator() {
  if (g_DBTreeView == nullptr || !g_DBTreeView->CreateAdministrator()) {
    return false;
  }
  if (DBBrowserForm != nullptr) {
    DBBrowserForm->UpdateStatusCounts();
  }
  return true;
}

} // namespace

void TMainForm::OnStartupChecks() {
  // A window shown without the start-up routine has no database: no users to check and
  // nobody to log in.
  if (DMForm == nullptr) {
    ApplyUserMode();
    return;
  }
  UsersManager& users = UsersManager::Instance();
  if (!users.AdministratorExists()) {
    platform::ShowInformation(LoadStr(10188));
    if (!CreateFirstAdministrator()) {
      platform::ShowError(LoadStr(10189));
      RequestTermination();
      return;
    }
  }
  if (DefinedExercises.empty()) {
    platform::ShowInformation(LoadStr(10236));
    // Run even though the action is still disabled: nobody is logged in yet.
    g_firstRunSettings = true;
    const auto reset = qScopeGuard([] { g_firstRunSettings = false; });
    Settings_ActionExecute();
  }
  if (!AutoLoginUserName.isEmpty()) {
    // A failed automatic login is silent: the login dialog follows.
    (void)users.Login(AutoLoginUserName, AutoLoginPassword);
  }
  ApplyUserMode();
  if (!users.IsLoggedIn()) {
    LoginItemClick();
  }
}

bool TMainForm::CloseMDIChildren() {
  const QList<QMdiSubWindow*> children = MDIArea()->subWindowList();
  for (const QPointer<QMdiSubWindow> child : children) {
    if (child && !child->close()) {
      return false;
    }
  }
  return true;
}

void TMainForm::Settings_ActionExecute() {
  // The dialog asks for the level when it saves.
  TDBSettingsForm dialog(this);
  dialog.SetFirstRun(g_firstRunSettings);
  RunModal(dialog);
}

void TMainForm::LoginItemClick() {
  // The windows of the present user stay open until another user has really logged in: Cancel
  // or a wrong password leaves the user, the mode and the windows as they were.
  TLoginForm login(this);
  for (;;) {
    if (RunModal(login) != QDialog::Accepted) {
      return;
    }
    bool childStaysOpen = false;
    const auto closeChildren = [this, &childStaysOpen] {
      childStaysOpen = !CloseMDIChildren();
      return !childStaysOpen;
    };
    const LoginOutcome outcome =
        UsersManager::Instance().TryLogin(login.UserNameEdit->text(), login.PasswordEdit->text(), closeChildren);
    if (outcome == LoginOutcome::LoggedIn) {
      break;
    }
    if (outcome == LoginOutcome::NotRecorded) {
      platform::ShowError(loginNotRecordedText(login.UserNameEdit->text()));
      return;
    }
    if (childStaysOpen) {
      platform::ShowInformation(childStaysOpenText());
      return;
    }
  }
  ApplyUserMode();
}

void TMainForm::Logout1Click() {
  if (!CloseMDIChildren()) {
    platform::ShowInformation(childStaysOpenText());
    return;
  }
  UsersManager::Instance().Logout();
  ApplyUserMode();
}

void TMainForm::ApplyUserMode() {
  // Each child decides itself whether it closes; login and logout have asked already.
  (void)CloseMDIChildren();
  User user;
  const bool loggedIn = UsersManager::Instance().GetLoggedUser(user);
  const UserMode mode =
      UserModeFor(loggedIn ? std::optional<AccessLevel>(user.AccessLevel) : std::nullopt, user.UserName);
  TLoggedPersonInfoForm* info = LoggedPersonInfoForm;
  if (info != nullptr) {
    info->hide();
    info->Clear();
  }
  if (loggedIn) {
    // A user whose person is not in the tree still works at the level of the login; only the
    // name and group stay unknown.
    const bool found = SelectUserPerson(user.ID);
    if (info != nullptr) {
      info->SetLogin(user.UserName);
      if (found) {
        info->SetUserName(g_DBTreeView->GetSelectedPersonName());
        info->SetGroup(g_DBTreeView->GetSelectedGroupName());
      }
      info->SetAccessRights(mode.AccessRights);
      info->SetLastLogin(user.LastLogin == 0 ? LoadStr(10081) : DateTimeToStr(user.LastLogin));
      info->SetDialogMode(true);
    }
  } else {
    ClearTreeSelection();
    PostPrivateMessage(this, WM_TREE_SELECTION, 0, 0);
  }
  ApplyMode(mode);
  if (loggedIn && info != nullptr) {
    RunModal(*info);
  }
}

void TMainForm::ApplyMode(const UserMode& mode) {
  Panels[0]->setText(mode.PanelText);
  for (const UserModeSwitch& change : mode.Switches) {
    if (QAction* action = Action(change.Action)) {
      action->setEnabled(change.Enabled);
    }
  }
}
