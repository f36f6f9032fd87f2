#pragma once

#include <QDialog>

#include "core/config/machinesingym.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMachPictForm;

// Names one exercise and chooses its machine for the settings dialog's Add and Insert. Lives as
// long as its settings dialog and is reused: the name and machine stay as the last use left them.
class TDefineExerciseForm : public QDialog {
  Q_OBJECT
public:
  explicit TDefineExerciseForm(QWidget* owner = nullptr);
  ~TDefineExerciseForm() override;

  // Binds the record that OK fills; the caption says whether a row is inserted or added.
  void SetExercise(MachinesInGym::ExercD* exercise, bool insert);

  void ModelComboBoxChange();
  void OKBitBtnClick();
  // The machine picture shown while ">>" is held down, beside the button.
  void ShowMachineButtonPressed();
  void ShowMachineButtonReleased();

  // The machine of the selected item, or -1 when the gym has none.
  int SelectedMachineID() const;
  // The picture beside ">>": visible only while the button is held and the machine has one.
  QWidget* MachinePictureWindow() const;

  QLineEdit* ExerciseNameEdit;
  QComboBox* ModelComboBox;
  QPushButton* ShowMachineButton;
  QPushButton* OKBitBtn;
  QPushButton* CancelBitBtn;

private:
  MachinesInGym::ExercD* exercise_ = nullptr;
  TMachPictForm* picture_;
};

// The exercise name a machine proposes: the first 17 characters of its name.
QString DefaultExerciseName(const MachinesInGym::Machine& machine);
inline constexpr int ExerciseNameMaxLength = 17;
