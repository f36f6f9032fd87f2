#pragma once

#include "ui/history/historylinks.h"

// The history window's view of the program's tree of groups and persons (g_DBTreeView): every call
// finds the person's node again by ID, so no node data is kept across the person's life.
class QELDBHistoryTree : public HistoryTree {
public:
  QString PersonText(const QString& personID) override;
  bool IsPersonSelected(const QString& personID) override;
  void SelectPerson(const QString& personID) override;
  void VisitsGone(const QString& personID) override;
};
