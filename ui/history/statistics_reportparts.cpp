/*
 * Fills a report band with the settings text and the chart that a statistics report shows above
 * its rows. AddStatisticsSettings puts its headings and lines at fixed tops through AddHeading and
 * AddSettingLine, and returns the top at which the caller goes on. AddChart stores a filtered copy
 * of the model in the band, then measures that same copy to place the marks, so chart and marks
 * agree. Nothing is remembered between calls; the band holds the result.
 */
#include "ui/history/statistics_reportparts.h"

#include "core/config/dateformat.h"
#include "platform/report_page.h"
#include "ui/history/statistics_charts.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statisticschartview.h"
#include "ui/reports/reportheader.h"

namespace {

constexpr double LineHeight = 5;
constexpr double CaptionWidth = 48;

} // namespace

void AddHeading(platform::ReportBand& band, const QString& name, double top, const QString& text,
                double points) {
  // The box grows with the type: 12 points give 7 mm, 10 points give 6 mm.
  band.addLabel(name, QRectF(0, top, 120, points / 2 + 1), text, ReportFont(points, true));
}

void AddSettingLine(platform::ReportBand& band, double top, const QString& caption, const QString& name,
                    const QString& value) {
  band.addLabel(QString(), QRectF(8, top, CaptionWidth, LineHeight), caption, ReportFont(9));
  // The colon has a box of its own at 56 mm and the value starts at 59 mm, so both line up from
  // line to line however long the dotted caption is.
  band.addLabel(QString(), QRectF(8 + CaptionWidth, top, 3, LineHeight), QStringLiteral(":"), ReportFont(9));
  band.addLabel(name, QRectF(8 + CaptionWidth + 3, top, 120, LineHeight), value, ReportFont(9, true));
}

double AddStatisticsSettings(platform::ReportBand& band, const TStatisticsForm& form) {
  AddHeading(band, QStringLiteral("SettingsQRLabel"), 2, QStringLiteral("Settings"));
  AddHeading(band, QStringLiteral("VisitsFilterQRLabel"), 11, QStringLiteral("Visits Filter"), 10);
  AddSettingLine(band, 17, QStringLiteral("Visits by Group................"),
                 QStringLiteral("VisitsByGroupQRLabel"), form.GroupText());
  AddSettingLine(band, 17 + LineHeight, QStringLiteral("From ..............................."),
                 QStringLiteral("FromQRLabel"), DateToStr(form.FromDate()));
  AddSettingLine(band, 17 + 2 * LineHeight, QStringLiteral("To ..................................."),
                 QStringLiteral("ToQRLabel"), DateToStr(form.ToDate()));
  AddHeading(band, QStringLiteral("GraphOptionsQRLabel"), 34, QStringLiteral("Graph Options"), 10);
  // The last heading starts at 34 and is 6 mm high, so 40 is its lower edge.
  return 40;
}

void AddChart(platform::ReportBand& band, const QString& name, const QRectF& rect,
              const platform::ChartModel& model, const QStringList& marks) {
  platform::ReportElement& chart = band.add(platform::ElementKind::Chart, name, rect);
  chart.chart = std::make_shared<const platform::ChartModel>(VisibleSeriesOnly(model));
  if (marks.isEmpty())
    return;
  // Measured on the filtered copy, so `marks` must match the first visible series. The list comes
  // back empty when that series is not drawn as bars, and the chart then stays without marks.
  const QList<QPointF> tops = BarTopsMm(*chart.chart, rect.size());
  if (tops.isEmpty())
    return;
  const QFont font = ReportFont(6);
  // The printed marks give way to each other as the window's do, measured as the page prints them.
  const double textHeight = platform::reference::lineHeightMm(font);
  QList<QRectF> boxes;
  QList<double> values;
  const QList<platform::ChartPoint>& points = chart.chart->series.first().points;
  // Stops at the shortest of the three lists, so a missing mark or point leaves its bar unmarked
  // instead of being read past the end.
  for (qsizetype i = 0; i < tops.size() && i < marks.size() && i < points.size(); ++i) {
    const double width = platform::reference::textWidthMm(font, marks[i]) + 0.6;
    boxes.append(QRectF(tops[i].x() - width / 2, tops[i].y() - 0.5 - textHeight, width, textHeight));
    values.append(points[i].y);
  }
  const QList<bool> drawn = MarksToDraw(boxes, values);
  for (qsizetype i = 0; i < drawn.size(); ++i) {
    if (!drawn[i])
      continue;
    // The number in the name is the bar's index, so marks left out leave gaps: with bars 0 and 2
    // drawn the names end in Mark0 and Mark2.
    platform::ReportElement& mark =
        band.addLabel(QStringLiteral("%1Mark%2").arg(name).arg(i), QRectF(0, 0, 20, 3), marks[i], font);
    mark.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    // A label 3 mm high centred 2 mm above the bar ends 0.5 mm above it, the same lower edge as
    // the box measured for MarksToDraw. Change the two together, or the overlap test no longer
    // fits what is printed.
    mark.rect.moveCenter(QPointF(rect.left() + tops[i].x(), rect.top() + tops[i].y() - 2));
  }
}

QColor StatisticsRowColor(int row) { return row % 2 == 0 ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0); }
