#pragma once

#include <QPointer>

#include "core/card/cardcontrol.h"

class QObject;

// The card observer that keeps the main window's status bar on the card's state: every new
// (state, error) pair is posted to the window as WM_CARD_STATE (wParam error, lParam state).
class MainFormNotify : public CardOperationObserver {
public:
  explicit MainFormNotify(QObject* mainWindow);
  void Update(CardOperationControl* control) override;

private:
  QPointer<QObject> window_;
};
