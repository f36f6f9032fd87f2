/*
 * Fills an MDI child window with a list of the machines in MachineMap and shows the picture and
 * description of the current one. The constructor reads the map once and stores each machine's ID
 * in its row, so a later change to the map does not reach a window that is already open. A change
 * of the current row runs ActiveMachinesListViewSelectItem, which reads the ID back through
 * SelectedMachineID and asks GetMachinePicture for the data. The first show fixes the window's
 * size and selects the first row, which loads the first picture.
 */
#include "ui/main/activemachines_frm.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

#include "core/config/machinesingym.h"
#include "core/config/settings.h"
#include "platform/designsize.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/mdiactions.h"

namespace {

constexpr QSize kDesignSize(600, 360);

} // namespace

// The member widgets are created without a parent. The stack, the grid layout on body and
// setWidget take them over further down, so a widget left out of those calls would have no owner.
TActiveMachinesForm::TActiveMachinesForm(QWidget* mainWindow)
    : TBaseMDIForm(mainWindow, ActiveMachinesFormActionMask), ActiveMachinesListView(new QTreeWidget),
      SelectedMachineImage(new QLabel), DescriptionMemo(new QPlainTextEdit),
      pictureStack_(new QStackedWidget) {
  setObjectName(QStringLiteral("ActiveMachinesForm"));
  setWindowTitle(QStringLiteral("Present Qel Equipment - Guide"));
  setProperty("helpContext", ActiveMachinesHelpContext);
  // A tool window: a title bar with the close box alone, and a frame that does not resize.
  setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* body = new QWidget;
  ActiveMachinesListView->setObjectName(QStringLiteral("ActiveMachinesListView"));
  ActiveMachinesListView->setRootIsDecorated(false);
  ActiveMachinesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ActiveMachinesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ActiveMachinesListView->setHeaderLabels(
      {QStringLiteral("Machine Name"), QStringLiteral("Model"), QStringLiteral("Direction")});
  ActiveMachinesListView->setAccessibleName(QStringLiteral("Machines present"));
  for (const auto& [id, machine] : MachineMap) {
    auto* row = new QTreeWidgetItem(ActiveMachinesListView,
                                    {machine.Name, machine.Model, QString::number(machine.Direction)});
    // The ID travels with the row because the sort below moves rows, and a row's position says
    // nothing about its machine.
    row->setData(0, Qt::UserRole, id);
  }
  ActiveMachinesListView->sortItems(0, Qt::AscendingOrder);
  // The window does not resize: the list is wide enough for its columns, the models' whole.
  ActiveMachinesListView->resizeColumnToContents(1);
  // The model column is at least 100 wide: one sized to 130 gives the sections 149, 130 and 60,
  // one sized to 80 gives 149, 100 and 60.
  const int modelWidth = std::max(100, ActiveMachinesListView->columnWidth(1));
  platform::fitMinimumWidthToColumns(
      *ActiveMachinesListView,
      platform::fitSections(*ActiveMachinesListView->header(), {149, modelWidth, 60}));

  auto* noPicture = new QLabel(QStringLiteral("No Picture Available"));
  noPicture->setObjectName(QStringLiteral("NoPictureLabel"));
  noPicture->setAlignment(Qt::AlignCenter);
  noPicture->setFrameShape(QFrame::StyledPanel);
  SelectedMachineImage->setObjectName(QStringLiteral("SelectedMachineImage"));
  SelectedMachineImage->setAlignment(Qt::AlignCenter);
  SelectedMachineImage->setAccessibleName(QStringLiteral("Machine picture"));
  // The order matters: ActiveMachinesListViewSelectItem picks index 0 for no picture and index 1
  // for the picture.
  pictureStack_->addWidget(noPicture);
  pictureStack_->addWidget(SelectedMachineImage);
  pictureStack_->setMinimumSize(220, 160);

  DescriptionMemo->setObjectName(QStringLiteral("DescriptionMemo"));
  DescriptionMemo->setReadOnly(true);
  DescriptionMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* descriptionLabel = new QLabel(QStringLiteral("Description"));
  descriptionLabel->setBuddy(DescriptionMemo);

  auto* layout = new QGridLayout(body);
  layout->addWidget(ActiveMachinesListView, 0, 0, 3, 1);
  layout->addWidget(pictureStack_, 0, 1);
  layout->addWidget(descriptionLabel, 1, 1);
  layout->addWidget(DescriptionMemo, 2, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  setWidget(body);
  resize(kDesignSize);

  connect(ActiveMachinesListView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // A null current item, as when the list loses its rows, leaves the last picture and
            // text in place.
            if (current != nullptr && current != previous) {
              Guarded([this] { ActiveMachinesListViewSelectItem(); });
            }
          });
}

void TActiveMachinesForm::ExecuteMDIAction(int) {}

void TActiveMachinesForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // Done once, so a window that is hidden and shown again keeps the row the user chose.
  if (firstShow_) {
    firstShow_ = false;
    // Its frame and title bar are known once it is shown in the area.
    setFixedSize(platform::fitSize(kDesignSize, minimumSizeHint()));
    // Setting the current item fires currentItemChanged, which loads the panes. An empty list has
    // no item 0, and the stack then stays on its first page.
    if (QTreeWidgetItem* first = ActiveMachinesListView->topLevelItem(0)) {
      ActiveMachinesListView->setCurrentItem(first);
    }
  }
}

int TActiveMachinesForm::SelectedMachineID() const {
  const QTreeWidgetItem* current = ActiveMachinesListView->currentItem();
  return current ? current->data(0, Qt::UserRole).toInt() : -1;
}

bool TActiveMachinesForm::PictureShown() const {
  return pictureStack_->currentWidget() == SelectedMachineImage;
}

void TActiveMachinesForm::ActiveMachinesListViewSelectItem() {
  QImage picture;
  QString description;
  const bool hasPicture = GetMachinePicture(SelectedMachineID(), picture, description);
  if (hasPicture) {
    // The bound never exceeds the picture's own size, so small pictures are not enlarged. In a 220
    // x 160 stack a 300 x 160 picture becomes 220 x 117, and one of 100 x 80 stays as it is.
    SelectedMachineImage->setPixmap(QPixmap::fromImage(picture.scaled(
        pictureStack_->size().boundedTo(picture.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } else {
    SelectedMachineImage->clear();
  }
  pictureStack_->setCurrentIndex(hasPicture ? 1 : 0);
  // Set in both cases, so the previous machine's text does not stay beside a machine without a
  // picture.
  DescriptionMemo->setPlainText(description);
}
