#include "ui/history/trhistory_pagekit.h"

#include <QAbstractAxis>
#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/chart.h"
#include "platform/designsize.h"

namespace {

std::unique_ptr<QChart> thinnedWindowChart(const platform::ChartModel& model, const QSizeF& size);
void fitRowLabels(QChart& chart, const QSizeF& size);

// A chart view that takes a chart given while it is hidden when it is first shown. A chart lays itself
// out for the view's size whenever it is set, and a window being built has no sizes yet: set then, the
// chart of the page in front would be laid out twice on every opening.
constexpr int ChartViewDesignHeight = 150;

class HistoryChartView : public QChartView {
public:
  using QChartView::QChartView;

  void showChart(std::unique_ptr<QChart> chart) {
    if (isVisible())
      take(std::move(chart));
    else
      waiting_ = std::move(chart);
  }

  // A chart of rows (horizontal bars over the exercises' names) writes its names in a font that
  // fits the rows at the view's height, whatever height the window gives it.
  void setFitsRows(bool fits) { fitsRows_ = fits; }

  // A chart of the model whose category labels are thinned to the view's width (`chart`, made for the
  // view's size now), made again when its size changes.
  void showThinned(const platform::ChartModel& model, std::unique_ptr<QChart> chart) {
    thinned_ = model;
    showChart(std::move(chart));
  }

protected:
  void showEvent(QShowEvent* event) override {
    QChartView::showEvent(event);
    if (waiting_)
      take(std::move(waiting_));
  }

  void resizeEvent(QResizeEvent* event) override {
    QChartView::resizeEvent(event);
    // Any change of size: an axis laid out once keeps the labels it shortened then.
    if (thinned_ && event->size() != event->oldSize())
      showChart(thinnedWindowChart(*thinned_, event->size()));
    if (fitsRows_ && chart() != nullptr && event->size().height() != event->oldSize().height())
      fitRowLabels(*chart(), event->size());
  }

private:
  // The view owns the new chart.
  void take(std::unique_ptr<QChart> chart) {
    QChart* old = this->chart();
    setChart(chart.release());
    delete old;
    if (fitsRows_)
      fitRowLabels(*this->chart(), size());
  }

  std::unique_ptr<QChart> waiting_;
  std::optional<platform::ChartModel> thinned_;
  bool fitsRows_ = false;
};

// The height the labels and title of a horizontal axis take under the plot: turned labels take their
// widest text.
int horizontalAxisExtent(QAbstractAxis& axis) {
  const QFontMetrics labels(axis.labelsFont());
  int extent = labels.height();
  if (axis.labelsAngle() != 0) {
    if (auto* categories = qobject_cast<QBarCategoryAxis*>(&axis)) {
      for (const QString& category : categories->categories())
        extent = std::max(extent, labels.horizontalAdvance(category));
    } else {
      extent = std::max(extent, labels.horizontalAdvance(QStringLiteral("0000.00")));
    }
  }
  if (axis.isTitleVisible() && !axis.titleText().isEmpty())
    extent += QFontMetrics(axis.titleFont()).height();
  return extent;
}

// The row labels of a chart of horizontal bars: its vertical category axis, if it has one.
QBarCategoryAxis* rowAxis(const QChart& chart) {
  for (QAbstractAxis* axis : chart.axes(Qt::Vertical))
    if (auto* rows = qobject_cast<QBarCategoryAxis*>(axis))
      return rows;
  return nullptr;
}

// The rows of the page in view (the categories from the axis's minimum to its maximum).
int rowsInView(QBarCategoryAxis& axis) {
  const QStringList all = axis.categories();
  const qsizetype first = std::max<qsizetype>(0, all.indexOf(axis.min()));
  const qsizetype last = std::max(first, all.indexOf(axis.max()));
  return static_cast<int>(last - first + 1);
}

// The height a row needs for its name written in `font`: the line, the room the axis keeps above and
// below each label (5 pixels, and half a pixel of its text box's margin on each side), and a pixel for
// the label's placing on whole pixels.
constexpr double RowLabelPadding = 5.5;
double rowHeightFor(const QFont& font) {
  return QFontMetricsF(font).height() + 2 * RowLabelPadding + 1;
}

// The smallest font a row's name is written in; a page of rows makes its view tall enough for it.
constexpr int SmallestRowFontPixels = 9;

// The axis divides its height into one more share than it has rows (its ticks), and shortens a name to
// "..." when its line does not fit its share: the names take the largest font, up to the chart's own,
// whose line fits, and no smaller than SmallestRowFontPixels.
void fitRowLabels(QChart& chart, const QSizeF& size) {
  QBarCategoryAxis* rows = rowAxis(chart);
  if (rows == nullptr)
    return;
  // Laid out for the view's size now, whether or not the view has passed it on yet.
  chart.resize(size);
  if (chart.layout() != nullptr)
    chart.layout()->activate();
  const double share = chart.plotArea().height() / double(rowsInView(*rows) + 1);
  QFont font = rows->labelsFont();
  // The chart's own size is where a name stands largest: each fitting starts from it anew.
  const QVariant own = rows->property("ownLabelPixels");
  int pixels = own.isValid() ? own.toInt() : QFontInfo(font).pixelSize();
  rows->setProperty("ownLabelPixels", pixels);
  font.setPixelSize(pixels);
  while (pixels > SmallestRowFontPixels && rowHeightFor(font) > share)
    font.setPixelSize(--pixels);
  if (font != rows->labelsFont())
    rows->setLabelsFont(font);
}

// A view of rows is tall enough for each row of its page (ten at most) to hold its name in the
// smallest row font, with the chart's title, its value axis and its margins around the plot.
int heightForRows(const QChart& chart) {
  QBarCategoryAxis* rows = rowAxis(chart);
  if (rows == nullptr)
    return 0;
  QFont smallest = rows->labelsFont();
  smallest.setPixelSize(SmallestRowFontPixels);
  int around = QFontMetrics(chart.titleFont()).height() + 30;
  for (QAbstractAxis* axis : chart.axes(Qt::Horizontal))
    around += horizontalAxisExtent(*axis);
  const int page = std::min(rowsInView(*rows), 10);
  return around + static_cast<int>(std::ceil((page + 1) * rowHeightFor(smallest)));
}

// The view is at least as tall as the plot needs to show each vertical axis title whole, with the
// chart's title, the horizontal axes and the margins around it.
void fitHeightToAxisTitles(QChartView& view, const QChart& chart) {
  int around = QFontMetrics(chart.titleFont()).height() + 40;
  for (QAbstractAxis* axis : chart.axes(Qt::Horizontal))
    around += horizontalAxisExtent(*axis);
  int height = std::max(ChartViewDesignHeight, heightForRows(chart));
  for (const QAbstractAxis* axis : chart.axes(Qt::Vertical)) {
    if (axis->isTitleVisible())
      height = platform::fitWidth(height, QFontMetrics(axis->titleFont()), axis->titleText(), around);
  }
  view.setMinimumHeight(height);
  // The slot that holds the view keeps the room it was given at design unless the view needs more.
  if (QWidget* slot = view.parentWidget())
    slot->setMinimumHeight(height);
}

// A chart of the model as the history's tabs show it: little margin, the legend beside the plot.
// A long history's bar charts show ten of their visits at a time; the rest is scrolled to by the chart
// made anew.
std::unique_ptr<QChart> windowChart(const platform::ChartModel& model) {
  std::unique_ptr<QChart> chart = platform::buildChart(platform::inViewOnly(model));
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  chart->legend()->setAlignment(Qt::AlignRight);
  QFont title = chart->titleFont();
  title.setBold(true);
  chart->setTitleFont(title);
  return chart;
}

// A chart of one point per visit over its visits' labels: as many labels as stand whole at `size`.
// Where they do not all stand whole, the chart is made over a value axis whose labels are put in place
// thinned: a long history's category axis would check each of its visits against all before it, and
// measure every label, only for most of them to be thinned away. The chart is laid out once with the
// labels thinned for the whole width to find its plot's width, and then takes the labels thinned for
// that width.
std::unique_ptr<QChart> thinnedWindowChart(const platform::ChartModel& model, const QSizeF& size) {
  const platform::ChartModel overValues = platform::overValueAxis(model);
  std::unique_ptr<QChart> probe = windowChart(overValues);
  const bool thinned = platform::ThinLineCategoryLabels(*probe, model, size.width());
  if (!thinned)
    probe = windowChart(model);
  double plotWidth = 0;
  {
    QGraphicsScene scene;
    scene.addItem(probe.get());
    probe->setGeometry(QRectF(QPointF(), size));
    if (probe->layout())
      probe->layout()->activate();
    plotWidth = probe->plotArea().width();
    scene.removeItem(probe.get());
  }
  if (thinned) {
    platform::ThinLineCategoryLabels(*probe, model, plotWidth);
    return probe;
  }
  std::unique_ptr<QChart> chart = windowChart(overValues);
  if (platform::ThinLineCategoryLabels(*chart, model, plotWidth))
    return chart;
  return windowChart(model);
}

} // namespace

namespace trhistory {

// Shows a chart built from the model in the view. A view not made yet (its page never shown) shows
// the model when it is made.
void showModel(QChartView* view, const platform::ChartModel& model) {
  auto* historyView = dynamic_cast<HistoryChartView*>(view);
  if (!historyView)
    return;
  historyView->setFitsRows(std::any_of(model.series.cbegin(), model.series.cend(), [](const auto& series) {
    return series.kind == platform::ChartSeriesKind::HorizontalBar;
  }));
  std::unique_ptr<QChart> chart =
      model.lineCategories ? thinnedWindowChart(model, historyView->size()) : windowChart(model);
  fitHeightToAxisTitles(*historyView, *chart);
  if (model.lineCategories)
    historyView->showThinned(model, std::move(chart));
  else
    historyView->showChart(std::move(chart));
}

QChartView* newChartView(const QString& name, const QString& accessibleName) {
  auto* view = new HistoryChartView;
  view->setObjectName(name);
  view->setAccessibleName(accessibleName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(200, ChartViewDesignHeight);
  return view;
}

QComboBox* labelledCombo(QGridLayout* grid, int row, const QString& caption, const QString& name) {
  auto* label = new QLabel(caption);
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  label->setBuddy(combo);
  grid->addWidget(label, row, 0);
  grid->addWidget(combo, row, 1);
  return combo;
}

QTreeWidget* listView(const QString& name, const QStringList& columns, const QList<int>& widths) {
  auto* list = new QTreeWidget;
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  platform::fitSections(*list->header(), std::vector<int>(widths.begin(), widths.end()));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

} // namespace trhistory
