#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QChart;
class QFont;
class QPainter;

namespace platform {

// What a chart shows, as plain values: windows and reports build their Qt
// Charts objects from it, so a report never reaches into a window's chart.
enum class ChartSeriesKind { Bar, HorizontalBar, Line };

struct ChartPoint {
  double x = 0;
  double y = 0;
  QString label; // bar category; empty means the x value as text
  bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
  QString name;
  ChartSeriesKind kind = ChartSeriesKind::Bar;
  QColor color;
  QList<ChartPoint> points;
  bool visible = true;
  bool marksVisible = false; // bar values written on the bars
  bool stepped = false;      // a line that holds each value until the next point
  double lineWidth = 2;      // in chart pixels; 0 is the finest line
  bool dotted = false;
  bool operator==(const ChartSeries&) const = default;
};

struct ChartModel {
  QString title;
  bool legendVisible = false;
  QString xTitle;
  QString yTitle;
  std::optional<double> xMin;
  std::optional<double> xMax;
  std::optional<double> yMin;
  std::optional<double> yMax;
  double barWidth = 0.8; // share of a category that the bars fill
  // Bar charts: xMin and xMax are category positions (0 the first category); the categories
  // whose positions lie between them are in view. Reversed: the first category at the top or left
  // end of the category axis instead of the bottom.
  bool reverseCategories = false;
  QColor background = Qt::white;
  QList<ChartSeries> series;
  bool operator==(const ChartModel&) const = default;
};

// The points of a stepped series, expanded so that a plain line draws the
// steps: each value is held until the x of the next point.
QList<QPointF> expandSteps(const QList<ChartPoint>& points);

// A chart of the model, with no animations (a printed chart is drawn once).
// Bar series share one category axis made of their point labels; line series
// use value axes.
std::unique_ptr<QChart> buildChart(const ChartModel& model);

// The model cut to what a bar chart shows in view: the categories between xMin and xMax (placed as the
// category axis places them, a repeated label standing where its first one stands) with each bar
// series' values in them, xMin and xMax dropped. A chart of it looks as the whole model's chart does,
// while Qt Charts neither checks every category for repeats nor measures every label of a long axis.
// Any other model (lines, reversed categories, no category range or a value range to be found from
// all the values) comes back as it is.
ChartModel inViewOnly(const ChartModel& model);

// How many categories apart the labels of a category axis must be shown so that
// each stands whole beside the next, when the categories share widthPx.
int categoryLabelStep(const QStringList& labels, const QFont& font, double widthPx);

// The chart as it is printed at sizeMm: like buildChart, but a bar chart whose
// category labels would not fit side by side shows every k-th label.
std::unique_ptr<QChart> buildPrintedChart(const ChartModel& model, const QSizeF& sizeMm);

// Chart pixels per millimetre when a chart is laid out for painting: about a
// screen's 96 dpi, the size its default fonts are made for. Whoever places
// things over a painted chart lays it out at this scale too.
inline constexpr double ChartPixelsPerMm = 96.0 / 25.4;

// Paints the chart into target (device coordinates of painter). The chart is
// laid out at a screen-like size of sizeMm and scaled, so its texts keep their
// proportion to the chart on any device.
void renderChart(const ChartModel& model, QPainter& painter, const QRectF& target, const QSizeF& sizeMm);

} // namespace platform
