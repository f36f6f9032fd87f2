#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/training/personhistory.h"
#include "platform/chart.h"

// The charts and lists of the training history as plain values: the history window draws them and
// the history reports print them, so a report never reaches into a window's chart objects.

// --- Shared helpers ------------------------------------------------------------------------------

// An axis range that can be drawn: a range without width (no points, one point, all values equal)
// is widened around its value, so no chart divides by a zero span.
struct AxisRange {
  double min = 0;
  double max = 1;
};
AxisRange SaneRange(double min, double max);

// The axes of a bike exercise's stair chart, one rule wherever it is drawn (the visit window, the
// history): time from 0 to the end of the longest line, the values from 0 to 50 above the highest
// point, each in round whole steps, so that neither axis writes decimals.
void SetBikeChartAxes(platform::ChartModel& model);

// Category keys made unique, in order: a repeated text gets " (2)", " (3)"... so two bars that
// share a name never fall into one category.
QStringList UniqueLabels(const QStringList& labels);

// "Id <visit ID> : <login as date-time text>", the entry of a visit in the history's lists.
QString VisitEntryText(const VisitData& visit);

// The distinct names of the planned (resp. performed) exercises, sorted by byte comparison.
QStringList PlannedExerciseNames(const PersonHistory& history);
QStringList PerformedExerciseNames(const PersonHistory& history);

// The eight counts of "Statistics of the Visits": visits, unlogged visits, visits with stored
// exercises, planned exercises, performed exercises, and the performed ones rated under, full, over.
std::array<int, 8> VisitStatistics(const PersonHistory& history);

// --- Exercises Done --------------------------------------------------------------------------------

// Target against performed values of one set of one exercise, visit by visit.
struct ExercisesDoneData {
  platform::ChartModel Load;
  platform::ChartModel Reps;
  platform::ChartModel HR;
  int Count = 0;                  // visits shown (target bars)
  int LargestPlannedSetCount = 0; // over every planned exercise of the name
};
// `set` counts from 0; `firstVisible` is the first visit in view (ten are).
ExercisesDoneData BuildExercisesDone(const PersonHistory& history, const QString& name, int set,
                                     int firstVisible = 0);
// The visits in view of the Exercises Done charts from the first one shown.
void ScrollExercisesDone(ExercisesDoneData& data, int firstVisible);

// --- Progress Report --------------------------------------------------------------------------------

struct PR_Values {
  int16_t MaxLoad = 0;
  int16_t MaxReps = 0;
  int32_t WorkIndicator = 0;
  platform::TDateTime Login = 0;
};
// Visit ID -> the values of the exercise's performed sets in that visit.
std::map<int, PR_Values> ProgressValues(const PersonHistory& history, const QString& name);

struct ProgressRow {
  int VisitID = 0;
  PR_Values Values;
};

struct ProgressReportData {
  std::vector<ProgressRow> Rows;  // the visits from From to To, ascending
  platform::ChartModel MaxChart;  // max load and max repetitions
  platform::ChartModel WorkChart; // work indicator
};
// The visits of `values` from `from` to `to` (visit IDs, both included).
ProgressReportData BuildProgressReport(const std::map<int, PR_Values>& values, int from, int to);

// A value as general floating-point text: whole numbers without decimals, at most five significant
// digits ("50", "52.3").
QString GeneralNumberText(double value);

// --- Two Visits Comparison -------------------------------------------------------------------------

struct FLP_Values {
  QString Name;
  int16_t MaxLoad = 0;
  int16_t MaxReps = 0;
  int32_t WorkIndicator = 0;
  float OneRepEstimate = 0;
};

// load x (2 - 0.975^(repetitions - 1)), as a 32-bit float.
float OneRepEstimate(int load, int repetitions);
// The sum of load x repetitions over the performed sets.
int32_t WorkIndicator(const ExercisePerformed& performed);
FLP_Values ComparisonValues(const ExercisePerformed& performed);

// The items of " Subject to Compare  ".
enum class CompareSubject { OneRepEstimate = 0, MaxLoad = 1, MaxReps = 2, WorkIndicator = 3 };
double GetCompareValue(const FLP_Values& values, CompareSubject subject);
// The estimate with one decimal, the other subjects as whole numbers.
QString FormatCompareValue(const FLP_Values& values, CompareSubject subject);
// The truncated per cent from a to b, computed in 32-bit floats, followed by " %"; 0 when a is 0.
QString PerformanceIncreaseText(double a, double b);

// The chart's popup items: how many rows one page of the comparison chart shows.
enum class ComparisonPaging { ShowAll = 0, AtMost5 = 1, AtMost10 = 2 };

struct ComparisonRow {
  QString Name;
  QString First;
  QString Second;
  QString Increase;
};

struct TwoVisitsComparisonData {
  std::vector<ComparisonRow> Rows;
  platform::ChartModel Chart;
  int LargestPosition = 0; // the last bar position, for the chart's scrolling
};
TwoVisitsComparisonData BuildTwoVisitsComparison(const PersonHistory& history, int firstVisit,
                                                 int secondVisit, CompareSubject subject);
// Bar width and rows in view for the paging, the view starting at row `firstRow`.
void PageComparisonChart(TwoVisitsComparisonData& data, ComparisonPaging paging, int firstRow = 0);

// The visits that have performed exercises, ascending (the entries of "First:" and "Second:").
std::vector<const VisitData*> VisitsWithPerformedExercises(const PersonHistory& history);

// --- Monark Aerobic -----------------------------------------------------------------------------

struct MonarkSetRow {
  QString No, ResistanceSet, ResistancePerformed, RPM, Time, TargetHR, AverageMaxHR;
};

struct MonarkExerciseData {
  platform::ChartModel Chart;
  std::vector<MonarkSetRow> Rows;
};
MonarkExerciseData BuildMonarkExercise(const Monark_History_Exercise& exercise);
