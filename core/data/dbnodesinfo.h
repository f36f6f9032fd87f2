#pragma once

#include <QString>

class QTreeWidgetItem;

// The data of the nodes of the tree of groups and persons; the tree owns them.
namespace DBNodesInfo {

struct GroupNodeInfo {
  QString GroupID;
};

struct PersonNodeInfo {
  QTreeWidgetItem* Node = nullptr; // the person's node in the tree
  QString PersonID;
  bool HasTrPrograms = false;
  bool HasVisits = false; // the person's card has visits
  bool HasCard = false;

  // The flags as one value: 1 has training programs, 2 card has visits, 4 has a card.
  int Flags() const { return (HasTrPrograms ? 1 : 0) | (HasVisits ? 2 : 0) | (HasCard ? 4 : 0); }
};

} // namespace DBNodesInfo
