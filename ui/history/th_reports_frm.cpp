#include "ui/history/th_reports_frm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTH_ReportsForm::TTH_ReportsForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TTH_ReportsForm"));
  setWindowTitle(QStringLiteral("Training History Reports"));
  auto* layout = new QVBoxLayout(this);
  auto* typeLabel = new QLabel(QStringLiteral("Report Type"));
  ReportTypeComboBox = new QComboBox;
  ReportTypeComboBox->setObjectName(QStringLiteral("ReportTypeComboBox"));
  ReportTypeComboBox->addItems({QStringLiteral("Basic Attendance Report"),
                                QStringLiteral("Qel->Two Visits Comparison Report"),
                                QStringLiteral("Qel->Progress Report")});
  ReportTypeComboBox->setCurrentIndex(BasicAttendance);
  typeLabel->setBuddy(ReportTypeComboBox);
  layout->addWidget(typeLabel);
  layout->addWidget(ReportTypeComboBox);
  layout->addWidget(new QLabel(QStringLiteral("Settings")));
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto* note = new QPlainTextEdit(QStringLiteral("Printed graphs derive its parameters from \nthe form."));
  note->setObjectName(QStringLiteral("SettingsMemo"));
  note->setAccessibleName(QStringLiteral("Settings"));
  note->setReadOnly(true);
  note->setFrameShape(QFrame::NoFrame);
  note->setFixedHeight(48);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(260);
}
