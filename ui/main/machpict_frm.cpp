/*
 * Builds a fixed-size pop-up with a name drawn over a picture, and fills it for one machine at a
 * time. ShowMachine changes only the labels; its caller shows the window when the answer is true.
 */
#include "ui/main/machpict_frm.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "core/config/machinesingym.h"
#include "core/config/settings.h"

TMachPictForm::TMachPictForm(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("MachPictForm"));
  setFixedSize(199, 134);
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameStyle(QFrame::Box | QFrame::Raised);
  bevel->setGeometry(0, 0, 199, 134);
  MachImage = new QLabel(this);
  MachImage->setObjectName(QStringLiteral("MachImage"));
  MachImage->setAccessibleName(QStringLiteral("Machine picture"));
  // Leaves 2 pixels for the frame on each side: 199 - 4 = 195 and 134 - 4 = 130.
  MachImage->setGeometry(2, 2, 195, 130);
  MachImage->setScaledContents(true);
  NameLabel = new QLabel(this);
  NameLabel->setObjectName(QStringLiteral("NameLabel"));
  NameLabel->setFont(QFont(QStringLiteral("Arial"), 8));
  NameLabel->setAttribute(Qt::WA_TranslucentBackground);
  NameLabel->move(4, 4);
}

bool TMachPictForm::ShowMachine(int machineID) {
  // Checked first because operator[] below would add an entry for an unknown ID.
  if (MachineMap.find(machineID) == MachineMap.end())
    return false;
  QImage picture;
  QString description;
  if (!GetMachinePicture(machineID, picture, description) || picture.isNull())
    return false;
  // Both labels change only after every check has passed, so picture and name stay a pair.
  MachImage->setPixmap(QPixmap::fromImage(picture));
  NameLabel->setText(MachineMap[machineID].Name);
  NameLabel->adjustSize();
  return true;
}
