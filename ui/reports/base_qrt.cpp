#include "ui/reports/base_qrt.h"

namespace {

platform::ReportPageSetup basePage() {
  platform::ReportPageSetup setup;
  setup.pageSize = QPageSize(QPageSize::A4);
  setup.orientation = QPageLayout::Portrait;
  setup.margins = QMarginsF(10, 10, 10, 10);
  setup.columns = 1;
  return setup;
}

} // namespace

StandardPageHeader TBaseQuickReport::headerKind() { return StandardPageHeader{}; }

TBaseQuickReport::TBaseQuickReport() : platform::Report(basePage()) {
  BuildStandardPageHeader(*this, pageHeaderBand(), headerKind());
  AdditionalTitleQRLabel().text = QStringLiteral("Other Description");
  pageHeaderBand().beforePrint = [this](platform::ReportBand& band) {
    return PageHeaderBandBeforePrint(band);
  };
  BuildStandardPageFooter(*this, pageFooterBand());
  pageFooterBand().beforePrint = [this](platform::ReportBand& band) {
    return PageFooterBand1BeforePrint(band);
  };
}

platform::ReportElement& TBaseQuickReport::AdditionalTitleQRLabel() {
  return pageHeaderBand().element(QStringLiteral("AdditionalTitleQRLabel"));
}

bool TBaseQuickReport::PageHeaderBandBeforePrint(platform::ReportBand& band) {
  FillStandardPageHeader(*this, band, headerKind());
  return true;
}

bool TBaseQuickReport::PageFooterBand1BeforePrint(platform::ReportBand& band) {
  band.element(QStringLiteral("FooterQRLabel")).text = PageFooterText(pageNumber(), pageTotal());
  return true;
}
