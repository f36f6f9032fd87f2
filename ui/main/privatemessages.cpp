/*
 * Carries numbered messages as Qt events, queued or delivered at once, and holds the one sink
 * pointer for the direct calls of the MDI children. The sink is not owned, so it must be reset
 * before its object dies.
 */
#include "ui/main/privatemessages.h"

#include <QCoreApplication>

#include <map>

namespace {

MDIMessageSink* g_sink = nullptr;

std::map<int, QEvent::Type> registerAll() {
  std::map<int, QEvent::Type> types;
  for (const int message : {WM_CARD_STATE, WM_TREE_SELECTION, WM_MDI_ACTIONS, WM_MDI_INSERTEX_MENU,
                            WM_MDI_INSERTEX_CLEAR, WM_STARTUP_CHECKS}) {
    // Qt returns a different number when the requested one is taken, so the returned type is what
    // gets stored.
    types[message] = static_cast<QEvent::Type>(QEvent::registerEventType(message));
  }
  return types;
}

} // namespace

QEvent::Type PrivateEventType(int message) {
  static const std::map<int, QEvent::Type> types = registerAll();
  const auto found = types.find(message);
  return found == types.end() ? QEvent::None : found->second;
}

PrivateMessageEvent::PrivateMessageEvent(int message, qint64 wParam, qint64 lParam)
    : QEvent(PrivateEventType(message)), Message(message), WParam(wParam), LParam(lParam) {}

void PostPrivateMessage(QObject* receiver, int message, qint64 wParam, qint64 lParam) {
  // The event queue deletes a posted event, so it must be on the heap; a sent one can live on the
  // stack.
  QCoreApplication::postEvent(receiver, new PrivateMessageEvent(message, wParam, lParam));
}

void SendPrivateMessage(QObject* receiver, int message, qint64 wParam, qint64 lParam) {
  PrivateMessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(receiver, &event);
}

MDIMessageSink* MainFormSink() { return g_sink; }

void SetMainFormSink(MDIMessageSink* sink) { g_sink = sink; }
