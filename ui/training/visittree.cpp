/*
 * Passes the visits' questions and notices about persons on to the global tree g_DBTreeView; while
 * that is null, PersonText returns no text and the other calls do nothing.
 */
#include "ui/training/visittree.h"

#include "ui/main/qeldbtree.h"

std::optional<QString> TreeVisitPersons::PersonText(const QString& personID) {
  QString text;
  if (g_DBTreeView == nullptr || !g_DBTreeView->FindPersonText(personID, text, false))
    return std::nullopt;
  return text;
}

void TreeVisitPersons::NoteVisit(const QString& personID) {
  if (g_DBTreeView == nullptr)
    return;
  DBNodesInfo::PersonNodeInfo* node = g_DBTreeView->FindPersonNode(personID);
  QTreeWidgetItem* item = g_DBTreeView->FindPersonItem(personID);
  if (node == nullptr || item == nullptr)
    return;
  // A person already marked becomes the current item; a first visit sets the mark and leaves the
  // selection alone.
  if (node->HasVisits) {
    g_DBTreeView->setCurrentItem(item);
    return;
  }
  node->HasVisits = true;
  // The selected person's notice is given again, so its receivers see that the card has visits.
  if (g_DBTreeView->SelectedNode() == item)
    g_DBTreeView->NotifyTreeSelection(item);
}

void TreeVisitPersons::SelectPerson(const QString& personID) {
  QString text;
  if (g_DBTreeView != nullptr)
    g_DBTreeView->FindPersonText(personID, text, true);
}
