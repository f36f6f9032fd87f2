/*
 * Runs a report on the program's shared printer and, when that fails, names the output file if one
 * is set, otherwise the printer, in an error box.
 */
#include "ui/training/reportprint.h"

#include <QPrinter>

#include "platform/messagebox.h"
#include "platform/report_paint.h"
#include "platform/report_printer.h"

bool PrintOnSharedPrinter(platform::Report& report) {
  QPrinter& printer = platform::sharedPrinter();
  if (platform::printReport(report, printer)) {
    return true;
  }
  const QString target =
      printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  platform::ShowError(QStringLiteral("The report could not be printed on \"%1\".").arg(target));
  return false;
}
