#include "core/training/personhistory.h"

#include <algorithm>

#include "core/card/performancerating.h"
#include "core/data/dmform.h"

namespace {

PerformanceRating gradeOf(uint8_t historyCode) {
  switch (historyCode) {
  case HistoryUnder:
    return Underperformed;
  case HistoryFull:
    return Fullperformed;
  default:
    return Overperformed;
  }
}

uint8_t historyCodeOf(PerformanceRating grade) {
  switch (grade) {
  case Overperformed:
    return HistoryOver;
  case Fullperformed:
    return HistoryFull;
  default:
    return HistoryUnder;
  }
}

} // namespace

PersonHistory::PersonHistory(const QString& personID) : PersonID(personID) {
  if (!ReadCard())
    throw ErrorCreatingData{QStringLiteral("The person %1 has no member card.").arg(personID)};
  if (!LoadFromDatabase())
    throw ErrorCreatingData{QStringLiteral("The history of person %1 could not be loaded.").arg(personID)};
}

std::unique_ptr<PersonHistory> PersonHistory::Blank(const QString& personID) {
  return std::unique_ptr<PersonHistory>(new PersonHistory(personID, BlankTag{}));
}

bool PersonHistory::ReadCard() {
  QString id = PersonID;
  const CardReadResult result = DMForm->ReadCardByPersonID(id, Card);
  if (result.failed())
    throw ErrorCreatingData{result.message};
  return result;
}

bool PersonHistory::LoadFromDatabase() {
  // A card without visits leaves the containers empty; that is a history too.
  // Each planned exercise is graded as soon as its visit is read, while its performed exercise is still
  // in the processor's cache.
  DMForm->LoadCardVisits(Card, Visits, PerformedExercises, PlannedExercises, &RatePerformedExercise);
  return DMForm->LoadPersonHistory(PersonID, MonarkExercises);
}

void PersonHistory::RatePerformedExercise(ExerciseOnCard& planned) {
  ExercisePerformed* performed = planned.Performed;
  if (!performed)
    return;
  const int plannedSets = HeldSetCount(planned.NOfSets);
  const int performedSets = HeldSetCount(performed->NOfSets);
  PerformanceRating exercise = gradeOf(performed->Rating);
  for (int i = 0; i < std::min(plannedSets, performedSets); ++i) {
    const ExerciseOnCard::Set& target = planned.Sets[i];
    ExercisePerformed::Set& done = performed->Sets[i];
    // The card's own grading of a value, so the history and the visit window never disagree.
    const PerformanceRating set = CombineGrades(RatePerformedValue(done.Load, target.Load),
                                                RatePerformedValue(done.NOfReps, target.NOfReps));
    done.Rating = historyCodeOf(set);
    exercise = CombineGrades(exercise, set);
  }
  if (performedSets < plannedSets)
    exercise = Underperformed;
  performed->Rating = historyCodeOf(exercise);
}

bool PersonHistory::RemoveVisit(int visitID) {
  DMForm->DeleteVisit(visitID);

  const auto ofVisit = [visitID](const VisitData* visit) { return visit && visit->VisitID == visitID; };
  // The planned exercises go first: they point at the performed ones.
  std::erase_if(PlannedExercises, [&](const ExerciseOnCard& e) { return ofVisit(e.Visit); });
  PerformedExercises.remove_if([&](const ExercisePerformed& e) { return ofVisit(e.Visit); });
  Visits.remove_if([visitID](const VisitData& visit) { return visit.VisitID == visitID; });
  MonarkExercises.erase(visitID);
  return true;
}

const VisitData* FindVisit(const PersonHistory& history, int visitID) {
  for (const VisitData& visit : history.Visits)
    if (visit.VisitID == visitID)
      return &visit;
  return nullptr;
}
