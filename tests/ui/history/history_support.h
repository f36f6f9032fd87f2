#pragma once

// The training history window on a real database: a member with visits, the window in an MDI area,
// and recording stand-ins for the tree of groups and persons and the visit results window.

#include <QMdiArea>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "core/data/membercard.h"
#include "support/db_fixture.h"
#include "ui/history/historylinks.h"
#include "ui/history/trhistory_frm.h"
#include "ui/main/privatemessages.h"

namespace historytest {

inline const QString kPerson = QStringLiteral("VIRTANEN");

class RecordingTree : public HistoryTree {
public:
  QString PersonText(const QString& personID) override {
    return personID == kPerson ? QStringLiteral("Virtanen Ville") : QString();
  }
  bool IsPersonSelected(const QString& personID) override { return selected == personID; }
  void SelectPerson(const QString& personID) override {
    selected = personID;
    selections.push_back(personID);
  }
  void VisitsGone(const QString& personID) override { gone.push_back(personID); }

  QString selected;
  std::vector<QString> selections;
  std::vector<QString> gone;
};

class RecordingSink : public MDIMessageSink {
public:
  void OnMDIActions(int bits, int operation) override { calls.emplace_back(bits, operation); }
  void OnSetInsertExerciseMenu(int, QMenu*) override {}
  void OnClearInsertExerciseMenu(int) override {}
  std::vector<std::pair<int, int>> calls;
};

struct OpenedVisit {
  QString personID;
  int visitID = 0;
  QPoint topLeft;
};

class HistoryWindowFixture : public testsupport::DbFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the window on the member's history as it is stored now.
  TTrainingHistoryForm* Open();
  // Lets closed windows go.
  static void Settle();
  // Stores three visits: two finished with exercises, one never logged out.
  void StoreThreeVisits();

  MemberCard card;
  std::vector<int> visits;
  RecordingTree tree;
  RecordingSink sink;
  std::vector<OpenedVisit> opened;
  std::unique_ptr<QMdiArea> area;
  QPointer<TTrainingHistoryForm> window;
};

} // namespace historytest
