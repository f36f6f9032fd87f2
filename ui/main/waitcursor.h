#pragma once

#include <QGuiApplication>

// The hourglass while something slow is made; the cursor before it comes back however the
// making ends (an exception included), before any box about it is shown.
class WaitCursor {
public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { Restore(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  // Restores the cursor early (before a message); later calls and the destructor do nothing.
  void Restore() {
    if (active_) {
      active_ = false;
      QGuiApplication::restoreOverrideCursor();
    }
  }

private:
  bool active_ = true;
};
