// The tab-separated export of a program and its atomic write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/training/trprogramexport.h"
#include "support/test_env.h"
#include "trprogram_lists.h"

namespace {

using namespace trlists;

// The list helpers derive the values from the set number: strength set n has load 10+n,
// repetitions 8+n and heart rate 120+n, so set 2 reads 12, 10, 122. A bike line has one column
// more than a strength line. "No sets" yields no line because it has no sets, "Lat Pull" because
// it is inactive.
TEST(TabSeparatedProgramText, OneLinePerSetOfEachActiveExerciseInListOrder) {
  const TrExerciseList exercises =
      List(Strength("Leg Press", 2), Bike("Bike", 1), Strength("No sets", 0), Strength("Lat Pull", 1, false));
  EXPECT_EQ(TabSeparatedProgramText(exercises), QStringLiteral("Leg Press\t1\t11\t9\t121\n"
                                                               "Leg Press\t2\t12\t10\t122\n"
                                                               "Bike\t1\t5\t61\t30\t131\n"));
}

// The tab and the line break in the name each become one space; left as they are, they would add a
// column and split the line.
TEST(TabSeparatedProgramText, ANameWithTabsOrLineBreaksKeepsTheColumns) {
  const TrExerciseList exercises = List(Strength("Leg\tPress\nwide", 1));
  EXPECT_EQ(TabSeparatedProgramText(exercises), QStringLiteral("Leg Press wide\t1\t11\t9\t121\n"));
}

TEST(TabSeparatedProgramText, AProgramWithoutSetsIsEmpty) {
  EXPECT_TRUE(TabSeparatedProgramText(List(Strength("Leg Press", 0), Bike("Bike", 0))).isEmpty());
}

// The placeholder text makes a file that cannot be opened fail the comparison instead of passing
// as an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(ExportTabSeparatedProgram, ReplacesTheFileWithTheWholeExport) {
  const QString path = QDir(testsupport::folders().scratch).filePath("export.txt");
  {
    // The inner block closes the old file before the export starts. Its text is longer than the
    // new export, so any remainder of it would show up in the comparison.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer export that must be gone afterwards\n");
  }
  const TrExerciseList exercises = List(Strength("Kniebeuge ä", 1));
  QString error;
  ASSERT_TRUE(ExportTabSeparatedProgram(exercises, path, error)) << error.toStdString();
  EXPECT_EQ(ReadAll(path), QStringLiteral("Kniebeuge ä\t1\t11\t9\t121\n").toUtf8());
  EXPECT_TRUE(error.isEmpty());
}

struct FailureCase {
  const char* name;
  // A function rather than a finished path, because the parameters are created when the tests are
  // registered, while the scratch folder is asked for inside the running test.
  QString (*path)(const QString& scratch);
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ExportFailure : public ::testing::TestWithParam<FailureCase> {};

// The last check wants no files at all in the scratch folder, so it must hold none when the test
// starts. Folders are not listed by QDir::Files, hence "folder.txt" does not disturb it.
TEST_P(ExportFailure, IsReportedAndLeavesNoFile) {
  const QString scratch = testsupport::folders().scratch;
  const QString path = GetParam().path(scratch);
  QString error;
  EXPECT_FALSE(ExportTabSeparatedProgram(List(Strength("Leg Press", 1)), path, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo(path).isFile());
  // No half-written temporary is left beside it either.
  EXPECT_EQ(QDir(scratch).entryList(QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Paths, ExportFailure,
                         ::testing::Values(FailureCase{"missing_folder",
                                                       [](const QString& scratch) {
                                                         return QDir(scratch).filePath("no/such/export.txt");
                                                       }},
                                           FailureCase{"path_is_a_folder",
                                                       [](const QString& scratch) {
                                                         // The folder occupies the very name the export wants
                                                         // to write to.
                                                         QDir(scratch).mkdir("folder.txt");
                                                         return QDir(scratch).filePath("folder.txt");
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
