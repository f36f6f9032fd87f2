#include "ui/plintor/installs.h"

#include "ui/main/findperson_frm.h"
#include "ui/main/plintorapplication.h"
#include "ui/plintor/windowopeners.h"
#include "ui/reports/findperson_qrt.h"
#include "ui/training/trprogramvalidationerror_frm.h"
#include "ui/training/visitobservers.h"

void InstallPlintorParts() {
  PlintorApplication::setApplicationName(QStringLiteral("plintor"));
  PlintorApplication::setApplicationVersion(QStringLiteral(QELDB_VERSION_TEXT));
  // The find window prints through the report layer, which lies beside the main window's library.
  TFindPersonForm::SetReportPrinter(ShowFindPersonReport);
  InstallVisitObservers();
  InstallTrProgramValidationErrorForm();
  InstallWindowOpeners();
}
