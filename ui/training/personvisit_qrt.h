#pragma once

#include <QString>

#include <array>
#include <vector>

#include "ui/reports/personbased_qrt.h"

class PersonVisit;

// One row of the visit report: a planned strength set with what was performed of it.
struct VisitReportRow {
  bool firstOfExercise = false;
  QString exerciseName; // on the first row of an exercise
  int exerciseRating = 0;
  int setNumber = 0;
  QString load; // "planned / performed" or "planned / -"
  QString reps;
  QString heartRate; // "target / average / maximum" or "target / - / -"
};

// The rows of a visit: every planned set of every strength exercise, in the card's order. Exercises
// without planned sets give none, and no exercise gives more than a card holds, so a damaged visit
// still makes a report of a known length.
std::vector<VisitReportRow> VisitReportRows(const PersonVisit& visit);

// What the report takes from the visit window that prints it.
struct VisitReportChoices {
  std::array<int, 4> ratingCounts{}; // by rating code
  QString sortChoice;                // the text of the window's selected sort choice
};

// The report of one visit: the person block, the visit's log data, the number of strength
// exercises per rating, and a row per planned strength set. Everything it prints is taken when it
// is made, so a preview that outlives the window or the visit still shows it.
class TPersonVisitQuickReport : public TPersonBasedQuickReport {
public:
  TPersonVisitQuickReport(PersonVisit& visit, const VisitReportChoices& choices,
                          const QString& currentProgramName);

  void FillTitle(const PersonVisit& visit, const VisitReportChoices& choices);
  void HideResultsList();
  void QuickRepBeforePrint();
  bool QuickRepNeedData();

  const std::vector<VisitReportRow>& Rows() const { return rows_; }

private:
  void BuildTitle();
  void BuildResultBands();
  void FitResultColumns();

  std::vector<VisitReportRow> rows_;
  std::size_t next_ = 0;
  bool loggedOut_ = false;
};
