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

} // namespace

QPrinter& sharedPrinter() {
  std::unique_ptr<QPrinter>& printer = printerSlot();
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    qAddPostRoutine(releasePrinter);
  }
  return *printer;
}

} // namespace platform
