/*
 * Declares a fixed-size dialog whose combo box is filled in ReportType's order, so its current
 * index can be read as a ReportType after acceptance.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QPlainTextEdit;

// The choice of a training history report.
class TTH_ReportsForm : public QDialog {
  Q_OBJECT
public:
  enum ReportType { BasicAttendance = 0, TwoVisitsComparison = 1, ProgressReport = 2 };

  explicit TTH_ReportsForm(QWidget* owner = nullptr);

  QComboBox* ReportTypeComboBox = nullptr;
  QPlainTextEdit* SettingsMemo = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fitToContents();
};
