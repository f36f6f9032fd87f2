#pragma once

#include <QObject>

class QWidget;

// Keeps a window that stays on top from covering what the user must answer or read: while a
// modal dialog (a message box included) or the help window is up, the window drops its
// stay-on-top, so those come above it; once they are gone it stays on top again. Its place on
// the screen is not touched. Lives as a child of the window it looks after.
class OnTopGuard : public QObject {
  Q_OBJECT
public:
  explicit OnTopGuard(QWidget& window);
  ~OnTopGuard() override;

  // Whether `top`, a visible top-level window, is one the guarded window must never cover.
  static bool MustNotBeCovered(const QWidget& top);
  // Whether the guarded window is on top now.
  bool OnTop() const { return onTop_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Update();
  void SetOnTop(bool onTop);

  QWidget& window_;
  bool onTop_ = true;
};
