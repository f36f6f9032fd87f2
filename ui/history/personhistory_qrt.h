#pragma once

#include <QString>

#include <vector>

#include "core/training/personhistory.h"
#include "ui/reports/personbased_qrt.h"

// The basic attendance report: every visit of the history, ascending visit ID, with its login and
// logout. The rows are copied when the report is made, so a report in preview never reads a history
// that its window has freed meanwhile.
class TPersonHistoryQuickReport : public TPersonBasedQuickReport {
public:
  TPersonHistoryQuickReport(const PersonHistory& history, const QELDB::PersonInfo& person,
                            const QELDB::GroupInfo& group, const QString& currentProgramName);

  struct Row {
    int VisitID = 0;
    platform::TDateTime Login = 0;
    platform::TDateTime Logout = 0;
  };

  bool QuickRepNeedData();

private:
  std::vector<Row> rows_;
  std::size_t next_ = 0;
};

// "---- No ---" for a visit never logged out, else the logout as date-time text.
QString LoggedOutText(platform::TDateTime logout);
// The colour of a detail row: white, then light grey, alternating.
QColor AlternatingRowColour(int row);
