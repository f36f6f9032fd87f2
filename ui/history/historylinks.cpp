#include "ui/history/historylinks.h"

namespace {

HistoryTree* g_tree = nullptr;

OpenStoredVisitFunction& opener() {
  static OpenStoredVisitFunction open;
  return open;
}

} // namespace

HistoryTree* CurrentHistoryTree() { return g_tree; }

void SetHistoryTree(HistoryTree* tree) { g_tree = tree; }

void SetOpenStoredVisit(OpenStoredVisitFunction open) { opener() = std::move(open); }

bool OpenStoredVisit(QWidget* mainWindow, const QString& personID, int visitID, const QPoint& topLeft) {
  if (!opener())
    return false;
  opener()(mainWindow, personID, visitID, topLeft);
  return true;
}
