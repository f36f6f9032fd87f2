#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Add Visit's Comments": asked when a visit is closed at the desk.
class TVisitCommentsForm : public QDialog {
  Q_OBJECT
public:
  explicit TVisitCommentsForm(QWidget* owner = nullptr);

  // The comments for the visit being closed: the memo's text on OK, "0" (no comments) on any
  // other close, and "0" at once while the dialog is already asking for another visit.
  QString AskComments();

  QPlainTextEdit* CommentsMemo;
  QPushButton* BitBtn1;
  QPushButton* CancelBitBtn;

private:
  bool asking_ = false;
};
