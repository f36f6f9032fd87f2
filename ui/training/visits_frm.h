#pragma once

#include <QWidget>

#include "core/training/cardobservers.h"

class QTreeWidget;
class Visits;

// "Active Visits": the visits logged at the desk since the program started, kept on top of the
// main window. Reads the visits it is given (not owned).
class TVisitsForm : public QWidget, public ActiveVisitsView {
  Q_OBJECT
public:
  TVisitsForm(QWidget* owner, const Visits* visits);

  // Fills the list again from the visits, in order of login.
  void RefreshList() override;

  QTreeWidget* VisitsListView;

private:
  const Visits* visits_;
};

inline constexpr int VisitsHelpContext = 270;
