/*
 * Sends each message box through one replaceable object and translates between the program's
 * button bits and Qt's. The shortcuts build a request with the current application title and pass
 * it to the installed implementation, or to a built-in widget one when none is set. The installed
 * pointer and the title are plain shared state without locking.
 */
#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace platform {

namespace {

MessageBoxes* g_installed = nullptr;

QString& titleStorage() {
  static QString title = QStringLiteral("QEL Trevola");
  return title;
}

QMessageBox::Icon toQtIcon(MsgIcon icon) {
  switch (icon) {
  case MsgIcon::Information:
    return QMessageBox::Information;
  case MsgIcon::Warning:
    return QMessageBox::Warning;
  case MsgIcon::Error:
    return QMessageBox::Critical;
  case MsgIcon::Question:
    return QMessageBox::Question;
  case MsgIcon::None:
    break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonPair {
  MsgButton ours;
  QMessageBox::StandardButton qt;
};

// Read in both directions: from request bits to Qt buttons, and from Qt's answer back to a bit. A
// button missing here could be neither shown nor reported.
constexpr ButtonPair kButtons[] = {
    {MbOk, QMessageBox::Ok},         {MbCancel, QMessageBox::Cancel}, {MbYes, QMessageBox::Yes},
    {MbNo, QMessageBox::No},         {MbAbort, QMessageBox::Abort},   {MbRetry, QMessageBox::Retry},
    {MbIgnore, QMessageBox::Ignore},
};

} // namespace

MessageBoxes& messageBoxes() {
  static WidgetMessageBoxes widgetBoxes;
  return g_installed ? *g_installed : widgetBoxes;
}

void setMessageBoxes(MessageBoxes* boxes) { g_installed = boxes; }

QString applicationTitle() { return titleStorage(); }
void setApplicationTitle(const QString& title) { titleStorage() = title; }

MsgButton ShowMessage(const QString& text, MsgIcon icon, int buttons, MsgButton defaultButton) {
  return messageBoxes().show({applicationTitle(), text, icon, buttons, defaultButton});
}

void ShowInformation(const QString& text) { ShowMessage(text, MsgIcon::Information, MbOk, MbOk); }
void ShowWarning(const QString& text) { ShowMessage(text, MsgIcon::Warning, MbOk, MbOk); }
void ShowError(const QString& text) { ShowMessage(text, MsgIcon::Error, MbOk, MbOk); }

// The bits combine to 4 | 8 = 12; any answer other than Yes counts as no.
bool AskYesNo(const QString& text, bool defaultYes) {
  return ShowMessage(text, MsgIcon::Question, MbYes | MbNo, defaultYes ? MbYes : MbNo) == MbYes;
}

void WidgetMessageBoxes::prepare(QMessageBox& box, const MessageRequest& request) {
  box.setIcon(toQtIcon(request.icon));
  box.setWindowTitle(request.caption);
  box.setTextFormat(Qt::PlainText);
  box.setText(request.text);
  for (const auto& pair : kButtons) {
    if (request.buttons & pair.ours) {
      box.addButton(pair.qt);
    }
  }
  // Runs after the buttons are added, because Qt ignores a default button that the box does not
  // hold.
  for (const auto& pair : kButtons) {
    if (pair.ours == request.defaultButton) {
      box.setDefaultButton(pair.qt);
    }
  }
}

MsgButton WidgetMessageBoxes::show(const MessageRequest& request) {
  // Widgets need a QApplication. Without one the text goes to the log and the default answer is
  // returned, so a plain AskYesNo gives false.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qWarning("%s: %s", qPrintable(request.caption), qPrintable(request.text));
    return request.defaultButton;
  }
  QMessageBox box(QApplication::activeWindow());
  prepare(box, request);
  const int answer = box.exec();
  for (const auto& pair : kButtons) {
    if (answer == pair.qt) {
      return pair.ours;
    }
  }
  // Reached when the result matches no table entry; Cancel is preferred if it was offered.
  return (request.buttons & MbCancel) ? MbCancel : request.defaultButton;
}

} // namespace platform
