// One PDF per report base, read back with poppler's tools; PNG pictures of
// their pages for people to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>

#include "platform/report_paint.h"
#include "report_fixtures.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"

namespace {

using namespace reporttests;

// Prints a report through a PDF QPrinter into the scratch folder, then reads the file back to
// check page count, page size, footers and key texts. Each case supplies a factory and its
// expected values, and the single parameterized test builds the report, prints it, inspects the
// PDF and finally renders its pages as PNG. The settings are globals, so the test sets them before
// it calls the factory.
struct BasePdfCase {
  const char* name;
  // A factory rather than a finished report, so that construction happens inside the test, after
  // the settings are in place.
  std::function<std::unique_ptr<platform::Report>()> make;
  int pages;
  QSizeF points;
  QStringList texts; // on the first page
};

void PrintTo(const BasePdfCase& c, std::ostream* os) { *os << c.name; }

class BasePdf : public ::testing::TestWithParam<BasePdfCase> {};

TEST_P(BasePdf, PrintsItsPagesWithFootersAndKeyTexts) {
  const BasePdfCase& c = GetParam();
  UseTestSettings(QString());
  std::unique_ptr<platform::Report> report = c.make();
  const QString path = QDir(testsupport::folders().scratch).filePath(QString::fromLatin1(c.name) + ".pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(platform::printReport(*report, printer));

  const testsupport::PdfInfo info = testsupport::pdfInfo(path);
  EXPECT_EQ(info.pages, c.pages);
  // A4 is 210 x 297 mm, about 595.28 x 841.89 points, so a tolerance of 1 absorbs the rounding in
  // the expected 595 and 842.
  EXPECT_NEAR(info.pageSizePoints.width(), c.points.width(), 1);
  EXPECT_NEAR(info.pageSizePoints.height(), c.points.height(), 1);
  // The extracted text has a form feed between pages. Reading with value() gives an empty string
  // for an absent page, so a short PDF fails the expectations instead of indexing out of range.
  const QStringList pages = testsupport::pdfText(path).split(QLatin1Char('\f'));
  for (int n = 1; n <= c.pages; ++n) {
    EXPECT_TRUE(pages.value(n - 1).contains(QStringLiteral("- Page %1 of %2 -").arg(n).arg(c.pages)))
        << pages.value(n - 1).toStdString();
  }
  for (const QString& text : c.texts) {
    EXPECT_TRUE(pages.value(0).contains(text)) << text.toStdString();
  }
  EXPECT_FALSE(pages.join(QString()).contains("Phone:")) << "no company phone is set";
  testsupport::pdfToPng(path, QDir(testsupport::ScreenshotFolder()).filePath(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, BasePdf,
    ::testing::Values(
        BasePdfCase{"report_base_portrait",
                    [] { return std::make_unique<RowsQuickReport>(RowsQuickReport::RowsForPages(3)); },
                    3,
                    QSizeF(595, 842),
                    {"QEL Trevola", "ver. 2.4.0", "Kuntokeskus Hiki Oy", "Visits of the Group",
                     "Printed by:", "Day 1"}},
        BasePdfCase{"report_person_based_landscape",
                    [] {
                      // 120 rows at three sets per exercise give Chest press 1 to 40.
                      return std::make_unique<SetsQuickReport>(SampleCard(), SamplePerson(), SampleGroup(),
                                                               120);
                    },
                    2,
                    QSizeF(842, 595),
                    {"Person Information", "Virtanen Matti", "public", "NONE", QStringLiteral("08\u00F720"),
                     "Morning group", "Chest press 1", "Training Information for Virtanen Matti"}}),
    [](const ::testing::TestParamInfo<BasePdfCase>& info) { return std::string(info.param.name); });

} // namespace
