// The date box shows dates in the system's short date format.
#include <gtest/gtest.h>

#include "core/config/dateformat.h"
#include "ui/main/dateeditformat.h"

namespace {

// Fixes the separator that replaces the slash in a pattern, so that the expected strings do not
// depend on the system's setting. TearDown keeps the dot from carrying over to other tests.
class DateEditFormatTest : public ::testing::Test {
protected:
  void SetUp() override { SetDateSeparator(QLatin1Char('.')); }
  void TearDown() override { SetDateSeparator(QChar()); }
};

// Case matters to Qt, where MM is the month and mm the minutes, but not in the incoming patterns.
// Letters without a meaning there are quoted so that Qt prints them as they stand.
TEST_F(DateEditFormatTest, ClassLibraryLettersBecomeQtLetters) {
  const struct {
    const char* name;
    QString pattern;
    QString format;
  } cases[] = {
      {"the default", QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy.MM.dd")},
      {"day first, short year", QStringLiteral("d/m/yy"), QStringLiteral("d.M.yy")},
      {"letters in any case", QStringLiteral("DD/MM/YYYY"), QStringLiteral("dd.MM.yyyy")},
      {"month names", QStringLiteral("dd mmm yyyy"), QStringLiteral("dd MMM yyyy")},
      {"quoted text stays text", QStringLiteral("'week of' dd/mm"), QStringLiteral("'week of 'dd.MM")},
      {"other letters are text", QStringLiteral("yyyy-mm-ddTx"), QStringLiteral("yyyy-MM-dd'Tx'")},
      {"a five-letter day is held to the weekday name", QStringLiteral("ddddd"), QStringLiteral("dddd")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateEditFormat(c.pattern), c.format) << c.name;
  }
}

// Compares the two paths with each other, so a change to only one of them shows up here.
TEST_F(DateEditFormatTest, TheBoxShowsTheDateAsTheFormatterDoes) {
  const QDate date(1970, 12, 15);
  EXPECT_EQ(date.toString(DateEditFormat(QStringLiteral("dd/mm/yyyy"))),
            FormatDateTime(QStringLiteral("dd/mm/yyyy"), date.startOfDay()));
}

} // namespace
