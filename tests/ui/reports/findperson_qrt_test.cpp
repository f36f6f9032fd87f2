// The find-person report from a copy of the find window's list: its pages through the page
// model, and one PDF read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPrinter>

#include "platform/report_paint.h"
#include "report_fixtures.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/reports/findperson_qrt.h"
#include "ui/reports/qelreportpreview_frm.h"

namespace {

// A list as the find window shows it with its designed columns.
FindPersonReportData sampleData(int rows) {
  FindPersonReportData data;
  data.FirstName = QStringLiteral("");
  data.LastName = QStringLiteral("Vir");
  data.GroupName = QStringLiteral("morning");
  data.CaseSensitive = false;
  data.SearchOptionText = QStringLiteral("Begins with the above");
  data.SupervisedPersons = true;
  data.CardExpires = false;
  data.CardExpiresInDays = 7;
  data.TrProgramOptionText = QStringLiteral("Show Only Current Training Program");
  // The order is a rule for the tests below: header labels are numbered by column from 0, so
  // HeaderQRLabel0 is "Person Name" and HeaderQRLabel3 is "Group Name". The first four widths add
  // up to 610 px and the fifth would make 710, before the left margin.
  data.Columns = {{"Person Name", 200},   {"Phone Number", 120}, {"E-mail Address", 170},
                  {"Group Name", 120},    {"Card Expires", 100}, {"Member Comments", 120},
                  {"Tr. Prog. Name", 100}};
  for (int row = 0; row < rows; ++row) {
    data.Rows.push_back({QStringLiteral("Virtanen Matti %1").arg(row + 1), QStringLiteral("040 %1").arg(row),
                         QStringLiteral("matti%1@example.org").arg(row), QStringLiteral("morning back class"),
                         QStringLiteral("2026/03/31"), QStringLiteral("comment"),
                         QStringLiteral("Back Basics")});
  }
  data.PrintedBy = QStringLiteral("desk");
  return data;
}

// Picks the background fills out of the page's mixed items and keeps their order, which the test
// of alternating rows relies on.
std::vector<platform::PageFill> fillsOf(const platform::Page& page) {
  std::vector<platform::PageFill> fills;
  for (const platform::PageItem& item : page.items) {
    // get_if gives null for an item of another kind, so texts and the rest are passed over.
    if (const auto* fill = std::get_if<platform::PageFill>(&item)) {
      fills.push_back(*fill);
    }
  }
  return fills;
}

// Collects the text of every element, for checks that something is absent from the whole page and
// not just from one named label.
QStringList textsOf(const platform::Page& page) {
  QStringList texts;
  for (const platform::PageText& text : page.texts()) {
    texts << text.text;
  }
  return texts;
}

TEST(FindPersonReport, OnlyTheColumnsThatFitThePageArePrinted) {
  reporttests::UseTestSettings();
  TFindPersonQuickReport report(sampleData(3));
  // 20 px in, then 200 + 120 + 170 + 120 px fit 190 mm; the 100 px of "Card Expires" do not.
  EXPECT_EQ(report.PrintedColumnCount(), 4);
  const platform::PageModel pages = report.layout();
  ASSERT_EQ(pages.pages.size(), 1u);
  const platform::Page& page = pages.pages[0];
  EXPECT_EQ(page.textOf(QStringLiteral("HeaderQRLabel0")), QStringLiteral(" Person Name"));
  EXPECT_EQ(page.textOf(QStringLiteral("HeaderQRLabel3")), QStringLiteral(" Group Name"));
  const QStringList texts = textsOf(page);
  // The list's contains compares whole strings, so the header needs its leading blank here.
  // Without it the check would pass even if the column were printed.
  EXPECT_FALSE(texts.contains(QStringLiteral(" Card Expires")));
  // The card date is the fifth cell of each row. Its absence shows that the cells are dropped
  // along with their header.
  EXPECT_FALSE(texts.contains(QStringLiteral("2026/03/31")));
  // With e-mails counted from 0, matti2 belongs to the last of the three rows.
  EXPECT_TRUE(texts.contains(QStringLiteral("matti2@example.org")));
}

TEST(FindPersonReport, TheSearchSettingsAndHeaderComeFromTheCopy) {
  reporttests::UseTestSettings();
  TFindPersonQuickReport report(sampleData(1));
  // The footer checked below names the total number of pages, so the pages are counted before the
  // layout is taken.
  report.CountPages();
  const platform::Page page = report.layout().pages.at(0);
  EXPECT_EQ(page.textOf(QStringLiteral("LastNameQRLabel")), QStringLiteral("Vir"));
  EXPECT_EQ(page.textOf(QStringLiteral("GroupNameQRLabel")), QStringLiteral("morning"));
  EXPECT_EQ(page.textOf(QStringLiteral("CaseQRLabel")), QStringLiteral("Case Insensitive"));
  EXPECT_EQ(page.textOf(QStringLiteral("SearchOptionQRLabel")), QStringLiteral("Begins with the above"));
  EXPECT_EQ(page.textOf(QStringLiteral("SupervisedQRLabel")), QStringLiteral("Yes"));
  EXPECT_EQ(page.textOf(QStringLiteral("VisitsQRLabel")), QStringLiteral("No"));
  // CardExpires is off in the sample, so the caption keeps XXX although CardExpiresInDays is 7.
  // The static call at the end shows the number taking its place when the option is on.
  EXPECT_EQ(page.textOf(QStringLiteral("CardExpiresQRLabelCaption")),
            QStringLiteral("Persons with Card Expired in XXX Days"));
  EXPECT_EQ(page.textOf(QStringLiteral("TrProgramQRLabel")),
            QStringLiteral("Show Only Current Training Program"));
  EXPECT_EQ(page.textOf(QStringLiteral("PrintedByQRLabel")), QStringLiteral("Printed by: desk"));
  // The company's name and phone are not among the fields that sampleData fills, so they reach the
  // header by another way than the copied list.
  EXPECT_EQ(page.textOf(QStringLiteral("CompanyNameQRLabel")), QStringLiteral("Kuntokeskus Hiki Oy"));
  EXPECT_EQ(page.textOf(QStringLiteral("CompanyPhoneQRLabel")), QStringLiteral("Phone: +358 9 123 4567"));
  EXPECT_EQ(page.textOf(QStringLiteral("FooterQRLabel")), QStringLiteral("- Page 1 of 1 -"));
  EXPECT_EQ(TFindPersonQuickReport::CardExpiresText(true, 30),
            QStringLiteral("Persons with Card Expired in 30 Days"));
}

TEST(FindPersonReport, RowsAlternateTheirBackgroundAndFlowOverPages) {
  reporttests::UseTestSettings();
  TFindPersonQuickReport report(sampleData(80));
  const int total = report.CountPages();
  ASSERT_EQ(total, 2);
  const platform::PageModel pages = report.layout();
  ASSERT_EQ(pages.pages.size(), 2u);
  int rowsSeen = 0;
  for (const platform::Page& page : pages.pages) {
    for (const platform::PageText& text : page.texts()) {
      // Each row prints several cells; looking only at the first column counts a row once.
      if (text.element == QStringLiteral("DetailQRLabel0")) {
        // The count runs on over the page break, so a row lost, repeated or out of order there
        // breaks the match. The macro evaluates its arguments once, so the increment is done once
        // per row.
        EXPECT_EQ(text.text, QStringLiteral("Virtanen Matti %1").arg(++rowsSeen));
      }
    }
  }
  EXPECT_EQ(rowsSeen, 80);
  EXPECT_EQ(pages.pages[1].textOf(QStringLiteral("FooterQRLabel")), QStringLiteral("- Page 2 of 2 -"));
  EXPECT_TRUE(pages.pages[1].textOf(QStringLiteral("SearchSettingsQRLabel")).isEmpty()) << "first page only";
  // The first two row backgrounds: white, then light grey.
  std::vector<QColor> rowColours;
  // Fills of other colours are skipped. A white or light grey fill drawn ahead of the rows would
  // shift the sequence and upset the two checks below.
  for (const platform::PageFill& fill : fillsOf(pages.pages[0])) {
    if (fill.color == QColor(Qt::white) || fill.color == QColor(224, 224, 224)) {
      rowColours.push_back(fill.color);
    }
  }
  ASSERT_GE(rowColours.size(), 2u);
  EXPECT_EQ(rowColours[0], QColor(Qt::white));
  EXPECT_EQ(rowColours[1], QColor(224, 224, 224));
}

TEST(FindPersonReport, AnEmptyListPrintsTheSettingsAndTheHeaderOnly) {
  reporttests::UseTestSettings();
  FindPersonReportData data = sampleData(0);
  // With no user name the label still prints its fixed part, including the blank after the colon.
  data.PrintedBy.clear();
  TFindPersonQuickReport report(data);
  // No rows still make one page, not zero, because the settings and the header have to appear
  // somewhere.
  EXPECT_EQ(report.CountPages(), 1);
  const platform::Page page = report.layout().pages.at(0);
  EXPECT_EQ(page.textOf(QStringLiteral("PrintedByQRLabel")), QStringLiteral("Printed by: "));
  EXPECT_EQ(page.textOf(QStringLiteral("HeaderQRLabel0")), QStringLiteral(" Person Name"));
}

TEST(FindPersonReport, ThePreviewShowsTheCountedReportUnderItsCaption) {
  reporttests::UseTestSettings();
  ShowFindPersonReport(nullptr, sampleData(80), true);
  TFQelReportPreviewForm* preview = nullptr;
  // The call hands back nothing that is used here, so the window is looked up among the
  // application's top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<TFQelReportPreviewForm*>(widget)) {
      preview = found;
    }
  }
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), QStringLiteral("Find Person (Preview) - QEL Trevola"));
  EXPECT_EQ(preview->PageCount(), 2);
  // The preview was opened without a parent that would delete it. The checks above are EXPECTs, so
  // this line is reached even when they fail and no later search finds this window.
  delete preview;
}

TEST(FindPersonReport, PdfHoldsTheListAndThePageFooters) {
  reporttests::UseTestSettings();
  TFindPersonQuickReport report(sampleData(80));
  // Counting comes first so that the printed footers can say "of 2".
  report.CountPages();
  const QString path = QDir(testsupport::folders().scratch).filePath(QStringLiteral("findperson.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(platform::printReport(report, printer));
  EXPECT_EQ(testsupport::pdfInfo(path).pages, 2);
  const QStringList pages = testsupport::pdfText(path).split(QLatin1Char('\f'));
  // pdftotext puts a form feed after a page, so the split can leave an empty part at the end;
  // hence at least two parts, not exactly two.
  ASSERT_GE(pages.size(), 2);
  for (const char* text :
       {"Search Settings", "Search Criterion", "Search Results", "Person Name", "Group Name",
        "Virtanen Matti 1", "matti0@example.org", "Printed by: desk", "- Page 1 of 2 -"}) {
    // Here contains looks for a piece of the page's text, so leading blanks don't matter as they
    // do in the page model.
    EXPECT_TRUE(pages[0].contains(QString::fromLatin1(text))) << text;
  }
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Virtanen Matti 80")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("- Page 2 of 2 -")));
  // The column header must be on neither page. The search caption doesn't disturb this, as it
  // reads "Card Expired" and not "Card Expires".
  EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("Card Expires")));
  testsupport::pdfToPng(path,
                        QDir(testsupport::ScreenshotFolder()).filePath(QStringLiteral("findperson_report")));
}

} // namespace
