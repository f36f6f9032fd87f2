/*
 * Builds the data behind the training history's charts and tables: planned against performed bars,
 * progress per visit, the comparison of two visits, and a bike exercise's course over time. Each
 * Build function fills its series first and fixes the axes afterwards, because the ranges come
 * from the largest values found. In the bar charts every series gets a point for each category, 0
 * where nothing was done, since labels are matched between series by index. Scrolling and paging
 * change only the visible window and the bar width, so they can be repeated without building the
 * data again.
 */
#include "core/training/historycharts.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/config/dateformat.h"
#include "platform/bgrcolor.h"

using platform::ChartModel;
using platform::ChartPoint;
using platform::ChartSeries;
using platform::ChartSeriesKind;
using platform::fromBgr;

namespace {

// Colours of the history charts as the window was designed (0x00BBGGRR).
constexpr std::uint32_t TargetColour = 4227327;
constexpr std::uint32_t PerformedColour = 16744576;
constexpr std::uint32_t PerformedAverageColour = 12615680;
constexpr std::uint32_t FirstVisitColour = 4259584;
constexpr std::uint32_t SecondVisitColour = 10485760;

ChartSeries series(const QString& name, ChartSeriesKind kind, const QColor& colour) {
  ChartSeries s;
  s.name = name;
  s.kind = kind;
  s.color = colour;
  return s;
}

// Gives every point of the bar series its unique category key (the labels of the first series).
void makeCategoriesUnique(ChartModel& model) {
  // Labels are carried over by index, so point i must mean the same category in every series. The
  // builders keep to this by appending a zero point where one side has no value.
  if (model.series.isEmpty())
    return;
  QStringList labels;
  for (const ChartPoint& point : model.series.front().points)
    labels.append(point.label);
  const QStringList unique = UniqueLabels(labels);
  for (ChartSeries& s : model.series)
    for (qsizetype i = 0; i < s.points.size() && i < unique.size(); ++i)
      s.points[i].label = unique[i];
}

// The value axis from min to at least max in round steps; an axis of whole values never steps by a
// fraction.
void setValueRange(ChartModel& model, double min, double max, bool wholeNumbers = true) {
  // An empty chart arrives here as 0 to 0 and leaves SaneRange as 0 to 1, so the rounding has a
  // range with some width to work on.
  const AxisRange range = SaneRange(min, max);
  const platform::AxisScale scale = platform::RoundAxisScale(range.min, range.max, wholeNumbers);
  model.yMin = scale.min;
  model.yMax = scale.max;
  model.yStep = scale.step;
}

// The search starts from 0, so a chart without points gives 0 and negative values have no effect.
double largestY(const ChartModel& model) {
  double largest = 0;
  for (const ChartSeries& s : model.series)
    for (const ChartPoint& p : s.points)
      largest = std::max(largest, p.y);
  return largest;
}

int setsHeld(int count) { return HeldSetCount(count); }

} // namespace

// Reads the points already in the model, so it has to run after the series are complete. Time runs
// from 0 to the last point's x; the value axis gets 50 units of headroom above the highest point,
// and a chart without points still gets a time axis from the range 0 to 1.
void SetBikeChartAxes(ChartModel& model) {
  double end = 0;
  for (const ChartSeries& s : model.series)
    for (const ChartPoint& p : s.points)
      end = std::max(end, p.x);
  const AxisRange x = SaneRange(0, end);
  const platform::AxisScale time = platform::RoundAxisScale(x.min, x.max, true);
  model.xMin = time.min;
  model.xMax = time.max;
  model.xStep = time.step;
  setValueRange(model, 0, largestY(model) + 50);
}

AxisRange SaneRange(double min, double max) {
  // Tested first because an infinite limit could pass the comparison below, and NaN would slip
  // through to the arithmetic at the end.
  if (!std::isfinite(min) || !std::isfinite(max))
    return {};
  if (max > min)
    return {min, max};
  // No width: one unit on either side, or from 0 to 1 when the value is 0 (an empty chart).
  if (min == 0 && max == 0)
    return {0, 1};
  // The margin is a tenth of the value but at least 1: 100 to 100 becomes 90 to 110, and 5 to 5
  // becomes 4 to 6. A reversed pair ends up here too and is replaced by a range around its middle.
  const double middle = (min + max) / 2;
  const double half = std::max(1.0, std::abs(middle) * 0.1);
  return {middle - half, middle + half};
}

QStringList UniqueLabels(const QStringList& labels) {
  QStringList unique;
  std::set<QString> taken;
  for (const QString& label : labels) {
    QString key = label;
    // Every candidate is tested against all keys handed out so far, including labels that already
    // look numbered: "12", "12 (2)", "12" becomes "12", "12 (2)", "12 (3)". The first use of a
    // label keeps it unchanged.
    for (int n = 2; taken.count(key) != 0; ++n)
      key = QStringLiteral("%1 (%2)").arg(label).arg(n);
    taken.insert(key);
    unique.append(key);
  }
  return unique;
}

QString VisitEntryText(const VisitData& visit) {
  // Joined rather than arg()-formatted: a long history makes one entry per visit.
  const QString id = QString::number(visit.VisitID);
  const QString login = DateTimeToStr(visit.Login);
  QString entry;
  // The 6 is the length of the two fixed pieces, "Id " and " : ", so the appends fit the reserved
  // space.
  entry.reserve(id.size() + login.size() + 6);
  entry.append(QLatin1String("Id ")).append(id).append(QLatin1String(" : ")).append(login);
  return entry;
}

namespace {

template <class Container> QStringList sortedNames(const Container& exercises) {
  // A long history repeats a handful of names thousands of times: each distinct one is converted once.
  QSet<QString> distinct;
  for (const auto& exercise : exercises)
    distinct.insert(exercise.Name);
  // In UTF-8 byte order capitals come before small letters, so "Zercher" is listed ahead of "arm
  // curl". Sorting the QStrings by locale would change the order of the lists.
  std::set<QByteArray> names; // byte comparison, as the lists have always been sorted
  for (const QString& name : distinct)
    names.insert(name.toUtf8());
  QStringList result;
  for (const QByteArray& name : names)
    result.append(QString::fromUtf8(name));
  return result;
}

} // namespace

QStringList PlannedExerciseNames(const PersonHistory& history) {
  return sortedNames(history.PlannedExercises);
}

QStringList PerformedExerciseNames(const PersonHistory& history) {
  return sortedNames(history.PerformedExercises);
}

std::array<int, 8> VisitStatistics(const PersonHistory& history) {
  // Rows 0 to 4 hold the visits, the visits without a logout, the distinct visits with planned
  // exercises, the planned exercises and the performed ones. The rows from 5 on split the
  // performed exercises by rating.
  std::array<int, 8> rows{};
  rows[0] = static_cast<int>(history.Visits.size());
  for (const VisitData& visit : history.Visits)
    rows[1] += visit.Logout == 0 ? 1 : 0;
  // A set of IDs, so a visit with three planned exercises counts once. Planned exercises without a
  // visit are left out here but still count in row 3.
  std::set<int> withExercises;
  for (const ExerciseOnCard& planned : history.PlannedExercises)
    if (planned.Visit)
      withExercises.insert(planned.Visit->VisitID);
  rows[2] = static_cast<int>(withExercises.size());
  rows[3] = static_cast<int>(history.PlannedExercises.size());
  rows[4] = static_cast<int>(history.PerformedExercises.size());
  // The rating serves as an offset into the array, so a value above HistoryOver must be kept out;
  // such an exercise counts in row 4 only.
  for (const ExercisePerformed& performed : history.PerformedExercises)
    if (performed.Rating <= HistoryOver)
      ++rows[5 + performed.Rating];
  return rows;
}

// --- Exercises Done ------------------------------------------------------------------------------

ExercisesDoneData BuildExercisesDone(const PersonHistory& history, const QString& name, int set,
                                     int firstVisible) {
  // Walks the planned exercises of the given name in history order and compares one set, counted
  // from 0, with what was performed. Each planned exercise that has this set takes one place on
  // the x axis in all three charts, so they can be scrolled together.
  ExercisesDoneData data;
  const auto chart = [](const QString& title, const QString& yTitle) {
    ChartModel model;
    model.title = title;
    model.legendVisible = true;
    model.xTitle = QStringLiteral("Exercise Visit's ID");
    model.yTitle = yTitle;
    model.barWidth = 0.95;
    return model;
  };
  data.Load = chart(QStringLiteral("Load"), QStringLiteral("Load [kg]"));
  data.Reps = chart(QStringLiteral("Repetitions"), QStringLiteral("Number of Reps"));
  data.HR = chart(QStringLiteral("Heart Rate"), QStringLiteral("HR [bpm]"));
  const QColor target = fromBgr(TargetColour), performed = fromBgr(PerformedColour);
  data.Load.series = {series(QStringLiteral("target"), ChartSeriesKind::Bar, target),
                      series(QStringLiteral("performed"), ChartSeriesKind::Bar, performed)};
  // Copied while the series are still empty, so only names, kinds and colours are shared and the
  // points of the two charts stay separate.
  data.Reps.series = data.Load.series;
  data.HR.series = {
      series(QStringLiteral("target"), ChartSeriesKind::Bar, target),
      series(QStringLiteral("perf. Max "), ChartSeriesKind::Bar, performed),
      series(QStringLiteral("perf. Avr"), ChartSeriesKind::Bar, fromBgr(PerformedAverageColour))};

  double maxLoad = 0, maxReps = 0, maxHR = 0;
  for (const ExerciseOnCard& planned : history.PlannedExercises) {
    if (planned.Name != name)
      continue;
    const int plannedSets = setsHeld(planned.NOfSets);
    // Taken before the set is tested, so the largest count covers every planned exercise of this
    // name, even when the requested set exists in none of them.
    data.LargestPlannedSetCount = std::max(data.LargestPlannedSetCount, plannedSets);
    if (set < 0 || set >= plannedSets)
      continue;
    const QString label = QString::number(planned.Visit ? planned.Visit->VisitID : 0);
    // The place is the count before this exercise is added: the first one sits at 0, the next at
    // 1. Skipped exercises leave no gap.
    const double x = data.Count;
    const ExerciseOnCard::Set& t = planned.Sets[set];
    data.Load.series[0].points.append({x, double(t.Load), label});
    data.Reps.series[0].points.append({x, double(t.NOfReps), label});
    data.HR.series[0].points.append({x, double(t.TargetHR), label});
    maxLoad = std::max(maxLoad, double(t.Load));
    maxReps = std::max(maxReps, double(t.NOfReps));
    maxHR = std::max(maxHR, double(t.TargetHR));
    ++data.Count;
    const ExercisePerformed* done = planned.Performed;
    // An exercise can be performed with fewer sets than planned, so the performed count is tested
    // on its own before its set is read.
    if (done && set < setsHeld(done->NOfSets)) {
      const ExercisePerformed::Set& p = done->Sets[set];
      data.Load.series[1].points.append({x, double(p.Load), label});
      data.Reps.series[1].points.append({x, double(p.NOfReps), label});
      data.HR.series[1].points.append({x, double(p.MaxHR), label});
      data.HR.series[2].points.append({x, double(p.AverageHR), label});
      maxLoad = std::max(maxLoad, double(p.Load));
      maxReps = std::max(maxReps, double(p.NOfReps));
      maxHR = std::max(maxHR, double(p.MaxHR));
    } else {
      // Zero bars stand in for a set that was not performed. Without them the performed series
      // would be shorter than the target series, and later labels would land on the wrong points.
      data.Load.series[1].points.append({x, 0, label});
      data.Reps.series[1].points.append({x, 0, label});
      data.HR.series[1].points.append({x, 0, label});
      data.HR.series[2].points.append({x, 0, label});
    }
  }
  // A quarter above the highest bar; an empty chart still gets an axis.
  setValueRange(data.Load, 0, maxLoad * 5 * 0.25);
  // The factor 5 * 0.25 is 1.25: a highest value of 80 asks for an axis up to 100.
  setValueRange(data.Reps, 0, maxReps * 5 * 0.25);
  setValueRange(data.HR, 0, maxHR * 5 * 0.25);
  for (ChartModel* model : {&data.Load, &data.Reps, &data.HR})
    makeCategoriesUnique(*model);
  ScrollExercisesDone(data, firstVisible);
  return data;
}

void ScrollExercisesDone(ExercisesDoneData& data, int firstVisible) {
  for (ChartModel* model : {&data.Load, &data.Reps, &data.HR}) {
    // Bars sit at whole numbers, so half a unit on either side shows ten of them in full: from
    // place 0 the window is -0.5 to 9.5 and holds places 0 to 9. The start is taken as given,
    // without a limit against the number of bars.
    model->xMin = firstVisible - 0.5;
    model->xMax = firstVisible + 9.5;
  }
}

// --- Progress Report ---------------------------------------------------------------------------

std::map<int, PR_Values> ProgressValues(const PersonHistory& history, const QString& name) {
  // The map is ordered by visit ID, which BuildProgressReport relies on to cut out its range.
  std::map<int, PR_Values> values;
  for (const ExercisePerformed& performed : history.PerformedExercises) {
    if (performed.Name != name || !performed.Visit)
      continue;
    // Several performed exercises of this name in one visit share an entry: the maxima run over
    // all their sets and the work adds up. The entry is made before the sets are looked at, so a
    // visit without sets still appears.
    PR_Values& entry = values[performed.Visit->VisitID];
    entry.Login = performed.Visit->Login;
    for (int i = 0; i < setsHeld(performed.NOfSets); ++i) {
      const ExercisePerformed::Set& set = performed.Sets[i];
      entry.MaxLoad = std::max(entry.MaxLoad, set.Load);
      entry.MaxReps = std::max(entry.MaxReps, set.NOfReps);
      // Work is load times repetitions summed over the sets: three sets of 50 kg with 10
      // repetitions make 1500.
      entry.WorkIndicator += int32_t(set.Load) * set.NOfReps;
    }
  }
  return values;
}

ProgressReportData BuildProgressReport(const std::map<int, PR_Values>& values, int from, int to) {
  // Both limits belong to the range, and neither has to be an existing visit ID. A `from` above
  // `to` gives no rows. The table rows and the points of both charts are added in the same step,
  // so row i and point i describe the same visit.
  ProgressReportData data;
  data.MaxChart.title = QStringLiteral("Progress Report Graph (max values)");
  data.WorkChart.title = QStringLiteral("Progress Report Graph (Work indicator)");
  for (ChartModel* model : {&data.MaxChart, &data.WorkChart}) {
    model->legendVisible = true;
    model->xTitle = QStringLiteral("Visits");
  }
  const auto marked = [](const QString& name, const QColor& colour, platform::ChartMarker marker) {
    ChartSeries s = series(name, ChartSeriesKind::Line, colour);
    s.marker = marker;
    s.markerSize = 6;
    return s;
  };
  data.MaxChart.series = {
      marked(QStringLiteral("Max Load [kg]"), Qt::red, platform::ChartMarker::Rectangle),
      marked(QStringLiteral("Max Amount of Reps"), Qt::green, platform::ChartMarker::Diamond)};
  data.WorkChart.series = {
      marked(QStringLiteral("Work Indicator"), QColor(0, 0, 128), platform::ChartMarker::Diamond)};
  // One point per visit of the member, side by side: visit IDs come from one counter for the whole
  // gym, so as numbers they would space a member's visits by everybody else's.
  for (ChartModel* model : {&data.MaxChart, &data.WorkChart}) {
    model->lineCategories = true;
    model->xLabelsAngle = -90;
  }
  for (auto it = values.lower_bound(from); it != values.end() && it->first <= to; ++it) {
    // The place is the number of rows so far, read before the new row is added: visits 12, 40 and
    // 95 stand at 0, 1 and 2, with their IDs as labels.
    const double x = static_cast<double>(data.Rows.size());
    data.Rows.push_back({it->first, it->second});
    const QString label = QString::number(it->first);
    data.MaxChart.series[0].points.append({x, double(it->second.MaxLoad), label});
    data.MaxChart.series[1].points.append({x, double(it->second.MaxReps), label});
    data.WorkChart.series[0].points.append({x, double(it->second.WorkIndicator), label});
  }
  for (ChartModel* model : {&data.MaxChart, &data.WorkChart})
    setValueRange(*model, 0, largestY(*model) * 1.1);
  return data;
}

QString GeneralNumberText(double value) {
  // Whole numbers are written in full, as five significant digits would turn 1234567 into
  // 1.2346e+06. Others are shortened, 12.34567 to 12.346. The finite test and the limit come
  // before the cast, which is undefined for a value that qint64 cannot hold.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 5);
}

// --- Two Visits Comparison ---------------------------------------------------------------------

float OneRepEstimate(int load, int repetitions) {
  // One repetition gives the load itself, and each further one adds a little less than the one
  // before, so the estimate stays below twice the load. 50 kg lifted 10 times gives 50 * (2 -
  // 0.975^9), about 60.188.
  return static_cast<float>(load * (2.0 - std::pow(0.975, repetitions - 1)));
}

int32_t WorkIndicator(const ExercisePerformed& performed) {
  // The same sum as in ProgressValues, but for a single performed exercise; a change to the
  // formula belongs in both places.
  int32_t work = 0;
  for (int i = 0; i < setsHeld(performed.NOfSets); ++i)
    work += int32_t(performed.Sets[i].Load) * performed.Sets[i].NOfReps;
  return work;
}

FLP_Values ComparisonValues(const ExercisePerformed& performed) {
  FLP_Values values;
  values.Name = performed.Name;
  for (int i = 0; i < setsHeld(performed.NOfSets); ++i) {
    values.MaxLoad = std::max(values.MaxLoad, performed.Sets[i].Load);
    values.MaxReps = std::max(values.MaxReps, performed.Sets[i].NOfReps);
  }
  values.WorkIndicator = WorkIndicator(performed);
  // The estimate rests on the first set alone, while the maxima and the work run over all held
  // sets.
  values.OneRepEstimate = OneRepEstimate(performed.Sets[0].Load, performed.Sets[0].NOfReps);
  return values;
}

double GetCompareValue(const FLP_Values& values, CompareSubject subject) {
  switch (subject) {
  case CompareSubject::OneRepEstimate:
    return values.OneRepEstimate;
  case CompareSubject::MaxLoad:
    return values.MaxLoad;
  case CompareSubject::MaxReps:
    return values.MaxReps;
  case CompareSubject::WorkIndicator:
    return values.WorkIndicator;
  }
  // Reached only by a value outside the enum. With no default in the switch, a compiler can warn
  // when a new subject has no case.
  return 0;
}

QString FormatCompareValue(const FLP_Values& values, CompareSubject subject) {
  if (subject != CompareSubject::OneRepEstimate)
    return QString::number(static_cast<qint64>(GetCompareValue(values, subject)));
  // Five significant digits, then one decimal: 60.188 is "60.2", 0 is "0.0".
  const double significant = QString::number(double(values.OneRepEstimate), 'g', 5).toDouble();
  return QString::number(significant, 'f', 1);
}

QString PerformanceIncreaseText(double a, double b) {
  // With a base of 0 there is no percentage to work out, so the division is skipped and the text
  // is "0 %" whatever b is.
  if (a == 0)
    return QStringLiteral("0 %");
  // Each step rounded to a 32-bit float, so 50 -> 40 is -20 and not -19.
  const float difference = static_cast<float>(b - a);
  const float quotient = static_cast<float>(double(difference) / a);
  const float percent = static_cast<float>(double(quotient) * 100.0);
  // The fraction is cut off, not rounded: 30 to 40 is "33 %" and 60 to 50 is "-16 %".
  return QStringLiteral("%1 %").arg(static_cast<qint64>(std::trunc(percent)));
}

std::vector<const VisitData*> VisitsWithPerformedExercises(const PersonHistory& history) {
  // The visits keep the order of the performed exercises and are not sorted. The pointers refer to
  // the history's own visit records, so the result is of use only as long as those exist.
  std::vector<const VisitData*> visits;
  // A visit's exercises lie together: its record is looked at once, not once per exercise (a long
  // history's visits lie all over memory).
  const VisitData* last = nullptr;
  for (const ExercisePerformed& performed : history.PerformedExercises) {
    if (!performed.Visit || performed.Visit == last)
      continue;
    last = performed.Visit;
    // Two records with the same ID in a row count as one visit. Only neighbours are compared: the
    // IDs 5, 5, 7, 5 give 5, 7, 5.
    if (visits.empty() || visits.back()->VisitID != last->VisitID)
      visits.push_back(last);
  }
  return visits;
}

TwoVisitsComparisonData BuildTwoVisitsComparison(const PersonHistory& history, int firstVisit,
                                                 int secondVisit, CompareSubject subject) {
  // One walk over the history for both visits, looking at each visit's record once.
  std::vector<const ExercisePerformed*> ofFirst, ofSecond;
  const VisitData* last = nullptr;
  int lastID = 0;
  for (const ExercisePerformed& performed : history.PerformedExercises) {
    if (!performed.Visit)
      continue;
    if (performed.Visit != last) {
      last = performed.Visit;
      lastID = last->VisitID;
    }
    // Two separate tests rather than an else, so choosing the same visit on both sides compares it
    // with itself instead of leaving the second side empty.
    if (lastID == firstVisit)
      ofFirst.push_back(&performed);
    if (lastID == secondVisit)
      ofSecond.push_back(&performed);
  }
  std::vector<FLP_Values> firstRows, secondOnly;
  firstRows.reserve(ofFirst.size());
  for (const ExercisePerformed* performed : ofFirst)
    firstRows.push_back(ComparisonValues(*performed));
  // Runs parallel to firstRows: partners[k] is the second visit's exercise with the name of row k,
  // or empty when that visit has none. Exercises found only in the second visit go to secondOnly
  // and follow at the end.
  std::vector<std::optional<FLP_Values>> partners(firstRows.size());
  for (const ExercisePerformed* performed : ofSecond) {
    FLP_Values values = ComparisonValues(*performed);
    const auto same = std::find_if(firstRows.begin(), firstRows.end(),
                                   [&](const FLP_Values& row) { return row.Name == values.Name; });
    if (same != firstRows.end())
      partners[same - firstRows.begin()] = values; // a later one of the same name replaces it
    else
      secondOnly.push_back(values);
  }

  TwoVisitsComparisonData data;
  ChartModel& chart = data.Chart;
  chart.title = QStringLiteral("Two Visits Comparison");
  chart.legendVisible = true;
  chart.reverseCategories = true; // the first exercise at the top
  chart.legendInverted = true;
  chart.series = {
      series(QStringLiteral("First"), ChartSeriesKind::HorizontalBar, fromBgr(FirstVisitColour)),
      series(QStringLiteral("Second"), ChartSeriesKind::HorizontalBar, fromBgr(SecondVisitColour))};
  // Formatted like a real row, so the text for a missing side has the same number of decimals as
  // the others in its column.
  const FLP_Values empty;
  int position = 0;
  // The position runs on into the second loop, so the rows of both groups share one unbroken
  // sequence in the chart and in data.Rows.
  for (std::size_t k = 0; k < firstRows.size(); ++k, ++position) {
    const FLP_Values& row = firstRows[k];
    const double a = GetCompareValue(row, subject);
    chart.series[0].points.append({double(position), a, row.Name});
    ComparisonRow shown{row.Name, FormatCompareValue(row, subject), {}, {}};
    if (partners[k]) {
      const double b = GetCompareValue(*partners[k], subject);
      chart.series[1].points.append({double(position), b, row.Name});
      shown.Second = FormatCompareValue(*partners[k], subject);
      shown.Increase = PerformanceIncreaseText(a, b);
    } else {
      // The zero bar keeps both series equally long, as makeCategoriesUnique matches them by
      // index.
      chart.series[1].points.append({double(position), 0, row.Name});
      shown.Second = FormatCompareValue(empty, subject);
      shown.Increase = QStringLiteral("-100 %");
    }
    data.Rows.push_back(shown);
  }
  for (const FLP_Values& row : secondOnly) {
    // The first series needs this zero bar most of all, since the unique labels are made from its
    // points.
    chart.series[0].points.append({double(position), 0, row.Name});
    chart.series[1].points.append({double(position), GetCompareValue(row, subject), row.Name});
    data.Rows.push_back({row.Name, FormatCompareValue(empty, subject), FormatCompareValue(row, subject),
                         QStringLiteral("100 %")});
    ++position;
  }
  makeCategoriesUnique(chart);
  // The position is now the number of rows, so the largest one is one less; the maximum keeps it
  // at 0 for an empty comparison.
  data.LargestPosition = std::max(0, position - 1);
  // Only the one-repetition estimate has fractions, so it alone may have an axis with fractional
  // steps.
  setValueRange(chart, 0, largestY(chart) * 1.1, subject != CompareSubject::OneRepEstimate);
  // Needs LargestPosition, so it comes after that is set.
  PageComparisonChart(data, ComparisonPaging::AtMost10);
  return data;
}

void PageComparisonChart(TwoVisitsComparisonData& data, ComparisonPaging paging, int firstRow) {
  const int n = data.LargestPosition;
  int shownRows = 10;
  // Set back to full width on each call, otherwise the thin bars of an earlier ShowAll would
  // remain after changing to pages of 5 or 10.
  data.Chart.barWidth = 1.0;
  switch (paging) {
  case ComparisonPaging::ShowAll:
    // Thinner bars once more than eleven rows share the chart (integer per cent, as designed).
    if (n > 10)
      data.Chart.barWidth = (1000 / n) / 100.0;
    // n is the last row's position and not the row count, hence the 1. With 21 rows n is 20, the
    // bars are 50 / 100 = 0.5 wide and, from row 0, the window is -0.5 to 20.5.
    shownRows = n + 1;
    break;
  case ComparisonPaging::AtMost5:
    shownRows = 5;
    break;
  case ComparisonPaging::AtMost10:
    shownRows = 10;
    break;
  }
  // Half a unit before the first row and after the last shows whole bars: five rows from row 5
  // give 4.5 to 9.5.
  data.Chart.xMin = firstRow - 0.5;
  data.Chart.xMax = firstRow + shownRows - 0.5;
}

// --- Monark Aerobic ----------------------------------------------------------------------------

MonarkExerciseData BuildMonarkExercise(const Monark_History_Exercise& exercise) {
  // Draws planned and performed sets as stairs over time and makes one table row per planned set.
  // Stored steps become units here: resistance times 5 gives watts, time times 30 gives seconds.
  MonarkExerciseData data;
  ChartModel& chart = data.Chart;
  chart.legendVisible = true;
  chart.background = Qt::white;
  chart.xTitle = QStringLiteral("Time [sec]");
  const auto stairs = [](const QString& name, const QColor& colour, bool dotted) {
    ChartSeries s = series(name, ChartSeriesKind::Line, colour);
    s.stepped = true;
    s.dotted = dotted;
    return s;
  };
  const QString resistance = QStringLiteral("Resistance [watt]"), rpm = QStringLiteral("RPM"),
                hr = QStringLiteral("Heart Rate [bpm]");
  // The order matters to the code below: series 0 to 2 are the targets for resistance, RPM and
  // heart rate, 3 to 5 the performed values in the same order.
  chart.series = {stairs(resistance, Qt::blue, true), stairs(rpm, Qt::green, true),
                  stairs(hr, Qt::red, true),          stairs(resistance, Qt::blue, false),
                  stairs(rpm, Qt::green, false),      stairs(hr, Qt::red, false)};
  // The performed lines go by the colours of their dotted targets: the legend names each once.
  for (int s = 3; s < 6; ++s)
    chart.series[s].inLegend = false;
  const int planned = setsHeld(exercise.NOfSets);
  const int performed = setsHeld(exercise.NOfPerformedSets);
  // Planned and performed sets run on clocks of their own, so a set cut short moves the performed
  // stairs to the left of the planned ones from then on.
  double plannedTime = 0, performedTime = 0;
  bool anyPerformed = false;
  for (int i = 0; i < planned; ++i) {
    const auto& t = exercise.Sets[i]; // resistance, RPM, time, target heart rate
    chart.series[0].points.append({plannedTime, 5.0 * t[0], {}});
    chart.series[1].points.append({plannedTime, double(t[1]), {}});
    chart.series[2].points.append({plannedTime, double(t[3]), {}});
    MonarkSetRow row{QString::number(i + 1), QString::number(5 * t[0]),  QStringLiteral("-"),
                     QString::number(t[1]),  QString::number(30 * t[2]), QString::number(t[3]),
                     QStringLiteral("-/-")};
    // Advanced after the points are added, because a point marks the start of its set. Sets of 2
    // and 3 time steps begin at 0 and 60 s, and the line closes at 150 s.
    plannedTime += 30.0 * t[2];
    if (i < performed) {
      const auto& p = exercise.PerformedSets[i]; // resistance, average RPM, time, max HR, average HR
      chart.series[3].points.append({performedTime, 5.0 * p[0], {}});
      chart.series[4].points.append({performedTime, double(p[1]), {}});
      chart.series[5].points.append({performedTime, double(p[4]), {}});
      row.ResistancePerformed = QString::number(5 * p[0]);
      // The average comes first and the maximum second, the reverse of their order in the record.
      // The chart above shows the average only.
      row.AverageMaxHR = QStringLiteral("%1/%2").arg(p[4]).arg(p[3]);
      performedTime += 30.0 * p[2];
      anyPerformed = true;
    }
    data.Rows.push_back(row);
  }
  // The last step closes at the end of its set.
  for (int s = 0; s < 3; ++s)
    if (!chart.series[s].points.isEmpty())
      chart.series[s].points.append({plannedTime, chart.series[s].points.back().y, {}});
  // The performed series are empty when no set was performed, and back() must not be called on an
  // empty list.
  if (anyPerformed)
    for (int s = 3; s < 6; ++s)
      chart.series[s].points.append({performedTime, chart.series[s].points.back().y, {}});
  // Comes last so that the closing points count: the end of the final set, not its start, decides
  // the length of the time axis.
  SetBikeChartAxes(chart);
  return data;
}
