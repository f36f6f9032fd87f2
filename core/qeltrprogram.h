/*
 * Checks typed grid values; GridColumn numbers index the table of limits, so both must keep the
 * same order.
 */
#pragma once

#include <QString>

class QelTrProgram {
public:
  enum GridColumn {
    SetsColumn = 0,
    LoadColumn = 1,
    TargetHeartRateColumn = 2,
    RepetitionsColumn = 3,
    TimeBetweenSetsColumn = 4,
    SpareColumn = 5
  };

  static bool CheckGridValue(int column, const QString& text, int& value, QString& message);
};
