#pragma once

#include <vector>

#include "core/training/historycharts.h"
#include "ui/reports/base_qrt.h"

class TTrainingHistoryForm;

// The progress of one exercise over the visits the window shows: the range, both charts and one row
// per visit, in two columns. Everything is copied from the window when the report is made.
class TTH_ProgressReportQuickReport : public TBaseQuickReport {
public:
  explicit TTH_ProgressReportQuickReport(const TTrainingHistoryForm& window);

  bool QuickRepNeedData();

private:
  std::vector<ProgressRow> rows_;
  std::size_t next_ = 0;
};
