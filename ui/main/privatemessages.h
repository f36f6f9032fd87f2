#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;
class QMenu;

// The program's private messages to the main window, with the numbers they have always had.
inline constexpr int WM_APP = 0x8000;
inline constexpr int WM_CARD_STATE = WM_APP + 400;
inline constexpr int WM_TREE_SELECTION = WM_APP + 500;
inline constexpr int WM_MDI_ACTIONS = WM_APP + 600;
inline constexpr int WM_MDI_INSERTEX_MENU = WM_APP + 601;
inline constexpr int WM_MDI_INSERTEX_CLEAR = WM_APP + 602;
inline constexpr int WM_STARTUP_CHECKS = WM_APP + 700;

// The event type registered for a message; the numbers lie in Qt's user range, so each is
// registered under its own number.
QEvent::Type PrivateEventType(int message);

// A posted private message.
class PrivateMessageEvent : public QEvent {
public:
  PrivateMessageEvent(int message, qint64 wParam, qint64 lParam);
  int Message;
  qint64 WParam;
  qint64 LParam;
};

// Posts the message; the receiver handles it from its event loop.
void PostPrivateMessage(QObject* receiver, int message, qint64 wParam, qint64 lParam);
// Sends the message: the receiver, on the caller's thread, has handled it when the call returns.
void SendPrivateMessage(QObject* receiver, int message, qint64 wParam, qint64 lParam);

// The messages an MDI child sends to the main window: direct calls, handled when the call
// returns. The main window implements it; tests put a recorder in its place.
class MDIMessageSink {
public:
  virtual ~MDIMessageSink() = default;
  // WM_MDI_ACTIONS: `operation` 0 disables every action in `bits`, 1 enables them,
  // 2 disables the one action of the bit, 3 enables it.
  virtual void OnMDIActions(int bits, int operation) = 0;
  // WM_MDI_INSERTEX_MENU: the child's menu whose items feed the Insert Exercise drop-down.
  virtual void OnSetInsertExerciseMenu(int wParam, QMenu* source) = 0;
  // WM_MDI_INSERTEX_CLEAR.
  virtual void OnClearInsertExerciseMenu(int wParam) = 0;
};

// Where the MDI children send; nullptr while there is no main window (the sends are then lost).
MDIMessageSink* MainFormSink();
void SetMainFormSink(MDIMessageSink* sink);
