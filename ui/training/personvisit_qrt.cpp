/*
 * Turns one visit into a printable report: a title band with log times, comments and rating
 * counts, then one detail row for each planned strength set. The constructor lays out the bands,
 * gathers all rows as ready text, fits the column type to them and fills the title. While
 * printing, beforePrint rewinds the row cursor and needData loads one row at a time into the
 * single detail band until it returns false. Labels are found again by name, so the names given
 * while building must match those used while filling.
 */
#include "ui/training/personvisit_qrt.h"

#include "core/card/performancerating.h"
#include "core/config/strtable.h"
#include "core/training/personvisit.h"
#include "platform/report_page.h"
#include "ui/training/visitresults.h"

using platform::ElementKind;
using platform::ReportBand;
using platform::ReportElement;

namespace {

// Used both as the band colour of an exercise's first row and as the background of its rating
// icon, so that the icon blends into the shaded row.
const QColor FirstRowColour(0xE0, 0xE0, 0xE0);
// Vertical offset of everything this report adds to the title band, which keeps it below the
// person block of the base report.
constexpr double BlockTop = TPersonBasedQuickReport::PersonBlockHeight;
constexpr double Line = 5;

// Returns a copy, and a default PersonInfo when the visit has none, so the base report can be
// constructed without a null check.
QELDB::PersonInfo PersonOf(PersonVisit& visit) {
  const QELDB::PersonInfo* person = visit.GetPersonInfo();
  return person != nullptr ? *person : QELDB::PersonInfo{};
}

QELDB::GroupInfo GroupOf(PersonVisit& visit) {
  const QELDB::GroupInfo* group = visit.GetGroupInfo();
  return group != nullptr ? *group : QELDB::GroupInfo{};
}

// An empty `done` means that no result exists and prints a dash, which differs from a result of
// zero: 10 planned gives "10 / 8", "10 / 0" or "10 / -".
QString PlannedAndDone(int planned, const std::optional<int>& done) {
  return QString::number(planned) + QStringLiteral(" / ") +
         (done ? QString::number(*done) : QStringLiteral("-"));
}

} // namespace

// Goes by the plan: each planned set gives one row, in the order of QelPairs. With 3 sets planned
// and 2 performed, rows 1 and 2 show both values and row 3 shows dashes; with 2 planned and 3
// performed, the third performed set gets no row. A pair without a planned exercise is skipped.
std::vector<VisitReportRow> VisitReportRows(const PersonVisit& visit) {
  std::vector<VisitReportRow> rows;
  for (const auto& pair : visit.QelPairs()) {
    if (pair.planned == nullptr)
      continue;
    const Qel_Training_Exercise& planned = *pair.planned;
    const Qel_Performed_Exercise* performed = pair.performed;
    const int sets = HeldSetCount(planned.numberOfSets);
    // Zero when nothing was performed, so the test `k < done` below also guarantees that
    // `performed` is not null where it is dereferenced.
    const int done = performed != nullptr ? HeldSetCount(performed->numberOfSets) : 0;
    const int rating = performed != nullptr ? RatePerformedExercise(planned, performed) : NotPerformed;
    for (int k = 0; k < sets; ++k) {
      const QelSet& set = planned.sets[static_cast<std::size_t>(k)];
      VisitReportRow row;
      row.firstOfExercise = k == 0;
      row.exerciseName = k == 0 ? planned.name : QString();
      // The rating belongs to the whole exercise and is repeated in each of its rows, though only
      // the first row prints it as an icon.
      row.exerciseRating = rating;
      row.setNumber = k + 1;
      if (k < done) {
        const Qel_Performed_Exercise_Set& result = performed->sets[static_cast<std::size_t>(k)];
        row.load = PlannedAndDone(set.load, int(result.load));
        row.reps = PlannedAndDone(set.repetitions, int(result.repetitions));
        row.heartRate = QString::number(set.targetHeartRate) + QStringLiteral(" / ") +
                        QString::number(result.avgHeartRate) + QStringLiteral(" / ") +
                        QString::number(result.maxHeartRate);
      } else {
        row.load = PlannedAndDone(set.load, std::nullopt);
        row.reps = PlannedAndDone(set.repetitions, std::nullopt);
        row.heartRate = QString::number(set.targetHeartRate) + QStringLiteral(" / - / -");
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// The order of calls matters: FitResultColumns needs both the detail labels and the filled rows_,
// and FillTitle looks up labels that BuildTitle created. The two callbacks capture `this`, so they
// work on this very object and must not be called after it is gone.
TPersonVisitQuickReport::TPersonVisitQuickReport(PersonVisit& visit, const VisitReportChoices& choices,
                                                 const QString& currentProgramName)
    : TPersonBasedQuickReport(visit.Card(), PersonOf(visit), GroupOf(visit), currentProgramName) {
  BuildTitle();
  BuildResultBands();
  rows_ = VisitReportRows(visit);
  FitResultColumns();
  beforePrint = [this] { QuickRepBeforePrint(); };
  needData = [this] { return QuickRepNeedData(); };
  FillTitle(visit, choices);
}

// Creates the fixed captions and the empty or placeholder value labels; FillTitle later sets the
// values. Three blocks stand side by side: log times from 0, comments from 88 and statistics from
// 185.
void TPersonVisitQuickReport::BuildTitle() {
  ReportBand& band = titleBand();
  // The last line, the list heading, starts 32 below BlockTop and is 6 high, so it ends at 38 and
  // leaves 6 free above the column header.
  band.height = BlockTop + 44;
  band.addLabel(QStringLiteral("VisitQRLabel"), QRectF(0, BlockTop, 80, 7), QStringLiteral("Visit XXX"),
                ReportFont(12, true));
  const struct {
    const char* caption;
    const char* name;
  } log[] = {{"Logged in", "LoggedinQRLabel"},
             {"Logged out", "LoggedoutQRLabel"},
             {"Visit Time", "VisitTimeQRLabel"},
             {"Time Out ..", "TimeOutQRLabel"}};
  for (int i = 0; i < 4; ++i) {
    // Lines start 8 below BlockTop, under the block's heading, and follow at 5 each; the fourth (i
    // = 3) covers 23 to 28.
    const double top = BlockTop + 8 + i * Line;
    band.addLabel(QString(), QRectF(0, top, 24, Line), QString::fromLatin1(log[i].caption), ReportFont(10))
        .shrinkToFit = true;
    band.addLabel(QString(), QRectF(24, top, 3, Line), QStringLiteral(":"), ReportFont(10));
    band.addLabel(QString::fromLatin1(log[i].name), QRectF(27, top, 55, Line), QString(),
                  ReportFont(10, true));
  }
  band.addLabel(QString(), QRectF(88, BlockTop + 8, 60, Line), QStringLiteral("Visit's Comments:"),
                ReportFont(10));
  ReportElement& comments =
      band.add(ElementKind::Memo, QStringLiteral("VisitsCommentsQRMemo"), QRectF(88, BlockTop + 13, 85, 16));
  comments.font = ReportFont(9);
  comments.frame = platform::ReportFrame{true, true, true, true, 0, Qt::black};

  band.addLabel(QString(), QRectF(185, BlockTop, 70, 7), QStringLiteral("Exercises Statistics"),
                ReportFont(10, true));
  const struct {
    const char* caption;
    const char* name;
    const char* image;
    int code;
  } counts[] = {{"Overperformed ..", "OverPerformedQRLabel", "I_3QRImage", Overperformed},
                {"Fullperformed ...", "FullperformedQRLabel", "I_2QRImage", Fullperformed},
                {"Underperformed", "UnderPerformedQRLabel", "I_1QRImage", Underperformed},
                {"Not performed ..", "NotperformedQRLabel", "I_0QRImage", NotPerformed}};
  // Each line holds icon, caption, colon and count from left to right. The caption ends at 220.5,
  // just before the colon at 221.
  for (int i = 0; i < 4; ++i) {
    const double top = BlockTop + 8 + i * Line;
    ReportElement& icon =
        band.add(ElementKind::Image, QString::fromLatin1(counts[i].image), QRectF(185, top + 0.5, 4, 4));
    icon.image = RatingIcon(counts[i].code, Qt::white);
    // The dotted captions keep clear of their colons in any font.
    band.addLabel(QString(), QRectF(191, top, 29.5, Line), QString::fromLatin1(counts[i].caption),
                  ReportFont(10))
        .shrinkToFit = true;
    band.addLabel(QString(), QRectF(221, top, 3, Line), QStringLiteral(":"), ReportFont(10));
    band.addLabel(QString::fromLatin1(counts[i].name), QRectF(224, top, 15, Line), QStringLiteral("0"),
                  ReportFont(10, true));
  }
  band.addLabel(QStringLiteral("VisitResultsListQRLabel"), QRectF(0, BlockTop + 32, 60, 6),
                QStringLiteral("List of Visit Results"), ReportFont(10, true));
  band.addLabel(QStringLiteral("OrderQRLabel"), QRectF(62, BlockTop + 32, 60, 6), QString(),
                ReportFont(9, false, true));
}

namespace {

// The result columns across one page column: left edge and width (mm), a gap between each two.
struct ResultColumn {
  const char* label;
  double left;
  double width;
};
// Edges to keep when changing a width: Set ends at 39 and Load starts at 40.5, Load ends at 55 and
// Reps starts at 56.5, Reps ends at 69 and HR starts at 70.5. HR ends at 90.
constexpr ResultColumn SetColumn{"SetNoQRLabel", 33.5, 5.5};
constexpr ResultColumn LoadColumn{"LoadQRLabel", 40.5, 14.5};
constexpr ResultColumn RepsColumn{"RepsQRLabel", 56.5, 12.5};
constexpr ResultColumn HRColumn{"HRQRLabel", 70.5, 19.5};
constexpr double NameWidth = 27;

} // namespace

void TPersonVisitQuickReport::BuildResultBands() {
  ReportBand& header = columnHeaderBand();
  header.height = 10;
  header.frame.bottom = true;
  // Every text keeps to its own column: one wider than its column is set in smaller type.
  auto headed = [&header](const char* top, const char* bottom, double left, double width) {
    header.addLabel(QString(), QRectF(left, 0.3, width, 4.5), QString::fromLatin1(top), ReportFont(8, true))
        .shrinkToFit = true;
    if (bottom != nullptr)
      header.addLabel(QString(), QRectF(left, 4.8, width, 4.5), QString::fromLatin1(bottom), ReportFont(7))
          .shrinkToFit = true;
  };
  headed("Exercise", nullptr, 1, NameWidth);
  headed("Set", "No", SetColumn.left, SetColumn.width);
  headed("Load [kg]", "Set / Perf", LoadColumn.left, LoadColumn.width);
  headed("Reps", "Set / Perf", RepsColumn.left, RepsColumn.width);
  headed("HR [bpm]", "Target / Avr / Max", HRColumn.left, HRColumn.width);

  ReportBand& detail = detailBand();
  detail.height = 5;
  detail
      .addLabel(QStringLiteral("ExerciseNameQRLabel"), QRectF(1, 0.3, NameWidth, 4.5), QString(),
                ReportFont(10))
      .shrinkToFit = true;
  // The rating icon sits between name and set number: the name ends at 28, the icon covers 28.6 to
  // 32.4, and the Set column starts at 33.5.
  detail.add(ElementKind::Image, QStringLiteral("ExercClassQRImage"),
             QRectF(1 + NameWidth + 0.6, 0.6, 3.8, 3.8));
  for (const ResultColumn& column : {SetColumn, LoadColumn, RepsColumn, HRColumn})
    detail
        .addLabel(QString::fromLatin1(column.label), QRectF(column.left, 0.5, column.width, 4.5), QString(),
                  ReportFont(8))
        .shrinkToFit = true;
}

// One detail band serves all rows, so a font set here once holds for the whole column. It must run
// after rows_ is filled, because the size is chosen from all the values of a column.
void TPersonVisitQuickReport::FitResultColumns() {
  // A column of values too wide for it gets smaller type, the same for all its rows.
  QStringList sets, loads, reps, heartRates;
  for (const VisitReportRow& row : rows_) {
    sets.append(QString::number(row.setNumber));
    loads.append(row.load);
    reps.append(row.reps);
    heartRates.append(row.heartRate);
  }
  for (const auto& [column, values] : {std::pair{SetColumn, sets}, std::pair{LoadColumn, loads},
                                       std::pair{RepsColumn, reps}, std::pair{HRColumn, heartRates}}) {
    ReportElement& label = detailBand().element(QString::fromLatin1(column.label));
    label.font =
        platform::reference::fittingFont(label.font, values, label.rect.width(), label.minimumPoints);
  }
}

// Replaces the placeholders of BuildTitle and sets loggedOut_, which QuickRepNeedData checks
// before it delivers rows.
void TPersonVisitQuickReport::FillTitle(const PersonVisit& visit, const VisitReportChoices& choices) {
  const VisitData& data = visit.Visit();
  title =
      LoadStr(10117) + QLatin1Char(' ') + QString::number(data.VisitID) + QLatin1Char(' ') + LoadStr(10131);
  ReportBand& band = titleBand();
  band.element(QStringLiteral("VisitQRLabel")).text =
      LoadStr(10117) + QLatin1Char(' ') + QString::number(data.VisitID);
  AdditionalTitleQRLabel().text.clear();
  const VisitInfoTexts texts = MakeVisitInfoTexts(data);
  band.element(QStringLiteral("LoggedinQRLabel")).text = texts.login;
  band.element(QStringLiteral("VisitsCommentsQRMemo")).text = texts.comments;
  band.element(QStringLiteral("LoggedoutQRLabel")).text = texts.logout;
  band.element(QStringLiteral("VisitTimeQRLabel")).text = texts.visitTime;
  band.element(QStringLiteral("TimeOutQRLabel")).text = texts.timeOut;
  // Indexed by rating code, like choices.ratingCounts, so this order must follow the codes and not
  // the order of the lines on the page.
  const char* countLabels[] = {"NotperformedQRLabel", "UnderPerformedQRLabel", "FullperformedQRLabel",
                               "OverPerformedQRLabel"};
  // A Logout of zero marks a visit still in progress. Its counts print as "?", and the result list
  // is hidden.
  loggedOut_ = data.Logout != 0;
  if (!loggedOut_) {
    for (const char* name : countLabels)
      band.element(QString::fromLatin1(name)).text = QStringLiteral("?");
    HideResultsList();
    return;
  }
  // Counted by the window over the same pairs; a visit without strength exercises counts zeros.
  for (int code = 0; code < 4; ++code)
    band.element(QString::fromLatin1(countLabels[code])).text =
        QString::number(choices.ratingCounts[static_cast<std::size_t>(code)]);
  // Only a caption for the reader; the rows themselves keep the order in which QelPairs gave them.
  band.element(QStringLiteral("OrderQRLabel")).text = choices.sortChoice;
  if (visit.QelPairs().empty())
    HideResultsList();
}

// Disables the list heading, the order text and both result bands, while the rest of the title
// still prints.
void TPersonVisitQuickReport::HideResultsList() {
  titleBand().element(QStringLiteral("VisitResultsListQRLabel")).enabled = false;
  titleBand().element(QStringLiteral("OrderQRLabel")).enabled = false;
  columnHeaderBand().enabled = false;
  detailBand().enabled = false;
}

void TPersonVisitQuickReport::QuickRepBeforePrint() {
  // Every run starts again at the first row, so the same report object can be previewed and then
  // printed.
  next_ = 0;
  detailBand().frame.bottom = false;
}

// Loads the next row into the detail band and returns true, or returns false when no row is left
// or the visit is not logged out. It reads only rows_, not the visit.
bool TPersonVisitQuickReport::QuickRepNeedData() {
  if (!loggedOut_ || next_ >= rows_.size())
    return false;
  const VisitReportRow& row = rows_[next_++];
  ReportBand& band = detailBand();
  ReportElement& name = band.element(QStringLiteral("ExerciseNameQRLabel"));
  ReportElement& picture = band.element(QStringLiteral("ExercClassQRImage"));
  // The band keeps its state from the previous row, so colour, top frame and visibility are set
  // anew for each one. Later sets of an exercise leave the old name and icon in place but
  // disabled, on white and without a line above.
  band.color = Qt::white;
  name.enabled = row.firstOfExercise;
  picture.enabled = row.firstOfExercise;
  band.frame.top = row.firstOfExercise;
  if (row.firstOfExercise) {
    name.text = row.exerciseName;
    name.font = ReportFont(10);
    band.color = FirstRowColour;
    picture.image = RatingIcon(row.exerciseRating, FirstRowColour);
  }
  band.element(QStringLiteral("SetNoQRLabel")).text = QString::number(row.setNumber);
  band.element(QStringLiteral("LoadQRLabel")).text = row.load;
  band.element(QStringLiteral("RepsQRLabel")).text = row.reps;
  band.element(QStringLiteral("HRQRLabel")).text = row.heartRate;
  return true;
}
