#pragma once

// The training editor on a real database: the small gym of the program tests with its member in the
// real tree of groups and persons, the editor in an MDI area, a recorder of the action bits sent to
// the main window, logins of every level, and the member's stored programs and card.

#include <QMdiArea>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/data/users.h"
#include "core/training/trprogram_gym.h"
#include "support/test_env.h"
#include "ui/main/privatemessages.h"
#include "ui/training/trainingform_frm.h"

class QTableWidget;

namespace trainingformtest {

using trgym::kPerson;

// Persons who log in: an administrator, two supervisors and a client.
inline const QString kAdmin = QStringLiteral("ADMIN001");
inline const QString kCoach = QStringLiteral("COACH001");
inline const QString kOtherCoach = QStringLiteral("COACH002");
inline const QString kClient = QStringLiteral("CLIENT01");

class RecordingSink : public MDIMessageSink {
public:
  void OnMDIActions(int bits, int operation) override { calls.emplace_back(bits, operation); }
  void OnSetInsertExerciseMenu(int wParam, QMenu* source) override {
    if (wParam == 0)
      insertMenu = source;
  }
  void OnClearInsertExerciseMenu(int wParam) override {
    if (wParam == 0)
      insertMenu = nullptr;
  }
  std::vector<std::pair<int, int>> calls;
  QPointer<QMenu> insertMenu;
};

// Swallows the tree's selection notices.
class Notices : public QObject {
public:
  bool event(QEvent* event) override { return event->type() >= QEvent::User || QObject::event(event); }
};

class TrainingFormFixture : public trgym::GymFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Logs in as one of the four persons above at `level`; nobody stays logged out.
  void LogInAs(const QString& personID, AccessLevel level);
  // Stores the member's card naming `supervisorID` (empty: none).
  void StoreCard(const QString& supervisorID);
  // Stores a valid program of that name: Leg Press (2 sets), Chest Press (1 set) and the Bike
  // (1 set) active, Lat Pull not in it; makes it the member's current program when `current`.
  void StoreProgram(const QString& name, bool current = true);
  // Builds the tree anew from the database (the member's flags with it).
  void ReloadTree();

  // The member's editor opened as the browser opens it.
  TTrainingForm* Open();
  // Lets closed windows go.
  static void Settle();

  // The exercise names of the exercise grid, in row order.
  static QStringList GridNames(const QTableWidget& grid);
  // The stored program's active exercises by order index.
  QStringList StoredOrder(const QString& programName);

  RecordingSink sink;
  Notices notices;
  std::unique_ptr<QWidget> treePanel;
  std::unique_ptr<QMdiArea> area;
  QPointer<TTrainingForm> form;
};

} // namespace trainingformtest
