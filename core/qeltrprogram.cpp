#include "core/qeltrprogram.h"

#include "core/strtable.h"

#include <array>

namespace {

struct GridLimits {
  int minimum;
  int maximum;
};

constexpr std::array<GridLimits, 6> ColumnLimits{
    {{1, 15}, {1, 100}, {10, 220}, {1, 120}, {1, 100}, {1, 100}}};

// Rest times are kept in steps of 6 s, the unit the machines count in.
int roundToSixSeconds(int seconds) {
  int rounded = (seconds / 6) * 6;
  if (seconds % 6 > 2)
    rounded += 6;
  return rounded == 0 ? 6 : rounded;
}

} // namespace

bool QelTrProgram::CheckGridValue(int column, const QString& text, int& value, QString& message) {
  if (column < 0 || column >= static_cast<int>(ColumnLimits.size()))
    return false;
  const GridLimits limits = ColumnLimits[column];
  const QString limitsText = LoadStr(10065) + QStringLiteral("[") + QString::number(limits.minimum) +
                             QStringLiteral(";") + QString::number(limits.maximum) + QStringLiteral("].");

  // The whole typed number is checked: a value beyond 16 bits is refused, not
  // wrapped into the limits.
  bool isInteger = false;
  const qlonglong typed = text.trimmed().toLongLong(&isInteger);
  if (!isInteger) {
    message = LoadStr(10066) + QStringLiteral("'") + text + QStringLiteral("'") + LoadStr(10067) + limitsText;
    return false;
  }
  if (typed < limits.minimum || typed > limits.maximum) {
    message = LoadStr(10068) + QString::number(typed) + LoadStr(10069) + limitsText;
    return false;
  }

  const int accepted = static_cast<int>(typed);
  value = column == TimeBetweenSetsColumn ? roundToSixSeconds(accepted) : accepted;
  return true;
}
