/*
 * Lays out the hour table and its chart once in the constructor, then prints the table by
 * refilling the same detail band for each row. The constructor hands two callbacks to the base
 * report: beforePrint sets row_ back to the start, and needData fills the band and moves row_ on
 * until the hours run out. DayColumns ties the layout to the filling, since its names create the
 * cells and later find them again. The table reads chart_ itself, while the printed chart is a
 * copy without the hidden series.
 */
#include "ui/history/statistics_visitsbyhour_qrt.h"

#include "core/config/strtable.h"
#include "core/training/numbertext.h"
#include "platform/report_page.h"
#include "ui/history/statistics_charts.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_reportparts.h"
#include "ui/reports/reportheader.h"

namespace {

// The columns after "Hours": Sunday first, as the printed week begins; each with its series index
// (Monday 0).
struct DayColumn {
  const char* caption;
  // Name of the detail cell; the constructor creates it and QuickRepNeedData looks it up.
  const char* label;
  int series;
};
// Print order differs from series order: the first column, Sunday, reads series 6 and the second,
// Monday, reads series 0.
constexpr DayColumn DayColumns[] = {{"Sun", "SunQRLabel", 6},   {"Mon", "MonQRLabel", 0},
                                    {"Tues", "TuesQRLabel", 1}, {"Wed", "WedQRLabel", 2},
                                    {"Thur", "ThurQRLabel", 3}, {"Fri", "FriQRLabel", 4},
                                    {"Sat", "SatQRLabel", 5}};
constexpr double HoursWidth = 22;

} // namespace

TStatistics_AR_VisitsByHourReport::TStatistics_AR_VisitsByHourReport(const TStatisticsForm& form)
    : chart_(form.VisitsByHourModel()) {
  title = form.windowTitle();
  AdditionalTitleQRLabel().text = LoadStr(10222) + QStringLiteral(" (") + LoadStr(10223) + QLatin1Char(')');

  platform::ReportBand& band = titleBand();
  band.height = StatisticsTitleHeight;
  const double top = AddStatisticsSettings(band, form);
  AddSettingLine(band, top, QStringLiteral("y Axis Value ...................."),
                 QStringLiteral("yAxisValueQRLabel"), form.YAxisTypeCaption());
  AddHeading(band, QStringLiteral("GraphQRLabel"), top + 13, QStringLiteral("Graph"));
  // With top at 40 the chart runs from 61 to 156, which leaves 3 mm before the "All Data" heading
  // at 159. The empty list means no marks over the bars.
  AddChart(band, QStringLiteral("VisitsByHourQRChart"), QRectF(0, top + 21, pageWidth(), 95), chart_, {});
  AddHeading(band, QStringLiteral("AllDataQRLabel"), StatisticsTitleHeight - 9, QStringLiteral("All Data"));

  // What the hours column leaves is shared by seven days: a page 190 mm wide gives (190 - 22) / 7
  // = 24 mm each.
  const double dayWidth = (pageWidth() - HoursWidth) / 7;
  platform::ReportBand& header = columnHeaderBand();
  header.height = 6;
  header.color = QColor(0xC0, 0xC0, 0xC0);
  header.addLabel(QStringLiteral("HoursHeaderQRLabel"), QRectF(1, 0.5, HoursWidth - 1, 5),
                  QStringLiteral("Hours"), ReportFont(8, true));
  platform::ReportBand& detail = detailBand();
  detail.height = 5;
  detail.addLabel(QStringLiteral("HoursQRLabel"), QRectF(1, 0.5, HoursWidth - 1, 4.5), QString(),
                  ReportFont(8));
  // Averages print with all their decimals: when a value is too wide for its column, every day's
  // column gets the same smaller type, so the table reads as one.
  QStringList values;
  // A series index the model lacks yields an empty series here, so that day adds nothing to the
  // measuring.
  for (const DayColumn& day : DayColumns)
    for (const platform::ChartPoint& point : chart_.series.value(day.series).points)
      values.append(FormatGeneral(point.y));
  // The width must equal that of the value cells below, dayWidth - 1. The cells do not exist yet,
  // so the smallest allowed size is read from a default element.
  const QFont valueFont = platform::reference::fittingFont(ReportFont(8), values, dayWidth - 1,
                                                           platform::ReportElement().minimumPoints);
  for (int column = 0; column < 7; ++column) {
    const QRectF rect(HoursWidth + column * dayWidth, 0.5, dayWidth - 1, 4.5);
    platform::ReportElement& caption = header.addLabel(
        QStringLiteral("%1HeaderQRLabel").arg(QString::fromLatin1(DayColumns[column].caption)), rect,
        QString::fromLatin1(DayColumns[column].caption), ReportFont(8, true));
    caption.alignment = Qt::AlignRight;
    platform::ReportElement& value =
        detail.addLabel(QString::fromLatin1(DayColumns[column].label), rect, QString(), ReportFont(8));
    value.alignment = Qt::AlignRight;
    value.font = valueFont;
    value.shrinkToFit = true;
  }

  // Both callbacks hold `this`, so the report must stay where it is in memory for as long as they
  // can be called.
  beforePrint = [this] { QuickRepBeforePrint(); };
  needData = [this] { return QuickRepNeedData(); };
}

// Without this a second run, such as printing after a preview, would start past the last row and
// print no hours.
void TStatistics_AR_VisitsByHourReport::QuickRepBeforePrint() { row_ = 0; }

bool TStatistics_AR_VisitsByHourReport::QuickRepNeedData() {
  // The first series decides the number of rows and their hour labels. The empty test must come
  // first, because first() needs an element.
  if (chart_.series.isEmpty() || row_ >= chart_.series.first().points.size())
    return false;
  detailBand().color = StatisticsRowColor(row_);
  detailBand().element(QStringLiteral("HoursQRLabel")).text = chart_.series.first().points[row_].label;
  for (const DayColumn& column : DayColumns) {
    // value() returns a temporary series; binding its points to a const reference keeps them alive
    // for the rest of this loop pass.
    const QList<platform::ChartPoint>& points = chart_.series.value(column.series).points;
    // A day with fewer points gets an empty text, which also clears what the previous row left in
    // the reused cell.
    detailBand().element(QString::fromLatin1(column.label)).text =
        row_ < points.size() ? FormatGeneral(points[row_].y) : QString();
  }
  ++row_;
  return true;
}
