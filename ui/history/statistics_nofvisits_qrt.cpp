/*
 * Lays out and feeds the printed report on the number of visits: settings and chart in the title
 * band, then the chart's points as rows in two columns. The constructor takes the model and axis
 * from the window and places named labels; the print run then calls QuickRepNeedData, which finds
 * those labels by name and fills them row by row.
 */
#include "ui/history/statistics_nofvisits_qrt.h"

#include "core/config/strtable.h"
#include "core/training/numbertext.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_reportparts.h"
#include "ui/reports/reportheader.h"

TStatistics_AR_NofVisitsReport::TStatistics_AR_NofVisitsReport(const TStatisticsForm& form)
    : chart_(form.NumberOfVisitsModel()), axis_(form.XAxis()) {
  pageSetup().columns = 2;
  pageSetup().columnSpace = 2;
  title = form.windowTitle();
  AdditionalTitleQRLabel().text = LoadStr(10222) + QStringLiteral(" (") + LoadStr(10224) + QLatin1Char(')');

  platform::ReportBand& band = titleBand();
  band.height = StatisticsTitleHeight;
  const double top = AddStatisticsSettings(band, form);
  AddSettingLine(band, top, QStringLiteral("x Axis Value ...................."),
                 QStringLiteral("xAxisValueQRLabel"), form.XAxisCaption());
  AddSettingLine(band, top + 5, QStringLiteral("Marks .............................."),
                 QStringLiteral("MarksQRLabel"),
                 form.MarksVisible() ? form.MarksStyleCaption()
                                     : QStringLiteral("--- ") + LoadStr(10225) + QStringLiteral(" ---"));
  // The chart ends at top + 116 and the "Data" heading starts 9 above the band's end, so
  // StatisticsTitleHeight must be at least top + 125 to keep them apart.
  AddHeading(band, QStringLiteral("GraphQRLabel"), top + 13, QStringLiteral("Graph"));
  AddChart(band, QStringLiteral("NumberOfVisitsQRChart"), QRectF(0, top + 21, pageWidth(), 95), chart_,
           form.MarksVisible() ? form.NumberOfVisitsMarks() : QStringList());
  AddHeading(band, QStringLiteral("DataQRLabel"), StatisticsTitleHeight - 9, QStringLiteral("Data"));

  // The value takes 60 percent of a column and the count the rest. In a column 90 wide, split is
  // 54: the value runs from 1 to 53 and the count from 54 to 89.
  const double split = columnWidth() * 0.6;
  platform::ReportBand& header = columnHeaderBand();
  header.height = 6;
  header.color = QColor(0xC0, 0xC0, 0xC0);
  header.addLabel(QStringLiteral("xValueHeaderQRLabel"), QRectF(1, 0.5, split - 2, 5),
                  QStringLiteral("Day/Week Number/Month Number"), ReportFont(8, true));
  header.addLabel(QStringLiteral("NumberOfVisitsHeaderQRLabel"),
                  QRectF(split, 0.5, columnWidth() - split - 1, 5), QStringLiteral("Number of Visits"),
                  ReportFont(8, true));
  platform::ReportBand& detail = detailBand();
  detail.height = 5;
  detail.addLabel(QStringLiteral("xValueQRLabel"), QRectF(1, 0.5, split - 2, 4.5), QString(), ReportFont(8));
  detail.addLabel(QStringLiteral("NumberOfVisitsQRLabel"), QRectF(split, 0.5, columnWidth() - split - 1, 4.5),
                  QString(), ReportFont(8));

  // Both callbacks hold this, so the report must stay at its address while they are in use.
  beforePrint = [this] { QuickRepBeforePrint(); };
  needData = [this] { return QuickRepNeedData(); };
}

// Without this reset, a second pass over the report would start behind the last point and print no
// rows.
void TStatistics_AR_NofVisitsReport::QuickRepBeforePrint() { row_ = 0; }

// Fills one row and returns true, or returns false when the points are used up. Three points give
// three rows and the fourth call ends the run; a chart without series ends at the first.
bool TStatistics_AR_NofVisitsReport::QuickRepNeedData() {
  const QList<platform::ChartPoint> points =
      chart_.series.isEmpty() ? QList<platform::ChartPoint>() : chart_.series.first().points;
  if (row_ >= points.size())
    return false;
  detailBand().color = StatisticsRowColor(row_);
  const platform::ChartPoint& point = points[row_];
  detailBand().element(QStringLiteral("xValueQRLabel")).text =
      axis_ == VisitsAxis::Days ? DayRowText(static_cast<int>(point.x)) : FormatGeneral(point.x);
  detailBand().element(QStringLiteral("NumberOfVisitsQRLabel")).text = FormatGeneral(point.y);
  ++row_;
  return true;
}
