/*
 * Builds the login dialog and reports only which button closed it. The caller runs it, reads the
 * two public edits after an accepted result and decides whether the login holds. No user name or
 * password is checked here, so even empty fields are accepted.
 */
#include "ui/main/login_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/main/window_helpers.h"

TLoginForm::TLoginForm(QWidget* owner)
    : QDialog(owner), UserNameEdit(new QLineEdit(this)), PasswordEdit(new QLineEdit(this)),
      LoginButton(new QPushButton(QStringLiteral("&Login"), this)),
      CancelButton(new QPushButton(QStringLiteral("&Cancel"), this)) {
  setObjectName(QStringLiteral("LoginForm"));
  setWindowTitle(QStringLiteral("Login to System"));
  // HelpContextIn reads this property when no widget nearer the focus names a context.
  setProperty("helpContext", LoginHelpContext);

  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
  picture->setAccessibleName(QStringLiteral("Login picture"));
  auto* intro = new QLabel(QStringLiteral("To log in to the system,\ntype a user name and password."), this);

  UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
  // Longer input, typed or pasted, is cut to 20 characters.
  UserNameEdit->setMaxLength(20);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* userLabel = new QLabel(QStringLiteral("&User Name:"), this);
  // The buddies make Alt+U and Alt+P jump to the edits; the buttons use L and C, so the four
  // letters must stay distinct.
  userLabel->setBuddy(UserNameEdit);
  auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
  passwordLabel->setBuddy(PasswordEdit);

  LoginButton->setObjectName(QStringLiteral("LoginButton"));
  // Enter in either edit presses this button.
  LoginButton->setDefault(true);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(LoginButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addWidget(intro, 1);
  auto* fields = new QFormLayout;
  fields->addRow(userLabel, UserNameEdit);
  fields->addRow(passwordLabel, PasswordEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(LoginButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  UserNameEdit->setFocus();
  // The size must be settled before centring.
  adjustSize();
  CentreOnScreen(*this);
}
