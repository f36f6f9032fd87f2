#include "ui/reports/printsetup.h"

#include <QPrintDialog>

#include "platform/report_printer.h"
#include "ui/reports/modalrunner.h"

bool RunPrintSetup(QWidget* parent) {
  // A print that failed before must not make the dialog's choice go unheard.
  QPrintDialog dialog(&platform::recoverSharedPrinter(), parent);
  dialog.setObjectName(QStringLiteral("PrintSetupDialog"));
  return RunModal(dialog) == QDialog::Accepted;
}
