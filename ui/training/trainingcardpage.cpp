/*
 * Edits one member's card: public or private with an expiry date, valid hours drawn on two clock
 * faces, welcome name, notes and supervisor. FillCardPage copies a card into the controls and
 * ReadCardPage builds a card back from them; nothing reaches the member in between. The expiry
 * tick and the two radio buttons express the same fact, so their handlers keep setting each other
 * until they agree. The hour boxes pass through a guard holding the last accepted pair, which must
 * be reset whenever the hours are set from code. Supervisor item 0 means none, and item i + 1
 * stands for supervisors_[i].
 */
#include "ui/training/trainingcardpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/card/cardimage.h"
#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/training/member.h"
#include "platform/datetime.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/editor_widgets.h"

namespace {

// Hours run clockwise while angles grow counter-clockwise, hence the minus sign. Hour 0 gives 90,
// hour 3 gives 0, hour 12 gives -270 and hour 24 gives -630; whole turns are left in and taken out
// later by PieSweepDegrees.
constexpr int HourAngle(int hour) { return 90 - 30 * hour; }

// The expiry proposed for a card without one, in days from today.
constexpr int DaysOfPublicExpiry = 365;

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

QSpinBox* HourSpin(const char* name, int minimum, int maximum, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(minimum, maximum);
  // The hours move with the spin buttons and the arrow keys only.
  spin->findChild<QLineEdit*>()->setReadOnly(true);
  spin->setMaximumWidth(70);
  return spin;
}

} // namespace

// A face is filled counter-clockwise, so the later hour is its start angle and the earlier hour
// its end angle. Hours 9 to 17 give a = -180 and b = -420: the PM face runs from -420 to -270, 150
// degrees or five hours, and the AM face from -270 to -540, which PieSweepDegrees turns into 90
// degrees or three hours.
HoursPieFaces ValidHoursPieFaces(int startHour, int endHour) {
  const int a = HourAngle(startHour);
  const int b = HourAngle(endHour);
  HoursPieFaces faces;
  if (endHour <= 12) {
    // An end of 12 belongs here, so 8 to 12 fills 120 degrees of the AM face and leaves the PM
    // face hidden. The extra -360 is a whole turn and does not change the sweep.
    faces.am = {true, b, a - 360};
  } else if (startHour < 12) {
    // The range crosses noon, so both faces are cut at -270, the angle of hour 12. For 0 to 24
    // both have a difference of a whole number of turns and are drawn full.
    faces.pm = {true, b, -270};
    faces.am = {true, -270, a - 360};
  } else {
    faces.pm = {true, b, a};
  }
  return faces;
}

int PieSweepDegrees(int startAngle, int endAngle) {
  // The remainder in C++ keeps the sign of the dividend, so a turn is added and the remainder
  // taken again to land in 0..359. From -270 to -510 the difference is -240, which becomes 120.
  const int sweep = ((endAngle - startAngle) % 360 + 360) % 360;
  return sweep == 0 ? 360 : sweep;
}

// --- HoursPie ---

HoursPie::HoursPie(QWidget* parent) : QWidget(parent) { setMinimumSize(36, 36); }

void HoursPie::SetAngles(int startAngle, int endAngle) {
  startAngle_ = startAngle;
  endAngle_ = endAngle;
  update();
}

void HoursPie::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Two pixels are held back so the outline of the circle stays inside the widget, and the face is
  // a centred square whatever the widget's proportions.
  const int side = std::min(width(), height()) - 2;
  const QRect face((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(face);
  painter.setBrush(palette().color(QPalette::Highlight));
  // QPainter counts sixteenths of a degree, counter-clockwise from three o'clock.
  painter.drawPie(face, startAngle_ * 16, PieSweepDegrees(startAngle_, endAngle_) * 16);
}

// --- CheckedDateEdit ---

CheckedDateEdit::CheckedDateEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  checkBox_ = new QCheckBox(this);
  checkBox_->setObjectName(QStringLiteral("CheckBox"));
  dateEdit_ = new QDateEdit(this);
  dateEdit_->setObjectName(QStringLiteral("DateEdit"));
  dateEdit_->setCalendarPopup(true);
  dateEdit_->setDisplayFormat(DateEditFormat(ShortDateFormat()));
  MakeDateTypeable(*dateEdit_);
  // The check box starts unticked and sends no toggled signal for that, so the date has to be
  // disabled by hand to match.
  dateEdit_->setEnabled(false);
  layout->addWidget(checkBox_);
  layout->addWidget(dateEdit_, 1);
  // Focus given to the whole control, for instance by the shortcut of its label, goes to the check
  // box.
  setFocusProxy(checkBox_);
  // The date is enabled or disabled before Changed goes out, so a listener finds both parts
  // already in step.
  connect(checkBox_, &QCheckBox::toggled, this, [this](bool checked) {
    dateEdit_->setEnabled(checked);
    Q_EMIT Changed();
  });
  // A date equal to the present one sends nothing, so setting the same date again does not raise
  // Changed.
  connect(dateEdit_, &QDateEdit::dateChanged, this, &CheckedDateEdit::Changed);
}

bool CheckedDateEdit::IsChecked() const { return checkBox_->isChecked(); }
void CheckedDateEdit::SetChecked(bool checked) { checkBox_->setChecked(checked); }
QDate CheckedDateEdit::Date() const { return dateEdit_->date(); }
void CheckedDateEdit::SetDate(const QDate& date) { dateEdit_->setDate(date); }

// Colours the background of the date field. Going back takes the colour from this control's own
// palette, as the field's palette still holds the red.
void CheckedDateEdit::SetRed(bool red) {
  red_ = red;
  QPalette palette = dateEdit_->palette();
  if (red) {
    palette.setColor(QPalette::Base, Qt::red);
  } else {
    palette.setColor(QPalette::Base, QWidget::palette().color(QPalette::Base));
  }
  dateEdit_->setPalette(palette);
}

// --- TrainingCardPage ---

TrainingCardPage::TrainingCardPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CardTabSheet"));

  // General information: shown, never edited.
  auto* general = new QGroupBox(QStringLiteral("General Info"), this);
  generalPanel_ = new QWidget(general);
  // The panel stays disabled for the life of the page; SetCardPageEnabled does not touch it.
  generalPanel_->setEnabled(false);
  CardIDEdit = ReadOnlyEdit("CardIDEdit", generalPanel_);
  CardIssuedEdit = ReadOnlyEdit("CardIssuedEdit", generalPanel_);
  CardIDEdit->setText(QStringLiteral("Not Assigned"));
  CardIssuedEdit->setText(QStringLiteral("Not Assigned"));
  auto* generalGrid = new QGridLayout(generalPanel_);
  generalGrid->setContentsMargins(0, 0, 0, 0);
  generalGrid->addWidget(MakeBuddyLabel(QStringLiteral("Card &ID Number:"), CardIDEdit, generalPanel_), 0, 0);
  generalGrid->addWidget(CardIDEdit, 0, 1);
  generalGrid->addWidget(
      MakeBuddyLabel(QStringLiteral("Card Issued (&Date):"), CardIssuedEdit, generalPanel_), 1, 0);
  generalGrid->addWidget(CardIssuedEdit, 1, 1);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(generalPanel_);

  // Holds the type, hours and other groups so that one call can enable or disable them together.
  // The supervisor group stays outside it, because the right to change it is separate.
  cardPanel_ = new QWidget(this);

  // Card type: a private card is exactly a card with an expiry date.
  auto* type = new QGroupBox(QStringLiteral("Card Type"), cardPanel_);
  // Both buttons have the same parent, so Qt lets one of the two be checked at a time; checking
  // one clears the other.
  PublicRadioButton = new QRadioButton(QStringLiteral("P&ublic"), type);
  PublicRadioButton->setObjectName(QStringLiteral("PublicRadioButton"));
  PrivateRadioButton = new QRadioButton(QStringLiteral("P&rivate"), type);
  PrivateRadioButton->setObjectName(QStringLiteral("PrivateRadioButton"));
  CardExpiriesDateTimePicker = new CheckedDateEdit(type);
  CardExpiriesDateTimePicker->setObjectName(QStringLiteral("CardExpiriesDateTimePicker"));
  CardExpiriesDateTimePicker->CheckBox()->setAccessibleName(QStringLiteral("Card expires"));
  ExpiriesLabel = MakeBuddyLabel(QStringLiteral("E&xpiries:"), CardExpiriesDateTimePicker, type);
  ExpiriesLabel->setObjectName(QStringLiteral("ExpiriesLabel"));
  CardExpiriesDateTimePicker->DateEdit()->setAccessibleName(QStringLiteral("Expiries"));
  auto* typeGrid = new QGridLayout(type);
  typeGrid->addWidget(PublicRadioButton, 0, 0);
  typeGrid->addWidget(PrivateRadioButton, 1, 0);
  typeGrid->addWidget(ExpiriesLabel, 1, 1);
  typeGrid->addWidget(CardExpiriesDateTimePicker, 1, 2);
  typeGrid->setColumnStretch(2, 1);

  // Valid hours with their two clock faces.
  auto* hours = new QGroupBox(QStringLiteral("Valid Hours"), cardPanel_);
  // The start stops at 23 and the end begins at 1, so a start below the end can be reached from
  // either box.
  StartingCSpinEdit = HourSpin("StartingCSpinEdit", 0, 23, hours);
  EndingCSpinEdit = HourSpin("EndingCSpinEdit", 1, 24, hours);
  // Set before the change handler is connected, so the guard, which starts at 0 to 24, is not
  // asked about it.
  EndingCSpinEdit->setValue(24);
  AMHoursPie = new HoursPie(hours);
  AMHoursPie->setObjectName(QStringLiteral("AMHoursPie"));
  AMHoursPie->setAccessibleName(QStringLiteral("Valid hours before noon"));
  PMHoursPie = new HoursPie(hours);
  PMHoursPie->setObjectName(QStringLiteral("PMHoursPie"));
  PMHoursPie->setAccessibleName(QStringLiteral("Valid hours after noon"));
  HoursInGymEdit = ReadOnlyEdit("HoursInGymEdit", hours);
  HoursInGymEdit->setText(QStringLiteral("24"));
  HoursInGymEdit->setMaximumWidth(60);
  auto* hoursGrid = new QGridLayout(hours);
  hoursGrid->addWidget(MakeBuddyLabel(QStringLiteral("&Starting:"), StartingCSpinEdit, hours), 0, 0);
  hoursGrid->addWidget(StartingCSpinEdit, 0, 1);
  hoursGrid->addWidget(MakeBuddyLabel(QStringLiteral("&Ending:"), EndingCSpinEdit, hours), 1, 0);
  hoursGrid->addWidget(EndingCSpinEdit, 1, 1);
  hoursGrid->addWidget(AMHoursPie, 0, 2, 2, 1);
  hoursGrid->addWidget(PMHoursPie, 0, 3, 2, 1);
  hoursGrid->addWidget(new QLabel(QStringLiteral("AM"), hours), 2, 2, Qt::AlignHCenter);
  hoursGrid->addWidget(new QLabel(QStringLiteral("PM"), hours), 2, 3, Qt::AlignHCenter);
  hoursGrid->addWidget(
      MakeBuddyLabel(QStringLiteral("Max Number of &Hours in Gym (daily):"), HoursInGymEdit, hours), 3, 0, 1,
      2);
  hoursGrid->addWidget(HoursInGymEdit, 3, 2, 1, 2);
  hoursGrid->setColumnStretch(4, 1);
  // The event filter stops typed characters, and the change handler checks the new hour. The box
  // is captured so that CSpinEditChange knows which of the two to set back.
  for (QSpinBox* spin : {StartingCSpinEdit, EndingCSpinEdit}) {
    spin->installEventFilter(this);
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { CSpinEditChange(spin); });
  }

  // Others.
  auto* others = new QGroupBox(QStringLiteral("Others"), cardPanel_);
  CardCommentsMemo = new QPlainTextEdit(others);
  CardCommentsMemo->setObjectName(QStringLiteral("CardCommentsMemo"));
  CardCommentsMemo->setTabChangesFocus(true);
  WelcomeNameEdit = new QLineEdit(others);
  WelcomeNameEdit->setObjectName(QStringLiteral("WelcomeNameEdit"));
  WelcomeNameEdit->setMaxLength(static_cast<int>(WelcomeNameLength));
  // Capitals are made as the user types. The setText here does not raise textEdited, so the
  // handler does not call itself, but it moves the cursor to the end, which is why the position is
  // kept and put back.
  connect(WelcomeNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper != text) {
      const int cursor = WelcomeNameEdit->cursorPosition();
      WelcomeNameEdit->setText(upper);
      WelcomeNameEdit->setCursorPosition(cursor);
    }
  });
  auto* othersGrid = new QGridLayout(others);
  othersGrid->addWidget(MakeBuddyLabel(QStringLiteral("Member &Notes:"), CardCommentsMemo, others), 0, 0,
                        Qt::AlignTop);
  othersGrid->addWidget(CardCommentsMemo, 0, 1);
  othersGrid->addWidget(MakeBuddyLabel(QStringLiteral(" &Welcome Name:"), WelcomeNameEdit, others), 1, 0);
  othersGrid->addWidget(WelcomeNameEdit, 1, 1);

  // Supervisor.
  auto* supervisor = new QGroupBox(QStringLiteral("Supervisor"), this);
  SupervisorComboBox = new QComboBox(supervisor);
  SupervisorComboBox->setObjectName(QStringLiteral("SupervisorComboBox"));
  SupervisorComboBox->addItem(QStringLiteral("---- ") + LoadStr(10138));
  // Choosing the supervisor is a right of its own, given by the editor.
  SupervisorComboBox->setEnabled(false);
  auto* supervisorLayout = new QHBoxLayout(supervisor);
  supervisorLayout->addWidget(MakeBuddyLabel(QStringLiteral("N&ame:"), SupervisorComboBox, supervisor));
  supervisorLayout->addWidget(SupervisorComboBox, 1);

  auto* cardLayout = new QVBoxLayout(cardPanel_);
  cardLayout->setContentsMargins(0, 0, 0, 0);
  cardLayout->addWidget(type);
  cardLayout->addWidget(hours);
  cardLayout->addWidget(others);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(general);
  layout->addWidget(cardPanel_);
  layout->addWidget(supervisor);
  layout->addStretch();

  // The picker reports changes made by code as well as by the user, whereas the radio buttons'
  // clicked signal comes from the user alone. Code that sets the radio buttons therefore has to
  // call PublicPrivateCardActionExecute itself.
  connect(CardExpiriesDateTimePicker, &CheckedDateEdit::Changed, this,
          &TrainingCardPage::CardExpiriesDateTimePickerChange);
  connect(PublicRadioButton, &QRadioButton::clicked, this, &TrainingCardPage::PublicPrivateCardActionExecute);
  connect(PrivateRadioButton, &QRadioButton::clicked, this,
          &TrainingCardPage::PublicPrivateCardActionExecute);

  PublicRadioButton->setChecked(true);
  CardExpiriesDateTimePicker->SetDate(platform::Clock::today().addDays(DaysOfPublicExpiry));
  PublicPrivateCardActionExecute();
  // The boxes already hold 0 and 24 and will send no change, so the faces and the number of hours
  // are drawn here for the first time.
  ShowHours(0, 24);
  caption_ = LoadStr(10056);
}

// Rebuilds the combo box when an ID or name differs or the item count is off; otherwise the list
// and its selection stay. The order of supervisors_ must remain that of the items, since
// ReadCardPage finds the chosen user by position.
void TrainingCardPage::SetSupervisors(const std::vector<User>& supervisors) {
  bool same = supervisors.size() == supervisors_.size();
  for (std::size_t i = 0; same && i < supervisors.size(); ++i)
    same = supervisors[i].ID == supervisors_[i].ID && supervisors[i].UserName == supervisors_[i].UserName;
  if (same && SupervisorComboBox->count() == static_cast<int>(supervisors.size()) + 1)
    return;
  supervisors_ = supervisors;
  // Clearing and refilling would report several changes of selection that no user made.
  const QSignalBlocker block(SupervisorComboBox);
  SupervisorComboBox->clear();
  SupervisorComboBox->addItem(QStringLiteral("---- ") + LoadStr(10138));
  for (const User& user : supervisors_)
    SupervisorComboBox->addItem(user.UserName);
  SupervisorComboBox->setCurrentIndex(0);
}

void TrainingCardPage::FillCardPage(const Member& member, const std::vector<User>& supervisors,
                                    bool hasCard) {
  SetSupervisors(supervisors);
  const MemberCard& card = member.GetCard();
  const QDate publicExpiry = platform::Clock::today().addDays(DaysOfPublicExpiry);
  {
    // Blocks the picker's own Changed signal, not those of its inner check box, so the date field
    // is still enabled with the tick. The handler then runs once after the block, on the final
    // tick and date, rather than on the new tick with the previous card's date.
    const QSignalBlocker blockPicker(CardExpiriesDateTimePicker);
    if (hasCard) {
      caption_ = LoadStr(10055);
      SetHours(card.StartHour, card.EndHour);
      CardIDEdit->setText(FormatCardID(card.CardID));
      CardIssuedEdit->setText(DateToStr(card.CardIssued));
      WelcomeNameEdit->setText(card.WelcomeName.toUpper());
      CardCommentsMemo->setPlainText(card.Comments);
      const bool isPublic = card.CardType == PublicCard;
      PublicRadioButton->setChecked(isPublic);
      PrivateRadioButton->setChecked(!isPublic);
      CardExpiriesDateTimePicker->SetChecked(!isPublic);
      // A public card shows the proposed expiry, unticked and disabled, so that turning the card
      // private starts from a date a year ahead.
      CardExpiriesDateTimePicker->SetDate(isPublic ? publicExpiry : platform::toQDate(card.CardExpiries));
    } else {
      caption_ = LoadStr(10056);
      SetHours(Card_StartHour, Card_EndHour);
      CardIDEdit->setText(LoadStr(10143));
      CardIssuedEdit->setText(LoadStr(10143));
      // The first name is cut to the length the field accepts and then put in capitals, as typed
      // text is.
      WelcomeNameEdit->setText(member.Person().FirstName.left(static_cast<int>(WelcomeNameLength)).toUpper());
      CardCommentsMemo->clear();
      PublicRadioButton->setChecked(true);
      CardExpiriesDateTimePicker->SetChecked(false);
      CardExpiriesDateTimePicker->SetDate(publicExpiry);
    }
  }
  // Brings the red mark, the radio buttons and the label up to date, which the blocked signals
  // could not do.
  CardExpiriesDateTimePickerChange();
  PublicPrivateCardActionExecute();

  if (card.Supervisor.ID.isEmpty()) {
    SupervisorComboBox->setCurrentIndex(0);
  } else {
    for (std::size_t i = 0; i < supervisors_.size(); ++i) {
      if (supervisors_[i].ID == card.Supervisor.ID) {
        SupervisorComboBox->setCurrentIndex(static_cast<int>(i) + 1);
        break;
      }
    }
  }
  Q_EMIT CaptionChanged(caption_);
}

void TrainingCardPage::ReadCardPage(Member& member) const {
  // Starts from the member's present card so that fields without an editable control, such as the
  // card ID and issue date, keep their values.
  MemberCard card = member.GetCard();
  card.CardType = PrivateRadioButton->isChecked() ? PrivateCard : PublicCard;
  // An unticked picker gives today's date; it is the card type, not this date, that marks the card
  // as public.
  card.CardExpiries = CardExpiriesDateTimePicker->IsChecked()
                          ? platform::toTDateTime(CardExpiriesDateTimePicker->Date())
                          : platform::Date();
  // The ranges of the boxes keep both values within 0 to 24, so narrowing to 16 bits loses
  // nothing.
  card.StartHour = static_cast<qint16>(StartingCSpinEdit->value());
  card.EndHour = static_cast<qint16>(EndingCSpinEdit->value());
  card.WelcomeName = WelcomeNameEdit->text();
  card.Comments = CardCommentsMemo->toPlainText();
  // Clears the old supervisor first, so leaving item 0 selected takes the supervisor off the card.
  card.Supervisor = User();
  const int item = SupervisorComboBox->currentIndex();
  if (item > 0 && item <= static_cast<int>(supervisors_.size())) {
    const User& chosen = supervisors_[static_cast<std::size_t>(item - 1)];
    // The stored record is the one to keep; the list's copy serves when it cannot be read.
    if (!UsersManager::Instance().GetUserByID(chosen.ID, card.Supervisor))
      card.Supervisor = chosen;
  }
  member.SetCard(card);
}

// The supervisor box needs both flags. This method and SetSupervisorEditable each store their own
// and combine the two again, so they may be called in any order.
void TrainingCardPage::SetCardPageEnabled(bool enabled) {
  pageEnabled_ = enabled;
  cardPanel_->setEnabled(enabled);
  SupervisorComboBox->setEnabled(pageEnabled_ && supervisorEditable_);
}

void TrainingCardPage::SetSupervisorEditable(bool editable) {
  supervisorEditable_ = editable;
  SupervisorComboBox->setEnabled(pageEnabled_ && supervisorEditable_);
}

// Follows the tick: a ticked date makes the card private and an unticked one public. A ticked date
// of today or earlier turns red, so today already counts as expired.
void TrainingCardPage::CardExpiriesDateTimePickerChange() {
  CheckedDateEdit& picker = *CardExpiriesDateTimePicker;
  picker.SetRed(picker.IsChecked() && picker.Date() <= platform::Clock::today());
  // Qt ignores unchecking the checked button of an exclusive pair; checking the other one is what
  // clears it. Both calls are needed so that the change works in either direction.
  PrivateRadioButton->setChecked(picker.IsChecked());
  PublicRadioButton->setChecked(!picker.IsChecked());
  ExpiriesLabel->setEnabled(picker.IsChecked());
}

// Carries the radio choice to the tick. A tick that really changes comes back through
// CardExpiriesDateTimePickerChange, which finds the buttons already right, so the exchange ends
// there.
void TrainingCardPage::PublicPrivateCardActionExecute() {
  const bool isPrivate = PrivateRadioButton->isChecked();
  ExpiriesLabel->setEnabled(isPrivate);
  CardExpiriesDateTimePicker->SetChecked(isPrivate);
}

void TrainingCardPage::SetHours(int start, int end) {
  {
    // With signals on, the new start would be checked against the old end: going from 0 to 8 over
    // to 10 to 20, the start of 10 would meet the end of 8 and be refused.
    const QSignalBlocker blockStart(StartingCSpinEdit);
    const QSignalBlocker blockEnd(EndingCSpinEdit);
    StartingCSpinEdit->setValue(start);
    EndingCSpinEdit->setValue(end);
  }
  // The guard starts afresh from what the boxes took, which can differ from the arguments because
  // a box limits values to its range.
  hours_ = ValidHoursGuard(StartingCSpinEdit->value(), EndingCSpinEdit->value());
  ShowHours(StartingCSpinEdit->value(), EndingCSpinEdit->value());
}

void TrainingCardPage::CSpinEditChange(QSpinBox* changed) {
  const int start = StartingCSpinEdit->value();
  const int end = EndingCSpinEdit->value();
  // A start at or after the end springs back to the last accepted hour, as in the settings.
  const int kept =
      changed == StartingCSpinEdit ? hours_.StartChanged(start, end) : hours_.EndChanged(start, end);
  if (kept != changed->value()) {
    // Blocked so that putting the old hour back does not count as another change. With 8 to 9
    // accepted, raising the start to 9 puts it back to 8, and the faces need no redrawing because
    // they still show 8 to 9.
    const QSignalBlocker block(changed);
    changed->setValue(kept);
    return;
  }
  ShowHours(start, end);
}

// Takes an accepted pair with start below end. The daily maximum is simply the difference, so 8 to
// 20 shows 12; a hidden face gets its angles too, but they do not matter until it is shown.
void TrainingCardPage::ShowHours(int start, int end) {
  HoursInGymEdit->setText(QString::number(end - start));
  const HoursPieFaces faces = ValidHoursPieFaces(start, end);
  AMHoursPie->setVisible(faces.am.visible);
  AMHoursPie->SetAngles(faces.am.startAngle, faces.am.endAngle);
  PMHoursPie->setVisible(faces.pm.visible);
  PMHoursPie->SetAngles(faces.pm.startAngle, faces.pm.endAngle);
}

bool TrainingCardPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == StartingCSpinEdit || watched == EndingCSpinEdit)) {
    // Typed characters are swallowed: the hours change with the spin buttons and arrows only.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow and paging keys carry no text and pass through. Tab, Escape and Enter do carry text
    // and are let through by name, so that moving between fields and the window's default keys
    // still work.
    if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
        key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
      return true;
  }
  return QWidget::eventFilter(watched, event);
}
