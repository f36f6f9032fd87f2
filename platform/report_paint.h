#pragma once

#include <QRectF>

#include "platform/report.h"
#include "platform/report_page.h"

class QPainter;
class QPrinter;

namespace platform {

// Paints laid-out pages; nothing is measured or broken again here, so every
// device shows the pages of the layout.

// One page on a painter whose device has dotsPerMm device units per millimetre
// and whose origin is the top left corner of the paper.
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);

// Gives the printer the paper and orientation of the pages, the whole sheet as
// its painting area (the layout holds the margins).
void preparePrinter(QPrinter& printer, const PageModel& model);

// Prepares the printer and paints every page on it (printer, PDF file or a
// preview's printer). False when the printer cannot be opened (for example a
// PDF file that cannot be written), so the caller can say so.
bool printPages(const PageModel& model, QPrinter& printer);

// A whole print of a report: the counting run, the real run, then its pages on
// the printer. False as printPages.
bool printReport(Report& report, QPrinter& printer);

} // namespace platform
