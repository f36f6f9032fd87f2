#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The operation log of the updater: one line per action, to which the action
// appends "OK" or "Failed" when it ends. The wizard shows it in its log memo;
// tests read the lines.
class UpgradeLog {
public:
  // Starts a new line.
  void addLine(const QString& text);
  // Appends to the last line (a new line when the log is empty).
  void appendToLast(const QString& text);
  // Replaces the last line, or starts one: a progress line that changes.
  void replaceLast(const QString& text);

  void ok() { appendToLast(QStringLiteral("OK")); }
  void failed() { appendToLast(QStringLiteral("Failed")); }

  const QStringList& lines() const { return lines_; }
  QString lastLine() const { return lines_.isEmpty() ? QString() : lines_.last(); }

  // Called after every change (the wizard repaints its memo and status bar).
  void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
  void changed() {
    if (changed_) {
      changed_();
    }
  }

  QStringList lines_;
  std::function<void()> changed_;
};
