#include "ui/main/startup.h"

#include <QApplication>
#include <QGuiApplication>

#include <memory>

#include "core/card/cardcontrol.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "platform/messagebox.h"
#include "ui/main/about_frm.h"
#include "ui/main/dbbrowser_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/help_frm.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/programicon.h"
#include "ui/main/splash_frm.h"
#include "ui/main/standardicon.h"
#include "ui/main/thedexgate.h"
#include "ui/main/waitcursor.h"

namespace {

// The long-lived objects of a run, freed in the shutdown order whatever way the run ends.
struct RunObjects {
  std::unique_ptr<TMainForm> mainForm;
  std::unique_ptr<TDMForm> dmForm;
  std::unique_ptr<TAboutBox> aboutBox;
  std::unique_ptr<TLoggedPersonInfoForm> loggedPersonInfo;

  ~RunObjects() {
    // The reader thread ends first (its pending report is served), taking its observers.
    CardControl::Destroy();
    CloseHelp();
    loggedPersonInfo.reset();
    aboutBox.reset();
    mainForm.reset();
    // The main window frees the splash when it closes; a run that ends otherwise frees it here.
    delete SplashForm;
    if (DMForm == dmForm.get()) {
      DMForm = nullptr;
    }
    dmForm.reset();
  }
};

RunWindowsMaker& RunWindowsMakerHook() {
  static RunWindowsMaker maker;
  return maker;
}

} // namespace

void SetRunWindowsMaker(RunWindowsMaker maker) { RunWindowsMakerHook() = std::move(maker); }

QString ApplicationTitle() {
  const QString fromTable = LoadStr(10114);
  return fromTable.isEmpty() ? QStringLiteral("QEL Trevola") : fromTable;
}

int RunPlintor(const StartupOptions& options) {
  ResetTermination();
  WaitCursor cursor;
  // Before any window: every window without an icon of its own takes the program's, and Qt's own
  // widgets take their standard icons as the program's do.
  InstallDeferredIconStyle();
  QApplication::setWindowIcon(ProgramIcon());
  RunObjects run;

  SplashForm = new TSplashForm;
  SplashForm->show();
  SplashForm->repaint();

  platform::setApplicationTitle(ApplicationTitle());
  SplashForm->SetOperation(LoadStr(10112));

  bool failed = false;
  Guarded([&] {
    run.mainForm = std::make_unique<TMainForm>(options.card);
    MainForm = run.mainForm.get();
    run.dmForm = std::make_unique<TDMForm>();
    DMForm = run.dmForm.get();
    InstallThedexExchange();
    // The browser connects the database through the tree of groups and persons; a failure is
    // shown there and ends the run. The main window owns and frees the browser.
    new TDBBrowserForm(run.mainForm.get());
    if (TerminationRequested()) {
      failed = true;
      return;
    }
    run.aboutBox = std::make_unique<TAboutBox>(run.mainForm.get());
    AboutBox = run.aboutBox.get();
    run.loggedPersonInfo = std::make_unique<TLoggedPersonInfoForm>(run.mainForm.get());
    LoggedPersonInfoForm = run.loggedPersonInfo.get();
    if (RunWindowsMakerHook()) {
      RunWindowsMakerHook()(*run.mainForm);
    }
    Settings::Instance().Load();
  });
  cursor.Restore();
  if (failed || TerminationRequested()) {
    return 1;
  }

  run.mainForm->showMaximized();
  if (options.beforeLoop) {
    options.beforeLoop();
  }
  int result = 0;
  if (!TerminationRequested()) {
    result = options.runLoop ? options.runLoop() : QApplication::exec();
  }
  return TerminationRequested() ? 1 : result;
}
