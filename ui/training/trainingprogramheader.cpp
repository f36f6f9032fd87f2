/*
 * Shows and edits the extra settings of a training program: its update date, its load step and the
 * comments. FillProgramHeader copies a program into the widgets and ReadProgramHeader copies them
 * back; between the two calls the widgets alone hold what was typed. The update date can be
 * entered as a date or as an interval from today, and each entry recalculates the other. Signal
 * blockers keep these two calculations from setting each other off, and the date field turns red
 * when the date is not after today.
 */
#include "ui/training/trainingprogramheader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/config/dateformat.h"
#include "core/training/qeltrprogram.h"
#include "platform/datetime.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/programsettings.h"

namespace {

constexpr int DaysToProposedUpdate = 30;
constexpr int MaxLoadStep = 30;
// The values are the combo box indexes, so they must follow the order in which the unit texts are
// added in the constructor.
enum TimeUnit { Days = 0, Weeks = 1 };

} // namespace

TrainingProgramHeader::TrainingProgramHeader(QWidget* parent)
    : QGroupBox(QStringLiteral("Additional Information"), parent) {
  setObjectName(QStringLiteral("TrProgramInfoPanel"));

  UpdateTrainingProgramCheckBox = new QCheckBox(QStringLiteral("&Update Training Program"), this);
  UpdateTrainingProgramCheckBox->setObjectName(QStringLiteral("UpdateTrainingProgramCheckBox"));
  UpdatePanel = new QWidget(this);
  UpdatePanel->setObjectName(QStringLiteral("UpdatePanel"));
  TimeUpdateEdit = new QLineEdit(UpdatePanel);
  TimeUpdateEdit->setObjectName(QStringLiteral("TimeUpdateEdit"));
  TimeUpdateEdit->setMaximumWidth(60);
  TimeUnitComboBox = new QComboBox(UpdatePanel);
  TimeUnitComboBox->setObjectName(QStringLiteral("TimeUnitComboBox"));
  TimeUnitComboBox->addItems({QStringLiteral("day(s)"), QStringLiteral("week(s)")});
  TimeUnitComboBox->setAccessibleName(QStringLiteral("Update interval unit"));
  UpdateDateTimePicker = new QDateEdit(UpdatePanel);
  UpdateDateTimePicker->setObjectName(QStringLiteral("UpdateDateTimePicker"));
  UpdateDateTimePicker->setCalendarPopup(true);
  UpdateDateTimePicker->setDisplayFormat(DateEditFormat(ShortDateFormat()));
  MakeDateTypeable(*UpdateDateTimePicker);
  auto* update = new QHBoxLayout(UpdatePanel);
  update->setContentsMargins(16, 0, 0, 0);
  update->addWidget(MakeBuddyLabel(QStringLiteral("Update &In:"), TimeUpdateEdit, UpdatePanel));
  update->addWidget(TimeUpdateEdit);
  update->addWidget(TimeUnitComboBox);
  update->addWidget(MakeBuddyLabel(QStringLiteral("Update A&fter:"), UpdateDateTimePicker, UpdatePanel));
  update->addWidget(UpdateDateTimePicker);
  update->addStretch();

  AutoUpdateQelCheckBox = new QCheckBox(QStringLiteral("&Auto Update Qel Machines' Load"), this);
  AutoUpdateQelCheckBox->setObjectName(QStringLiteral("AutoUpdateQelCheckBox"));
  AutoUpdateQelPanel = new QWidget(this);
  AutoUpdateQelPanel->setObjectName(QStringLiteral("AutoUpdateQelPanel"));
  AutoUpdateQelLoadComboBox = new QComboBox(AutoUpdateQelPanel);
  AutoUpdateQelLoadComboBox->setObjectName(QStringLiteral("AutoUpdateQelLoadComboBox"));
  // Index 0 holds 1 kg, so the step is the index plus one; FillProgramHeader and ReadProgramHeader
  // both convert on that basis.
  for (int step = 1; step <= MaxLoadStep; ++step)
    AutoUpdateQelLoadComboBox->addItem(QString::number(step));
  auto* load = new QHBoxLayout(AutoUpdateQelPanel);
  load->setContentsMargins(16, 0, 0, 0);
  load->addWidget(
      MakeBuddyLabel(QStringLiteral("Increase &With:"), AutoUpdateQelLoadComboBox, AutoUpdateQelPanel));
  load->addWidget(AutoUpdateQelLoadComboBox);
  load->addWidget(new QLabel(QStringLiteral("kg"), AutoUpdateQelPanel));
  load->addStretch();

  CommentsMemo = new QPlainTextEdit(this);
  CommentsMemo->setObjectName(QStringLiteral("CommentsMemo"));
  CommentsMemo->setTabChangesFocus(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(UpdateTrainingProgramCheckBox);
  layout->addWidget(UpdatePanel);
  layout->addWidget(AutoUpdateQelCheckBox);
  layout->addWidget(AutoUpdateQelPanel);
  layout->addWidget(MakeBuddyLabel(QStringLiteral("Supervisor's &Comments on Program:"), CommentsMemo, this));
  layout->addWidget(CommentsMemo, 1);

  // The signal comes only when the check state changes. Both boxes start unchecked, so the panels
  // have to be hidden by hand further down.
  connect(UpdateTrainingProgramCheckBox, &QCheckBox::toggled, UpdatePanel, &QWidget::setVisible);
  connect(AutoUpdateQelCheckBox, &QCheckBox::toggled, AutoUpdateQelPanel, &QWidget::setVisible);
  // textEdited is sent for typing but not for setText, so the number that UpdateIntervalFromDate
  // writes does not come back as a new interval.
  connect(TimeUpdateEdit, &QLineEdit::textEdited, this, &TrainingProgramHeader::UpdateDateFromInterval);
  connect(TimeUnitComboBox, &QComboBox::currentIndexChanged, this,
          &TrainingProgramHeader::UpdateDateFromInterval);
  connect(UpdateDateTimePicker, &QDateEdit::dateChanged, this,
          &TrainingProgramHeader::UpdateIntervalFromDate);

  UpdatePanel->setVisible(false);
  AutoUpdateQelPanel->setVisible(false);
  {
    // The signal is held back and the interval is calculated once by the direct call below.
    const QSignalBlocker block(UpdateDateTimePicker);
    UpdateDateTimePicker->setDate(platform::Clock::today().addDays(DaysToProposedUpdate));
  }
  UpdateIntervalFromDate();
}

void TrainingProgramHeader::FillProgramHeader(const QelTrProgram& program) {
  const TrProgramData& data = program.Data();
  {
    // Blocked because setDate signals only a date that differs; the direct call to
    // UpdateIntervalFromDate below covers both cases and also refreshes the red mark.
    const QSignalBlocker block(UpdateDateTimePicker);
    const bool hasUpdate = data.UpdateTo != 0;
    UpdateTrainingProgramCheckBox->setChecked(hasUpdate);
    UpdatePanel->setVisible(hasUpdate);
    UpdateDateTimePicker->setDate(hasUpdate ? platform::toQDate(data.UpdateTo)
                                            : platform::Clock::today().addDays(DaysToProposedUpdate));
  }
  // Only 1 to 30 has an entry in the list. A stored 5 selects index 4; a stored 0 leaves the box
  // unchecked and the list on its first entry.
  const bool raises = data.QelLoadUpdate >= 1 && data.QelLoadUpdate <= MaxLoadStep;
  AutoUpdateQelCheckBox->setChecked(raises);
  AutoUpdateQelPanel->setVisible(raises);
  AutoUpdateQelLoadComboBox->setCurrentIndex(raises ? data.QelLoadUpdate - 1 : 0);
  UpdateIntervalFromDate();
  CommentsMemo->setPlainText(data.Comments);
}

void TrainingProgramHeader::ReadProgramHeader(QelTrProgram& program) const {
  // An unchecked box is stored as 0, which FillProgramHeader reads back as no update or no load
  // step, whatever the hidden fields still show.
  program.SetUpdateTo(
      UpdateTrainingProgramCheckBox->isChecked() ? platform::toTDateTime(UpdateDateTimePicker->date()) : 0);
  program.SetQelLoadUpdate(AutoUpdateQelCheckBox->isChecked() ? AutoUpdateQelLoadComboBox->currentIndex() + 1
                                                              : 0);
  program.SetComments(CommentsMemo->toPlainText());
}

void TrainingProgramHeader::UpdateIntervalFromDate() {
  {
    // Without the blocker, going back to days would run UpdateDateFromInterval on the old number.
    // With "2" weeks in the box and a date 21 days ahead just picked, the date would jump to 2
    // days ahead.
    const QSignalBlocker block(TimeUnitComboBox);
    TimeUnitComboBox->setCurrentIndex(Days);
  }
  // Today gives 0 and a past date a negative number; both are shown as they are and turn the date
  // red.
  const qint64 days = platform::Clock::today().daysTo(UpdateDateTimePicker->date());
  SetUpdateDateRed(days <= 0);
  TimeUpdateEdit->setText(QString::number(days));
}

void TrainingProgramHeader::UpdateDateFromInterval() {
  // Text that gives no number, as may happen halfway through typing, leaves the date and its
  // colour as they were.
  const std::optional<int> number = ParseWholeNumber(TimeUpdateEdit->text());
  if (!number)
    return;
  // Widened before multiplying so that a large number of weeks does not overflow int. An entry of
  // 3 with weeks chosen gives 21 days.
  const qint64 days = qint64(*number) * (TimeUnitComboBox->currentIndex() == Weeks ? 7 : 1);
  SetUpdateDateRed(days <= 0);
  // If the date change were signalled, UpdateIntervalFromDate would rewrite the box during typing:
  // "3" weeks would turn into "21" days.
  const QSignalBlocker block(UpdateDateTimePicker);
  UpdateDateTimePicker->setDate(platform::Clock::today().addDays(days));
}

void TrainingProgramHeader::SetUpdateDateRed(bool red) {
  updateDateRed_ = red;
  QPalette palette = UpdateDateTimePicker->palette();
  // The normal colour is taken from the group box, since the picker's own palette may still hold
  // the red set earlier.
  palette.setColor(QPalette::Base, red ? QColor(Qt::red) : this->palette().color(QPalette::Base));
  UpdateDateTimePicker->setPalette(palette);
}
