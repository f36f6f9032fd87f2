/*
 * Builds a dialog with a list of two reports, a read-only note and two buttons. The buttons do
 * nothing but close it as accepted or rejected; the caller then learns the choice from
 * ReportIndex, which is the position in the list.
 */
#include "ui/history/statisticsreports_frm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/main/editor_widgets.h"

TStatisticsReportsForm::TStatisticsReportsForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("StatisticsReportsForm"));
  setWindowTitle(QStringLiteral("Statistics Reports"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);

  reportType_ = new QComboBox(this);
  reportType_->setObjectName(QStringLiteral("ReportTypeComboBox"));
  // The order is the meaning of ReportIndex, so moving or inserting an entry changes which report
  // a caller gets.
  reportType_->addItems({QStringLiteral("Attendancy Report->Number Of Visits"),
                         QStringLiteral("Attendancy Report->Visits By Hour")});
  reportType_->setCurrentIndex(0);
  layout->addWidget(MakeBuddyLabel(QStringLiteral("&Report Type"), reportType_, this));
  layout->addWidget(reportType_);

  // Made without a parent; addLayout below gives it to the dialog's layout, which then owns it.
  auto* settingsRow = new QHBoxLayout;
  settingsRow->addWidget(new QLabel(QStringLiteral("Settings"), this));
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  settingsRow->addWidget(line, 1);
  layout->addLayout(settingsRow);

  auto* memo =
      new QPlainTextEdit(QStringLiteral("Printed graphs derive its parameters from \nthe form."), this);
  memo->setObjectName(QStringLiteral("SettingsMemo"));
  memo->setReadOnly(true);
  memo->setAccessibleName(QStringLiteral("Settings"));
  // The stretch of 1 gives the note the spare height when the dialog grows.
  layout->addWidget(memo, 1);

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("OK"), QStringLiteral("OKBitBtn"),
                                                  QStringLiteral("Cancel"), QStringLiteral("CancelBitBtn"));
  connect(buttons.accept, &QPushButton::clicked, this, &QDialog::accept);
  connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(buttons.row);
  resize(217, 252);
}

// Still answers after Cancel, so a caller has to check the dialog's result first.
int TStatisticsReportsForm::ReportIndex() const { return reportType_->currentIndex(); }
