#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QelTrProgram;

// "Additional Information" of the program shown in the training editor: when the program is to
// be renewed, the automatic load raise of the strength machines and the supervisor's comments.
// The fields go into the program only when it is saved, so editing them never marks it modified.
class TrainingProgramHeader : public QGroupBox {
  Q_OBJECT

public:
  explicit TrainingProgramHeader(QWidget* parent = nullptr);

  void FillProgramHeader(const QelTrProgram& program);
  // Update date, load step and comments into the program; its state stays as it is.
  void ReadProgramHeader(QelTrProgram& program) const;

  // Days from today to the update date, in the interval box (unit day(s)).
  void UpdateIntervalFromDate();
  // The update date from the interval box; an interval that is not a whole number changes nothing.
  void UpdateDateFromInterval();
  // Whether the update date is shown red (it is not after today).
  bool IsUpdateDateRed() const { return updateDateRed_; }

  QCheckBox* UpdateTrainingProgramCheckBox;
  QWidget* UpdatePanel;
  QLineEdit* TimeUpdateEdit;
  QComboBox* TimeUnitComboBox;
  QDateEdit* UpdateDateTimePicker;
  QCheckBox* AutoUpdateQelCheckBox;
  QWidget* AutoUpdateQelPanel;
  QComboBox* AutoUpdateQelLoadComboBox;
  QPlainTextEdit* CommentsMemo;

private:
  void SetUpdateDateRed(bool red);

  bool updateDateRed_ = false;
};
