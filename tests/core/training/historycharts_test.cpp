// The chart models and the calendar of the training history, built from a history made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/training/historycalendar.h"
#include "core/training/historycharts.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

// A history made by hand: visits with planned exercises, each optionally performed.
class MadeHistory {
public:
  // The history lives on the heap and stays there, which matters because each visit stores the
  // address of its Card.
  MadeHistory() : history_(PersonHistory::Blank(QStringLiteral("HANDMADE"))) {}

  PersonHistory& operator*() { return *history_; }

  // The reference is used after later AddVisit calls, and exercises keep the visit's address.
  // Visits therefore has to be a container whose emplace_back leaves existing elements in place.
  VisitData& AddVisit(int id, platform::TDateTime login) {
    VisitData& visit = history_->Visits.emplace_back();
    visit.VisitID = id;
    visit.Login = login;
    visit.Card = &history_->Card;
    return visit;
  }

  // A planned exercise of the visit with `plannedSets` sets of {load, reps, hr}; performed with
  // the given {load, reps} sets unless `performed` is empty.
  void AddExercise(VisitData& visit, const QString& name, std::vector<ExerciseOnCard::Set> planned,
                   std::vector<std::pair<int, int>> performed) {
    // Filled completely before it is appended at the end, since the history receives a copy and
    // later changes to this local would be lost.
    ExerciseOnCard exercise;
    exercise.Visit = &visit;
    exercise.Name = name;
    exercise.NOfSets = static_cast<int16_t>(planned.size());
    // Neither copy loop checks a bound, so a test's lists must fit into the Sets arrays. Sets
    // beyond the list keep their default values.
    for (std::size_t i = 0; i < planned.size(); ++i)
      exercise.Sets[i] = planned[i];
    // With an empty list the exercise is planned only: no performed entry is created and Performed
    // keeps its default.
    if (!performed.empty()) {
      // Created inside the history first and then filled, because the planned exercise stores its
      // address. A local copy would leave that pointer dangling.
      ExercisePerformed& done = history_->PerformedExercises.emplace_back();
      done.Visit = &visit;
      done.Name = name;
      done.NOfSets = static_cast<int16_t>(performed.size());
      for (std::size_t i = 0; i < performed.size(); ++i) {
        done.Sets[i].Load = static_cast<int16_t>(performed[i].first);
        done.Sets[i].NOfReps = static_cast<int16_t>(performed[i].second);
        // All performed sets share these heart rates, so the heart rate chart has bars to scale
        // although callers give only loads and repetitions.
        done.Sets[i].MaxHR = 140;
        done.Sets[i].AverageHR = 130;
      }
      exercise.Performed = &done;
    }
    history_->PlannedExercises.push_back(exercise);
  }

private:
  std::unique_ptr<PersonHistory> history_;
};

// --- One-rep estimates and increases --------------------------------------------------------------

struct EstimateCase {
  // The expected values follow load * (2 - 0.975^(reps - 1)). One repetition gives the load
  // itself, and 50 x 10 gives about 60.19. Zero repetitions make the exponent -1, so the estimate
  // falls slightly below the load, about 38.97 for 40, instead of being a special case.
  const char* name;
  int load;
  int reps;
  double expected;
};
class OneRep : public ::testing::TestWithParam<EstimateCase> {};
TEST_P(OneRep, Estimate) {
  EXPECT_NEAR(OneRepEstimate(GetParam().load, GetParam().reps), GetParam().expected, 1e-4);
}
INSTANTIATE_TEST_SUITE_P(Table, OneRep,
                         ::testing::Values(EstimateCase{"OneRepetitionIsTheLoad", 100, 1, 100.0},
                                           EstimateCase{"TenRepetitions", 50, 10,
                                                        50 * (2 - std::pow(0.975, 9))},
                                           EstimateCase{"NoRepetitions", 40, 0, 40 * (2 - 1 / 0.975)},
                                           EstimateCase{"NoLoad", 0, 12, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IncreaseCase {
  // The percentage is (second - first) / first, cut toward zero: 30 to 20 is -33.3 and shows as
  // -33. A first value of 0 can't be divided by and gives "0 %". For 100 to 129, 0.29 * 100 in
  // double arithmetic lies just below 29, where plain truncation would show 28.
  const char* name;
  double first;
  double second;
  const char* expected;
};
class Increase : public ::testing::TestWithParam<IncreaseCase> {};
TEST_P(Increase, Text) {
  EXPECT_EQ(PerformanceIncreaseText(GetParam().first, GetParam().second),
            QString::fromUtf8(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(Table, Increase,
                         ::testing::Values(IncreaseCase{"FortyToFifty", 40, 50, "25 %"},
                                           IncreaseCase{"FiftyToForty", 50, 40, "-20 %"},
                                           IncreaseCase{"FirstValueZero", 0, 40, "0 %"},
                                           IncreaseCase{"Unchanged", 33, 33, "0 %"},
                                           IncreaseCase{"TruncatedTowardZero", 30, 20, "-33 %"},
                                           IncreaseCase{"FloatStepsKeepAWholePercent", 100, 129, "29 %"},
                                           IncreaseCase{"EstimatesAsFloats", 52.3f, 60.2f, "15 %"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
  // The values are given by position: the second is the maximum load, the third the maximum
  // repetitions, the last the estimate. Only the one chosen by subject is formatted, the estimate
  // with one decimal and the others as whole numbers.
  const char* name;
  CompareSubject subject;
  FLP_Values values;
  const char* expected;
};
class CompareValueText : public ::testing::TestWithParam<FormatCase> {};
TEST_P(CompareValueText, Format) {
  EXPECT_EQ(FormatCompareValue(GetParam().values, GetParam().subject),
            QString::fromUtf8(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(
    Table, CompareValueText,
    ::testing::Values(
        FormatCase{"EstimateOneDecimal", CompareSubject::OneRepEstimate, {{}, 0, 0, 0, 60.188f}, "60.2"},
        FormatCase{"EmptyEstimate", CompareSubject::OneRepEstimate, {}, "0.0"},
        FormatCase{"EstimateFiveSignificantDigits",
                   CompareSubject::OneRepEstimate,
                   {{}, 0, 0, 0, 1234.56f},
                   "1234.6"},
        FormatCase{"MaxLoad", CompareSubject::MaxLoad, {{}, 85, 0, 0, 0}, "85"},
        FormatCase{"MaxReps", CompareSubject::MaxReps, {{}, 0, 12, 0, 0}, "12"},
        FormatCase{"EmptyWork", CompareSubject::WorkIndicator, {}, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Two visits compared ------------------------------------------------------------------------

class Comparison : public ::testing::Test {
protected:
  // One exercise is in both visits, one only in the older and one only in the newer, so each way
  // of pairing occurs. The older Leg Press has its highest load in one set and its most
  // repetitions in the other, which keeps the subjects apart: 40 for load, 12 for repetitions, 760
  // for work.
  void SetUp() override {
    VisitData& older = made.AddVisit(10, EncodeDate(2026, 1, 5) + EncodeTime(9, 0, 0));
    VisitData& newer = made.AddVisit(11, EncodeDate(2026, 1, 8) + EncodeTime(9, 0, 0));
    made.AddExercise(older, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{40, 10}, {30, 12}});
    made.AddExercise(older, QStringLiteral("Rowing"), {{20, 10, 0}}, {{20, 10}});
    made.AddExercise(newer, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{50, 10}});
    made.AddExercise(newer, QStringLiteral("Lat Pull"), {{30, 10, 0}}, {{30, 8}});
  }

  // Flattens the rows to plain strings, so a test compares the whole table, order included, in one
  // step.
  std::vector<std::vector<QString>> rows(const TwoVisitsComparisonData& data) {
    std::vector<std::vector<QString>> result;
    for (const ComparisonRow& row : data.Rows)
      result.push_back({row.Name, row.First, row.Second, row.Increase});
    return result;
  }

  MadeHistory made;
};

// Rows follow the first visit's exercises, and those found only in the second come after them. A
// missing exercise counts as 0. "Lat Pull" shows 100 % although PerformanceIncreaseText gives "0
// %" for a first value of 0, so the comparison treats exercises of one visit apart.
TEST_F(Comparison, PairsByNameAndListsExercisesOfOneVisitOnly) {
  const auto data = BuildTwoVisitsComparison(*made, 10, 11, CompareSubject::MaxLoad);
  const std::vector<std::vector<QString>> expected = {
      {"Leg Press", "40", "50", "25 %"}, {"Rowing", "20", "0", "-100 %"}, {"Lat Pull", "0", "30", "100 %"}};
  EXPECT_EQ(rows(data), expected);
  ASSERT_EQ(data.Chart.series.size(), 2);
  // Both series need a point for every row, otherwise the bars of one exercise would no longer
  // stand side by side.
  EXPECT_EQ(data.Chart.series[0].points.size(), 3);
  EXPECT_EQ(data.Chart.series[1].points.size(), 3);
  EXPECT_EQ(data.Chart.series[1].points[1].y, 0.0)
      << "a bar of length 0 for an exercise missing in the second";
  EXPECT_TRUE(data.Chart.reverseCategories);
  EXPECT_TRUE(data.Chart.legendInverted);
}

// First and second follow the arguments, not the dates. The increase is relative to the first
// visit, so going from 50 back to 40 is -20 %, not -25 %.
TEST_F(Comparison, TheNewerVisitFirstRunsEachIncreaseBackwards) {
  const auto data = BuildTwoVisitsComparison(*made, 11, 10, CompareSubject::MaxLoad);
  ASSERT_FALSE(data.Rows.empty());
  EXPECT_EQ(data.Rows[0].Name, QStringLiteral("Leg Press"));
  EXPECT_EQ(data.Rows[0].Increase, QStringLiteral("-20 %"));
}

TEST_F(Comparison, TheSameVisitTwiceIncreasesNothing) {
  for (CompareSubject subject : {CompareSubject::OneRepEstimate, CompareSubject::MaxLoad,
                                 CompareSubject::MaxReps, CompareSubject::WorkIndicator})
    for (const ComparisonRow& row : BuildTwoVisitsComparison(*made, 10, 10, subject).Rows)
      EXPECT_EQ(row.Increase, QStringLiteral("0 %")) << row.Name.toStdString();
}

// The older Leg Press was done as 40 x 10 and then 30 x 12. The estimate must use only the 40 x
// 10, while work sums both sets.
TEST_F(Comparison, TheEstimateComesFromTheFirstSetAndWorkFromAllSets) {
  const auto estimate = BuildTwoVisitsComparison(*made, 10, 11, CompareSubject::OneRepEstimate);
  EXPECT_EQ(estimate.Rows[0].First,
            FormatCompareValue({{}, 0, 0, 0, OneRepEstimate(40, 10)}, CompareSubject::OneRepEstimate));
  const auto work = BuildTwoVisitsComparison(*made, 10, 11, CompareSubject::WorkIndicator);
  EXPECT_EQ(work.Rows[0].First, QStringLiteral("760")); // 40 x 10 + 30 x 12
}

// Uses a history of its own, as the fixture's visits have no repeated name. A chart that takes its
// categories from the labels would merge two equal ones into a single place.
TEST_F(Comparison, TwoPerformedExercisesOfOneNameKeepTwoCategories) {
  MadeHistory twice;
  VisitData& visit = twice.AddVisit(20, EncodeDate(2026, 2, 2));
  twice.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{40, 10}});
  twice.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{45, 10}});
  const auto data = BuildTwoVisitsComparison(*twice, 20, 20, CompareSubject::MaxLoad);
  ASSERT_EQ(data.Chart.series[0].points.size(), 2);
  EXPECT_NE(data.Chart.series[0].points[0].label, data.Chart.series[0].points[1].label);
  // Both series must give the second exercise the same changed label, or its two bars would land
  // in different categories.
  EXPECT_EQ(data.Chart.series[1].points[1].label, data.Chart.series[0].points[1].label);
}

// Rows sit at whole numbers with half a place on either side, so n places in view run from -0.5 to
// n - 0.5: five give -0.5 to 4.5. Even without rows the view stays one place wide. Showing all
// rows narrows the bars from the twelfth row on, while 11 rows still have the full width of 1.0.
struct PagingCase {
  const char* name;
  int rows;
  ComparisonPaging paging;
  double barWidth;
  double xMin;
  double xMax;
};
class ComparisonPages : public ::testing::TestWithParam<PagingCase> {};
TEST_P(ComparisonPages, BarWidthAndRowsInView) {
  const PagingCase& c = GetParam();
  MadeHistory made;
  VisitData& first = made.AddVisit(1, EncodeDate(2026, 1, 1));
  // The number is padded to two digits, "Exercise 07", so the names are distinct and their text
  // order matches their numbers.
  for (int i = 0; i < c.rows; ++i)
    made.AddExercise(first, QStringLiteral("Exercise %1").arg(i, 2, 10, QLatin1Char('0')), {{10, 10, 0}},
                     {{10 + i, 10}});
  auto data = BuildTwoVisitsComparison(*made, 1, 1, CompareSubject::MaxLoad);
  PageComparisonChart(data, c.paging);
  // Paging only changes what the chart shows. The table keeps all its rows.
  EXPECT_EQ(data.Rows.size(), static_cast<std::size_t>(c.rows));
  EXPECT_DOUBLE_EQ(data.Chart.barWidth, c.barWidth);
  EXPECT_DOUBLE_EQ(*data.Chart.xMin, c.xMin);
  EXPECT_DOUBLE_EQ(*data.Chart.xMax, c.xMax);
  // Must hold for the case without rows too, where there is no bar to take a height from.
  EXPECT_LT(*data.Chart.yMin, *data.Chart.yMax);
}
INSTANTIATE_TEST_SUITE_P(
    Table, ComparisonPages,
    ::testing::Values(PagingCase{"TwelveRowsAll", 12, ComparisonPaging::ShowAll, 0.90, -0.5, 11.5},
                      PagingCase{"ElevenRowsAll", 11, ComparisonPaging::ShowAll, 1.0, -0.5, 10.5},
                      PagingCase{"TwelveRowsFive", 12, ComparisonPaging::AtMost5, 1.0, -0.5, 4.5},
                      PagingCase{"TwelveRowsTen", 12, ComparisonPaging::AtMost10, 1.0, -0.5, 9.5},
                      PagingCase{"NoRowsAll", 0, ComparisonPaging::ShowAll, 1.0, -0.5, 0.5},
                      PagingCase{"OneRowAll", 1, ComparisonPaging::ShowAll, 1.0, -0.5, 0.5},
                      // Fewer rows than a page: the page keeps its rows' height.
                      PagingCase{"ThreeRowsTen", 3, ComparisonPaging::AtMost10, 1.0, -0.5, 9.5},
                      PagingCase{"OneRowFive", 1, ComparisonPaging::AtMost5, 1.0, -0.5, 4.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The third argument is the first row in view. It is an absolute position and not a step: calling
// again on the same data with 2 after 1 must give the start plus 2, not plus 3. ShowAll moves in
// the same way, although all its rows fit into the view.
TEST(ComparisonScrolling, EachClickMovesTheRowsInViewByOneInEveryPaging) {
  MadeHistory made;
  VisitData& first = made.AddVisit(1, EncodeDate(2026, 1, 1));
  for (int i = 0; i < 12; ++i)
    made.AddExercise(first, QStringLiteral("Exercise %1").arg(i, 2, 10, QLatin1Char('0')), {{10, 10, 0}},
                     {{10 + i, 10}});
  auto data = BuildTwoVisitsComparison(*made, 1, 1, CompareSubject::MaxLoad);
  for (const ComparisonPaging paging :
       {ComparisonPaging::ShowAll, ComparisonPaging::AtMost5, ComparisonPaging::AtMost10}) {
    SCOPED_TRACE(static_cast<int>(paging));
    PageComparisonChart(data, paging, 0);
    // Taken at row 0 for each paging, since the width of the view differs between them.
    const double min = *data.Chart.xMin, max = *data.Chart.xMax;
    for (int row = 1; row <= 3; ++row) {
      PageComparisonChart(data, paging, row);
      EXPECT_DOUBLE_EQ(*data.Chart.xMin, min + row);
      EXPECT_DOUBLE_EQ(*data.Chart.xMax, max + row);
    }
  }
}

// --- Exercises done and progress -----------------------------------------------------------------

TEST(ExercisesDone, ASetShowsOnlyTheVisitsThatPlannedIt) {
  // One visit plans three sets and the other five, so a set with index 3, the fourth, exists only
  // in the second visit.
  MadeHistory made;
  VisitData& three = made.AddVisit(1, EncodeDate(2026, 1, 1));
  VisitData& five = made.AddVisit(2, EncodeDate(2026, 1, 2));
  made.AddExercise(three, QStringLiteral("Leg Press"), {{40, 10, 120}, {40, 10, 120}, {40, 10, 120}},
                   {{40, 10}, {40, 10}, {40, 10}});
  made.AddExercise(five, QStringLiteral("Leg Press"),
                   {{40, 10, 120}, {40, 10, 120}, {40, 10, 120}, {45, 8, 130}, {45, 8, 130}}, {{40, 10}});

  const ExercisesDoneData fourth = BuildExercisesDone(*made, QStringLiteral("Leg Press"), 3);
  // Counted over all visits of the exercise, not only those that planned the chosen set.
  EXPECT_EQ(fourth.LargestPlannedSetCount, 5);
  EXPECT_EQ(fourth.Count, 1);
  ASSERT_EQ(fourth.Load.series[0].points.size(), 1);
  // The visit that planned only three sets gets no place at all, so the single point belongs to
  // visit 2.
  EXPECT_EQ(fourth.Load.series[0].points[0].label, QStringLiteral("2"));
  EXPECT_EQ(fourth.Load.series[0].points[0].y, 45.0);
  EXPECT_EQ(fourth.Load.series[1].points[0].y, 0.0) << "one performed set: the fourth is a bar of 0";
  // A quarter above the highest bar, up to the next round step.
  ASSERT_TRUE(fourth.Load.yStep.has_value());
  // For a highest bar of 45 the axis must reach at least 56.25, but stay less than one step above
  // it. With steps of 10 that would be 60.
  EXPECT_GE(*fourth.Load.yMax, 45 * 1.25);
  EXPECT_LT(*fourth.Load.yMax, 45 * 1.25 + *fourth.Load.yStep);
  EXPECT_DOUBLE_EQ(std::fmod(*fourth.Load.yMax, *fourth.Load.yStep), 0.0);

  const ExercisesDoneData first = BuildExercisesDone(*made, QStringLiteral("Leg Press"), 0);
  EXPECT_EQ(first.Count, 2);
  EXPECT_EQ(first.HR.series.size(), 3);
  EXPECT_DOUBLE_EQ(*first.Load.xMin, -0.5);
  // The view keeps ten places although only two visits are drawn, so bars don't widen when there
  // are few visits.
  EXPECT_DOUBLE_EQ(*first.Load.xMax, 9.5);
}

TEST(ExercisesDone, NoPointsStillGiveADrawableAxis) {
  // Neither a visit nor the exercise exists, so there is no value from which an axis could be
  // derived. The axes must still have a lower end below the upper one.
  MadeHistory made;
  const ExercisesDoneData data = BuildExercisesDone(*made, QStringLiteral("Nothing"), 0);
  EXPECT_EQ(data.Count, 0);
  EXPECT_LT(*data.Load.yMin, *data.Load.yMax);
  EXPECT_LT(*data.HR.yMin, *data.HR.yMax);
}

TEST(Progress, MaximaAndWorkPerVisitOverTheChosenRange) {
  MadeHistory made;
  for (int id = 1; id <= 4; ++id) {
    VisitData& visit = made.AddVisit(id, EncodeDate(2026, 1, id));
    // The loads rise with the visit, 41 to 44, so a value taken from a wrong visit is noticed. The
    // second set has the lower load but more repetitions.
    made.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}, {40, 10, 0}},
                     {{40 + id, 10}, {30, 12}});
  }
  const auto values = ProgressValues(*made, QStringLiteral("Leg Press"));
  ASSERT_EQ(values.size(), 4u);
  // The result is looked up by visit ID, not by position. The maxima come from different sets of
  // visit 2, the load 42 from the first and the 12 repetitions from the second, while work adds
  // both: 420 + 360 = 780.
  EXPECT_EQ(values.at(2).MaxLoad, 42);
  EXPECT_EQ(values.at(2).MaxReps, 12);
  EXPECT_EQ(values.at(2).WorkIndicator, 42 * 10 + 30 * 12);

  // The range is given in visit IDs and includes both ends, so 2 to 3 keeps two visits.
  const ProgressReportData range = BuildProgressReport(values, 2, 3);
  ASSERT_EQ(range.Rows.size(), 2u);
  EXPECT_EQ(range.Rows.front().VisitID, 2);
  EXPECT_EQ(range.MaxChart.series[0].points.size(), 2);
  EXPECT_EQ(range.WorkChart.series[0].points.back().y, 43 * 10 + 30 * 12);
}

TEST(Progress, OnePointPerVisitSideBySideLabelledWithItsVisitID) {
  MadeHistory made;
  // Visit IDs come from one counter for the whole gym: other members' visits lie between these.
  for (const int id : {3, 40, 41, 97}) {
    // A date counts in days, so adding the ID moves the visit on by that many days and keeps the
    // dates in the order of the IDs.
    VisitData& visit = made.AddVisit(id, EncodeDate(2026, 1, 1) + id);
    made.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{40 + id % 7, 10}});
  }
  const ProgressReportData data =
      BuildProgressReport(ProgressValues(*made, QStringLiteral("Leg Press")), 3, 97);
  // Both charts have to place their points alike, so the same checks run over each line of each
  // chart.
  for (const platform::ChartModel* model : {&data.MaxChart, &data.WorkChart}) {
    EXPECT_TRUE(model->lineCategories);
    EXPECT_DOUBLE_EQ(model->xLabelsAngle, -90) << "labels turned a quarter";
    for (const platform::ChartSeries& series : model->series) {
      SCOPED_TRACE(series.name.toStdString());
      ASSERT_EQ(series.points.size(), 4);
      const QStringList ids = {"3", "40", "41", "97"};
      for (qsizetype i = 0; i < series.points.size(); ++i) {
        // The place is the visit's position in the range, 0 to 3, and the ID appears only as the
        // label. Using the ID as x would leave a wide gap between 41 and 97.
        EXPECT_DOUBLE_EQ(series.points[i].x, double(i)) << "evenly spaced, one place per visit";
        EXPECT_EQ(series.points[i].label, ids[i]);
      }
    }
  }
  // The two lines of the maxima chart have different marks, so they can be told apart by more than
  // their colour.
  EXPECT_EQ(data.MaxChart.series[0].marker, platform::ChartMarker::Rectangle);
  EXPECT_EQ(data.MaxChart.series[1].marker, platform::ChartMarker::Diamond);
  EXPECT_EQ(data.WorkChart.series[0].marker, platform::ChartMarker::Diamond);
}

TEST(Progress, OneVisitShowsItsMarkedPoint) {
  MadeHistory made;
  VisitData& visit = made.AddVisit(7, EncodeDate(2026, 1, 1));
  made.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{40, 10}});
  const ProgressReportData data =
      BuildProgressReport(ProgressValues(*made, QStringLiteral("Leg Press")), 7, 7);
  ASSERT_EQ(data.WorkChart.series[0].points.size(), 1);
  // The single visit stands at place 0 with the work 40 x 10 = 400, and its ID is only the label.
  EXPECT_EQ(data.WorkChart.series[0].points[0], (platform::ChartPoint{0, 400, "7"}));
  EXPECT_NE(data.WorkChart.series[0].marker, platform::ChartMarker::None)
      << "a line of one point is drawn by its mark alone";
  // The axis must end above the value, so that the mark isn't drawn on the upper edge.
  EXPECT_GT(*data.WorkChart.yMax, 400.0);
  // No values at all is valid input, and the range 0 to 0 then matches no visit.
  const ProgressReportData none = BuildProgressReport({}, 0, 0);
  EXPECT_TRUE(none.Rows.empty());
  EXPECT_LT(*none.MaxChart.yMin, *none.MaxChart.yMax);
}

TEST(AxisSteps, EveryValueAxisStepsRoundly) {
  // The loads become 62, 64 and 67, the last raised by one through the comparison in the list. The
  // history is then sent through all three builders, so charts with different values and units
  // meet the same rule.
  MadeHistory made;
  for (int id = 1; id <= 3; ++id) {
    VisitData& visit = made.AddVisit(id, EncodeDate(2026, 1, id));
    // A highest load of 67 made the old axis 0 .. 73.7 in steps of 14.74.
    made.AddExercise(visit, QStringLiteral("Leg Press"), {{40, 10, 0}}, {{60 + id * 2 + (id == 3), 9}});
  }
  const ProgressReportData progress =
      BuildProgressReport(ProgressValues(*made, QStringLiteral("Leg Press")), 1, 3);
  const TwoVisitsComparisonData estimate =
      BuildTwoVisitsComparison(*made, 1, 3, CompareSubject::OneRepEstimate);
  const TwoVisitsComparisonData reps = BuildTwoVisitsComparison(*made, 1, 3, CompareSubject::MaxReps);
  const ExercisesDoneData done = BuildExercisesDone(*made, QStringLiteral("Leg Press"), 0);
  const std::pair<const char*, const platform::ChartModel*> charts[] = {
      {"progress max", &progress.MaxChart},
      {"progress work", &progress.WorkChart},
      {"comparison estimate", &estimate.Chart},
      {"comparison reps", &reps.Chart},
      {"done load", &done.Load},
      {"done reps", &done.Reps},
      {"done HR", &done.HR}};
  for (const auto& [name, model] : charts) {
    SCOPED_TRACE(name);
    // Asserted first, since the optionals are dereferenced below and one chart without a step
    // would otherwise end the whole run.
    ASSERT_TRUE(model->yStep && model->yMin && model->yMax);
    const double step = *model->yStep;
    // Splits the step into a power of ten and a leading number, which must be 1, 2 or 5. A step of
    // 20 gives 10 and 2, a step of 0.5 gives 0.1 and 5.
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double leading = step / magnitude;
    // Compared with a tolerance because pow and the division needn't give the leading number
    // exactly.
    EXPECT_TRUE(std::abs(leading - 1) < 1e-9 || std::abs(leading - 2) < 1e-9 || std::abs(leading - 5) < 1e-9)
        << step;
    // std::remainder measures the distance to the nearest multiple, so an end just below a
    // multiple still gives almost 0. std::fmod would return nearly a whole step there.
    EXPECT_NEAR(std::remainder(*model->yMax, step), 0, 1e-9);
    EXPECT_NEAR(std::remainder(*model->yMin, step), 0, 1e-9);
    // At most ten steps fit on an axis, which keeps its labels from crowding.
    EXPECT_LE((*model->yMax - *model->yMin) / step, 10);
  }
  EXPECT_GE(*reps.Chart.yStep, 1.0) << "repetitions are counted: no step of a fraction";
}

struct RangeCase {
  // A range without width is widened around its value, by 1 for 7 and by a tenth for 500. Zero is
  // special and becomes 0 to 1 instead of reaching below zero. Reversed ends are swapped. NaN
  // needs its own handling, because each ordering comparison with it is false and a plain min <
  // max test can't sort it out.
  const char* name;
  double min, max;
  double expectedMin, expectedMax;
};
class Range : public ::testing::TestWithParam<RangeCase> {};
TEST_P(Range, IsDrawable) {
  const AxisRange r = SaneRange(GetParam().min, GetParam().max);
  EXPECT_DOUBLE_EQ(r.min, GetParam().expectedMin);
  EXPECT_DOUBLE_EQ(r.max, GetParam().expectedMax);
}
INSTANTIATE_TEST_SUITE_P(Table, Range,
                         ::testing::Values(RangeCase{"Ordinary", 0, 50, 0, 50},
                                           RangeCase{"Empty", 0, 0, 0, 1}, RangeCase{"OnePoint", 7, 7, 6, 8},
                                           RangeCase{"LargeSingleValue", 500, 500, 450, 550},
                                           RangeCase{"Reversed", 5, 3, 3, 5},
                                           RangeCase{"NotANumber", NAN, 1, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExerciseNames, EachNameOnceInByteOrder) {
  MadeHistory history;
  // "Zercher Squat" stands twice, so a name repeats within a visit as well as across the thirty
  // visits.
  const QString names[] = {QStringLiteral("Zercher Squat"), QStringLiteral("Äijä Row"),
                           QStringLiteral("Bench"), QStringLiteral("Zercher Squat")};
  for (int v = 0; v < 30; ++v) {
    // Day numbers are added to the date, so the visits run on into the following days.
    VisitData& visit = history.AddVisit(v + 1, EncodeDate(2026, 1, 1) + v);
    for (int n = 0; n < 4; ++n)
      history.AddExercise(visit, names[n], {{20, 10, 120}},
                          n == 1 ? std::vector<std::pair<int, int>>{}
                                 : std::vector<std::pair<int, int>>{{20, 10}});
  }
  // "Ä" is two bytes above every ASCII letter in UTF-8, so it sorts after "Z".
  EXPECT_EQ(PlannedExerciseNames(*history), QStringList({"Bench", "Zercher Squat", "Äijä Row"}));
  // The second name is planned in each visit but never performed, so it must be missing here
  // although it is in the list of planned names.
  EXPECT_EQ(PerformedExerciseNames(*history), QStringList({"Bench", "Zercher Squat"}));
}

TEST(Labels, RepeatedKeysBecomeUnique) {
  // A made label counts as taken. The second "A" becomes "A (2)", so the given "A (2)" that
  // follows has to become "A (2) (2)", and the last "A" moves on to "A (3)". Counting only the
  // given keys would produce "A (2)" twice.
  EXPECT_EQ(UniqueLabels({"A", "B", "A", "A (2)", "A"}),
            QStringList({"A", "B", "A (2)", "A (2) (2)", "A (3)"}));
}

// --- Bike stairs --------------------------------------------------------------------------------

TEST(MonarkStairs, PlannedAndPerformedSetsCloseTheirLastStep) {
  Monark_History_Exercise bike;
  bike.ExerciseName = QStringLiteral("Bike");
  bike.NOfSets = 2;
  // The values are in stored units: 20 steps of 5 watts are 100 watts, and 4 steps of 30 seconds
  // are 120 seconds.
  bike.Sets[0] = {20, 60, 4, 110};
  bike.Sets[1] = {30, 70, 2, 130};
  // Only one of the two planned sets was performed, so the second row has to show dashes in place
  // of values.
  bike.NOfPerformedSets = 1;
  bike.PerformedSets[0] = {21, 58, 3, 150, 140, 0, 0, 0};
  const MonarkExerciseData data = BuildMonarkExercise(bike);
  ASSERT_EQ(data.Rows.size(), 2u);
  EXPECT_EQ(data.Rows[0].ResistanceSet, QStringLiteral("100"));
  EXPECT_EQ(data.Rows[0].ResistancePerformed, QStringLiteral("105"));
  EXPECT_EQ(data.Rows[0].Time, QStringLiteral("120"));
  // The average comes first and the maximum second, while the stored set holds them the other way
  // round, 150 before 140.
  EXPECT_EQ(data.Rows[0].AverageMaxHR, QStringLiteral("140/150"));
  EXPECT_EQ(data.Rows[1].ResistancePerformed, QStringLiteral("-"));
  EXPECT_EQ(data.Rows[1].AverageMaxHR, QStringLiteral("-/-"));
  const QList<platform::ChartPoint> resistance = data.Chart.series[0].points;
  // Two sets need three points. Each set has one where it starts, and the last value is repeated
  // at the end, 120 + 60 = 180 seconds. Without that closing point the last step would have no
  // length.
  ASSERT_EQ(resistance.size(), 3);
  EXPECT_EQ(resistance[1], (platform::ChartPoint{120, 150, {}}));
  EXPECT_EQ(resistance[2], (platform::ChartPoint{180, 150, {}}));
  // The performed line runs on its own times: 3 steps of 30 seconds end at 90, although the
  // planned set lasts 120.
  EXPECT_EQ(data.Chart.series[3].points.back(), (platform::ChartPoint{90, 105, {}}));
  // The axis ends 50 above the highest value, which is 150 here.
  EXPECT_DOUBLE_EQ(*data.Chart.yMax, 150 + 50.0);
}

TEST(MonarkStairs, TheLegendNamesEachLineOnceByItsDottedTarget) {
  Monark_History_Exercise bike;
  bike.NOfSets = 1;
  bike.Sets[0] = {20, 60, 4, 110};
  bike.NOfPerformedSets = 1;
  bike.PerformedSets[0] = {21, 58, 3, 150, 140, 0, 0, 0};
  const MonarkExerciseData data = BuildMonarkExercise(bike);
  // Collected in series order, so the final comparison checks the order of the legend and also
  // that the performed lines don't add entries.
  QStringList inLegend;
  for (const platform::ChartSeries& series : data.Chart.series)
    if (series.inLegend) {
      EXPECT_TRUE(series.dotted) << series.name.toStdString();
      inLegend.append(series.name);
    }
  EXPECT_EQ(inLegend, QStringList({"Resistance [watt]", "RPM", "Heart Rate [bpm]"}));
}

TEST(MonarkStairs, WithoutPerformedSetsOnlyTheTargetStairs) {
  Monark_History_Exercise bike;
  bike.NOfSets = 1;
  bike.Sets[0] = {20, 60, 4, 110};
  const MonarkExerciseData data = BuildMonarkExercise(bike);
  // Series 3 to 5 belong to the performed sets. They remain in the chart without points, so the
  // indexes of the series don't depend on whether anything was performed.
  for (int s = 3; s < 6; ++s)
    EXPECT_TRUE(data.Chart.series[s].points.isEmpty());
  EXPECT_EQ(data.Rows[0].ResistancePerformed, QStringLiteral("-"));
}

// --- Calendar -----------------------------------------------------------------------------------

class Calendar : public ::testing::Test {
protected:
  // From 15 December 2023: Feb 2024 is a leap month; 1 December 2023 is a Friday.
  HistoryCalendar calendar = FillCalendar(
      {{QDate(2023, 12, 3), 1}, {QDate(2024, 1, 10), 2}, {QDate(2024, 8, 31), 1}}, QDate(2023, 12, 15));
};

// Column 0 names the weekdays, row 0 the months, and column 1 is the month of the start date. A
// day's row is its number plus the weekdays before the first of the month, Monday counting as row
// 1. December 2023 starts on a Friday, so the 1st is in row 5 and the 15th in row 19. A ";" marks
// days before the start date and ":n" gives the number of visits.
TEST_F(Calendar, WeekdaysMonthsAndDayPlaces) {
  EXPECT_EQ(calendar.Cells[1][0], QStringLiteral("Mon"));
  EXPECT_EQ(calendar.Cells[7][0], QStringLiteral("Sun"));
  // Six weeks of rows are needed: a month of 31 days starting on a Sunday reaches row 37, beyond
  // the 35 rows of five weeks.
  EXPECT_EQ(calendar.Cells[42][0], QStringLiteral("Sun"));
  EXPECT_EQ(calendar.Cells[0][1], QStringLiteral("Dec"));
  EXPECT_EQ(calendar.Cells[0][2], QStringLiteral("Jan"));
  EXPECT_EQ(calendar.Cells[0][9], QStringLiteral("Aug"));
  EXPECT_EQ(calendar.Cells[4][1], QString()) << "Thursday before the first";
  EXPECT_EQ(calendar.Cells[5][1], QStringLiteral("1;")) << "Friday the first, before the start day";
  // A visit before the start date is still counted, with both marks in the text, the ";" before
  // the ":1".
  EXPECT_EQ(calendar.Cells[7][1], QStringLiteral("3;:1"));
  // The start day itself already counts as inside the calendar and carries no ";".
  EXPECT_EQ(calendar.Cells[19][1], QStringLiteral("15"));
  EXPECT_EQ(calendar.Cells[1][2], QStringLiteral("1")) << "1 January 2024 is a Monday";
  EXPECT_EQ(calendar.Cells[10][2], QStringLiteral("10:2"));
  EXPECT_EQ(calendar.Cells[3 + 29][3], QStringLiteral("29")) << "leap year";
  EXPECT_EQ(calendar.Cells[3 + 30][3], QString());
  EXPECT_EQ(calendar.Cells[3 + 31][9], QStringLiteral("31:1")); // August 2024 starts on a Thursday
}

// February 2025 starts on a Saturday, so 5 is added to each day, and April on a Tuesday, which
// adds 1. The cell after the last day must stay empty in both, even without any visit in the list.
TEST(CalendarMonths, ThirtyDayMonthsAndCommonFebruary) {
  const HistoryCalendar calendar = FillCalendar({}, QDate(2025, 2, 1)); // Saturday 1 February 2025
  EXPECT_EQ(calendar.Cells[5 + 28][1], QStringLiteral("28"));
  EXPECT_EQ(calendar.Cells[5 + 29][1], QString());
  // April 2025 starts on a Tuesday: 30 days, no 31st.
  EXPECT_EQ(calendar.Cells[1 + 30][3], QStringLiteral("30"));
  EXPECT_EQ(calendar.Cells[1 + 31][3], QString());
}

// One cell as the calendar stores it, with the colours and the text the window should draw. The
// row and column matter as much as the text, because they alone tell headers and Sundays apart
// from other days.
struct LookCase {
  const char* name;
  int row, column;
  const char* text;
  bool focused;
  std::uint32_t background, textColour;
  const char* shown;
};
class CellLook : public ::testing::TestWithParam<LookCase> {};
TEST_P(CellLook, BackgroundTextColourAndText) {
  const LookCase& c = GetParam();
  // Takes the stored text, not a date, so the marks ";" and ":n" are all it can learn about the
  // day.
  const CalendarCellLook look = CalendarCellAppearance(c.row, c.column, QString::fromUtf8(c.text), c.focused);
  EXPECT_EQ(look.Background, c.background);
  EXPECT_EQ(look.TextColour, c.textColour);
  EXPECT_EQ(look.Text, QString::fromUtf8(c.shown));
}
using namespace CalendarColours;
// Headers come before everything else, so "Sun" in row 7 of column 0 isn't red. For days, a
// visit's colour wins over both the focus and the Sunday red. The count must be read as a whole
// number, since "12:11" begins like "12:1" but has eleven visits. A ";" empties the drawn text but
// leaves the visit's colour. Row 14 is a Sunday because it is a multiple of seven.
INSTANTIATE_TEST_SUITE_P(
    Table, CellLook,
    ::testing::Values(LookCase{"Weekday", 3, 0, "Wed", false, Silver, Black, "Wed"},
                      LookCase{"SundayNameIsNotRed", 7, 0, "Sun", false, Silver, Black, "Sun"},
                      LookCase{"Month", 0, 2, "Jan", false, Silver, Black, "Jan"},
                      LookCase{"PlainDay", 3, 2, "17", false, White, Black, "17"},
                      LookCase{"FocusedDay", 3, 2, "17", true, Focused, Black, "17"},
                      LookCase{"SundayDay", 14, 2, "7", false, White, Red, "7"},
                      LookCase{"OneVisit", 3, 2, "12:1", false, Teal, White, "12:1"},
                      LookCase{"TwoVisits", 3, 2, "12:2", false, Olive, Black, "12:2"},
                      LookCase{"ElevenVisitsIsNotOne", 3, 2, "12:11", false, Olive, Black, "12:11"},
                      LookCase{"FocusedVisitDayKeepsItsColour", 3, 2, "12:1", true, Teal, White, "12:1"},
                      LookCase{"SundayWithOneVisit", 14, 2, "7:1", false, Teal, White, "7:1"},
                      LookCase{"SundayWithTwoVisits", 14, 2, "7:2", false, Olive, Black, "7:2"},
                      LookCase{"BeforeStartShownEmpty", 3, 1, "3;", false, White, Black, ""},
                      LookCase{"BeforeStartVisitColouredButEmpty", 3, 1, "3;:2", false, Olive, Black, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell's text stands out from its background as ordinary text must (WCAG's 4.5), save a Sunday's
// red on white, the window's own design (4.0).
TEST(CalendarReadability, EveryDayCellCanBeRead) {
  // These texts cover a plain day, one visit, several visits, a count starting with 1, and a visit
  // before the start date. Together with each row and both focus states they reach the day colours
  // in their combinations.
  for (const char* text : {"12", "12:1", "12:2", "12:11", "3;:1"})
    for (int row = 1; row < HistoryCalendar::Rows; ++row)
      for (const bool focused : {false, true}) {
        const CalendarCellLook look = CalendarCellAppearance(row, 2, QString::fromLatin1(text), focused);
        // The exception is recognised by the colours and not by the row, so a focused Sunday on
        // another background must still reach 4.5.
        const bool sundayOnWhite =
            look.TextColour == CalendarColours::Red && look.Background == CalendarColours::White;
        // The lower bound of 3.9 leaves a little room below the ratio of 4.0 for red on white, so
        // a small rounding difference doesn't fail the test.
        EXPECT_GE(ContrastRatio(look.Background, look.TextColour), sundayOnWhite ? 3.9 : 4.5)
            << text << " in row " << row;
      }
  // Checks the measure itself at its highest value, (1 + 0.05) / (0 + 0.05) = 21. Black comes
  // first here, so the ratio must put the lighter colour on top whatever the order of the
  // arguments.
  EXPECT_NEAR(ContrastRatio(CalendarColours::Black, CalendarColours::White), 21, 1e-9);
}

} // namespace
