/*
 * Lays out an icon beside a text that callers replace through the public Label. The constructor
 * only builds and places the window; showing and hiding it is left to the caller.
 */
#include "ui/main/infomessage_frm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include "platform/messagebox.h"
#include "ui/main/window_helpers.h"

// CustomizeWindowHint drops the default title bar buttons, so the title appears without a close
// box.
TInfoMessageForm::TInfoMessageForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint),
      Image(new QLabel(this)), Label(new QLabel(QStringLiteral("Any message"), this)) {
  setObjectName(QStringLiteral("InfoMessageForm"));
  setWindowTitle(platform::applicationTitle());
  Image->setObjectName(QStringLiteral("Image"));
  Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  Image->setAccessibleName(QStringLiteral("Information"));
  Label->setObjectName(QStringLiteral("Label"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  layout->addWidget(Image);
  layout->addWidget(Label, 1);
  resize(320, 80);
  // Comes after resize, so that the final size is the one centred.
  CentreOnScreen(*this);
}
