/*
 * Lays out a printable comparison of two visits and feeds it one table row at a time. The
 * constructor copies the rows and the chart from the history window, fills the title band and
 * places header and detail labels from one set of column widths. Printing then runs through two
 * callbacks: beforePrint rewinds next_, and needData calls QuickRepNeedData, which writes the row
 * at next_ into the detail labels until the rows run out. Label names tie the two halves together,
 * so a rename must be made in both.
 */
#include "ui/history/th_twovisitscomparison_qrt.h"

#include <algorithm>
#include <memory>

#include "core/config/strtable.h"
#include "platform/report_page.h"
#include "ui/history/personhistory_qrt.h"
#include "ui/history/trhistory_frm.h"

namespace {

// Measures are in millimetres: the caption takes 0 to 52 and the bold value starts at 53, so a
// caption with its dots has to fit in 52.
void settingLine(platform::ReportBand& band, double top, const QString& caption, const QString& name,
                 const QString& value) {
  band.addLabel(name + QStringLiteral("Caption"), QRectF(0, top, 52, 5), caption + QStringLiteral(":"),
                ReportFont(9));
  band.addLabel(name, QRectF(53, top, 120, 5), value, ReportFont(9, true));
}

} // namespace

TTH_TVC_QuickReport::TTH_TVC_QuickReport(const TTrainingHistoryForm& window)
    : rows_(window.Comparison().Rows) {
  title = window.windowTitle();
  AdditionalTitleQRLabel().text = LoadStr(10217);
  pageSetup().columns = 2;
  pageSetup().columnSpace = 3;

  const double width = pageWidth();
  platform::ReportBand& band = titleBand();
  band.addLabel(QStringLiteral("SettingsHeading"), QRectF(0, 1, 60, 6), QStringLiteral("Settings"),
                ReportFont(11, true));
  band.addLabel(QStringLiteral("VisitsHeading"), QRectF(0, 8, 60, 5), QStringLiteral("Visits to compare"),
                ReportFont(9, true, true));
  settingLine(band, 14, QStringLiteral("First Vist.........................."),
              QStringLiteral("FirstVisitQRLabel"), window.FirstVisitText());
  settingLine(band, 20, QStringLiteral("Second Visit....................."),
              QStringLiteral("SecondVisitQRLabel"), window.SecondVisitText());
  settingLine(band, 26, QStringLiteral("Subject to Compare..........."),
              QStringLiteral("SubjectToCompareQRLabel"), window.SubjectText());
  band.addLabel(QStringLiteral("GraphHeading"), QRectF(0, 33, 60, 6), QStringLiteral("Graph"),
                ReportFont(11, true));
  platform::ReportElement& chart =
      band.add(platform::ElementKind::Chart, QStringLiteral("QRChart"), QRectF(0, 40, width, 95));
  // The report gets its own copy of the chart model, so the white background set next does not
  // reach the chart in the window.
  auto model = std::make_shared<platform::ChartModel>(window.Comparison().Chart);
  model->background = Qt::white;
  chart.chart = model;
  band.addLabel(QStringLiteral("DataHeading"), QRectF(0, 137, 80, 6), QStringLiteral("Comparison Data"),
                ReportFont(11, true));
  band.height = 144;

  // The value and increase columns are at least as wide as their headers; the name takes what is left.
  const double column = columnWidth();
  const auto headerWidth = [](const QString& text) {
    return platform::reference::textWidthMm(ReportFont(8, true), text) + 2;
  };
  // With a column of 90 and headers that fit, value is 14.4, increase 27.8 and name 90 - 28.8 -
  // 27.8 - 1 = 32.4; with the left margin of 1 they add up to 90 again. A wider header takes its
  // extra room from the name.
  const double value = std::max(column * 0.16, headerWidth(QStringLiteral("Second")));
  const double increase = std::max(column * 0.32 - 1, headerWidth(QStringLiteral("Performance Increase")));
  const double name = column - 2 * value - increase - 1;
  platform::ReportBand& header = columnHeaderBand();
  header.height = 5.5;
  header.color = QColor(0xC0, 0xC0, 0xC0);
  // Header and detail go through the same lambda so that their columns line up. Each label is 1 mm
  // narrower than its column, which keeps neighbouring texts apart.
  const auto columns = [&](platform::ReportBand& target, bool bold, const QStringList& names,
                           const QStringList& texts) {
    double left = 1;
    const double widths[] = {name, value, value, increase};
    for (int i = 0; i < 4; ++i) {
      platform::ReportElement& label =
          target.addLabel(names[i], QRectF(left, 0.5, widths[i] - 1, 4.5), texts[i], ReportFont(8, bold));
      label.alignment = i == 0 ? Qt::AlignLeft : Qt::AlignRight;
      left += widths[i];
    }
  };
  columns(header, true,
          {QStringLiteral("NameHeader"), QStringLiteral("FirstHeader"), QStringLiteral("SecondHeader"),
           QStringLiteral("IncreaseHeader")},
          {QStringLiteral("Exercise Name"), QStringLiteral("First"), QStringLiteral("Second"),
           QStringLiteral("Performance Increase")});
  detailBand().height = 5;
  columns(detailBand(), false,
          {QStringLiteral("ExerciseNameQRLabel"), QStringLiteral("FirstQRLabel"),
           QStringLiteral("SecondQRLabel"), QStringLiteral("PerformanceIncreaseQRLabel")},
          {QString(), QString(), QString(), QString()});
  // Without this rewind a second run would start at the end of the rows and print none. Both
  // callbacks hold this, so the report must stay at its address while they are in use.
  beforePrint = [this] { next_ = 0; };
  needData = [this] { return QuickRepNeedData(); };
}

bool TTH_TVC_QuickReport::QuickRepNeedData() {
  platform::ReportBand& detail = detailBand();
  // The colour is chosen before next_ moves on, so the first row uses index 0.
  detail.color = AlternatingRowColour(static_cast<int>(next_));
  if (next_ >= rows_.size())
    return false;
  const ComparisonRow& row = rows_[next_++];
  detail.element(QStringLiteral("ExerciseNameQRLabel")).text = row.Name;
  detail.element(QStringLiteral("FirstQRLabel")).text = row.First;
  detail.element(QStringLiteral("SecondQRLabel")).text = row.Second;
  detail.element(QStringLiteral("PerformanceIncreaseQRLabel")).text = row.Increase;
  return true;
}
