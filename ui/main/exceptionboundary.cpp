#include "ui/main/exceptionboundary.h"

#include <QCoreApplication>
#include <QThread>

#include "core/data/qeldberror.h"
#include "platform/db.h"
#include "platform/messagebox.h"

namespace {

bool g_terminationRequested = false;

} // namespace

QString ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const QELDBError& e) {
    return e.Message;
  } catch (const platform::DbError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown exception.");
  }
}

void OnApplicationException(std::exception_ptr error) {
  const QString text = ExceptionText(error);
  try {
    platform::ShowError(text);
  } catch (...) {
    // Nothing more can be shown; the program still ends.
  }
  RequestTermination();
}

void RequestTermination() {
  g_terminationRequested = true;
  // Asked with no loop running, exit() would only make the next loop return at once; the
  // start-up routine reads the flag instead.
  if (QThread::currentThread()->loopLevel() > 0) {
    QCoreApplication::exit(1);
  }
}

bool TerminationRequested() { return g_terminationRequested; }

void ResetTermination() { g_terminationRequested = false; }
