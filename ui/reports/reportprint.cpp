#include "ui/reports/reportprint.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/messagebox.h"
#include "platform/report_paint.h"
#include "platform/report_printer.h"
#include "ui/reports/modalrunner.h"

namespace {

// Without a print system and before Print Setup has chosen a file there is no
// place to print to; the print dialog is where the user picks one (a printer or
// "Print to File (PDF)"), and its choice stays for the next prints.
bool ChoosePrinterWhenNoneIsSetUp() {
  if (platform::printerHasTarget(platform::sharedPrinter())) {
    return true;
  }
  QPrintDialog dialog(&platform::sharedPrinter(), QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  return RunModal(dialog) == QDialog::Accepted;
}

} // namespace

bool PrintOnSharedPrinter(platform::Report& report) {
  platform::recoverSharedPrinter();
  if (!ChoosePrinterWhenNoneIsSetUp()) {
    return false;
  }
  QPrinter& printer = platform::sharedPrinter();
  if (platform::printReport(report, printer)) {
    return true;
  }
  const QString target =
      printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  // The failed start must not stop the next print or Print Setup.
  platform::recoverSharedPrinter();
  platform::ShowError(QStringLiteral("The report could not be printed on \"%1\".").arg(target));
  return false;
}
