/*
 * Builds the printer on first use, which needs the application object.
 */
#include "ui/main/shared_printer.h"

#include <QPrinter>

QPrinter& SharedPrinter() {
  static QPrinter printer;
  return printer;
}
