#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

// What the training history window needs from the windows around it, reached through small seams so
// the window depends on neither: the tree of groups and persons (found again by person ID every
// time, never kept) and the visit results window of a stored visit.

// The tree of groups and persons as the history window uses it.
class HistoryTree {
public:
  virtual ~HistoryTree() = default;
  // The person's text in the tree without selecting it; empty when the person is not in the tree.
  virtual QString PersonText(const QString& personID) = 0;
  virtual bool IsPersonSelected(const QString& personID) = 0;
  virtual void SelectPerson(const QString& personID) = 0;
  // The person's card has no visits left: clear the flag, and when the person's node is the
  // selected one, unselect and select it again so every listener hears of it afresh.
  virtual void VisitsGone(const QString& personID) = 0;
};

// The tree installed, else the program's tree of groups and persons once it exists, else null (the
// window then works without one). Not owned.
HistoryTree* CurrentHistoryTree();
void SetHistoryTree(HistoryTree* tree);

// Opens the visit results window of a stored visit of the person at `topLeft` (main window
// coordinates); the visit window owns what it loads.
using OpenStoredVisitFunction =
    std::function<void(QWidget* mainWindow, const QString& personID, int visitID, const QPoint& topLeft)>;
void SetOpenStoredVisit(OpenStoredVisitFunction open);
// Runs the installed opener; false when none is installed.
bool OpenStoredVisit(QWidget* mainWindow, const QString& personID, int visitID, const QPoint& topLeft);
