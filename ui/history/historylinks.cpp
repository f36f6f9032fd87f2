#include "ui/history/historylinks.h"

#include "ui/history/qeldbhistorytree.h"
#include "ui/main/qeldbtree.h"

namespace {

HistoryTree* g_tree = nullptr;

OpenStoredVisitFunction& opener() {
  static OpenStoredVisitFunction open;
  return open;
}

} // namespace

HistoryTree* CurrentHistoryTree() {
  if (g_tree)
    return g_tree;
  // Without another tree installed, the program's own tree of groups and persons once it exists.
  static QELDBHistoryTree programTree;
  return g_DBTreeView ? &programTree : nullptr;
}

void SetHistoryTree(HistoryTree* tree) { g_tree = tree; }

void SetOpenStoredVisit(OpenStoredVisitFunction open) { opener() = std::move(open); }

bool OpenStoredVisit(QWidget* mainWindow, const QString& personID, int visitID, const QPoint& topLeft) {
  if (!opener())
    return false;
  opener()(mainWindow, personID, visitID, topLeft);
  return true;
}
