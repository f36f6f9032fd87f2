/*
 * Builds the labels, button rows and mail button of the editor dialogs and puts a length limit on
 * multi-line boxes. The makers give their widgets the passed parent, which then owns them.
 */
#include "ui/main/editor_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

DialogButtons MakeDialogButtons(QWidget* parent, const QString& acceptText, const QString& acceptName,
                                const QString& cancelText, const QString& cancelName) {
  DialogButtons buttons;
  buttons.accept = new QPushButton(acceptText, parent);
  buttons.accept->setObjectName(acceptName);
  buttons.accept->setDefault(true);
  buttons.cancel = new QPushButton(cancelText, parent);
  buttons.cancel->setObjectName(cancelName);
  // The row has no parent yet: the caller must add it to a layout, which then takes ownership.
  buttons.row = new QHBoxLayout;
  buttons.row->addStretch();
  buttons.row->addWidget(buttons.accept);
  buttons.row->addWidget(buttons.cancel);
  return buttons;
}

void LimitMemoLength(QPlainTextEdit& memo, int maxLength) {
  QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, maxLength] {
    const QString text = memo.toPlainText();
    if (text.size() <= maxLength) {
      return;
    }
    // Without the blocker, setPlainText would emit textChanged and run this lambda a second time.
    const QSignalBlocker blocker(memo);
    memo.setPlainText(text.left(maxLength));
    // setPlainText leaves the cursor at the start, so it is moved to the end to let typing go on
    // there.
    memo.moveCursor(QTextCursor::End);
  });
}

QPushButton* MakeMailButton(QWidget* parent) {
  const QString hint = QStringLiteral("Send E-mail to this Person");
  auto* button = new QPushButton(QStringLiteral("@"), parent);
  button->setObjectName(QStringLiteral("MailBitBtn"));
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setAutoDefault(false);
  // As wide as it is high: it sits beside the box and must not take the box's room.
  button->setFixedWidth(button->sizeHint().height() + 6);
  return button;
}
