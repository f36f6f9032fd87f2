/*
 * Shows a group's name, additional information and contact person, and lets a user with sufficient
 * rights change them. The constructor builds the controls, fills them from group_ unless the group
 * is new, and locks them when the logged user's access level allows viewing only. OK checks the
 * rights again, requires a name, copies the controls into group_ and accepts. Cancel closes
 * without copying. Nothing here stores the group: the dialog's result tells whether group_ was
 * updated.
 */
#include "ui/main/editgroup_frm.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/strtable.h"
#include "core/data/users.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/window_helpers.h"
#include "ui/main/editorrights.h"
#include "ui/main/mailto.h"

namespace {

constexpr int kEnterGroupName = 6001;

// Asks UsersManager afresh on each call, so the answer follows a login or logout that happens
// while the dialog is open. No logged user gives nullopt, which GroupEditorViewMode has to judge
// as well.
std::optional<AccessLevel> loggedLevel() {
  User logged;
  if (!UsersManager::Instance().GetLoggedUser(logged)) {
    return std::nullopt;
  }
  return logged.AccessLevel;
}

} // namespace

TEditGroupForm::TEditGroupForm(QWidget* owner, QELDB::GroupInfo& group, bool isNew)
    : QDialog(owner), group_(group) {
  setObjectName(QStringLiteral("EditGroupForm"));
  setWindowTitle(QStringLiteral("Group Information"));
  setProperty("helpContext", EditGroupHelpContext);
  // Must come before anything below, which uses the controls it creates.
  buildControls();

  // For a new group the controls stay empty whatever group_ holds, and OK then overwrites these
  // same six fields.
  if (!isNew) {
    NameEdit->setText(group_.Name);
    AddInfoMemo->setPlainText(group_.AdditionalInfo);
    FNameEdit->setText(group_.ContactFirstName);
    LNameEdit->setText(group_.ContactLastName);
    PhoneEdit->setText(group_.ContactPhone);
    EMailEdit->setText(group_.ContactEmail);
  }
  setWindowIcon(QApplication::windowIcon());

  // Disabling a group box disables every control laid out in it, here the mail button too. OK and
  // Cancel lie outside the boxes and stay usable. The mode is fixed at this point for the life of
  // the dialog; OKBitBtnClick relies on it.
  viewMode_ = GroupEditorViewMode(loggedLevel());
  GroupBoxGeneral->setEnabled(!viewMode_);
  GroupBoxContactPerson->setEnabled(!viewMode_);
  // What the user types first goes into the name; only who merely looks starts on OK.
  (viewMode_ ? static_cast<QWidget*>(OKBitBtn) : NameEdit)->setFocus();
}

void TEditGroupForm::buildControls() {
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setMaxLength(50);
  AddInfoMemo = new QPlainTextEdit(this);
  AddInfoMemo->setObjectName(QStringLiteral("AddInfoMemo"));
  // Otherwise Tab would insert a tab character into the memo instead of moving on to the next
  // control.
  AddInfoMemo->setTabChangesFocus(true);
  // QPlainTextEdit has no maximum length of its own, unlike the QLineEdit fields, so the limit
  // comes from a helper.
  LimitMemoLength(*AddInfoMemo, 240);
  FNameEdit = new QLineEdit(this);
  FNameEdit->setObjectName(QStringLiteral("FNameEdit"));
  FNameEdit->setMaxLength(25);
  LNameEdit = new QLineEdit(this);
  LNameEdit->setObjectName(QStringLiteral("LNameEdit"));
  LNameEdit->setMaxLength(50);
  PhoneEdit = new QLineEdit(this);
  PhoneEdit->setObjectName(QStringLiteral("PhoneEdit"));
  PhoneEdit->setMaxLength(20);
  EMailEdit = new QLineEdit(this);
  EMailEdit->setObjectName(QStringLiteral("EMailEdit"));
  EMailEdit->setMaxLength(50);
  MailBitBtn = MakeMailButton(this);

  GroupBoxGeneral = new QGroupBox(QStringLiteral(" General  "), this);
  GroupBoxGeneral->setObjectName(QStringLiteral("GroupBoxGeneral"));
  auto* general = new QFormLayout(GroupBoxGeneral);
  general->addRow(MakeBuddyLabel(QStringLiteral("Group &Name:"), NameEdit, GroupBoxGeneral), NameEdit);
  general->addRow(MakeBuddyLabel(QStringLiteral("Additional &Info:"), AddInfoMemo, GroupBoxGeneral),
                  AddInfoMemo);

  GroupBoxContactPerson = new QGroupBox(QStringLiteral(" Contact Person  "), this);
  GroupBoxContactPerson->setObjectName(QStringLiteral("GroupBoxContactPerson"));
  auto* contact = new QFormLayout(GroupBoxContactPerson);
  contact->addRow(MakeBuddyLabel(QStringLiteral("&First Name:"), FNameEdit, GroupBoxContactPerson),
                  FNameEdit);
  contact->addRow(MakeBuddyLabel(QStringLiteral("&Last Name:"), LNameEdit, GroupBoxContactPerson), LNameEdit);
  contact->addRow(MakeBuddyLabel(QStringLiteral("&Phone:"), PhoneEdit, GroupBoxContactPerson), PhoneEdit);
  // The address and its button share one form row. Adding this layout to the contact form makes
  // the group box the parent of both, which is why they are locked together with it.
  auto* mailRow = new QHBoxLayout;
  mailRow->addWidget(EMailEdit);
  mailRow->addWidget(MailBitBtn);
  contact->addRow(MakeBuddyLabel(QStringLiteral("&E-Mail:"), EMailEdit, GroupBoxContactPerson), mailRow);

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("&OK"), QStringLiteral("OKBitBtn"),
                                                  QStringLiteral("&Cancel"), QStringLiteral("CancelBitBtn"));
  OKBitBtn = buttons.accept;
  CancelBitBtn = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(GroupBoxGeneral);
  layout->addWidget(GroupBoxContactPerson);
  layout->addLayout(buttons.row);

  connect(OKBitBtn, &QPushButton::clicked, this, &TEditGroupForm::OKBitBtnClick);
  connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(MailBitBtn, &QPushButton::clicked, this, &TEditGroupForm::MailBitBtnClick);
}

void TEditGroupForm::showEvent(QShowEvent* event) {
  // Sized once the style and font are applied, so no text is cut off.
  setFixedSize(sizeHint().expandedTo(QSize(380, 378)));
  // Comes after the size is fixed, since a centred position depends on it. The size is at least
  // 380 by 378: a hint of 400 by 350 gives 400 by 378.
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}

// Each way out before the copying leaves group_ unchanged, and only the last step accepts, so an
// accepted result means that all six fields were written.
void TEditGroupForm::OKBitBtnClick() {
  // A viewer's OK merely closes the dialog, with the same result as Cancel.
  if (viewMode_) {
    reject();
    return;
  }
  // The level may have changed since the dialog opened, for instance through a logout, so the
  // right to write is tested again just before writing. On refusal the entries are dropped.
  if (GroupEditorViewMode(loggedLevel())) {
    ShowWriteRefused();
    reject();
    return;
  }
  // The dialog stays open with the other entries kept, so the user can add the name and press OK
  // again.
  if (NameEdit->text().isEmpty()) {
    platform::ShowInformation(LoadStr(kEnterGroupName));
    return;
  }
  group_.Name = NameEdit->text();
  group_.ContactFirstName = FNameEdit->text();
  group_.ContactLastName = LNameEdit->text();
  group_.ContactPhone = PhoneEdit->text();
  group_.ContactEmail = EMailEdit->text();
  group_.AdditionalInfo = AddInfoMemo->toPlainText();
  accept();
}

// Uses the address as it now stands in the control, so an edit not yet confirmed with OK already
// counts.
void TEditGroupForm::MailBitBtnClick() { SendMailTo(EMailEdit->text()); }
