#include "ui/main/dbbrowser_frm.h"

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
  // The opener keeps the hourglass while the editor is made and takes it away before it tells of
  // a failure.
  openers().training(personText, *node);
}

void TDBBrowserForm::ShowPersonTrainingHistory(const QString& personText, DBNodesInfo::PersonNodeInfo* node) {
  if (!openers().history) {
    ShowUnavailable(QStringLiteral("training history"));
    return;
  }
  // The opener keeps the hourglass while the history is built and takes it away before it tells
  // that a history cannot be built.
  openers().history(personText, *node);
}

void TDBBrowserForm::ShowFindPerson() {
  if (!openers().findPerson) {
    ShowUnavailable(QStringLiteral("find-person window"));
    return;
  }
  openers().findPerson();
}
