#include "platform/chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

namespace {

QString categoryOf(const ChartPoint& point) {
  return point.label.isEmpty() ? QString::number(point.x) : point.label;
}

void applyRange(QValueAxis* axis, const std::optional<double>& min, const std::optional<double>& max,
                const std::optional<double>& step = std::nullopt) {
  if (min) {
    axis->setMin(*min);
  }
  if (max) {
    axis->setMax(*max);
  }
  if (step && *step > 0) {
    // Ticks on the round values themselves, however the range was chosen.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(*step);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(AxisLabelFormat(*step));
  }
}

// The x positions from the lowest bar to the highest, for bars over a value axis.
struct BarSpan {
  qint64 origin = 0;
  qint64 count = 0;
};
BarSpan barSpan(const ChartModel& model) {
  BarSpan span;
  if (model.series.isEmpty() || model.series.front().points.isEmpty())
    return span;
  double low = model.series.front().points.front().x, high = low;
  for (const ChartSeries& s : model.series)
    for (const ChartPoint& p : s.points) {
      low = std::min(low, p.x);
      high = std::max(high, p.x);
    }
  span.origin = static_cast<qint64>(std::llround(low));
  span.count = static_cast<qint64>(std::llround(high)) - span.origin + 1;
  return span;
}

// A picture of the point mark in the series' colour, which the line series draws on every point.
QImage markerImage(ChartMarker marker, const QColor& colour, double size) {
  const int side = std::max(3, static_cast<int>(std::lround(size)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour.darker(140), 1));
  painter.setBrush(colour);
  const double edge = side - 1;
  if (marker == ChartMarker::Rectangle) {
    painter.drawRect(QRectF(0.5, 0.5, edge - 1, edge - 1));
  } else {
    const double middle = edge / 2;
    painter.drawPolygon(QPolygonF({QPointF(middle, 0.5), QPointF(edge - 0.5, middle),
                                   QPointF(middle, edge - 0.5), QPointF(0.5, middle)}));
  }
  return image;
}

} // namespace

AxisScale RoundAxisScale(double low, double high, bool wholeNumbers, int intervals) {
  if (!std::isfinite(low) || !std::isfinite(high))
    return {};
  if (high < low)
    std::swap(low, high);
  if (high == low)
    high = low + 1;
  const double raw = (high - low) / std::max(1, intervals);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * magnitude;
  for (const double multiple : {1.0, 2.0, 5.0})
    if (multiple * magnitude >= raw * (1 - 1e-9)) {
      step = multiple * magnitude;
      break;
    }
  if (wholeNumbers)
    step = std::max(1.0, std::round(step));
  AxisScale scale;
  scale.step = step;
  scale.min = std::floor(low / step + 1e-9) * step;
  scale.max = std::ceil(high / step - 1e-9) * step;
  if (scale.max <= scale.min)
    scale.max = scale.min + step;
  return scale;
}

QString AxisLabelFormat(double step) {
  int decimals = 0;
  while (decimals < 6) {
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) < 1e-6)
      break;
    ++decimals;
  }
  return QStringLiteral("%.%1f").arg(decimals);
}

QPointF BarPosition(const ChartModel& model, qsizetype index) {
  if (model.series.isEmpty() || index < 0 || index >= model.series.front().points.size())
    return {};
  const ChartPoint& point = model.series.front().points[index];
  if (model.barsAtValues)
    return QPointF(point.x - double(barSpan(model).origin), point.y);
  return QPointF(double(index), point.y);
}

QList<QPointF> expandSteps(const QList<ChartPoint>& points) {
  QList<QPointF> expanded;
  expanded.reserve(points.size() * 2);
  for (qsizetype i = 0; i < points.size(); ++i) {
    if (i > 0) {
      expanded.append(QPointF(points[i].x, points[i - 1].y));
    }
    expanded.append(QPointF(points[i].x, points[i].y));
  }
  return expanded;
}

QStringList lineCategoryLabels(const ChartModel& model) {
  QStringList labels;
  if (!model.series.isEmpty())
    for (const ChartPoint& point : model.series.front().points)
      labels.append(categoryOf(point));
  return labels;
}

int lineCategoryLabelsAngle(const ChartModel& model, const QStringList& labels) {
  // A label of one character reads the same turned or not, and Qt Charts shortens the axis title to
  // "..." under turned labels that are all one character high.
  const bool anyLonger =
      std::any_of(labels.cbegin(), labels.cend(), [](const QString& label) { return label.size() > 1; });
  return anyLonger ? static_cast<int>(model.xLabelsAngle) : 0;
}

std::unique_ptr<QChart> buildChart(const ChartModel& model) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setTitle(model.title);
  chart->setBackgroundBrush(model.background);
  chart->legend()->setVisible(model.legendVisible);

  const bool horizontal = std::any_of(model.series.begin(), model.series.end(), [](const ChartSeries& s) {
    return s.kind == ChartSeriesKind::HorizontalBar;
  });
  QAbstractBarSeries* bars = nullptr;
  QStringList categories;
  const BarSpan span = model.barsAtValues ? barSpan(model) : BarSpan{};
  for (const ChartSeries& source : model.series) {
    if (source.kind == ChartSeriesKind::Line) {
      continue;
    }
    if (bars == nullptr) {
      bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                        : static_cast<QAbstractBarSeries*>(new QBarSeries);
      bars->setBarWidth(model.barWidth);
      if (model.barsAtValues) {
        // One category per whole x from the lowest bar to the highest: an x without a bar keeps its
        // place, written as the model's label of that x.
        std::map<qint64, QString> labels;
        for (const ChartPoint& label : model.xLabels)
          labels.emplace(std::llround(label.x), label.label);
        for (qint64 at = span.origin; at < span.origin + span.count; ++at) {
          const auto label = labels.find(at);
          categories.append(label != labels.end() ? label->second : QString::number(at));
        }
      } else {
        for (const ChartPoint& point : source.points) {
          categories.append(categoryOf(point));
        }
      }
    }
    auto* set = new QBarSet(source.name);
    if (source.color.isValid()) {
      set->setColor(source.color);
      // A bar thinner than a device dot (a year of days on paper) still draws its one-dot outline.
      QPen outline(source.color, 0);
      outline.setCosmetic(true);
      set->setPen(outline);
    }
    if (model.barsAtValues) {
      QList<qreal> values(span.count, 0.0);
      for (const ChartPoint& point : source.points) {
        const qint64 at = std::llround(point.x) - span.origin;
        if (at >= 0 && at < span.count)
          values[at] = point.y;
      }
      set->append(values);
    } else {
      for (const ChartPoint& point : source.points) {
        set->append(point.y);
      }
    }
    bars->append(set);
    if (source.marksVisible) {
      bars->setLabelsVisible(true);
    }
  }
  // A page of rows wider than the rows there are: blank categories after the last keep each row's
  // height as the page's.
  if (bars != nullptr && !model.barsAtValues && model.xMax && !categories.isEmpty()) {
    const qsizetype wanted = static_cast<qsizetype>(std::floor(*model.xMax)) + 1;
    for (qsizetype blank = 1; categories.size() < wanted; ++blank) {
      categories.append(QString(blank, QLatin1Char(' ')));
      for (QBarSet* set : bars->barSets())
        set->append(0.0);
    }
  }
  // The category axis draws its first category at the bottom (or left); reversed, the categories and
  // every set's values are handed over back to front.
  if (bars != nullptr && model.reverseCategories) {
    std::reverse(categories.begin(), categories.end());
    for (QBarSet* set : bars->barSets()) {
      QList<qreal> values;
      for (qsizetype i = set->count() - 1; i >= 0; --i)
        values.append(set->at(i));
      set->remove(0, set->count());
      set->append(values);
    }
  }

  QAbstractAxis* xAxis = nullptr;
  QValueAxis* yAxis = new QValueAxis;
  yAxis->setTitleText(model.yTitle);
  applyRange(yAxis, model.yMin, model.yMax, model.yStep);
  if (bars != nullptr) {
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setTitleText(model.xTitle);
    categoryAxis->setLabelsAngle(static_cast<int>(model.xLabelsAngle));
    if (!categories.isEmpty() && !model.barsAtValues && (model.xMin || model.xMax)) {
      const qsizetype last = categories.size() - 1;
      const qsizetype first =
          std::clamp<qsizetype>(model.xMin ? static_cast<qsizetype>(std::ceil(*model.xMin)) : 0, 0, last);
      const qsizetype end = std::clamp<qsizetype>(
          model.xMax ? static_cast<qsizetype>(std::floor(*model.xMax)) : last, first, last);
      if (model.reverseCategories) {
        categoryAxis->setRange(categories[last - end], categories[last - first]);
      } else {
        categoryAxis->setRange(categories[first], categories[end]);
      }
    }
    xAxis = categoryAxis;
    chart->addSeries(bars);
    chart->addAxis(xAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(yAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(xAxis);
    bars->attachAxis(yAxis);
  } else if (model.lineCategories) {
    // One category per point of the first series, written with the point's label.
    auto* categoryAxis = new QBarCategoryAxis;
    const QStringList labels = lineCategoryLabels(model);
    categoryAxis->append(labels);
    categoryAxis->setTitleText(model.xTitle);
    categoryAxis->setLabelsAngle(lineCategoryLabelsAngle(model, labels));
    xAxis = categoryAxis;
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
  } else {
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(model.xTitle);
    valueAxis->setLabelsAngle(static_cast<int>(model.xLabelsAngle));
    applyRange(valueAxis, model.xMin, model.xMax, model.xStep);
    xAxis = valueAxis;
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
  }

  for (const ChartSeries& source : model.series) {
    if (source.kind != ChartSeriesKind::Line) {
      continue;
    }
    auto* line = new QLineSeries;
    line->setName(source.name);
    if (source.stepped) {
      line->append(expandSteps(source.points));
    } else {
      for (const ChartPoint& point : source.points) {
        line->append(point.x, point.y);
      }
    }
    QPen pen(source.color.isValid() ? source.color : QColor(Qt::black));
    pen.setWidthF(source.lineWidth);
    pen.setStyle(source.dotted ? Qt::DotLine : Qt::SolidLine);
    line->setPen(pen);
    if (source.marker != ChartMarker::None) {
      // Every point marked, so a single point shows as well.
      line->setLightMarker(markerImage(source.marker, pen.color(), source.markerSize));
      line->setMarkerSize(source.markerSize);
    }
    line->setVisible(source.visible);
    chart->addSeries(line);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
    if (!source.inLegend)
      for (QLegendMarker* marker : chart->legend()->markers(line))
        marker->setVisible(false);
  }
  if (model.legendInverted)
    chart->legend()->setReverseMarkers(true);
  return chart;
}

ChartModel inViewOnly(const ChartModel& model) {
  const bool barsOnly = !model.series.isEmpty() &&
                        std::none_of(model.series.begin(), model.series.end(),
                                     [](const ChartSeries& s) { return s.kind == ChartSeriesKind::Line; });
  if (!barsOnly || model.reverseCategories || model.barsAtValues || !(model.xMin || model.xMax) ||
      !model.yMin || !model.yMax || model.series.front().points.isEmpty()) {
    return model;
  }
  // The category axis keeps the first of repeated labels; a bar stands at its own index all the same.
  const QList<ChartPoint>& first = model.series.front().points;
  QHash<QString, qsizetype> position;
  position.reserve(first.size());
  QStringList categories;
  categories.reserve(first.size());
  for (const ChartPoint& point : first) {
    const QString category = categoryOf(point);
    if (!position.contains(category)) {
      position.insert(category, categories.size());
      categories.append(category);
    }
  }
  // As buildChart sets the axis's range: by the labels at the ends of the range of points.
  const qsizetype last = first.size() - 1;
  const qsizetype from =
      std::clamp<qsizetype>(model.xMin ? static_cast<qsizetype>(std::ceil(*model.xMin)) : 0, 0, last);
  const qsizetype to =
      std::clamp<qsizetype>(model.xMax ? static_cast<qsizetype>(std::floor(*model.xMax)) : last, from, last);
  const qsizetype low = position.value(categoryOf(first[from]));
  const qsizetype high = position.value(categoryOf(first[to]));
  if (low > high) {
    return model;
  }
  ChartModel cut = model;
  cut.xMin.reset();
  cut.xMax.reset();
  // A page that reaches past the last category keeps its blank rows: the cut's range reaches as far
  // past its own last category.
  if (model.xMax && std::floor(*model.xMax) > static_cast<double>(categories.size() - 1)) {
    cut.xMin = model.xMin.value_or(-0.5) - static_cast<double>(low);
    cut.xMax = *model.xMax - static_cast<double>(low);
  }
  for (ChartSeries& series : cut.series) {
    QList<ChartPoint> shown;
    shown.reserve(high - low + 1);
    for (qsizetype at = low; at <= high && at < series.points.size(); ++at) {
      ChartPoint point = series.points[at];
      point.label = categories[at];
      point.x = double(at - low);
      shown.append(point);
    }
    series.points = std::move(shown);
  }
  return cut;
}

int categoryLabelStep(const QStringList& labels, const QFont& font, double widthPx) {
  if (labels.isEmpty() || widthPx <= 0)
    return 1;
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const QString& label : labels)
    widest = std::max(widest, metrics.horizontalAdvance(label));
  // Two average characters keep neighbours apart, and no less than the axis keeps beside each label
  // (5 pixels on either side of its text box, whose margin adds half a pixel on each). Side by side,
  // the axis gives each label an equal share of the width divided once more than there are labels (at
  // its ticks), and elides a label longer than its share; thinned, the axis elides a label placed on
  // its value unless the step leaves about twice the label's width (measured on the printed
  // statistics).
  const double gap = std::max(2 * metrics.averageCharWidth(), 12.0);
  const double perCategory = widthPx / double(labels.size());
  if (widest + gap <= widthPx / double(labels.size() + 1))
    return 1;
  const double needed = 2 * widest + gap;
  return std::max(1, static_cast<int>(std::ceil(needed / perCategory)));
}

namespace {

// How many categories apart the labels of `inView` stand on an axis of that font and angle.
int labelStep(const QStringList& inView, const QFont& font, int angle, double plotWidthPx) {
  // Labels turned upright stand side by side by their line's height, a line apart.
  if (std::abs(angle) >= 45)
    return std::max(1, static_cast<int>(std::ceil(2.0 * QFontMetricsF(font).height() /
                                                  (plotWidthPx / double(inView.size())))));
  return categoryLabelStep(inView, font, plotWidthPx);
}

// Puts an axis writing every step-th label of `all` from first to last in the place of `old` (the
// chart's horizontal axis); false, the chart unchanged, where labels repeat (the axis would keep them
// all rather than show the wrong ones).
bool replaceByThinnedAxis(QChart& chart, QAbstractAxis* old, const QStringList& all, qsizetype first,
                          qsizetype last, int step, int angle) {
  auto* thinned = new QCategoryAxis;
  thinned->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  thinned->setRange(double(first) - 0.5, double(last) + 0.5);
  for (qsizetype at = first; at <= last; at += step)
    thinned->append(all[at], double(at));
  if (thinned->count() != (last - first + 1 + step - 1) / step) {
    delete thinned;
    return false;
  }
  thinned->setTitleText(old->titleText());
  thinned->setTitleFont(old->titleFont());
  thinned->setLabelsFont(old->labelsFont());
  thinned->setLabelsAngle(angle);
  thinned->setGridLineVisible(false);
  const QList<QAbstractSeries*> series = chart.series();
  chart.addAxis(thinned, Qt::AlignBottom);
  for (QAbstractSeries* attached : series) {
    if (attached->attachedAxes().contains(old)) {
      attached->detachAxis(old);
      attached->attachAxis(thinned);
    }
  }
  chart.removeAxis(old);
  delete old;
  return true;
}

} // namespace

// A printed bar chart cannot be scrolled: where the labels of its categories would not fit side by side
// (the category axis would then elide every one of them), every k-th label is shown instead.
void ThinCategoryLabels(QChart& chart, double plotWidthPx) {
  const QList<QAbstractAxis*> axes = chart.axes(Qt::Horizontal);
  for (QAbstractAxis* axis : axes) {
    auto* categoryAxis = qobject_cast<QBarCategoryAxis*>(axis);
    if (categoryAxis == nullptr || categoryAxis->count() < 2)
      continue;
    const QStringList all = categoryAxis->categories();
    const qsizetype first = std::max<qsizetype>(0, all.indexOf(categoryAxis->min()));
    const qsizetype last = std::max(first, all.indexOf(categoryAxis->max()));
    const int angle = categoryAxis->labelsAngle();
    const int step =
        labelStep(all.mid(first, last - first + 1), categoryAxis->labelsFont(), angle, plotWidthPx);
    if (step > 1)
      replaceByThinnedAxis(chart, categoryAxis, all, first, last, step, angle);
  }
}

ChartModel overValueAxis(const ChartModel& model) {
  ChartModel over = model;
  over.lineCategories = false;
  over.xMin = -0.5;
  over.xMax = double(lineCategoryLabels(model).size()) - 0.5;
  over.xStep.reset();
  return over;
}

bool ThinLineCategoryLabels(QChart& chart, const ChartModel& model, double plotWidthPx) {
  const QStringList labels = lineCategoryLabels(model);
  const QList<QAbstractAxis*> axes = chart.axes(Qt::Horizontal);
  if (labels.size() < 2 || axes.size() != 1)
    return false;
  const int angle = lineCategoryLabelsAngle(model, labels);
  const int step = labelStep(labels, axes.first()->labelsFont(), angle, plotWidthPx);
  if (step == 1)
    return false;
  if (auto* thinned = qobject_cast<QCategoryAxis*>(axes.first())) {
    // Thinned before: its labels are written anew, every step-th, in place.
    for (const QString& label : thinned->categoriesLabels())
      thinned->remove(label);
    for (qsizetype at = 0; at < labels.size(); at += step)
      thinned->append(labels[at], double(at));
    return true;
  }
  return qobject_cast<QValueAxis*>(axes.first()) != nullptr &&
         replaceByThinnedAxis(chart, axes.first(), labels, 0, labels.size() - 1, step, angle);
}

std::unique_ptr<QChart> buildPrintedChart(const ChartModel& model, const QSizeF& sizeMm) {
  // The labels are measured against the plot's own width, taken from a chart laid out at the printed
  // size; the chart printed gets its axes before it is first laid out (a chart laid out once keeps
  // drawing the axis it was laid out with).
  const QRectF printed(0, 0, sizeMm.width() * ChartPixelsPerMm, sizeMm.height() * ChartPixelsPerMm);
  double plotWidth = 0;
  {
    const std::unique_ptr<QChart> probe = buildChart(model);
    probe->setGeometry(printed);
    plotWidth = probe->plotArea().width();
  }
  std::unique_ptr<QChart> chart = buildChart(model);
  ThinCategoryLabels(*chart, plotWidth);
  return chart;
}

void renderChart(const ChartModel& model, QPainter& painter, const QRectF& target, const QSizeF& sizeMm) {
  const QRectF source(0, 0, sizeMm.width() * ChartPixelsPerMm, sizeMm.height() * ChartPixelsPerMm);
  QGraphicsScene scene;
  std::unique_ptr<QChart> chart = buildPrintedChart(model, sizeMm);
  chart->setGeometry(source);
  scene.addItem(chart.get());
  scene.setSceneRect(source);
  scene.render(&painter, target, source, Qt::IgnoreAspectRatio);
  // The scene gives the chart back rather than deleting it: the unique_ptr owns it.
  scene.removeItem(chart.get());
}

} // namespace platform
