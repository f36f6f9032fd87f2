#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The logged user's information: a dialog after a login, a pop-up panel over the status bar
// while a mouse button is held on it.
class TLoggedPersonInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TLoggedPersonInfoForm(QWidget* owner = nullptr);
  ~TLoggedPersonInfoForm() override;

  // true: bordered dialog with its OK button, centred; false: a borderless panel. Hidden either way.
  void SetDialogMode(bool dialog);
  bool IsDialogMode() const { return dialogMode_; }
  // Login, name and group "???"; access rights and last login "NONE".
  void Clear();
  void SetLogin(const QString& text);
  void SetUserName(const QString& text);
  void SetGroup(const QString& text);
  void SetAccessRights(const QString& text);
  void SetLastLogin(const QString& text);

  QFrame* MainPanel;
  QFrame* LowerPanel;
  QLabel* LoginLabel;
  QLabel* UserNameLabel;
  QLabel* GroupLabel;
  QLabel* AccessRightsLabel;
  QLabel* LastLoginLabel;
  QPushButton* OKButton;

private:
  bool dialogMode_ = true;
};

extern TLoggedPersonInfoForm* LoggedPersonInfoForm;
