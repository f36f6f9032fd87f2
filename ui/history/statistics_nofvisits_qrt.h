#pragma once

#include <QStringList>

#include "platform/chart.h"
#include "ui/history/statistics_charts.h"
#include "ui/reports/base_qrt.h"

class TStatisticsForm;

// The attendance report "Number of Visits": the window's filter and graph options, its chart, and one
// row per bar in two columns.
class TStatistics_AR_NofVisitsReport : public TBaseQuickReport {
public:
  explicit TStatistics_AR_NofVisitsReport(const TStatisticsForm& form);

  void QuickRepBeforePrint();
  bool QuickRepNeedData();

private:
  platform::ChartModel chart_;
  VisitsAxis axis_ = VisitsAxis::Days;
  int row_ = 0;
};
