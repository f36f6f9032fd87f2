/*
 * Turns laid-out pages into drawing calls, scaling every position from millimetres to device dots
 * on the way. A whole print counts the pages, lays the report out, sets up the printer and then
 * paints page after page through one QPainter. Failure to open the printer, to start a page or to
 * finish comes back as false.
 */
#include "platform/report_paint.h"

#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace platform {

namespace {

QRectF toDevice(const QRectF& mm, double dotsPerMm) {
  return QRectF(mm.left() * dotsPerMm, mm.top() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

void paintItem(QPainter& painter, const PageItem& item, double dotsPerMm) {
  if (const auto* fill = std::get_if<PageFill>(&item)) {
    painter.fillRect(toDevice(fill->rect, dotsPerMm), fill->color);
  } else if (const auto* line = std::get_if<PageLine>(&item)) {
    QPen pen(line->color);
    // Width 0 is Qt's cosmetic hairline: one device dot, the finest line.
    pen.setWidthF(line->width * dotsPerMm);
    // A flat cap ends the line exactly at its points; Qt's default square cap would add half the
    // width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(line->from * dotsPerMm, line->to * dotsPerMm);
  } else if (const auto* image = std::get_if<PageImage>(&item)) {
    painter.drawImage(toDevice(image->rect, dotsPerMm), image->image);
  } else if (const auto* chart = std::get_if<PageChart>(&item)) {
    // Saved and restored so that painter state changed while drawing the chart cannot reach later
    // items.
    painter.save();
    renderChart(*chart->chart, painter, toDevice(chart->rect, dotsPerMm), chart->rect.size());
    painter.restore();
  } else if (const auto* text = std::get_if<PageText>(&item)) {
    painter.setFont(text->font);
    painter.setPen(text->color);
    painter.drawText(toDevice(text->rect, dotsPerMm),
                     static_cast<int>(text->alignment | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                     text->text);
  }
}

} // namespace

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const PageItem& item : page.items) {
    paintItem(painter, item, dotsPerMm);
  }
  painter.restore();
}

void preparePrinter(QPrinter& printer, const PageModel& model) {
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(model.pageSize, model.orientation, QMarginsF()));
}

bool printPages(const PageModel& model, QPrinter& printer) {
  // Must precede begin, so that the first page already has this paper and layout.
  preparePrinter(printer, model);
  QPainter painter;
  if (!painter.begin(&printer)) {
    return false;
  }
  // An inch is 25.4 mm, so 1200 dpi gives about 47.24 dots per millimetre.
  const double dotsPerMm = printer.resolution() / 25.4;
  for (std::size_t i = 0; i < model.pages.size(); ++i) {
    // begin has already opened the first sheet; calling newPage for it too would leave a blank
    // one.
    if (i > 0 && !printer.newPage()) {
      painter.end();
      return false;
    }
    paintPage(painter, model.pages[i], dotsPerMm);
  }
  return painter.end();
}

bool printReport(Report& report, QPrinter& printer) {
  report.countPages();
  return printPages(report.layout(), printer);
}

} // namespace platform
