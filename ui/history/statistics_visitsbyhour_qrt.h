#pragma once

#include "platform/chart.h"
#include "ui/reports/base_qrt.h"

class TStatisticsForm;

// The attendance report "Visits by Hour": the window's filter and y-axis type, its chart, and one row
// per hour slot with the value of every weekday (switched-off weekdays too).
class TStatistics_AR_VisitsByHourReport : public TBaseQuickReport {
public:
  explicit TStatistics_AR_VisitsByHourReport(const TStatisticsForm& form);

  void QuickRepBeforePrint();
  bool QuickRepNeedData();

private:
  platform::ChartModel chart_;
  int row_ = 0;
};
