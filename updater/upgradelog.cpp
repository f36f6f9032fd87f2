/*
 * Each edit changes the line list first, then notifies, so the handler reads the finished text.
 */
#include "updater/upgradelog.h"

void UpgradeLog::addLine(const QString& text) {
  lines_.append(text);
  changed();
}

void UpgradeLog::appendToLast(const QString& text) {
  // last() requires a non-empty list.
  if (lines_.isEmpty()) {
    lines_.append(QString());
  }
  lines_.last().append(text);
  changed();
}

void UpgradeLog::replaceLast(const QString& text) {
  if (lines_.isEmpty()) {
    lines_.append(text);
  } else {
    // Overwriting keeps the line count unchanged.
    lines_.last() = text;
  }
  changed();
}
