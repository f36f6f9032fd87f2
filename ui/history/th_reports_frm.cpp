#include "ui/history/th_reports_frm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/main/window_helpers.h"

namespace {

// The dialog's designed client area; it grows only where its texts need more in the font in use.
constexpr QSize kDesignSize(209, 250);

} // namespace

TTH_ReportsForm::TTH_ReportsForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TTH_ReportsForm"));
  setWindowTitle(QStringLiteral("Training History Reports"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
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
  note->setLineWrapMode(QPlainTextEdit::NoWrap);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(note);
  SettingsMemo = note;
  // Room the texts leave over lies above the buttons, never below them.
  layout->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  fitToContents();
}

void TTH_ReportsForm::fitToContents() {
  // The memo shows its lines whole, as wide and as many as they are in the font in use.
  const QFontMetrics metrics(SettingsMemo->font());
  const QStringList lines = SettingsMemo->toPlainText().split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines)
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int margins = 2 * static_cast<int>(SettingsMemo->document()->documentMargin()) +
                      2 * SettingsMemo->frameWidth() + SettingsMemo->contentsMargins().left() +
                      SettingsMemo->contentsMargins().right();
  SettingsMemo->setMinimumWidth(widest + margins + 2);
  SettingsMemo->setFixedHeight(static_cast<int>(lines.size()) * metrics.lineSpacing() + margins + 2);
  layout()->invalidate();
  setFixedSize(layout()->totalSizeHint().expandedTo(kDesignSize));
}

void TTH_ReportsForm::showEvent(QShowEvent* event) {
  // Sized once the style is applied; centred on the screen, not on the history window that owns it.
  fitToContents();
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}
