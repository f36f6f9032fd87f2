#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Small pieces shared by the record editors.

// A label that names `buddy` (its mnemonic moves the focus there; screen readers read it as
// the control's name).
QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);

// Holds a multi-line box to `maxLength` characters, as a single-line box's limit does: typed
// or pasted text beyond it is cut off.
void LimitMemoLength(QPlainTextEdit& memo, int maxLength);

// A dialog's two buttons, right-aligned in one row: the default button and the one beside it,
// each with its object name.
struct DialogButtons {
  QPushButton* accept = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* row = nullptr;
};
DialogButtons MakeDialogButtons(QWidget* parent, const QString& acceptText, const QString& acceptName,
                                const QString& cancelText, const QString& cancelName);

// The small "@" button beside an e-mail box (`MailBitBtn`), named for screen readers by its hint.
QPushButton* MakeMailButton(QWidget* parent);
