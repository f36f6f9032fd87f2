/*
 * Joins the exchange controller to the tree of groups and persons in both directions. User actions
 * go down to ctrl_, which holds this object as its listener and reports imported groups and
 * persons back through it. Those callbacks change the tree through the global g_DBTreeView and do
 * nothing while it is null.
 */
#include "ui/main/thedexgate.h"

#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "platform/messagebox.h"
#include "ui/main/qeldbtree.h"

ThedexExchangeGate::ThedexExchangeGate(TBaseDMForm& dm) : ctrl_(dm, this) {}

bool ThedexExchangeGate::ImportFiles() {
  const bool imported = ctrl_.ImportFiles();
  if (!imported && !ctrl_.LastErrorText().isEmpty()) {
    platform::messageBoxes().show(
        {LoadStr(10160), ctrl_.LastErrorText(), platform::MsgIcon::Error, platform::MbOk, platform::MbOk});
  }
  return imported;
}

bool ThedexExchangeGate::ExportPerson(const QELDB::PersonInfo& person, int option) {
  return ctrl_.ExportPerson(&person, static_cast<THEDEX::TH_ExportOption>(option));
}

void ThedexExchangeGate::ImportGroupCreated(const QELDB::GroupInfo& group) {
  // A group that already has a node is skipped, so it never appears twice.
  if (g_DBTreeView == nullptr || g_DBTreeView->FindGroupItem(group.ID) != nullptr) {
    return;
  }
  g_DBTreeView->addTopLevelItem(QELDBTreeNode::MakeGroup(group.Name, group.ID));
  g_DBTreeView->SortTree();
}

void ThedexExchangeGate::PersonImported(const THEDEX::ImportedPerson& person) {
  if (g_DBTreeView == nullptr) {
    return;
  }
  const QString text = person.LastName + u' ' + person.FirstName;
  // A person already in the tree keeps the node and its parent; only the text changes. A new
  // person is added only when the group's node is found.
  if (QTreeWidgetItem* node = g_DBTreeView->FindPersonItem(person.PersonID)) {
    node->setText(0, text);
    // A new text does not change which item is current, so Qt signals no selection change; the
    // notice is sent by hand.
    if (node == g_DBTreeView->currentItem()) {
      g_DBTreeView->NotifyTreeSelection(node);
    }
  } else if (QTreeWidgetItem* group = g_DBTreeView->FindGroupItem(person.GroupID)) {
    group->addChild(QELDBTreeNode::MakePerson(text, person.PersonID));
  }
  g_DBTreeView->SortTree();
}

void InstallThedexExchange() {
  SetExchangeControllerFactory([]() -> std::unique_ptr<ExchangeController> {
    // DMForm is read at each request, not at installation, so the data module may be made or freed
    // in between.
    if (DMForm == nullptr) {
      return nullptr;
    }
    return std::make_unique<ThedexExchangeGate>(*DMForm);
  });
}
