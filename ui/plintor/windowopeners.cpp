#include "ui/plintor/windowopeners.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

#include "core/config/strtable.h"
#include "core/data/qeldberror.h"
#include "core/training/member.h"
#include "core/training/personhistory.h"
#include "core/training/personvisit.h"
#include "platform/db.h"
#include "platform/messagebox.h"
#include "ui/history/historylinks.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/trhistory_frm.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/waitcursor.h"
#include "ui/main/window_helpers.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/trainingform_open.h"

namespace {

void OpenHistory(const QString&, DBNodesInfo::PersonNodeInfo& node) {
  if (MainForm == nullptr)
    return;
  const QString personID = node.PersonID;
  // An open history of the person comes to the front instead of a second one.
  for (QMdiSubWindow* sub : MainForm->MDIArea()->subWindowList()) {
    if (auto* open = qobject_cast<TTrainingHistoryForm*>(sub)) {
      if (open->PersonID() == personID) {
        MainForm->MDIArea()->setActiveSubWindow(open);
        return;
      }
    }
  }
  // Every path gives the cursor back: the message below, a database error on its way to the
  // program's boundary, and the new window.
  WaitCursor cursor;
  std::unique_ptr<PersonHistory> history;
  try {
    history = std::make_unique<PersonHistory>(personID);
  } catch (const PersonHistory::ErrorCreatingData&) {
    cursor.Restore();
    platform::ShowMessage(LoadStr(10016), platform::MsgIcon::None, platform::MbOk, platform::MbOk);
    return;
  }
  auto* form = new TTrainingHistoryForm(MainForm->MDIArea(), std::move(history));
  MainForm->AddMDIChild(form);
  // Placed once it is in the area, which otherwise puts a new child where it overlaps least.
  form->move(0, 0);
}

// A database that fails while the editor reads the person's card and programs is told and the
// program goes on without the editor; anything else still ends at the program's boundary.
void OpenTraining(const QString& text, const DBNodesInfo::PersonNodeInfo& node) {
  WaitCursor cursor;
  QString failure;
  try {
    OpenPersonTraining(*MainForm->MDIArea(), text, node);
    return;
  } catch (const QELDBError& error) {
    failure = error.Message;
  } catch (const platform::DbError& error) {
    failure = error.message();
  }
  cursor.Restore();
  platform::ShowError(failure);
}

void OpenStoredVisitWindow(QWidget*, const QString& personID, int visitID, const QPoint& topLeft) {
  if (MainForm == nullptr)
    return;
  Member member(personID, false);
  if (!member.LoadCard() || !member.IsCardStored())
    return;
  auto visit = std::make_unique<PersonVisit>();
  visit->SetCard(member.GetCard());
  if (!visit->LoadVisit(visitID))
    return;
  auto* form = new TPersonVisitForm(MainForm->MDIArea(), std::move(visit), topLeft.x(), topLeft.y(), false);
  MainForm->AddMDIChild(form);
  // Beside the window that opened it, not where the area would put a new child; but whole inside the
  // area, which may be narrower than both windows side by side.
  form->move(topLeft);
  KeepInsideMDIArea(*form);
}

} // namespace

void InstallWindowOpeners() {
  BrowserWindowOpeners openers;
  openers.training = [](const QString& text, DBNodesInfo::PersonNodeInfo& node) {
    if (MainForm != nullptr)
      Guarded([&] { OpenTraining(text, node); });
  };
  openers.history = [](const QString& text, DBNodesInfo::PersonNodeInfo& node) {
    Guarded([&] { OpenHistory(text, node); });
  };
  openers.findPerson = [] {
    if (MainForm != nullptr)
      Guarded([] { MainForm->OpenFindPersonForm(); });
  };
  SetBrowserWindowOpeners(std::move(openers));
  SetOpenStoredVisit(&OpenStoredVisitWindow);
  // A person leaves the tree only after the person's training editor has closed.
  SetPersonWindowsCloser([](const QString& personID) {
    return MainForm == nullptr || CloseTrainingForm(*MainForm->MDIArea(), personID);
  });
  SetStatisticsOpener([](TMainForm& window) {
    auto* form = new TStatisticsForm(window.MDIArea());
    window.AddMDIChild(form);
    // Adding a child lets the area place it where it overlaps least; every statistics window opens at the top
    // left.
    form->move(0, 0);
  });
}
