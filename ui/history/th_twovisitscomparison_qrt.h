#pragma once

#include <QString>

#include <vector>

#include "core/training/historycharts.h"
#include "ui/reports/base_qrt.h"

class TTrainingHistoryForm;

// The two-visit comparison as the window shows it: the chosen visits and subject, the chart and the
// rows, in two columns. Everything is copied from the window when the report is made.
class TTH_TVC_QuickReport : public TBaseQuickReport {
public:
  explicit TTH_TVC_QuickReport(const TTrainingHistoryForm& window);

  bool QuickRepNeedData();

private:
  std::vector<ComparisonRow> rows_;
  std::size_t next_ = 0;
};
