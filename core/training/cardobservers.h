#pragma once

#include <functional>
#include <memory>

#include "core/card/cardcontrol.h"
#include "core/card/cardoperation.h"
#include "core/training/personvisit.h"
#include "core/training/visits.h"

// What the card animation dialog shows for a reported (state, error) pair.
enum class CardClip { None, Writing, WriteOK, ReadingHeader, ReadingExercises, ReadOK, Error };
CardClip CardAnimationClip(CardState state, CardError error);

// The active-visits list as the visit logger refreshes it.
class ActiveVisitsView {
public:
  virtual ~ActiveVisitsView() = default;
  virtual void RefreshList() = 0;
};

// Logs the member's visit in or out after a header read (and, when asked, after a card write) and
// chooses the next card operation. Owns the day's visits and the window that lists them.
class CardLog : public CardOperationObserver {
public:
  explicit CardLog(std::unique_ptr<Visits> visits);
  ~CardLog() override;

  // The list window, made on the visits (owned; freed after the visits).
  void SetVisitsView(std::unique_ptr<ActiveVisitsView> view);
  Visits& GetVisits() { return *visits_; }

  void Update(CardOperationControl* control) override;
  // The rules for one pair, with the control whose next operation they choose.
  void Handle(CardState state, CardError error, CardOperationControl& control);

private:
  void Refresh();

  std::unique_ptr<ActiveVisitsView> view_; // declared first: freed after the visits
  std::unique_ptr<Visits> visits_;
};

// Stores the exercises read from the card with the visit and opens the visit's results window.
// A store that fails is shown and the card is left as it is, so nothing performed is lost: the
// next presentation of the card stores it into the same visit (see Visits::LoginCard).
class ExercisesCPStore : public CardOperationObserver {
public:
  // Opens the results window, which takes the visit.
  using OpenVisitWindow = std::function<void(std::unique_ptr<PersonVisit> visit)>;
  explicit ExercisesCPStore(OpenVisitWindow openWindow);

  void Update(CardOperationControl* control) override;
  void Handle(CardState state, CardError error, CardOperationControl& control);
  void StoreVisitExercises(CardOperationControl& control);

private:
  OpenVisitWindow openWindow_;
};
