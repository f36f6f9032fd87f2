/*
 * Lays out and feeds the printed report of one training program. On construction the bands are
 * built once, the program's texts go into elements found by name, and the exercises are turned
 * into rows_. A print run then starts with the beforePrint callback, which rewinds next_, and goes
 * on with needData, which puts one row at a time into the same detail band until the rows run out.
 * The element names tie the steps together: a name changed in the layout must be changed where the
 * texts are filled in.
 */
#include "ui/training/traininginfo_qrt.h"

#include <stdexcept>

#include "core/config/dateformat.h"
#include "core/config/strtable.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"

using platform::ElementKind;
using platform::ReportBand;
using platform::ReportElement;

namespace {

constexpr double ProgramBlockTop = TPersonBasedQuickReport::PersonBlockHeight;
// The comments box ends 32 below the block's top (6 + 26) and the closing rule lies at 39 (42 -
// 3), so a taller box needs a larger value here.
constexpr double ProgramBlockHeight = 42;
constexpr QColor FirstSetColour(0xE0, 0xE0, 0xE0);

// One printed column: the label is the detail element's name and also the key by which
// QuickRepNeedData finds it again. The columns must not overlap: Exercise runs from 1 to 41 and
// Set starts at 42.
struct Column {
  const char* header;
  const char* label;
  double left;
  double width;
};

// Exercise, set, load, repetitions and target heart rate across one page column.
constexpr Column Columns[] = {{"Exercise", "ExerciseQRLabel", 1, 40},
                              {"Set", "SetQRLabel", 42, 9},
                              {"Kg", "LoadQRLabel", 52, 10},
                              {"Reps", "RepsQRLabel", 63, 10},
                              {"Target HR", "TargetHRQRLabel", 74, 15}};

// The fallback is static because a reference to it is returned; a member without personal data is
// thus printed with a default-constructed record.
const QELDB::PersonInfo& PersonOf(Member& member) {
  static const QELDB::PersonInfo none;
  const QELDB::PersonInfo* person = member.GetPersonInfo();
  return person != nullptr ? *person : none;
}

const QELDB::GroupInfo& GroupOf(Member& member) {
  static const QELDB::GroupInfo none;
  const QELDB::GroupInfo* group = member.GetGroupInfo();
  return group != nullptr ? *group : none;
}

// Unlike the person and the group, a program that is not found has no fallback: the exception
// leaves the constructor before any band is built.
const QelTrProgram& ProgramOf(const TrSpecification& training, const QString& name) {
  const QelTrProgram* program = training.GetProgram(name);
  if (program == nullptr)
    throw std::invalid_argument("no training program of that name");
  return *program;
}

} // namespace

TPersonTrSpecQuickReport::TPersonTrSpecQuickReport(TrSpecification& training, const QString& programName)
    : TPersonTrSpecQuickReport(training.GetMember().GetCard(), PersonOf(training.GetMember()),
                               GroupOf(training.GetMember()), training.CurrentProgramName(),
                               ProgramOf(training, programName)) {}

TPersonTrSpecQuickReport::TPersonTrSpecQuickReport(const MemberCard& card, const QELDB::PersonInfo& person,
                                                   const QELDB::GroupInfo& group,
                                                   const QString& currentProgramName,
                                                   const QelTrProgram& program)
    : TPersonBasedQuickReport(card, person, group, currentProgramName) {
  // The bands come first, since fillProgram looks up elements that buildBands adds. The callbacks
  // capture this, so the report has to stay at its address for as long as they may be called.
  buildBands();
  fillProgram(person, program);
  beforePrint = [this] { QuickRepBeforePrint(); };
  needData = [this] { return QuickRepNeedData(); };
}

void TPersonTrSpecQuickReport::buildBands() {
  ReportBand& title = titleBand();
  title.height = ProgramBlockTop + ProgramBlockHeight;
  const double top = ProgramBlockTop;
  title.addLabel(QString(), QRectF(0, top, 80, 7), QStringLiteral("Training Program"), ReportFont(12, true));
  title.addLabel(QString(), QRectF(0, top + 8, 22, 5), QStringLiteral("Name ......"), ReportFont(10));
  title.addLabel(QStringLiteral("TrProgramNameQRLabel"), QRectF(24, top + 8, 100, 5), QString(),
                 ReportFont(10, true));
  title.addLabel(QString(), QRectF(0, top + 13, 22, 5), QStringLiteral("Update To"), ReportFont(10));
  title.addLabel(QStringLiteral("UpDateToQRLabel"), QRectF(24, top + 13, 60, 5), QString(),
                 ReportFont(10, true));
  title.addLabel(QString(), QRectF(142, top, 135, 5),
                 QStringLiteral("Supervisor's Comments on Training Program:"), ReportFont(10));
  ReportElement& comments = title.add(ElementKind::Memo, QStringLiteral("SupervisorsCommentsQRMemo"),
                                      QRectF(142, top + 6, 135, 26));
  comments.font = ReportFont(9);
  comments.frame = platform::ReportFrame{true, true, true, true, 0, Qt::black};
  title.add(ElementKind::HorizontalLine, QStringLiteral("TrProgramQRShape"),
            QRectF(0, top + ProgramBlockHeight - 3, pageWidth(), 1));

  ReportBand& header = columnHeaderBand();
  header.height = 6;
  header.frame.bottom = true;
  ReportBand& detail = detailBand();
  detail.height = 5;
  for (const Column& column : Columns) {
    const QString label = QString::fromLatin1(column.label);
    // The last 7 characters, "QRLabel", are cut off, so "SetQRLabel" gives the header name
    // "SetHeader". A label in Columns therefore has to end that way.
    ReportElement& head = header.addLabel(label.chopped(7) + QStringLiteral("Header"),
                                          QRectF(column.left, 0.5, column.width, 5),
                                          QString::fromLatin1(column.header), ReportFont(8, true));
    ReportElement& cell =
        detail.addLabel(label, QRectF(column.left, 0.5, column.width, 4.5), QString(), ReportFont(8));
    if (label != QLatin1String("ExerciseQRLabel")) {
      head.alignment = Qt::AlignHCenter;
      cell.alignment = Qt::AlignHCenter;
    }
  }
  detail.element(QStringLiteral("ExerciseQRLabel")).stretch = true;
}

void TPersonTrSpecQuickReport::fillProgram(const QELDB::PersonInfo& person, const QelTrProgram& program) {
  const TrProgramData& data = program.Data();
  ReportBand& band = titleBand();
  band.element(QStringLiteral("TrProgramNameQRLabel")).text = data.Name;
  // An UpdateTo of 0 means that no update date is set, so a text from the string table stands in
  // for it.
  band.element(QStringLiteral("UpDateToQRLabel")).text =
      data.UpdateTo == 0 ? LoadStr(10081) : DateToStr(data.UpdateTo);
  band.element(QStringLiteral("SupervisorsCommentsQRMemo")).text = data.Comments;
  title = LoadStr(10048) + person.LastName + QLatin1Char(' ') + person.FirstName;
  AdditionalTitleQRLabel().text = LoadStr(10198) + QStringLiteral(" '") + data.Name + QStringLiteral("' (") +
                                  LoadStr(10216) + QLatin1Char(')');
  // The rows are worked out here once; QuickRepNeedData reads rows_ and does not go back to the
  // program.
  rows_ = TrSpecRows(program.Exercises());
}

void TPersonTrSpecQuickReport::QuickRepBeforePrint() {
  // Without the rewind a second run over the same report would find next_ at the end and print no
  // rows.
  next_ = 0;
  detailBand().frame.bottom = false;
}

// Returns true with the band filled for one row, or false once the rows are used up. With three
// rows the first three calls return true and the fourth false; an empty list gives false at once.
bool TPersonTrSpecQuickReport::QuickRepNeedData() {
  if (next_ >= rows_.size())
    return false;
  const TrSpecRow& row = rows_[next_++];
  ReportBand& band = detailBand();
  ReportElement& exercise = band.element(QStringLiteral("ExerciseQRLabel"));
  exercise.text = row.exerciseText;
  // The band is reused, so its frame, colour and font are set for both outcomes; otherwise a row
  // would keep the look of the one before. An exercise name row gets a line above, the grey ground
  // and size 10, a rest time row size 7, and other rows size 8.
  band.frame.top = row.label == TrSpecRow::Label::ExerciseName;
  band.frame.bottom = row.bottomLine;
  band.color = row.label == TrSpecRow::Label::ExerciseName ? FirstSetColour : QColor(Qt::white);
  exercise.font = ReportFont(row.label == TrSpecRow::Label::TimeBetweenSets
                                 ? 7
                                 : (row.label == TrSpecRow::Label::ExerciseName ? 10 : 8));
  band.element(QStringLiteral("SetQRLabel")).text = QString::number(row.set);
  band.element(QStringLiteral("LoadQRLabel")).text = QString::number(row.load);
  band.element(QStringLiteral("RepsQRLabel")).text = QString::number(row.repetitions);
  band.element(QStringLiteral("TargetHRQRLabel")).text = QString::number(row.targetHeartRate);
  return true;
}
