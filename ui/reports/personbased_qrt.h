#pragma once

#include <QString>

#include "core/data/membercard.h"
#include "core/data/qeldb.h"
#include "platform/report.h"
#include "ui/reports/reportheader.h"

// Base of the reports about one person and card: A4 landscape in three
// columns, the standard page header without version and printed-by line, the
// person, card and group block in the title band, and the page footer with the
// page total. The derived reports add their rows and set their titles.
class TPersonBasedQuickReport : public platform::Report {
public:
  TPersonBasedQuickReport(const MemberCard& card, const QELDB::PersonInfo& person,
                          const QELDB::GroupInfo& group, const QString& currentProgramName);

  int CountPages() { return countPages(); }

  bool PageHeaderBand1BeforePrint(platform::ReportBand& band);
  bool PageFooterBand1BeforePrint(platform::ReportBand& band);

  platform::ReportElement& AdditionalTitleQRLabel();

  // Where the derived reports' own title-band content may start.
  static constexpr double PersonBlockHeight = 56;

private:
  static StandardPageHeader headerKind();
  void buildPersonBlock();
  void fillPerson(const MemberCard& card, const QELDB::PersonInfo& person, const QELDB::GroupInfo& group,
                  const QString& currentProgramName);
};

// The texts of the person block, as pure functions of the stored values.
QString SexText(const QString& sex);
QString WeightText(int grams);
QString CardTypeText(const MemberCard& card);
QString ExpiriesText(const MemberCard& card);
// Start and end hour with two digits each, joined by the division sign: 08÷20.
QString ValidHoursText(const MemberCard& card);
QString SupervisorText(const MemberCard& card);
