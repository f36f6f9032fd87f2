#pragma once

#include "platform/report.h"
#include "ui/reports/reportheader.h"

// Base of the training-history and statistics reports: A4 portrait, one
// column, margins of 10 mm; the standard page header with version and
// printed-by line, and the page footer with the page total. The derived
// reports put their content in the title, column header and detail bands and
// set their title and additional title.
class TBaseQuickReport : public platform::Report {
public:
  TBaseQuickReport();

  // The counting run: the page total for the footers.
  int CountPages() { return countPages(); }

  bool PageHeaderBandBeforePrint(platform::ReportBand& band);
  bool PageFooterBand1BeforePrint(platform::ReportBand& band);

  // Page-header elements as the derived reports reach them.
  platform::ReportElement& AdditionalTitleQRLabel();

private:
  static StandardPageHeader headerKind();
};
