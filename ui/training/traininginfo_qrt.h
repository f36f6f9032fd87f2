#pragma once

#include <QString>

#include <vector>

#include "core/training/trspecrows.h"
#include "ui/reports/personbased_qrt.h"

class QelTrProgram;
class TrSpecification;

// The training information of one program: its name, update date and the
// supervisor's comments, then one row per set of its active strength
// exercises, in the person report's three columns.
class TPersonTrSpecQuickReport : public TPersonBasedQuickReport {
public:
  // The member's training program of that name (the one the editor shows), with
  // the member's card, person and group; neither is owned.
  TPersonTrSpecQuickReport(TrSpecification& training, const QString& programName);
  // The same from values already read.
  TPersonTrSpecQuickReport(const MemberCard& card, const QELDB::PersonInfo& person,
                           const QELDB::GroupInfo& group, const QString& currentProgramName,
                           const QelTrProgram& program);

  void QuickRepBeforePrint();
  bool QuickRepNeedData();

  const std::vector<TrSpecRow>& Rows() const { return rows_; }

private:
  void buildBands();
  void fillProgram(const QELDB::PersonInfo& person, const QelTrProgram& program);

  std::vector<TrSpecRow> rows_;
  std::size_t next_ = 0;
};
