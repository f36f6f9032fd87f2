#include "ui/main/mainformnotify.h"

#include "ui/main/privatemessages.h"

MainFormNotify::MainFormNotify(QObject* mainWindow) : window_(mainWindow) {}

void MainFormNotify::Update(CardOperationControl* control) {
  const auto* card = dynamic_cast<CardControl*>(control);
  if (card == nullptr || window_.isNull()) {
    return;
  }
  // Both run on the GUI thread: the status bar shows the pair before the next observer is told.
  SendPrivateMessage(window_, WM_CARD_STATE, static_cast<int>(card->GetError()),
                     static_cast<int>(card->GetState()));
}
