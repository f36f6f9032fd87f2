// plintor: the main program.
#include "platform/memory.h"
#include "ui/main/plintorapplication.h"
#include "ui/main/startup.h"
#include "ui/plintor/installs.h"

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse();
  PlintorApplication app(argc, argv);
  InstallPlintorParts();
  return RunPlintor();
}
