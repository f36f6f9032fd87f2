// migrel: the updater that moves an installation of version 2.01 or 2.3 to 2.4.
#include <QApplication>

#include "platform/messagebox.h"
#include "updater/data_module.h"
#include "updater/mainform_frm.h"
#include "updater/payload.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("migrel"));
  QApplication::setApplicationVersion(QStringLiteral(QELDB_VERSION_TEXT));
  platform::setApplicationTitle(QStringLiteral("Qel Smart Card DB Update v.2.4"));
  try {
    TDModule dataModule;
    const ResourcePayload payload;
    TMainForm form(dataModule, payload);
    if (form.Ended()) {
      return 0;
    }
    form.show();
    return QApplication::exec();
  } catch (const std::exception& error) {
    platform::ShowError(QString::fromUtf8(error.what()));
    return 1;
  }
}
