/*
 * Prints small generated reports to PDF files in the scratch folder and reads them back to compare
 * page count, page size and text with the layout. ListReport supplies rows through its callbacks,
 * layout() turns them into a PageModel, and printPages() sends that model to a QPrinter set to PDF
 * output. countPages() has to run before layout() where footers are checked, because it supplies
 * the page total. The last test covers the printer object that callers share.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QPrinter>

#include "platform/report.h"
#include "platform/report_paint.h"
#include "platform/report_printer.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace {

using platform::Report;
using platform::ReportBand;
using platform::ReportPageSetup;

// Rows "entry 1" ... over as many pages as they need, with the counted footer.
class ListReport : public Report {
public:
  // The callbacks capture this, so the report must stay at its address. Labels added with an empty
  // QString get their text from them.
  ListReport(int rows, const ReportPageSetup& setup) : Report(setup), rows_(rows) {
    QFont font("Arial");
    font.setPointSizeF(10);
    pageHeaderBand().height = 12;
    pageHeaderBand().addLabel("Heading", QRectF(0, 0, 120, 8), "Entries of the list", font);
    columnHeaderBand().height = 6;
    columnHeaderBand().addLabel("ColumnTitle", QRectF(1, 0, 40, 6), "Entry", font);
    detailBand().height = 6;
    detailBand().addLabel("Entry", QRectF(1, 0, 40, 6), QString(), font);
    pageFooterBand().height = 8;
    pageFooterBand().addLabel("Footer", QRectF(0, 1, pageWidth(), 6), QString(), font).alignment =
        Qt::AlignHCenter;
    pageFooterBand().beforePrint = [this](ReportBand& band) {
      band.element("Footer").text = QStringLiteral("- Page %1 of %2 -").arg(pageNumber()).arg(pageTotal());
      return true;
    };
    // Counting and laying out both pull the rows from the start. Without this rewind the run after
    // countPages() would find next_ == rows_ and lay out no entries.
    beforePrint = [this] { next_ = 0; };
    needData = [this] {
      if (next_ == rows_) {
        return false;
      }
      detailBand().element("Entry").text = QStringLiteral("entry %1").arg(++next_);
      return true;
    };
  }

private:
  int rows_;
  int next_ = 0;
};

struct PdfCase {
  const char* name;
  QPageLayout::Orientation orientation;
  int columns;
  int rows;
  int pages;
  QSizeF points; // A4 as pdfinfo gives it
};

void PrintTo(const PdfCase& c, std::ostream* os) { *os << c.name; }

class ReportPdf : public ::testing::TestWithParam<PdfCase> {};

TEST_P(ReportPdf, PrintsTheLaidOutPages) {
  const PdfCase& c = GetParam();
  ReportPageSetup setup;
  setup.orientation = c.orientation;
  setup.columns = c.columns;
  setup.columnSpace = 3;
  ListReport report(c.rows, setup);
  // Also stores the total that the footers read through pageTotal(), so layout() must come after
  // it.
  ASSERT_EQ(report.countPages(), c.pages);
  const platform::PageModel model = report.layout();

  const QString path = QDir(testsupport::folders().scratch).filePath("report.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(platform::printPages(model, printer));

  const testsupport::PdfInfo info = testsupport::pdfInfo(path);
  EXPECT_EQ(info.pages, c.pages);
  EXPECT_NEAR(info.pageSizePoints.width(), c.points.width(), 1);
  EXPECT_NEAR(info.pageSizePoints.height(), c.points.height(), 1);
  const QStringList pages = testsupport::pdfText(path).split(QLatin1Char('\f'));
  for (int n = 1; n <= c.pages; ++n) {
    // value() gives an empty string for a page that is not there, so a short file fails the
    // expectations instead of indexing past the list.
    const QString page = pages.value(n - 1);
    EXPECT_TRUE(page.contains(QStringLiteral("- Page %1 of %2 -").arg(n).arg(c.pages))) << page.toStdString();
    EXPECT_TRUE(page.contains("Entries of the list"));
  }
  if (c.rows > 0) {
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("entry %1").arg(c.rows)));
  } else {
    // The headings start with a capital E and contains() is case-sensitive, so only a detail row
    // could match here.
    EXPECT_FALSE(pages.join(QString()).contains("entry "));
  }
  EXPECT_FALSE(pages.join(QString()).contains(" of 0 "));
}

// Portrait leaves 297 - 20 (margins) - 12 - 6 - 8 = 251 mm, 41 rows of 6 mm, so 100 rows split
// into 41 + 41 + 18. Landscape leaves 164 mm, 27 rows in each of three columns or 81 a page, so
// 100 rows need two pages.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReportPdf,
    ::testing::Values(PdfCase{"portrait_one_column", QPageLayout::Portrait, 1, 100, 3, QSizeF(595, 842)},
                      PdfCase{"landscape_three_columns", QPageLayout::Landscape, 3, 100, 2, QSizeF(842, 595)},
                      PdfCase{"empty", QPageLayout::Portrait, 1, 0, 1, QSizeF(595, 842)}),
    [](const ::testing::TestParamInfo<PdfCase>& info) { return std::string(info.param.name); });

TEST(ReportPdfFailure, UnwritableFileIsReportedAsFailure) {
  ListReport report(3, {});
  const platform::PageModel model = report.layout();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QDir(testsupport::folders().scratch).filePath("missing-folder/report.pdf"));
  EXPECT_FALSE(platform::printPages(model, printer));
}

TEST(ReportPdfChart, ChartElementPaintsIntoThePdf) {
  ListReport report(2, {});
  auto chart = std::make_shared<platform::ChartModel>();
  chart->yTitle = "Number of Visits";
  chart->series.append({"Visits",
                        platform::ChartSeriesKind::Bar,
                        Qt::darkCyan,
                        {{1, 4, "Mon"}, {2, 7, "Tue"}, {3, 2, "Wed"}}});
  chart->series.append(
      {"Trend", platform::ChartSeriesKind::Line, Qt::red, {{0, 3, {}}, {2, 5, {}}}, true, false, true});
  report.titleBand().height = 60;
  report.titleBand().add(platform::ElementKind::Chart, "Chart", QRectF(0, 0, 120, 60)).chart = chart;
  const QString path = QDir(testsupport::folders().scratch).filePath("chart.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(platform::printPages(report.layout(), printer));
  EXPECT_EQ(testsupport::pdfInfo(path).pages, 1);
  // The chart is drawn as vectors and text, so its axis title can be read back.
  EXPECT_TRUE(testsupport::pdfText(path).contains("Number of Visits"));
}

TEST(SharedPrinter, EveryCallerGetsTheSamePrinter) {
  QPrinter& first = platform::sharedPrinter();
  first.setCopyCount(2);
  EXPECT_EQ(&platform::sharedPrinter(), &first);
  EXPECT_EQ(platform::sharedPrinter().copyCount(), 2);
  // The printer outlives this test, so the copy count is put back. The checks above are EXPECT,
  // not ASSERT, so this line runs even when they fail.
  first.setCopyCount(1);
}

} // namespace
