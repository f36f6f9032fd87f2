/*
 * Lets the user name an exercise and choose its machine. The constructor lists the entries of
 * MachineMap in the combo box, and picking one there proposes that machine's name as the exercise
 * name. SetExercise binds the caller's record; OK writes the name and machine id into it, while
 * Cancel leaves it untouched. Holding ">>" shows the selected machine's picture, and letting go
 * hides it.
 */
#include "ui/main/defineexercise_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/machpict_frm.h"

// A name of 20 characters loses its last 3; one of 17 or fewer comes back whole.
QString DefaultExerciseName(const MachinesInGym::Machine& machine) {
  return machine.Name.left(ExerciseNameMaxLength);
}

TDefineExerciseForm::TDefineExerciseForm(QWidget* owner)
    : QDialog(owner), ExerciseNameEdit(new QLineEdit(this)), ModelComboBox(new QComboBox(this)),
      ShowMachineButton(new QPushButton(QStringLiteral(">>"), this)), picture_(new TMachPictForm(this)) {
  setObjectName(QStringLiteral("DefineExerciseForm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowIcon(QApplication::windowIcon());

  ExerciseNameEdit->setObjectName(QStringLiteral("ExerciseNameEdit"));
  // Typed names get the same limit that DefaultExerciseName applies to proposed ones.
  ExerciseNameEdit->setMaxLength(ExerciseNameMaxLength);
  ModelComboBox->setObjectName(QStringLiteral("ModelComboBox"));
  ShowMachineButton->setObjectName(QStringLiteral("ShowMachineButton"));
  ShowMachineButton->setToolTip(QStringLiteral("Show Machine"));
  ShowMachineButton->setAccessibleName(QStringLiteral("Show Machine"));
  ShowMachineButton->setFixedWidth(32);

  // A window of its own, so it can lie beside the button outside the dialog.
  picture_->hide();

  auto* explanation = new QLabel(QStringLiteral("Enter Unique Exercise Name (17 letters)  \n"
                                                "Default Name of Exercise is Set\nto the Name of Equipment"),
                                 this);
  explanation->setObjectName(QStringLiteral("ExplanationLabel"));

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("&OK"), QStringLiteral("OKBitBtn"),
                                                  QStringLiteral("&Cancel"), QStringLiteral("CancelBitBtn"));
  OKBitBtn = buttons.accept;
  CancelBitBtn = buttons.cancel;

  auto* grid = new QGridLayout;
  grid->addWidget(MakeBuddyLabel(QStringLiteral("Exercise &Name"), ExerciseNameEdit, this), 0, 0);
  grid->addWidget(ExerciseNameEdit, 1, 0, 1, 2);
  grid->addWidget(MakeBuddyLabel(QStringLiteral("Machine &Model"), ModelComboBox, this), 2, 0);
  grid->addWidget(ModelComboBox, 3, 0);
  grid->addWidget(ShowMachineButton, 3, 1);
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons.row);

  // The machine id travels as the item's data and SelectedMachineID reads it back, so the shown
  // text and the item order carry no meaning. The list is filled only here: a later change to
  // MachineMap does not reach an existing form.
  for (const auto& [id, machine] : MachineMap) {
    ModelComboBox->addItem(machine.Model + QStringLiteral(" (") + machine.Name + QLatin1Char(')'), id);
  }
  // No exercise without a machine: a gym without any offers nothing to confirm.
  OKBitBtn->setEnabled(ModelComboBox->count() > 0);
  ShowMachineButton->setEnabled(ModelComboBox->count() > 0);
  // Setting the index from code does not emit activated, so the first name proposal needs a direct
  // call.
  if (ModelComboBox->count() > 0) {
    ModelComboBox->setCurrentIndex(0);
    ModelComboBoxChange();
  }

  // activated fires only on the user's own choice, even when the same item is picked again; that
  // too replaces a typed name with the proposal.
  connect(ModelComboBox, &QComboBox::activated, this, [this] { ModelComboBoxChange(); });
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
  connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ShowMachineButton, &QPushButton::pressed, this,
          [this] { Guarded([this] { ShowMachineButtonPressed(); }); });
  connect(ShowMachineButton, &QPushButton::released, this, [this] { ShowMachineButtonReleased(); });
  // Takes the larger value in each direction: a hint of 280 by 210 gives 300 by 210.
  resize(sizeHint().expandedTo(QSize(300, 190)));
}

TDefineExerciseForm::~TDefineExerciseForm() = default;

// Only the pointer is kept, also after the dialog closes, so the record must stay alive until OK
// and a live one must be bound before each use. The controls are not loaded from it.
void TDefineExerciseForm::SetExercise(MachinesInGym::ExercD* exercise, bool insert) {
  exercise_ = exercise;
  setWindowTitle(LoadStr(insert ? 10000 : 10001));
}

// Without the index test an empty list would yield 0, because toInt on an invalid QVariant returns
// 0, and that could pass for a machine id.
int TDefineExerciseForm::SelectedMachineID() const {
  return ModelComboBox->currentIndex() < 0 ? -1 : ModelComboBox->currentData().toInt();
}

QWidget* TDefineExerciseForm::MachinePictureWindow() const { return picture_; }

void TDefineExerciseForm::ModelComboBoxChange() {
  // An id missing from the map, such as -1, leaves the name as it is.
  const auto machine = MachineMap.find(SelectedMachineID());
  if (machine != MachineMap.end()) {
    ExerciseNameEdit->setText(DefaultExerciseName(machine->second));
  }
}

void TDefineExerciseForm::OKBitBtnClick() {
  // With no name or no machine the dialog stays open and the record unchanged.
  if (ExerciseNameEdit->text().isEmpty() || SelectedMachineID() < 0) {
    return;
  }
  // With no record bound, OK still accepts and writes nothing.
  if (exercise_ != nullptr) {
    exercise_->Name = ExerciseNameEdit->text();
    exercise_->MachineID = SelectedMachineID();
  }
  accept();
}

void TDefineExerciseForm::ShowMachineButtonPressed() {
  // A push button answers the left mouse button only (or the space bar); the others do nothing.
  if (!picture_->ShowMachine(SelectedMachineID())) {
    picture_->hide();
    return;
  }
  const QRect button = ShowMachineButton->rect();
  // The picture is a top-level window, so move needs screen coordinates. For the 32 pixel wide
  // button right() is 31, so the picture starts at 33 and leaves one free pixel column between
  // them.
  picture_->move(ShowMachineButton->mapToGlobal(QPoint(button.right() + 2, button.top())));
  picture_->show();
}

void TDefineExerciseForm::ShowMachineButtonReleased() { picture_->hide(); }
