#include "ui/main/editor_widgets.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

void LimitMemoLength(QPlainTextEdit& memo, int maxLength) {
  QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, maxLength] {
    const QString text = memo.toPlainText();
    if (text.size() <= maxLength) {
      return;
    }
    const QSignalBlocker blocker(memo);
    memo.setPlainText(text.left(maxLength));
    memo.moveCursor(QTextCursor::End);
  });
}
