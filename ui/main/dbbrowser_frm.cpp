#include "ui/main/dbbrowser_frm.h"

#include <QGuiApplication>

#include "platform/messagebox.h"

TDBBrowserForm* DBBrowserForm = nullptr;

namespace {

BrowserWindowOpeners& openers() {
  static BrowserWindowOpeners installed;
  return installed;
}

void ShowUnavailable(const QString& window) {
  platform::ShowInformation(QStringLiteral("The %1 is not available in this installation.").arg(window));
}

// The hourglass while a window is made, restored whatever way the making ends.
class WaitCursor {
public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void SetBrowserWindowOpeners(BrowserWindowOpeners installed) { openers() = std::move(installed); }

TDBBrowserForm::TDBBrowserForm(TMainForm* mainForm) : TBaseDBBrowserForm(mainForm) { DBBrowserForm = this; }

TDBBrowserForm::~TDBBrowserForm() {
  if (DBBrowserForm == this) {
    DBBrowserForm = nullptr;
  }
}

void TDBBrowserForm::ShowPersonTraining(const QString& personText, DBNodesInfo::PersonNodeInfo* node) {
  if (!openers().training) {
    ShowUnavailable(QStringLiteral("training editor"));
    return;
  }
  WaitCursor cursor;
  openers().training(personText, *node);
}

void TDBBrowserForm::ShowPersonTrainingHistory(const QString& personText, DBNodesInfo::PersonNodeInfo* node) {
  if (!openers().history) {
    ShowUnavailable(QStringLiteral("training history"));
    return;
  }
  // The history window has its own cursor handling: it tells when a history cannot be built.
  openers().history(personText, *node);
}

void TDBBrowserForm::ShowFindPerson() {
  if (!openers().findPerson) {
    ShowUnavailable(QStringLiteral("find-person window"));
    return;
  }
  openers().findPerson();
}
