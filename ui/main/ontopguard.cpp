/*
 * Listens to the events of the whole application and, when another window shows, hides or changes
 * its blocked state, looks through the top-level windows again and sets or drops the hint. The
 * answer comes from what is visible now, not from a count of shows and hides, so a repeated event
 * does no harm.
 */
#include "ui/main/ontopguard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/main/help_frm.h"

OnTopGuard::OnTopGuard(QWidget& window) : QObject(&window), window_(window) {
  onTop_ = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  QCoreApplication::instance()->installEventFilter(this);
}

OnTopGuard::~OnTopGuard() {
  // The application object may already be gone when the guarded window is destroyed.
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeEventFilter(this);
}

bool OnTopGuard::MustNotBeCovered(const QWidget& top) {
  return top.isModal() || top.windowModality() != Qt::NonModal || qobject_cast<const THelpForm*>(&top) != nullptr;
}

bool OnTopGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::WindowBlocked:
  case QEvent::WindowUnblocked: {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget != &window_ && widget->isWindow())
      Update();
    break;
  }
  default:
    break;
  }
  return false;
}

void OnTopGuard::Update() {
  bool covered = false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != &window_ && top->isVisible() && MustNotBeCovered(*top)) {
      covered = true;
      break;
    }
  }
  SetOnTop(!covered);
}

void OnTopGuard::SetOnTop(bool onTop) {
  if (onTop == onTop_)
    return;
  onTop_ = onTop;
  // Only the hint changes, on the window as it is: setting the widget's flags would make the
  // window anew (hidden, and placed again by the window manager).
  Qt::WindowFlags flags = window_.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  // This changes only the widget's own record, so a native window that already exists gets the
  // flags separately.
  window_.overrideWindowFlags(flags);
  if (QWindow* handle = window_.windowHandle())
    handle->setFlags(flags);
}
