#pragma once

#include <QDialog>

#include "core/data/qeldb.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr int EditGroupHelpContext = 190;

// The group editor: fills its boxes from the caller's group and writes them back only when
// OK is accepted; the caller stores the group when the dialog ends with the OK result. A
// client, or nobody logged in, only looks: OK then ends with the Cancel result.
class TEditGroupForm : public QDialog {
  Q_OBJECT
public:
  TEditGroupForm(QWidget* owner, QELDB::GroupInfo& group, bool isNew);

  void OKBitBtnClick();
  void MailBitBtnClick();

  bool IsViewMode() const { return viewMode_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void buildControls();

  QELDB::GroupInfo& group_;
  bool viewMode_ = false;

  QGroupBox* GroupBoxGeneral = nullptr;
  QGroupBox* GroupBoxContactPerson = nullptr;
  QLineEdit* NameEdit = nullptr;
  QPlainTextEdit* AddInfoMemo = nullptr;
  QLineEdit* FNameEdit = nullptr;
  QLineEdit* LNameEdit = nullptr;
  QLineEdit* PhoneEdit = nullptr;
  QLineEdit* EMailEdit = nullptr;
  QPushButton* MailBitBtn = nullptr;
  QPushButton* OKBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;
};
