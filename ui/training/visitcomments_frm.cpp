/*
 * Asks for the comments of one visit at a time and turns the outcome into the text to store, using
 * the same dialog and memo for each visit.
 */
#include "ui/training/visitcomments_frm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/reports/modalrunner.h"

namespace {

// What a visit without comments stores.
const QString NoComments = QStringLiteral("0");

} // namespace

// The memo and buttons start without a parent; the layouts hand them to the dialog, which then
// deletes them.
TVisitCommentsForm::TVisitCommentsForm(QWidget* owner)
    : QDialog(owner), CommentsMemo(new QPlainTextEdit), BitBtn1(new QPushButton(QStringLiteral("OK"))),
      CancelBitBtn(new QPushButton(QStringLiteral("Cancel"))) {
  setObjectName(QStringLiteral("VisitCommentsForm"));
  setWindowTitle(QStringLiteral("Add Visit's Comments"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  CommentsMemo->setObjectName(QStringLiteral("CommentsMemo"));
  CommentsMemo->setAccessibleName(QStringLiteral("Visit's comments"));
  CommentsMemo->setMinimumHeight(159);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(CancelBitBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CommentsMemo);
  layout->addLayout(buttons);
  resize(287, 189);
}

QString TVisitCommentsForm::AskComments() {
  if (asking_ || isVisible())
    return NoComments;
  // Set before the modal run, during which another visit may call this again: that call leaves
  // above with "0" and does not wipe the text being typed.
  asking_ = true;
  CommentsMemo->clear();
  const int result = RunModal(*this);
  asking_ = false;
  if (result != QDialog::Accepted)
    return NoComments;
  // OK with an empty memo gives an empty text, not "0".
  return CommentsMemo->toPlainText();
}
