// plintor: the main program.
#include "ui/main/plintorapplication.h"
#include "ui/main/startup.h"

// Creates the application object before anything else, names it, and returns RunPlintor's result
// as the exit code.
int main(int argc, char** argv) {
  PlintorApplication app(argc, argv);
  PlintorApplication::setApplicationName(QStringLiteral("plintor"));
  PlintorApplication::setApplicationVersion(QStringLiteral(QELDB_VERSION_TEXT));
  return RunPlintor();
}
