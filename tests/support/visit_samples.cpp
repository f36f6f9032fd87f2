/*
 * Builds exercises for the visit tests, writes them into the shared card image, and stands in for
 * the person tree. A test typically makes exercises, presents them as a card, and installs a
 * recording tree for a scope to see which calls the visit code makes. The card image, the
 * installed tree and the current visit are global, so they carry over from one step to the next
 * until reset.
 */
#include "support/visit_samples.h"

#include "core/card/cardimage.h"

namespace visittests {

Qel_Training_Exercise Planned(const QString& name, int machine, std::vector<int> loads) {
  Qel_Training_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.active = 1;
  exercise.numberOfSets = static_cast<qint16>(loads.size());
  // Sets are written by index and none are added, so the list must not be longer than the exercise
  // has room for.
  for (std::size_t k = 0; k < loads.size(); ++k)
    exercise.sets[k] = {static_cast<qint16>(loads[k]), 10, 120};
  return exercise;
}

Qel_Performed_Exercise Performed(const QString& name, int machine, std::vector<std::pair<int, int>> sets) {
  Qel_Performed_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // Load and repetitions are kept in one byte each: values up to 255 survive, while 300 would
    // become 44.
    exercise.sets[k].load = static_cast<std::uint8_t>(sets[k].first);
    exercise.sets[k].repetitions = static_cast<std::uint8_t>(sets[k].second);
    exercise.sets[k].avgHeartRate = 110;
    exercise.sets[k].maxHeartRate = 130;
    exercise.sets[k].setTime = QStringLiteral("00:40");
  }
  return exercise;
}

Monark_Training_Exercise PlannedBike(const QString& name, int machine, std::vector<MonarkSet> sets) {
  Monark_Training_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.active = 1;
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k)
    exercise.sets[k] = sets[k];
  return exercise;
}

Monark_Performed_Exercise PerformedBike(const QString& name, int machine,
                                        std::vector<Monark_Performed_Exercise_Set> sets) {
  Monark_Performed_Exercise exercise;
  exercise.name = name;
  exercise.machineID = static_cast<qint16>(machine);
  exercise.numberOfSets = static_cast<qint16>(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k)
    exercise.sets[k] = sets[k];
  return exercise;
}

void PresentCard(int cardID, const std::vector<const Training_Exercise*>& program,
                 const std::vector<const Training_Exercise*>& performed) {
  // Held until the function returns, so other code that takes CardMutex cannot see a half-written
  // image.
  MutexLock lock(CardMutex);
  // Clearing first keeps records of an earlier, longer card from staying behind the new ones.
  CardImage.Clear();
  CardHeaderSource source;
  source.cardType = PrivateCard;
  source.cardID = cardID;
  source.welcomeName = QStringLiteral("Aino");
  CardImage.FillHeader(source);
  CardImage.programRecordCount = static_cast<std::uint8_t>(program.size());
  for (std::size_t i = 0; i < program.size(); ++i)
    program[i]->WriteCardRecord(CardImage.ProgramRecord(static_cast<int>(i)));
  CardImage.performedRecordCount = static_cast<std::uint8_t>(performed.size());
  for (std::size_t j = 0; j < performed.size(); ++j)
    performed[j]->WriteCardRecord(CardImage.PerformedRecord(static_cast<int>(j)));
}

std::optional<QString> RecordingTree::PersonText(const QString& personID) {
  const auto found = texts.find(personID);
  // A person who is not listed gives nullopt, which differs from a listed person with an empty
  // text.
  if (found == texts.end())
    return std::nullopt;
  return found->second;
}

void RecordingTree::NoteVisit(const QString& personID) {
  // Recorded before the hook runs, so onNote already finds this call in the list.
  calls << QStringLiteral("note ") + personID;
  if (onNote)
    onNote();
}

void RecordingTree::SelectPerson(const QString& personID) { calls << QStringLiteral("select ") + personID; }

ScopedTree::ScopedTree(VisitPersonTree& tree) {
  // Only the address is handed over, so the tree must outlive this scope.
  SetVisitPersonTree(&tree);
  ResetCurrentVisit();
}

ScopedTree::~ScopedTree() {
  // Clears the tree instead of restoring an earlier one, so scopes must not be nested: after an
  // inner scope the outer tree is no longer installed.
  SetVisitPersonTree(nullptr);
  ResetCurrentVisit();
}

} // namespace visittests
