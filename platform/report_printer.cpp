#include "platform/report_printer.h"

#include <QCoreApplication>
#include <QPrinter>

#include <memory>

namespace platform {

namespace {

std::unique_ptr<QPrinter>& printerSlot() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}

// The printer holds print-system resources that must go before the
// application object does, not at the end of the process.
void releasePrinter() { printerSlot().reset(); }

void copySetup(const QPrinter& from, QPrinter& to) {
  if (from.outputFormat() == QPrinter::NativeFormat && !from.printerName().isEmpty()) {
    to.setPrinterName(from.printerName());
  }
  to.setOutputFormat(from.outputFormat());
  to.setOutputFileName(from.outputFileName());
  to.setPageLayout(from.pageLayout());
  to.setFullPage(from.fullPage());
  to.setCopyCount(from.copyCount());
  to.setCollateCopies(from.collateCopies());
  to.setColorMode(from.colorMode());
  to.setDuplex(from.duplex());
  to.setPageOrder(from.pageOrder());
  to.setDocName(from.docName());
  to.setCreator(from.creator());
}

} // namespace

QPrinter& sharedPrinter() {
  std::unique_ptr<QPrinter>& printer = printerSlot();
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    qAddPostRoutine(releasePrinter);
  }
  return *printer;
}

QPrinter& recoverSharedPrinter() {
  QPrinter& current = sharedPrinter();
  // Between prints nothing is being painted, so an active printer is one whose
  // start failed half-way; Qt has no way to take it back to idle.
  if (current.printerState() != QPrinter::Active) {
    return current;
  }
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  copySetup(current, *fresh);
  printerSlot() = std::move(fresh);
  return *printerSlot();
}

bool printerHasTarget(const QPrinter& printer) {
  if (!printer.outputFileName().isEmpty()) {
    return true;
  }
  return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

} // namespace platform
