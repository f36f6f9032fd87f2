#include "ui/main/settingsdialog.h"

#include <QString>

#include "platform/messagebox.h"

void RunSettingsDialog(QWidget*) {
  // The settings dialog joins the program with its own window; until then the action says so
  // instead of doing nothing.
  platform::ShowInformation(QStringLiteral("The program settings dialog is not available in this version."));
}
