#include "ui/main/mainformnotify.h"

#include "ui/main/privatemessages.h"

MainFormNotify::MainFormNotify(QObject* mainWindow) : window_(mainWindow) {}

void MainFormNotify::Update(CardOperationControl* control) {
  const auto* card = dynamic_cast<CardControl*>(control);
  if (card == nullptr || window_.isNull()) {
    return;
  }
  PostPrivateMessage(window_, WM_CARD_STATE, static_cast<int>(card->GetError()),
                     static_cast<int>(card->GetState()));
}
