#include "ui/history/qeldbhistorytree.h"

#include "ui/main/qeldbtree.h"

namespace {

// Selects the node with the tree's item updates held, as every window that selects a person does.
void selectNode(QTreeWidgetItem* node) {
  g_DBTreeView->setUpdatesEnabled(false);
  g_DBTreeView->setCurrentItem(node);
  if (node)
    g_DBTreeView->scrollToItem(node);
  g_DBTreeView->setUpdatesEnabled(true);
}

} // namespace

QString QELDBHistoryTree::PersonText(const QString& personID) {
  QString text;
  if (g_DBTreeView)
    g_DBTreeView->FindPersonText(personID, text, false);
  return text;
}

bool QELDBHistoryTree::IsPersonSelected(const QString& personID) {
  if (!g_DBTreeView)
    return false;
  const DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(personID);
  return person && person->Node && g_DBTreeView->currentItem() == person->Node && person->Node->isSelected();
}

void QELDBHistoryTree::SelectPerson(const QString& personID) {
  if (!g_DBTreeView)
    return;
  if (const DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(personID))
    selectNode(person->Node);
}

void QELDBHistoryTree::VisitsGone(const QString& personID) {
  if (!g_DBTreeView)
    return;
  DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(personID);
  if (!person)
    return;
  person->HasVisits = false;
  if (person->Node && g_DBTreeView->currentItem() == person->Node) {
    // Selected afresh, so the browser and the main window read the changed flags.
    QTreeWidgetItem* node = person->Node;
    selectNode(nullptr);
    selectNode(node);
  }
}
