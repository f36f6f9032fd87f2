#pragma once
// Shared pieces of the visit tests: a member card in the gym's database, card images with
// planned and performed records, and a tree that records what it was told.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/card/cardimage.h"
#include "core/card/exercises.h"
#include "core/training/visits.h"

namespace visittests {

// A strength exercise planned with these loads (10 repetitions, target 120 bpm each).
Qel_Training_Exercise Planned(const QString& name, int machine, std::vector<int> loads);
// A strength exercise performed with these (load, repetitions) sets.
Qel_Performed_Exercise Performed(const QString& name, int machine, std::vector<std::pair<int, int>> sets);
Monark_Training_Exercise PlannedBike(const QString& name, int machine, std::vector<MonarkSet> sets);
Monark_Performed_Exercise PerformedBike(const QString& name, int machine,
                                        std::vector<Monark_Performed_Exercise_Set> sets);

// Puts a card with this number and these records into CardImage.
void PresentCard(int cardID, const std::vector<const Training_Exercise*>& program,
                 const std::vector<const Training_Exercise*>& performed);

// Records the tree's part; `onNote` runs inside NoteVisit (to look at the database then).
class RecordingTree : public VisitPersonTree {
public:
  std::optional<QString> PersonText(const QString& personID) override;
  void NoteVisit(const QString& personID) override;
  void SelectPerson(const QString& personID) override;

  std::map<QString, QString> texts;
  QStringList calls;
  std::function<void()> onNote;
};

// Installs the tree for the scope and forgets the current visit before and after.
class ScopedTree {
public:
  explicit ScopedTree(VisitPersonTree& tree);
  ~ScopedTree();
};

} // namespace visittests
