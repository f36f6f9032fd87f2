#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Login to System": user name and password; the login loop belongs to the main window.
class TLoginForm : public QDialog {
  Q_OBJECT
public:
  explicit TLoginForm(QWidget* owner = nullptr);

  QLineEdit* UserNameEdit;
  QLineEdit* PasswordEdit;
  QPushButton* LoginButton;
  QPushButton* CancelButton;
};

inline constexpr int LoginHelpContext = 400;
