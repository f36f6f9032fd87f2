/*
 * Rewrites a stored set time as text, leaving five-character, non-numeric and -1 values untouched.
 */
#include "core/data/visitdata.h"

QString NormalizeSetTime(const QString& stored) {
  if (stored.size() == 5)
    return stored;
  bool isNumber = false;
  const int t = stored.toInt(&isNumber, 10);
  if (!isNumber || t == -1)
    return stored;
  return SetTimeText(t);
}
