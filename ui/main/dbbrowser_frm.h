#pragma once

#include <QString>

#include <functional>

#include "ui/main/basedbbrowser_frm.h"

// The windows the database browser opens for a person, and the find-person window. The windows
// that provide them install their openers; each opener finds an open window of the person (by
// the person's ID) and brings it to front, or creates one. The node is handed over for the call
// only: a window keeps the person's ID.
struct BrowserWindowOpeners {
  std::function<void(const QString& personText, DBNodesInfo::PersonNodeInfo& node)> training;
  std::function<void(const QString& personText, DBNodesInfo::PersonNodeInfo& node)> history;
  std::function<void()> findPerson;
};

// Installs the openers (an empty member leaves that window unavailable).
void SetBrowserWindowOpeners(BrowserWindowOpeners openers);

// The database browser of the program.
class TDBBrowserForm : public TBaseDBBrowserForm {
  Q_OBJECT
public:
  explicit TDBBrowserForm(TMainForm* mainForm);
  ~TDBBrowserForm() override;

  void ShowPersonTraining(const QString& personText, DBNodesInfo::PersonNodeInfo* node) override;
  void ShowPersonTrainingHistory(const QString& personText, DBNodesInfo::PersonNodeInfo* node) override;
  void ShowFindPerson() override;
};

// The program's database browser while it exists (not owned here).
extern TDBBrowserForm* DBBrowserForm;
