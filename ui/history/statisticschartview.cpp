#include "ui/history/statisticschartview.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QValueAxis>

#include <algorithm>
#include <memory>

#include "ui/history/statistics_charts.h"

namespace {

// Opaque drawings come out the same on these two kinds of picture, so a drawing kept from one stands
// for a drawing on the other (the window's backing store and a picture it is rendered into).
bool KeepsSameDrawing(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Where a painter on a widget puts the widget's rectangle on the image it draws into, pixel for pixel;
// nothing when it draws on something else (a pixmap, a printer) or turns, scales or shifts by a part
// of a pixel.
struct ImageArea {
  QImage* image = nullptr;
  QRect rect;
};

ImageArea ImageAreaOf(QPainter& painter, const QRect& widgetRect) {
  // The painter's own device is the widget; its engine's is what the widget is drawn on.
  QPaintDevice* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image)
    return {};
  auto* image = static_cast<QImage*>(device);
  const QTransform transform = painter.deviceTransform();
  const qreal ratio = image->devicePixelRatio();
  if (!KeepsSameDrawing(image->format()) || transform.type() > QTransform::TxScale ||
      !qFuzzyCompare(transform.m11(), ratio) || !qFuzzyCompare(transform.m22(), ratio))
    return {};
  const QRectF mapped = transform.mapRect(QRectF(widgetRect));
  const QRect rect = mapped.toRect();
  if (QRectF(rect) != mapped || !image->rect().contains(rect))
    return {};
  return {image, rect};
}

} // namespace

QList<QPointF> BarTopsMm(const platform::ChartModel& model, const QSizeF& sizeMm) {
  QList<QPointF> tops;
  std::unique_ptr<QChart> chart = platform::buildChart(model);
  if (chart->series().isEmpty() || model.series.isEmpty())
    return tops;
  auto* bars = qobject_cast<QAbstractBarSeries*>(chart->series().first());
  if (bars == nullptr)
    return tops;
  const double pixelsPerMm = platform::ChartPixelsPerMm;
  QGraphicsScene scene;
  scene.addItem(chart.get());
  chart->setGeometry(QRectF(0, 0, sizeMm.width() * pixelsPerMm, sizeMm.height() * pixelsPerMm));
  // The chart places its plot area when its layout runs; run it now rather than at the next event loop.
  if (chart->layout() != nullptr)
    chart->layout()->activate();
  const QList<platform::ChartPoint>& points = model.series.first().points;
  for (qsizetype i = 0; i < points.size(); ++i)
    tops.append(chart->mapToPosition(platform::BarPosition(model, i), bars) / pixelsPerMm);
  scene.removeItem(chart.get());
  return tops;
}

StatisticsChartView::StatisticsChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::NoRubberBand);
  // Anything that changes in the chart (a bar, an axis, its layout) passes through here before the
  // view is drawn again.
  connect(scene(), &QGraphicsScene::changed, this, [this] { ForgetDrawing(); });
}

StatisticsChartView::~StatisticsChartView() = default;

void StatisticsChartView::ShowModel(const platform::ChartModel& model, const QStringList& marks) {
  model_ = model;
  marks_ = marks;
  // A view out of sight (a tab behind another, a window not yet shown) builds its chart when it comes
  // into view, at the width it has then: building a chart costs more than the window's own first
  // layout, and the width it is built for is known only then.
  if (isVisible())
    BuildChart();
  else
    chartOutOfDate_ = true;
}

void StatisticsChartView::BuildChart() {
  chartOutOfDate_ = false;
  ForgetDrawing();
  const platform::ChartModel shown = VisibleSeriesOnly(model_);
  const auto build = [&shown] {
    std::unique_ptr<QChart> made = platform::buildChart(shown);
    made->setMargins(QMargins(4, 4, 4, 4));
    // The plot takes the view's whole width but the margins: at the window's own size the ten hour
    // slots' names just stand whole side by side. (Its height stays as it was.)
    qreal left = 0, top = 0, right = 0, bottom = 0;
    made->layout()->getContentsMargins(&left, &top, &right, &bottom);
    made->layout()->setContentsMargins(0, top, 0, bottom);
    for (QAbstractAxis* axis : made->axes(Qt::Horizontal)) {
      QFont font = axis->labelsFont();
      font.setPixelSize(10);
      axis->setLabelsFont(font);
    }
    return made;
  };
  std::unique_ptr<QChart> chart = build();
  // The texts under the bars are thinned for the plot's own width, found by laying out a chart of the
  // same model at the view's size (a chart laid out once keeps drawing the axis it was laid out with),
  // and measured in the font they are drawn in. Each text that stays stands under its own bar.
  const QList<QAbstractAxis*> horizontal = chart->axes(Qt::Horizontal);
  const bool categories = std::any_of(horizontal.cbegin(), horizontal.cend(), [](QAbstractAxis* axis) {
    return qobject_cast<QBarCategoryAxis*>(axis) != nullptr;
  });
  if (categories) {
    double plotWidth = 0;
    {
      std::unique_ptr<QChart> probe = build();
      QGraphicsScene scene;
      scene.addItem(probe.get());
      probe->setGeometry(QRectF(QPointF(0, 0), QSizeF(size())));
      if (probe->layout() != nullptr)
        probe->layout()->activate();
      plotWidth = probe->plotArea().width();
      scene.removeItem(probe.get());
    }
    platform::ThinCategoryLabels(*chart, plotWidth);
  }
  // The view hands back its previous chart instead of deleting it.
  std::unique_ptr<QChart> previous(this->chart());
  setChart(chart.release());
  previous.reset();
  viewport()->update();
}

QList<QRectF> StatisticsChartView::MarkBoxes() const {
  QList<QRectF> boxes;
  if (marks_.isEmpty() || chart() == nullptr || chart()->series().isEmpty() || model_.series.isEmpty())
    return boxes;
  auto* bars = qobject_cast<QAbstractBarSeries*>(chart()->series().first());
  if (bars == nullptr)
    return boxes;
  const QList<platform::ChartPoint>& points = model_.series.first().points;
  const QFontMetrics metrics(font());
  for (qsizetype i = 0; i < points.size() && i < marks_.size(); ++i) {
    const QPointF top = chart()->mapToPosition(platform::BarPosition(model_, i), bars);
    QRectF box = metrics.boundingRect(marks_[i]);
    box.adjust(-2, 0, 2, 0);
    box.moveCenter(QPointF(top.x(), top.y() - box.height() / 2 - 2));
    boxes.append(box);
  }
  return boxes;
}

QList<qsizetype> StatisticsChartView::DrawnMarks() const {
  const QList<QRectF> boxes = MarkBoxes();
  QList<qsizetype> drawn;
  if (boxes.isEmpty())
    return drawn;
  // Each box with a pixel of air around it, so that two drawn marks never touch.
  QList<QRectF> spaced;
  QList<double> values;
  const QList<platform::ChartPoint>& points = model_.series.first().points;
  for (qsizetype i = 0; i < boxes.size(); ++i) {
    spaced.append(boxes[i].adjusted(-1, -1, 1, 1));
    values.append(points[i].y);
  }
  const QList<bool> shown = MarksToDraw(spaced, values);
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (shown[i])
      drawn.append(i);
  return drawn;
}

void StatisticsChartView::resizeEvent(QResizeEvent* event) {
  ForgetDrawing();
  QChartView::resizeEvent(event);
  if (model_.series.isEmpty() || event->size().width() == event->oldSize().width())
    return;
  // The texts under the bars were chosen for the width the view had: a wider view shows every one
  // that fits now, a narrower one no longer crowds them. A window being shown resizes its views
  // several times (its frame, its fitting to its texts, its layout) before anything is drawn: the
  // chart is then built once, for the width it has when those are done.
  if (painted_) {
    ShowModel(model_, marks_);
  } else {
    chartOutOfDate_ = true;
    QueueBuild();
  }
}

void StatisticsChartView::showEvent(QShowEvent* event) {
  QChartView::showEvent(event);
  if (chartOutOfDate_)
    QueueBuild();
}

void StatisticsChartView::changeEvent(QEvent* event) {
  // The marks' font, the background around the chart and its colours may change with these.
  switch (event->type()) {
  case QEvent::FontChange:
  case QEvent::PaletteChange:
  case QEvent::StyleChange:
  case QEvent::EnabledChange:
  case QEvent::ActivationChange:
  case QEvent::LayoutDirectionChange:
    ForgetDrawing();
    break;
  default:
    break;
  }
  QChartView::changeEvent(event);
}

bool StatisticsChartView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::Paint)
    return QChartView::viewportEvent(event);
  painted_ = true;
  // Nothing is drawn from a chart of another width or of an earlier model.
  if (chartOutOfDate_) {
    BuildChart();
    if (chart()->layout() != nullptr)
      chart()->layout()->activate();
  }
  if (DrawKeptDrawing())
    return true;
  const bool handled = QChartView::viewportEvent(event);
  KeepDrawing(static_cast<QPaintEvent*>(event)->region());
  return handled;
}

bool StatisticsChartView::DrawKeptDrawing() {
  if (drawn_.isNull())
    return false;
  QPainter painter(viewport());
  const ImageArea area = ImageAreaOf(painter, viewport()->rect());
  if (area.image == nullptr || area.rect.size() != drawn_.size() ||
      area.image->devicePixelRatio() != drawn_.devicePixelRatio())
    return false;
  painter.drawImage(QPointF(0, 0), drawn_);
  return true;
}

void StatisticsChartView::KeepDrawing(const QRegion& painted) {
  ForgetDrawing();
  // Only a drawing of the whole view on its own opaque background holds nothing but the view.
  const QWidget* port = viewport();
  if (!(QRegion(port->rect()) - painted).isEmpty() || !port->autoFillBackground() ||
      !port->palette().brush(port->backgroundRole()).isOpaque())
    return;
  QPainter painter(viewport());
  const ImageArea area = ImageAreaOf(painter, port->rect());
  if (area.image == nullptr)
    return;
  drawn_ = area.image->copy(area.rect);
  drawn_.setDevicePixelRatio(area.image->devicePixelRatio());
}

void StatisticsChartView::QueueBuild() {
  if (buildQueued_)
    return;
  buildQueued_ = true;
  // Posted events come before the paint's, which waits at a lower priority.
  QMetaObject::invokeMethod(
      this,
      [this] {
        buildQueued_ = false;
        if (chartOutOfDate_ && isVisible())
          BuildChart();
      },
      Qt::QueuedConnection);
}

void StatisticsChartView::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const QList<qsizetype> drawn = DrawnMarks();
  if (drawn.isEmpty())
    return;
  const QList<QRectF> boxes = MarkBoxes();
  painter->save();
  painter->setFont(font());
  painter->setPen(Qt::black);
  for (const qsizetype i : drawn) {
    painter->fillRect(boxes[i], QColor(255, 255, 225));
    painter->drawRect(boxes[i]);
    painter->drawText(boxes[i], Qt::AlignCenter, marks_[i]);
  }
  painter->restore();
}
