#pragma once

#include <QChartView>
#include <QImage>
#include <QStringList>

#include "platform/chart.h"

// Where the tops of the first series' bars lie, in millimetres from the chart's top left corner, when the
// report layer paints the model at `sizeMm` (it lays charts out at a screen-like size and scales them).
QList<QPointF> BarTopsMm(const platform::ChartModel& model, const QSizeF& sizeMm);

// A chart of the statistics window, built anew from its plain model whenever that changes (while out
// of sight, when it is next shown). Bar marks
// are drawn over the chart by the view itself, because Qt Charts' label format can show a bar's value
// but not its share of the total or its category.
class StatisticsChartView : public QChartView {
  Q_OBJECT
public:
  explicit StatisticsChartView(QWidget* parent = nullptr);
  ~StatisticsChartView() override;

  // Shows the model (its visible series); `marks` are the texts over the first series' bars, one per
  // point, or none.
  void ShowModel(const platform::ChartModel& model, const QStringList& marks = {});

  const platform::ChartModel& Model() const { return model_; }
  const QStringList& Marks() const { return marks_; }
  // The box of every mark over its bar, in the chart's pixels, as the chart lies now (none without
  // marks).
  QList<QRectF> MarkBoxes() const;
  // The bars whose marks are drawn: all of them while they have room, else the largest of each
  // crowded stretch (no two drawn marks overlap).
  QList<qsizetype> DrawnMarks() const;

  // Whether the view holds a copy of what it last drew, which it draws again instead of the chart
  // while nothing in the chart has changed.
  bool HasKeptDrawing() const { return !drawn_.isNull(); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
  void BuildChart();
  void QueueBuild();
  bool DrawKeptDrawing();
  void KeepDrawing(const QRegion& painted);
  void ForgetDrawing() { drawn_ = QImage(); }

  platform::ChartModel model_;
  QStringList marks_;
  // The model changed while the view was out of sight; its chart is built when it is shown.
  bool chartOutOfDate_ = false;
  // A build of the chart is posted for the end of the showing.
  bool buildQueued_ = false;
  // Until the view is first painted, its resizes are those of the window's showing.
  bool painted_ = false;
  // The view's pixels as its last whole drawing left them on the picture it was drawn on (the
  // window's, or one the window is rendered into); forgotten whenever the chart, its marks, the
  // view's size or its look change. Drawing the bars, axes and texts again costs far more than
  // copying them.
  QImage drawn_;
};
