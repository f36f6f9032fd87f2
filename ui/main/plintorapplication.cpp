/*
 * Wraps Qt's event delivery in a catch-all that hands the exception to OnApplicationException and
 * reports the event as not handled.
 */
#include "ui/main/plintorapplication.h"

#include "ui/main/exceptionboundary.h"

PlintorApplication::PlintorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PlintorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    OnApplicationException(std::current_exception());
    return false;
  }
}
