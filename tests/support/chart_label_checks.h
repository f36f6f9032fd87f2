#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QChart;
class QChartView;

namespace testsupport {

// One text of a laid-out chart as it is drawn: the text Qt Charts left in it (after any shortening),
// where its ink lies in the chart's scene (its text's width and line height in the font it is drawn
// in, turned as the label is) and whether it is one of the axes' labels (not a title or legend entry).
struct ChartText {
  QString text;
  QRectF ink;
  bool axisLabel = false;
};

// Every visible text of the chart as it is laid out now.
QList<ChartText> chartTexts(const QChart& chart);

// The visible labels of the chart's axes, in the order the chart holds them.
QStringList shownAxisLabels(const QChart& chart);

// Every fault a reader would see in the chart's texts as laid out now, described for a failure
// message: a text shortened to nothing or to a bare ellipsis, a text shortened at all ("19-Aug …")
// unless it keeps at least `keptOfShortened` characters before its ellipsis (0: no text may be
// shortened; a chart of long names may end one with an ellipsis), a text that runs out of `visible`
// (the scene rectangle a view shows; the chart's own rectangle when empty), and two texts whose ink
// overlaps. Empty when every text reads whole.
QStringList unreadableChartTexts(const QChart& chart, const QRectF& visible = {}, int keptOfShortened = 0);

// The same for the chart a view shows, its layout brought up to date first, within what the view
// shows of it; each fault starts with the view's object name, where it has one.
QStringList unreadableChartTexts(QChartView& view, int keptOfShortened = 0);

} // namespace testsupport
