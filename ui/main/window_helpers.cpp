#include "ui/main/window_helpers.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  window.move(area.center() - window.rect().center());
}

void ActivateMDIChild(QMdiArea& area, QMdiSubWindow& child) {
  area.setActiveSubWindow(&child);
  child.raise();
  QWidget* top = area.window();
  top->raise();
  top->activateWindow();
  // The sub-window hands the focus on to the control of its own that last had it.
  if (QWidget* inside = child.widget(); inside != nullptr && !inside->isAncestorOf(top->focusWidget())) {
    child.setFocus(Qt::ActiveWindowFocusReason);
  }
}
