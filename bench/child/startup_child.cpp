// The child of bench_startup: plintor as the program builds itself (the same libraries, the same
// installs before the start-up routine), with nobody at the keyboard and no reader, writing "shown"
// when the start-up routine has shown the main window and "painted <nodes>" at its first paint.
// With --exit-at-first-paint it ends right there, without the shutdown, so that a profile of one start
// (callgrind) counts the start alone.
#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/memory.h"
#include "support/doubles/pcsc_fake.h"
#include "support/doubles/recording_messageboxes.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/plintorapplication.h"
#include "ui/main/qeldbtree.h"
#include "ui/main/startup.h"
#include "ui/plintor/installs.h"
#include "ui/reports/modalrunner.h"

namespace {

// Writes "painted <nodes>" on the first paint of the watched window, then ends the event loop.
class FirstPaint : public QObject {
public:
  FirstPaint(std::function<int()> nodes, bool exitAtOnce)
      : nodes_(std::move(nodes)), exitAtOnce_(exitAtOnce) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("painted %d\n", nodes_());
      std::fflush(stdout);
      if (exitAtOnce_)
        std::_Exit(0);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<int()> nodes_;
  bool exitAtOnce_;
  bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
  const bool exitAtFirstPaint = std::find_if(argv + 1, argv + argc, [](const char* argument) {
                                  return std::strcmp(argument, "--exit-at-first-paint") == 0;
                                }) != argv + argc;
  // As plintor's main does, in its order.
  platform::KeepFreedMemoryForReuse();
  PlintorApplication app(argc, argv);
  InstallPlintorParts();

  // Nobody answers: every message box and dialog ends at once.
  platform::ScopedMessageRecorder noMessageBoxes;
  SetModalScript([](QDialog&) { return int(QDialog::Rejected); });
  StartupOptions options;
  auto pcsc = std::make_shared<platform::FakePcsc>();
  pcsc->removeCard();
  options.card.pcsc = pcsc;
  options.card.isCtrlHeld = [] { return false; };
  FirstPaint painted([] { return g_DBTreeView != nullptr ? g_DBTreeView->NodeCount() : -1; },
                     exitAtFirstPaint);
  options.beforeLoop = [&] {
    MainForm->installEventFilter(&painted);
    std::printf("shown\n");
    std::fflush(stdout);
  };
  options.runLoop = [] {
    const int result = QApplication::exec();
    MainForm->close();
    return result;
  };
  return RunPlintor(options);
}
