/*
 * Wires the visit side to the card control: the install step only registers a callback, which
 * later builds the observers for a main window, and a card read then ends in a results window.
 */
#include "ui/training/visitobservers.h"

#include <QPointer>

#include "core/config/settings.h"
#include "core/training/cardobservers.h"
#include "core/training/personvisit.h"
#include "core/training/visits.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/main/window_helpers.h"
#include "ui/training/cardanim_frm.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/visitcomments_frm.h"
#include "ui/training/visits_frm.h"
#include "ui/training/visittree.h"

void InstallVisitObservers() {
  // Static because only its address is handed over, so it has to outlive this call.
  static TreeVisitPersons tree;
  SetVisitPersonTree(&tree);
  SetCardObserverInstaller(&AddVisitObservers);
}

void OpenCardVisitWindow(TMainForm& window, std::unique_ptr<PersonVisit> visit) {
  auto* form = new TPersonVisitForm(&window, std::move(visit));
  window.AddMDIChild(form);
  form->move(50, 0);
  KeepInsideMDIArea(*form);
  // Shown first, so the report prints the filled window's counts.
  if (TrainingSession_AutomaticPrint)
    form->ExecuteMDIAction(MDIPrint);
}

void AddVisitObservers(TMainForm& window, CardControl& control) {
  control.AddObserver(new CardAnimation);
  window.AddCardStateObserver(control);
  // The comments dialog goes with the visits that ask it.
  auto comments = std::make_shared<TVisitCommentsForm>();
  // The callback shares ownership of the dialog, which therefore lives as long as the visits can
  // ask it.
  auto log =
      std::make_unique<CardLog>(std::make_unique<Visits>([comments] { return comments->AskComments(); }));
  auto list = std::make_unique<TVisitsForm>(nullptr, &log->GetVisits());
  // The window gets a plain pointer, taken before the move below empties list; the log becomes the
  // owner.
  window.SetVisitsWindow(list.get());
  log->SetVisitsView(std::move(list));
  control.AddObserver(log.release());
  // Guards against a visit arriving after the main window is gone; it is then dropped without a
  // window.
  QPointer<TMainForm> owner(&window);
  control.AddObserver(new ExercisesCPStore([owner](std::unique_ptr<PersonVisit> visit) {
    if (owner)
      OpenCardVisitWindow(*owner, std::move(visit));
  }));
}
