#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/data/membercard.h"
#include "core/data/visitdata.h"

// The grades the training history gives a performed strength exercise and each of its sets.
// A planned exercise without a performed counterpart is "not performed": no code, no reference.
enum HistoryRating : uint8_t { HistoryUnder = 0, HistoryFull = 1, HistoryOver = 2 };

// Everything recorded for one person's member card: the card, its visits, the planned strength
// exercises of every visit paired with the performed ones, and the exercise-bike exercises by
// visit. Built whole from the database; afterwards it changes only through RemoveVisit. The
// containers refer into each other (and every visit to Card), so a history never moves.
class PersonHistory {
public:
  // Thrown when the history cannot be built: the person has no card, or the card could not be
  // read. Reason says which, for the log of a caller that wants it.
  struct ErrorCreatingData {
    QString Reason;
  };

  explicit PersonHistory(const QString& personID);
  // A history with no card and no visits, filled by its maker (charts of made-up visits, tests).
  static std::unique_ptr<PersonHistory> Blank(const QString& personID);
  PersonHistory(const PersonHistory&) = delete;
  PersonHistory& operator=(const PersonHistory&) = delete;

  // Deletes the visit with everything stored under it (one transaction in the data module), then
  // drops it from the containers. A visit the history does not hold changes nothing. A database
  // failure propagates and leaves the history as it was.
  bool RemoveVisit(int visitID);

  // The history grade of the planned exercise's performed counterpart and of each of its sets, over
  // the sets that both the plan and the performance hold; fewer performed sets than planned is under.
  static void RatePerformedExercise(ExerciseOnCard& planned);

  QString PersonID;
  MemberCard Card;
  std::list<VisitData> Visits;                  // ascending visit ID
  std::vector<ExerciseOnCard> PlannedExercises; // by visit, then by stored key
  std::list<ExercisePerformed> PerformedExercises;
  MonarkHistory MonarkExercises; // visit ID -> the visit's bike exercises

private:
  struct BlankTag {};
  PersonHistory(const QString& personID, BlankTag) : PersonID(personID) {}
  bool ReadCard();
  bool LoadFromDatabase();
};

// The visit of that ID in the history, or null.
const VisitData* FindVisit(const PersonHistory& history, int visitID);
