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
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

QString categoryOf(const ChartPoint& point) {
  return point.label.isEmpty() ? QString::number(point.x) : point.label;
}

void applyRange(QValueAxis* axis, const std::optional<double>& min, const std::optional<double>& max) {
  if (min) {
    axis->setMin(*min);
  }
  if (max) {
    axis->setMax(*max);
  }
}

} // namespace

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
  for (const ChartSeries& source : model.series) {
    if (source.kind == ChartSeriesKind::Line) {
      continue;
    }
    if (bars == nullptr) {
      bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                        : static_cast<QAbstractBarSeries*>(new QBarSeries);
      bars->setBarWidth(model.barWidth);
      for (const ChartPoint& point : source.points) {
        categories.append(categoryOf(point));
      }
      // The category axis draws its first category at the bottom (or left); reversed, the
      // categories and every set's values are handed over back to front.
      if (model.reverseCategories) {
        std::reverse(categories.begin(), categories.end());
      }
    }
    auto* set = new QBarSet(source.name);
    if (source.color.isValid()) {
      set->setColor(source.color);
    }
    for (const ChartPoint& point : source.points) {
      set->append(point.y);
    }
    if (model.reverseCategories) {
      QList<qreal> values;
      for (auto point = source.points.crbegin(); point != source.points.crend(); ++point) {
        values.append(point->y);
      }
      set->remove(0, set->count());
      set->append(values);
    }
    bars->append(set);
    if (source.marksVisible) {
      bars->setLabelsVisible(true);
    }
  }

  QAbstractAxis* xAxis = nullptr;
  QValueAxis* yAxis = new QValueAxis;
  yAxis->setTitleText(model.yTitle);
  applyRange(yAxis, model.yMin, model.yMax);
  if (bars != nullptr) {
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setTitleText(model.xTitle);
    if (!categories.isEmpty() && (model.xMin || model.xMax)) {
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
  } else {
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(model.xTitle);
    applyRange(valueAxis, model.xMin, model.xMax);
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
    line->setVisible(source.visible);
    chart->addSeries(line);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
  }
  return chart;
}

ChartModel inViewOnly(const ChartModel& model) {
  const bool barsOnly = !model.series.isEmpty() &&
                        std::none_of(model.series.begin(), model.series.end(),
                                     [](const ChartSeries& s) { return s.kind == ChartSeriesKind::Line; });
  if (!barsOnly || model.reverseCategories || !(model.xMin || model.xMax) || !model.yMin || !model.yMax ||
      model.series.front().points.isEmpty()) {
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
  // Two average characters keep neighbours apart. Side by side, each label has its category's width;
  // thinned, the axis elides a label placed on its value unless the step leaves about twice the label's
  // width (measured on the printed statistics).
  const double gap = 2 * metrics.averageCharWidth();
  const double perCategory = widthPx / double(labels.size());
  if (widest + gap <= perCategory)
    return 1;
  const double needed = 2 * widest + gap;
  return std::max(1, static_cast<int>(std::ceil(needed / perCategory)));
}

namespace {

// A printed bar chart cannot be scrolled: where the labels of its categories would not fit side by side
// (the category axis would then elide every one of them), every k-th label is shown instead.
void thinCategoryLabels(QChart& chart, double plotWidthPx) {
  const QList<QAbstractAxis*> axes = chart.axes(Qt::Horizontal);
  for (QAbstractAxis* axis : axes) {
    auto* categoryAxis = qobject_cast<QBarCategoryAxis*>(axis);
    if (categoryAxis == nullptr || categoryAxis->count() < 2)
      continue;
    const QStringList all = categoryAxis->categories();
    const qsizetype first = std::max<qsizetype>(0, all.indexOf(categoryAxis->min()));
    const qsizetype last = std::max(first, all.indexOf(categoryAxis->max()));
    const QStringList inView = all.mid(first, last - first + 1);
    const int step = categoryLabelStep(inView, categoryAxis->labelsFont(), plotWidthPx);
    if (step == 1)
      continue;
    auto* thinned = new QCategoryAxis;
    thinned->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    thinned->setRange(double(first) - 0.5, double(last) + 0.5);
    for (qsizetype at = first; at <= last; at += step)
      thinned->append(all[at], double(at));
    if (thinned->count() != (inView.size() + step - 1) / step) {
      delete thinned; // labels repeat: the axis keeps them all rather than show the wrong ones
      continue;
    }
    thinned->setTitleText(categoryAxis->titleText());
    thinned->setTitleFont(categoryAxis->titleFont());
    thinned->setLabelsFont(categoryAxis->labelsFont());
    thinned->setGridLineVisible(false);
    const QList<QAbstractSeries*> series = chart.series();
    chart.addAxis(thinned, Qt::AlignBottom);
    for (QAbstractSeries* attached : series) {
      if (attached->attachedAxes().contains(categoryAxis)) {
        attached->detachAxis(categoryAxis);
        attached->attachAxis(thinned);
      }
    }
    chart.removeAxis(categoryAxis);
    delete categoryAxis;
  }
}

} // namespace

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
  thinCategoryLabels(*chart, plotWidth);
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
