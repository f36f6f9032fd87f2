// migrel: the updater that moves an installation of version 2.01 or 2.3 to 2.4.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "platform/db.h"
#include "platform/messagebox.h"
#include "updater/data_module.h"
#include "updater/mainform_frm.h"
#include "updater/payload.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("migrel"));
  QApplication::setApplicationVersion(QStringLiteral(QELDB_VERSION_TEXT));
  platform::setApplicationTitle(QStringLiteral("Qel Smart Card DB Update v.2.4"));
  // Copying and restructuring a whole database may take longer than a desk may wait for a call.
  platform::setMinimumResponseTimeout(3600);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Updates an installation of version 2.01 or 2.3 to 2.4."));
  parser.addHelpOption();
  const QCommandLineOption listOption(
      QStringLiteral("list-payload"),
      QStringLiteral("Lists the files this update installs, with their sizes, and ends."));
  parser.addOption(listOption);
  // process() ends the program itself for --help and for options it does not know, so the lines
  // below see only valid arguments.
  parser.process(app);

  const ResourcePayload payload;
  // Listing returns before the data module and the form are made. A file that cannot be read is
  // listed with size 0.
  if (parser.isSet(listOption)) {
    QTextStream out(stdout);
    for (const QString& name : payload.files()) {
      out << name << ' ' << payload.read(name).value_or(QByteArray()).size() << Qt::endl;
    }
    return 0;
  }
  try {
    // Declared before the form, which is built on it, so that it is destroyed after it.
    TDModule dataModule;
    TMainForm form(dataModule, payload);
    // The form can already have ended when its constructor returns; it is then not shown and the
    // event loop is not started.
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
