/*
 * Builds a fixed-size dialog with a picture, the product name, a version line and an OK button
 * that closes it. The constructor lays out the parts with a bare version caption, and the version
 * itself is filled in each time the dialog is shown. A global pointer can hold the current dialog,
 * and the destructor clears it.
 */
#include "ui/main/about_frm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "ui/main/window_helpers.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), Version(new QLabel(QStringLiteral("Version:"), this)) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* picture = new QLabel(this);
  // Styles often hold the icon only small; it is drawn at the picture's size.
  picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48).scaled(48, 48));
  picture->setAlignment(Qt::AlignCenter);
  picture->setAccessibleName(QStringLiteral("Product picture"));
  auto* product = new QLabel(QStringLiteral("QEL Trevola"), this);
  product->setObjectName(QStringLiteral("ProductName"));
  QFont bold = product->font();
  bold.setBold(true);
  bold.setPixelSize(20);
  product->setFont(bold);
  Version->setObjectName(QStringLiteral("Version"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QGridLayout(this);
  layout->addWidget(picture, 0, 0, 2, 1);
  layout->addWidget(product, 0, 1);
  layout->addWidget(Version, 1, 1);
  layout->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
  layout->setColumnStretch(1, 1);
  layout->setHorizontalSpacing(16);
  setFixedSize(320, 150);
  CentreOnScreen(*this);
}

TAboutBox::~TAboutBox() {
  // Only the dialog the global points to resets it; destroying another instance leaves the pointer
  // to the current one intact.
  if (AboutBox == this) {
    AboutBox = nullptr;
  }
}

void TAboutBox::showEvent(QShowEvent* event) {
  // A version already held in FileVersion is preferred, and the version resource is queried only
  // when that is empty. The text is set before the base class handles the event.
  const QString version =
      FileVersion.isEmpty() ? GetVersionInfoValue(QStringLiteral("FileVersion")) : FileVersion;
  Version->setText(LoadStr(10185) + QStringLiteral(": ") + version);
  QDialog::showEvent(event);
}
