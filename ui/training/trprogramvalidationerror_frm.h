#pragma once

#include <QDialog>
#include <QPointer>

#include "core/card/exercises.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

// The dialog that lists what the validation of a training program found.
// With an error it only informs (the program is not saved); with warnings
// alone OK saves the program anyway and Cancel gives up. One instance serves
// every validation, so the Details state and the height carry over.
class TTrProgramValidationErrorForm : public QDialog {
  Q_OBJECT

public:
  explicit TTrProgramValidationErrorForm(QWidget* parent = nullptr);

  // Caption, list and counts for one use; every use starts in error mode and
  // switches to warning mode when no line is an error.
  void Fill(const QString& programName, const ValidationLines& lines);

  void SetWarningMode();
  void SetErrorMode();
  bool IsWarningMode() const { return warningMode_; }

  int ErrorCount() const { return errors_; }
  int WarningCount() const { return warnings_; }
  // Whether the program may be saved after the dialog answered `result`.
  bool SaveAllowed(int result) const { return result == QDialog::Accepted && errors_ == 0; }

  void DetailsButtonClick();
  bool DetailsShown() const;
  // Bound to the Cancel button: closes the dialog, which answers Cancel.
  void OkButtonClick();

private:
  QLabel* image_;
  QLabel* infoLabel_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
  QPushButton* detailsButton_;
  QWidget* middlePanel_;
  QTreeWidget* logListView_;
  QLabel* bottomPanel_;
  bool warningMode_ = false;
  int errors_ = 0;
  int warnings_ = 0;
};

// The one validation dialog of a run, made at start-up and owned by the main window (nullptr
// outside a run: a training editor then makes one of its own).
extern QPointer<TTrProgramValidationErrorForm> TrProgramValidationErrorForm;
// Has the start-up make the run's validation dialog. Called once by the program before it starts.
void InstallTrProgramValidationErrorForm();

// "Training Program '<name>' Validation".
QString ValidationCaption(const QString& programName);
// "<e> Error(s), <w> Warning(s)".
QString ValidationCountsText(int errors, int warnings);
// The Details button's text while the list is shown and while it is hidden.
QString DetailsShownText();
QString DetailsHiddenText();
