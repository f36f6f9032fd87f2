#pragma once

#include <QString>

class QMessageBox;

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Button bits; a box offers a combination of them and answers with one.
enum MsgButton : int {
  MbNone = 0,
  MbOk = 1,
  MbCancel = 2,
  MbYes = 4,
  MbNo = 8,
  MbAbort = 16,
  MbRetry = 32,
  MbIgnore = 64,
};

struct MessageRequest {
  QString caption;
  QString text;
  MsgIcon icon = MsgIcon::Information;
  int buttons = MbOk;
  MsgButton defaultButton = MbOk;
};

// The one way the system shows a message box. The GUI installs the widget
// implementation; tests install a recorder and read what would have been shown.
class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  virtual MsgButton show(const MessageRequest& request) = 0;
};

// The implementation in use (the widget one unless another was installed).
MessageBoxes& messageBoxes();
// Installs `boxes` (not owned); nullptr restores the widget implementation.
void setMessageBoxes(MessageBoxes* boxes);

// Caption of every message box: the application title.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// Shortcuts with the application title as caption.
void ShowInformation(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
// A Yes/No question; No is the default unless `defaultYes`.
bool AskYesNo(const QString& text, bool defaultYes = false);
MsgButton ShowMessage(const QString& text, MsgIcon icon, int buttons, MsgButton defaultButton);

// Shows message boxes with QMessageBox.
class WidgetMessageBoxes : public MessageBoxes {
public:
  MsgButton show(const MessageRequest& request) override;
  // Gives `box` the request's caption, text, icon and buttons. The text is
  // plain text: what came from a record or a file is shown as it stands, never
  // taken for markup.
  static void prepare(QMessageBox& box, const MessageRequest& request);
};

} // namespace platform
