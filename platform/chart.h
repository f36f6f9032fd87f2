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
// The mark drawn on every point of a line series.
enum class ChartMarker { None, Rectangle, Diamond };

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
  bool inLegend = true; // false: drawn, but the legend leaves it out
  ChartMarker marker = ChartMarker::None;
  double markerSize = 7; // in chart pixels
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
  // Line series only: the points stand one per category, at x = 0, 1, 2 ..., the category axis
  // writing each point's label (the first series' labels).
  bool lineCategories = false;
  // Bars over a value axis instead of categories: each bar stands at its own x (a whole number), so
  // the x values missing between two bars leave their gap. The axis writes xLabels, as many as fit.
  bool barsAtValues = false;
  QList<ChartPoint> xLabels; // x and text; y unused
  double xLabelsAngle = 0;   // degrees; -90 writes each label upwards
  // The value axes' tick intervals; whole steps write their labels without decimals.
  std::optional<double> xStep;
  std::optional<double> yStep;
  bool legendInverted = false; // the legend lists the series last first
  QColor background = Qt::white;
  QList<ChartSeries> series;
  bool operator==(const ChartModel&) const = default;
};

// A value axis of round steps (1, 2 or 5 times a power of ten) from `low` up to at least `high`,
// with at most about `intervals` steps; with `wholeNumbers` (an axis of counts) a step is at least 1.
struct AxisScale {
  double min = 0;
  double max = 1;
  double step = 0.2;
  bool operator==(const AxisScale&) const = default;
};
AxisScale RoundAxisScale(double low, double high, bool wholeNumbers, int intervals = 5);
// The printf pattern of an axis' labels for its step: no decimals for whole steps.
QString AxisLabelFormat(double step);

// Where the bar of the first series' point `index` stands, in the chart's coordinates: its
// category's position and its value.
QPointF BarPosition(const ChartModel& model, qsizetype index);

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

// Where the labels of a horizontal category axis would not stand whole side by side in plotWidthPx,
// the axis is replaced by one that writes every k-th label, so each stands whole. For a chart not laid
// out yet (a chart keeps drawing the axis it was first laid out with).
void ThinCategoryLabels(QChart& chart, double plotWidthPx);

// The labels of a chart of one point per category (lineCategories): the first series' points' labels,
// and the angle its category axis writes them at.
QStringList lineCategoryLabels(const ChartModel& model);
int lineCategoryLabelsAngle(const ChartModel& model, const QStringList& labels);

// A long chart of one point per category is made faster over a value axis whose labels are then put
// in place thinned: Qt Charts checks each category appended to a category axis against every one before
// it. overValueAxis gives the model of such a chart (the points stand at 0, 1, 2 ... as on the category
// axis); ThinLineCategoryLabels, on the chart of it not laid out yet, writes every k-th of the model's
// labels where they would not all stand whole in plotWidthPx, as ThinCategoryLabels leaves the category
// chart, and returns true; on a chart it thinned before (laid out or not), it writes the labels anew in
// place for the new width. False, the chart unchanged, where every label fits or labels repeat: the
// category chart of the model itself then shows it.
ChartModel overValueAxis(const ChartModel& model);
bool ThinLineCategoryLabels(QChart& chart, const ChartModel& model, double plotWidthPx);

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
