// The training information report of one program, read back from its PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QRegularExpression>

#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "core/training/member.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram_gym.h"
#include "platform/datetime.h"
#include "platform/report_paint.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/reports/report_fixtures.h"
#include "ui/training/traininginfo_qrt.h"

namespace {

using namespace reporttests;

// Every set gets its own values: set index s holds 40 + s, 12 - s and 130 + s, so the third set is
// {42, 10, 132} and a row can be traced to its set. `sets` must fit the exercise's set array; the
// tests go up to 15.
std::unique_ptr<Training_Exercise> Strength(const QString& name, int sets, int restTime, bool active = true) {
  auto exercise = std::make_unique<Qel_Training_Exercise>();
  exercise->name = name;
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->timeBetweenSets = static_cast<qint16>(restTime);
  exercise->active = active ? 1 : 0;
  for (int s = 0; s < sets; ++s)
    exercise->sets[s] = {static_cast<qint16>(40 + s), static_cast<qint16>(12 - s),
                         static_cast<qint16>(130 + s)};
  return exercise;
}

// Always active, so when a bike is missing from the report, its kind is the reason and not its
// flag.
std::unique_ptr<Training_Exercise> Bike(const QString& name, int sets) {
  auto exercise = std::make_unique<Monark_Training_Exercise>();
  exercise->name = name;
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->active = 1;
  for (int s = 0; s < sets; ++s)
    exercise->sets[s] = {20, 77, 4, 150};
  return exercise;
}

class TrSpecReport : public ::testing::Test {
protected:
  void SetUp() override {
    UseTestSettings();
    DefinedExercises.clear(); // the program holds only what the test puts in
  }
  void TearDown() override { Settings::RestoreDefaults(); }

  // An `updateTo` of 0 means no update date, which the report prints as NONE. The program carries
  // the sample card's person, so it matches the card the reports are given.
  QelTrProgram Program(platform::TDateTime updateTo) {
    TrProgramData data;
    data.Name = QStringLiteral("Spring program");
    data.UpdateTo = updateTo;
    data.Comments = QStringLiteral("Keep the back straight.");
    return QelTrProgram(SampleCard().PersonID, data, true, nullptr);
  }

  // Prints into the scratch folder and returns the path. A failed print is recorded with EXPECT,
  // since ASSERT cannot be used in a function that returns a value. Two calls with the same name
  // write the same file, so each test passes its own.
  QString PrintToPdf(platform::Report& report, const QString& name) {
    const QString path = QDir(testsupport::folders().scratch).filePath(name + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(platform::printReport(report, printer));
    return path;
  }
};

TEST_F(TrSpecReport, ListsTheSetsOfTheActiveStrengthExercisesWithTheRestTimeOnSetTwo) {
  QelTrProgram program = Program(0);
  program.Exercises().push_back(Strength(QStringLiteral("Leg Press"), 3, 30));
  program.Exercises().push_back(Bike(QStringLiteral("Monark Bike"), 2));
  program.Exercises().push_back(Strength(QStringLiteral("Chest Press"), 2, 42));
  program.Exercises().push_back(Strength(QStringLiteral("Lat Pull"), 4, 60, false));

  TPersonTrSpecQuickReport report(SampleCard(), SamplePerson(), SampleGroup(),
                                  QStringLiteral("Spring program"), program);
  // One row for each set of an active strength exercise: 3 for Leg Press and 2 for Chest Press;
  // the bike and the inactive Lat Pull add none.
  EXPECT_EQ(report.Rows().size(), 5u);
  EXPECT_EQ(report.CountPages(), 1);
  const QString path = PrintToPdf(report, QStringLiteral("training_information"));
  EXPECT_EQ(testsupport::pdfInfo(path).pages, 1);
  const QString text = testsupport::pdfText(path);

  for (const char* expected :
       {"Training Information for Virtanen Matti", "Training Program 'Spring program' (QEL Exercises)",
        "Spring program", "Keep the back straight.", "Leg Press", "Chest Press", "Time b.sets: 30 sec",
        "Time b.sets: 42 sec", "Target HR", "- Page 1 of 1 -"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // The rest time appears once per exercise, not once per set, so two exercises give two.
  EXPECT_EQ(text.count(QStringLiteral("Time b.sets")), 2);
  EXPECT_FALSE(text.contains(QStringLiteral("Monark Bike"))) << "bikes give no row";
  EXPECT_FALSE(text.contains(QStringLiteral("Lat Pull"))) << "inactive exercises give no row";
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Update To\\s+NONE")))) << text.toStdString();
  testsupport::pdfToPng(path, QDir(testsupport::ScreenshotFolder()).filePath("training_information"));
}

TEST_F(TrSpecReport, ShowsTheUpdateDateWhenThereIsOne) {
  const platform::TDateTime updateTo = platform::toTDateTime(QDate(2027, 3, 15));
  QelTrProgram program = Program(updateTo);
  program.Exercises().push_back(Strength(QStringLiteral("Leg Press"), 1, 30));
  TPersonTrSpecQuickReport report(SampleCard(), SamplePerson(), SampleGroup(),
                                  QStringLiteral("Spring program"), program);
  report.CountPages();
  const QString text = testsupport::pdfText(PrintToPdf(report, QStringLiteral("training_information_dated")));
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Update To\\s+NONE")))) << text.toStdString();
  EXPECT_TRUE(text.contains(DateToStr(updateTo))) << text.toStdString();
}

TEST_F(TrSpecReport, EveryRunStartsFromTheFirstRowAndLongProgramsFlowOverColumnsAndPages) {
  QelTrProgram program = Program(0);
  // 40 exercises with 15 sets make 600 rows, too many for one page. Each has more than one set and
  // therefore shows its rest time, which gives the 40 counted at the end.
  for (int n = 1; n <= 40; ++n)
    program.Exercises().push_back(Strength(QStringLiteral("Machine %1").arg(n), 15, 30));
  TPersonTrSpecQuickReport report(SampleCard(), SamplePerson(), SampleGroup(),
                                  QStringLiteral("Spring program"), program);
  const int pages = report.CountPages();
  EXPECT_GT(pages, 1);
  const QString path = PrintToPdf(report, QStringLiteral("training_information_long"));
  // The same report object has already run through its rows for counting. If the print did not
  // start again from the first row, its page count would differ.
  EXPECT_EQ(testsupport::pdfInfo(path).pages, pages) << "the counting run and the print agree";
  const QString text = testsupport::pdfText(path);
  EXPECT_TRUE(text.contains(QStringLiteral("Machine 40"))) << "the last exercise is printed";
  EXPECT_EQ(text.count(QStringLiteral("Time b.sets")), 40);
}

TEST_F(TrSpecReport, TheRowsSwitchTheDetailBandAsEachRowNeeds) {
  QelTrProgram program = Program(0);
  program.Exercises().push_back(Strength(QStringLiteral("Leg Press"), 3, 30));
  TPersonTrSpecQuickReport report(SampleCard(), SamplePerson(), SampleGroup(),
                                  QStringLiteral("Spring program"), program);
  // The report rewrites this one band for each row, so the reference shows the current row and the
  // checks have to come before the next QuickRepNeedData().
  platform::ReportBand& band = report.detailBand();
  // Drives the report by hand as a print run would: QuickRepBeforePrint() goes to the start, and
  // each QuickRepNeedData() fills the band with the next row or returns false after the last one.
  report.QuickRepBeforePrint();
  ASSERT_TRUE(report.QuickRepNeedData());
  // The first set's row carries the exercise name, so it is set off by a top line, a grey ground
  // and larger type.
  EXPECT_TRUE(band.frame.top);
  EXPECT_EQ(band.color, QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(band.element(QStringLiteral("ExerciseQRLabel")).font.pointSizeF(), 10);
  ASSERT_TRUE(report.QuickRepNeedData());
  // The second row has to undo all three, since the band keeps what the first row set.
  EXPECT_FALSE(band.frame.top);
  EXPECT_EQ(band.color, QColor(Qt::white));
  EXPECT_EQ(band.element(QStringLiteral("ExerciseQRLabel")).font.pointSizeF(), 7);
  EXPECT_FALSE(band.frame.bottom);
  ASSERT_TRUE(report.QuickRepNeedData());
  EXPECT_TRUE(band.element(QStringLiteral("ExerciseQRLabel")).text.isEmpty());
  // Third set: 40 + 2 = 42.
  EXPECT_EQ(band.element(QStringLiteral("LoadQRLabel")).text, QStringLiteral("42"));
  EXPECT_TRUE(band.frame.bottom) << "the last set closes the list";
  EXPECT_FALSE(report.QuickRepNeedData());

  // A second run must clear the bottom line that the last row left on the band and begin with Leg
  // Press again.
  report.QuickRepBeforePrint();
  EXPECT_FALSE(band.frame.bottom);
  ASSERT_TRUE(report.QuickRepNeedData());
  EXPECT_EQ(band.element(QStringLiteral("ExerciseQRLabel")).text, QStringLiteral("Leg Press"));
}

// From the editor's side: the member's training program of the given name with
// the member's person, group and card as the database holds them.
class TrSpecReportOfAMember : public trgym::GymFixture {};

TEST_P(TrSpecReportOfAMember, PrintsTheNamedProgramOfTheSpecification) {
  UseTestSettings();
  Member member(trgym::kPerson, true);
  TrSpecification training(member);
  QelTrProgram* program = training.GetProgram(QStringLiteral("Basic"));
  ASSERT_NE(program, nullptr);
  Training_Exercise* legPress = FindExerciseByName(program->Exercises(), QStringLiteral("Leg Press"));
  ASSERT_NE(legPress, nullptr);
  // Changes only the loaded program, without saving. The report is built from the same `training`
  // object and so sees two sets, which give the two rows expected below.
  legPress->numberOfSets = 2;

  TPersonTrSpecQuickReport report(training, QStringLiteral("Basic"));
  EXPECT_EQ(report.title, QStringLiteral("Training Information for Lahtinen Aino"));
  EXPECT_EQ(report.AdditionalTitleQRLabel().text, QStringLiteral("Training Program 'Basic' (QEL Exercises)"));
  ASSERT_EQ(report.Rows().size(), 2u);
  EXPECT_EQ(report.Rows()[0].exerciseText, QStringLiteral("Leg Press"));
  EXPECT_EQ(report.titleBand().element(QStringLiteral("GroupNameQRLabel")).text, QStringLiteral("Mornings"));

  // An unknown name is an error, not an empty report.
  EXPECT_THROW(TPersonTrSpecQuickReport(training, QStringLiteral("No such program")), std::invalid_argument);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrSpecReportOfAMember);

} // namespace
