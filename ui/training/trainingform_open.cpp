/*
 * Finds a person's training editor among the subwindows of an MDI area and opens or closes it.
 * Opening and closing both start from the same search by PersonID, so a hidden window counts as
 * gone for both and a new one can be opened beside it.
 */
#include "ui/training/trainingform_open.h"

#include <QMdiArea>

#include "core/data/dbnodesinfo.h"
#include "ui/main/window_helpers.h"
#include "ui/training/trainingform_frm.h"

TTrainingForm* FindTrainingForm(const QMdiArea& area, const QString& personID) {
  for (QMdiSubWindow* sub : area.subWindowList()) {
    // A window that has been closed waits for its deletion: it is no longer the person's editor.
    auto* form = qobject_cast<TTrainingForm*>(sub);
    if (form != nullptr && form->PersonID() == personID && !form->isHidden())
      return form;
  }
  return nullptr;
}

TTrainingForm* OpenPersonTraining(QMdiArea& area, const QString& personText,
                                  const DBNodesInfo::PersonNodeInfo& node) {
  if (TTrainingForm* open = FindTrainingForm(area, node.PersonID)) {
    ActivateMDIChild(area, *open);
    return open;
  }
  auto* form = new TTrainingForm(&area, node, personText);
  area.addSubWindow(form);
  form->move(0, 0);
  form->show();
  ActivateMDIChild(area, *form);
  return form;
}

bool CloseTrainingForm(QMdiArea& area, const QString& personID) {
  TTrainingForm* form = FindTrainingForm(area, personID);
  // With no editor there is nothing to ask, so the answer is true.
  return form == nullptr || form->close();
}
