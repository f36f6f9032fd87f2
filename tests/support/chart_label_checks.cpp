#include "support/chart_label_checks.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QTextDocument>

#include <functional>

namespace testsupport {

namespace {

// The ellipsis Qt Charts ends a shortened text with; older versions wrote three dots.
bool shortened(const QString& text) {
  return text.endsWith(QChar(0x2026)) || text.endsWith(QStringLiteral("..."));
}

// The characters a shortened text keeps before its ellipsis.
int kept(const QString& text) {
  QString rest = text;
  while (!rest.isEmpty() && (rest.endsWith(QChar(0x2026)) || rest.endsWith(QLatin1Char('.'))))
    rest.chop(1);
  return static_cast<int>(rest.trimmed().size());
}

bool bareEllipsis(const QString& text) {
  QString rest = text.trimmed();
  rest.remove(QChar(0x2026));
  rest.remove(QLatin1Char('.'));
  return rest.trimmed().isEmpty();
}

// The texts of all of the chart's axes' titles: a text item that holds one of them is a title, any
// other text of an axis item a label.
QStringList axisTitles(const QChart& chart) {
  QStringList titles;
  for (const QAbstractAxis* axis : chart.axes())
    if (axis->isTitleVisible() && !axis->titleText().isEmpty())
      titles.append(axis->titleText());
  return titles;
}

void collect(const QGraphicsItem* item, const std::function<void(const QGraphicsTextItem&)>& take) {
  for (const QGraphicsItem* child : item->childItems()) {
    if (!child->isVisible())
      continue;
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(child))
      take(*text);
    collect(child, take);
  }
}

// The ink of the text item: each line's glyphs in the item's font, the first line's baseline a font
// ascent below the document's margin and each next one a line further, mapped into the scene as the
// item is placed and turned. Glyphs, not line boxes: two labels whose line boxes share their leading
// do not touch.
QRectF inkOf(const QGraphicsTextItem& item, const QString& text) {
  const QFontMetricsF metrics(item.font());
  const double margin = item.document()->documentMargin();
  QRectF local;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QRectF glyphs = metrics.tightBoundingRect(lines[i]);
    local |= glyphs.translated(margin, margin + metrics.ascent() + double(i) * metrics.lineSpacing());
  }
  return item.sceneTransform().mapRect(local);
}

QString describe(const ChartText& text) {
  return QStringLiteral("'%1'").arg(text.text);
}

} // namespace

QList<ChartText> chartTexts(const QChart& chart) {
  QList<ChartText> texts;
  const QStringList titles = axisTitles(chart);
  const QString chartTitle = chart.title();
  collect(&chart, [&](const QGraphicsTextItem& item) {
    // Lines of rich text come back separated by paragraph marks.
    QString text = item.toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
      return;
    ChartText shown;
    shown.text = text;
    shown.ink = inkOf(item, text);
    // The legend's entries lie inside the legend; the titles say what they are.
    bool inLegend = false;
    for (const QGraphicsItem* up = item.parentItem(); up != nullptr && !inLegend; up = up->parentItem())
      inLegend = up == chart.legend();
    const bool title = titles.contains(text) || (!chartTitle.isEmpty() && text == chartTitle);
    shown.axisLabel = !inLegend && !title;
    texts.append(shown);
  });
  return texts;
}

QStringList shownAxisLabels(const QChart& chart) {
  QStringList labels;
  for (const ChartText& text : chartTexts(chart))
    if (text.axisLabel)
      labels.append(text.text);
  return labels;
}

QStringList unreadableChartTexts(const QChart& chart, const QRectF& visible, int keptOfShortened) {
  const QRectF area = visible.isEmpty() ? chart.sceneBoundingRect() : visible;
  const QList<ChartText> texts = chartTexts(chart);
  QStringList faults;
  for (const ChartText& text : texts) {
    if (bareEllipsis(text.text))
      faults.append(QStringLiteral("shortened to nothing: %1").arg(describe(text)));
    else if (shortened(text.text) && (keptOfShortened <= 0 || kept(text.text) < keptOfShortened))
      faults.append(QStringLiteral("shortened: %1").arg(describe(text)));
    // Half a pixel of leeway: a label is placed on whole pixels.
    if (!area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(text.ink))
      faults.append(QStringLiteral("cut by the chart's edge: %1").arg(describe(text)));
  }
  for (qsizetype i = 0; i < texts.size(); ++i)
    for (qsizetype j = i + 1; j < texts.size(); ++j) {
      const QRectF shared = texts[i].ink.intersected(texts[j].ink);
      // Two line boxes may share the odd pixel of their leading without their letters touching.
      if (shared.width() > 1 && shared.height() > 1)
        faults.append(QStringLiteral("overlap: %1 | %2").arg(describe(texts[i]), describe(texts[j])));
    }
  return faults;
}

QStringList unreadableChartTexts(QChartView& view, int keptOfShortened) {
  QChart* chart = view.chart();
  if (chart == nullptr)
    return {QStringLiteral("no chart in %1").arg(view.objectName())};
  if (chart->layout() != nullptr)
    chart->layout()->activate();
  const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
  QStringList faults = unreadableChartTexts(*chart, shown, keptOfShortened);
  if (!view.objectName().isEmpty())
    for (QString& fault : faults)
      fault = view.objectName() + QStringLiteral(": ") + fault;
  return faults;
}

} // namespace testsupport
