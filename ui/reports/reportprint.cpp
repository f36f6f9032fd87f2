#include "ui/reports/reportprint.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/messagebox.h"
#include "platform/report_paint.h"
#include "platform/report_printer.h"
#include "ui/reports/modalrunner.h"

namespace {

bool RunPrintDialog() {
  QPrintDialog dialog(&platform::sharedPrinter(), QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  return RunModal(dialog) == QDialog::Accepted;
}

// Without a print system and before Print Setup has chosen a file there is no
// place to print to; the print dialog is where the user picks one (a printer or
// "Print to File (PDF)"), and its choice stays for the next prints.
// A chosen file stays chosen too, so the next report would land on the last
// one: a file that is already there is replaced only when the user says so;
// otherwise the print dialog offers another place (it asks itself before it
// takes an existing file).
bool ChooseWhereToPrint() {
  const QPrinter& printer = platform::sharedPrinter();
  if (!platform::printerHasTarget(printer)) {
    return RunPrintDialog();
  }
  const QString file = printer.outputFileName();
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    return true;
  }
  if (platform::AskYesNo(QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(file)))) {
    return true;
  }
  return RunPrintDialog();
}

} // namespace

bool PrintOnSharedPrinter(platform::Report& report) {
  platform::recoverSharedPrinter();
  if (!ChooseWhereToPrint()) {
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
