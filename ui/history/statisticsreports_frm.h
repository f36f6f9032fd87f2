#pragma once

#include <QDialog>

class QComboBox;

// Asks which statistics report to print; the printed graphs take their settings from the window.
class TStatisticsReportsForm : public QDialog {
  Q_OBJECT
public:
  explicit TStatisticsReportsForm(QWidget* owner);

  // 0 "Number Of Visits", 1 "Visits By Hour".
  int ReportIndex() const;
  QComboBox* ReportTypeComboBox() const { return reportType_; }

private:
  QComboBox* reportType_ = nullptr;
};
