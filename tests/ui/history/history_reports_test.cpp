// The three training history reports, chosen in the window's dialog and printed to PDF, read back
// with poppler's tools; a preview that outlives its window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "history_support.h"
#include "platform/report_page.h"
#include "platform/report_printer.h"
#include "support/history_visits.h"
#include "support/page_overlaps.h"
#include "support/pdf_tools.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/history/th_progressreport_qrt.h"
#include "ui/history/th_reports_frm.h"
#include "ui/history/th_twovisitscomparison_qrt.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"

namespace {

using namespace historytest;

// Each test prints or lays out a report from a real window and reads the result back. Print drives
// the modal choice dialog through a script, because the dialog blocks inside the call that opens
// it.
class HistoryReports : public HistoryWindowFixture {
protected:
  // The modal script and the shared printer outlive a test, so both are reset here. Otherwise the
  // next test would answer its dialogs with this script and print to this file. The base class
  // comes last because it takes down the window and the database.
  void TearDown() override {
    SetModalScript({});
    platform::sharedPrinter().setOutputFileName(QString());
    HistoryWindowFixture::TearDown();
  }

  // Chooses the report in the dialog (or cancels it) and prints to a PDF; returns its path.
  QString Print(int reportType, bool accept = true) {
    // The name depends on the report type alone, so a second print of the same type in one test
    // writes to the same path.
    const QString path = QDir(testsupport::folders().scratch)
                             .filePath(QStringLiteral("history_report_%1.pdf").arg(reportType));
    QPrinter& printer = platform::sharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Installed before the action runs, since the dialog opens and closes within that action. The
    // values are captured by copy because the script stays installed after Print has returned.
    SetModalScript([reportType, accept](QDialog& dialog) {
      auto* choice = dynamic_cast<TTH_ReportsForm*>(&dialog);
      // A dialog of another type is rejected, so an unexpected question does not get a yes.
      if (!choice)
        return int(QDialog::Rejected);
      EXPECT_EQ(choice->ReportTypeComboBox->currentIndex(), 0) << "the attendance report comes first";
      // The report type doubles as the index in the combo box, so the order of its items and the
      // values of the enumeration must stay in step.
      choice->ReportTypeComboBox->setCurrentIndex(reportType);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    // The call comes back after the dialog is answered and the report printed, which lets callers
    // read the PDF at once. After a cancel the path is still returned, though nothing was written
    // there.
    window->ExecuteMDIAction(1);
    return path;
  }

  // A form feed ends each page of the extracted text, so page n is item n - 1.
  static QStringList Pages(const QString& path) {
    return testsupport::pdfText(path).split(QLatin1Char('\f'));
  }
};

// The third stored visit has a logout time of 0, and it is the one that must print as "---- No
// ---" in place of a time.
TEST_P(HistoryReports, AttendanceListsEveryVisitAndOneNeverLoggedOut) {
  StoreThreeVisits();
  Open();
  const QString path = Print(TTH_ReportsForm::BasicAttendance);

  ASSERT_TRUE(QFile::exists(path));
  EXPECT_EQ(testsupport::pdfInfo(path).pages, 1);
  const QString text = testsupport::pdfText(path);
  for (const char* expected :
       {"Basic Attendance Report for Virtanen Ville", "List of Visits", "Visit ID", "Logged In", "Logged Out",
        "2026/02/02 09:00:00", "---- No ---", "- Page 1 of 1 -"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  for (int visit : visits)
    EXPECT_TRUE(text.contains(QString::number(visit)));
  // The picture is for looking at; no expectation depends on it.
  testsupport::pdfToPng(path,
                        QDir(testsupport::ScreenshotFolder()).filePath(QStringLiteral("history_attendance")));
}

TEST_P(HistoryReports, AYearOfVisitsRunsOverPagesWithTheirFooters) {
  testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  Open();
  const QString path = Print(TTH_ReportsForm::BasicAttendance);
  const int pages = testsupport::pdfInfo(path).pages;
  // With one page the loop below would not show that the footers carry on over a page break.
  ASSERT_GT(pages, 1);
  const QStringList text = Pages(path);
  // value() gives an empty string past the end of the list, so a missing page fails its
  // expectation instead of stopping the program.
  for (int n = 1; n <= pages; ++n)
    EXPECT_TRUE(text.value(n - 1).contains(QStringLiteral("- Page %1 of %2 -").arg(n).arg(pages))) << n;
}

TEST_P(HistoryReports, ComparisonPrintsTheScreenRowsAndSettings) {
  StoreThreeVisits();
  Open();
  // Max Load gives the percentage expected below: the best Leg Press set is 50 in the first visit
  // and 40 in the second, and (40 - 50) / 50 is -20 %.
  window->FL_GraphOptionsRadioGroup->button(1)->click(); // Max Load
  const QString path = Print(TTH_ReportsForm::TwoVisitsComparison);

  const QString text = testsupport::pdfText(path);
  for (const char* expected :
       {"Two Visits Comparison Report", "Training History for Virtanen Ville", "Settings",
        "Visits to compare", "First Vist", "Subject to Compare", "Max Load", "Graph", "Comparison Data",
        "Performance Increase", "Leg Press", "-20 %", "- Page 1 of 1 -"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  EXPECT_TRUE(text.contains(QStringLiteral("Id %1 : ").arg(visits[0])));
  testsupport::pdfToPng(path,
                        QDir(testsupport::ScreenshotFolder()).filePath(QStringLiteral("history_comparison")));
}

// Checks the header band's own geometry without printing. Text widths and rectangles are both in
// millimetres, so they compare directly.
TEST_P(HistoryReports, ComparisonHeadersStandWholeAndApart) {
  StoreThreeVisits();
  Open();
  TTH_TVC_QuickReport report(*window);
  const std::deque<platform::ReportElement>& headers = report.columnHeaderBand().elements();
  ASSERT_EQ(headers.size(), 4u);
  double previousRight = 0;
  // Walks the headers in stored order, which must run from left to right: each one starts at or
  // after the right edge of the one before, and the last must end within the column.
  for (const platform::ReportElement& header : headers) {
    SCOPED_TRACE(header.text.toStdString());
    EXPECT_LE(platform::reference::textWidthMm(header.font, header.text), header.rect.width());
    EXPECT_GE(header.rect.left(), previousRight);
    previousRight = header.rect.right();
  }
  EXPECT_LE(previousRight, report.columnWidth());
}

// The work indicators are load times repetitions, summed over the sets of a visit: 50 x 10 + 40 x
// 10 = 900 for the first and 40 x 10 + 40 x 10 = 800 for the second.
TEST_P(HistoryReports, ProgressPrintsTheChosenRangeOfVisits) {
  StoreThreeVisits();
  Open();
  const QString path = Print(TTH_ReportsForm::ProgressReport);

  const QString text = testsupport::pdfText(path);
  for (const char* expected :
       {"Exercise Progress Report", "Group of Visits", "From Visit", "Exercise to Analyse", "Leg Press",
        "Max Load [kg]", "Work Indicator", "900", "800", "- Page 1 of 1 -"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  testsupport::pdfToPng(
      path, QDir(testsupport::ScreenshotFolder()).filePath(QStringLiteral("history_progress_report")));
}

TEST_P(HistoryReports, ReportTextsOfARowNeverOverprintEachOther) {
  testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  Open();
  TTH_ProgressReportQuickReport progress(*window);
  TTH_TVC_QuickReport comparison(*window);
  for (platform::Report* report : std::initializer_list<platform::Report*>{&progress, &comparison}) {
    report->countPages();
    const platform::PageModel model = report->layout();
    // A layout without pages would skip the loop below and pass with nothing checked.
    ASSERT_FALSE(model.pages.empty());
    for (std::size_t page = 0; page < model.pages.size(); ++page)
      EXPECT_EQ(testsupport::overprintedTexts(model.pages[page]).join(QStringLiteral("; ")).toStdString(), "")
          << report->title.toStdString() << ", page " << page + 1;
  }
  // The header may be broken over lines to fit its narrow column, so line breaks count as spaces.
  // The replacement works on a copy because replace() changes the string it is called on.
  const QString headers = progress.layout().pages.at(0).textOf(QStringLiteral("MaxRepsQRLabelHeader"));
  EXPECT_EQ(QString(headers).replace(QLatin1Char('\n'), QLatin1Char(' ')), QStringLiteral("Max A. of Reps"));
}

// Deletes a visit while the statistics page is in front, then prints both reports. They must
// follow the changed history although the progress page has not yet built its widgets.
TEST_P(HistoryReports, PagesNeverShownPrintTheHistoryAsItIsNow) {
  StoreThreeVisits();
  Open();
  window->QelPageControl->setCurrentWidget(window->StatisticsTabSheet);
  window->VisitsTreeView->topLevelItem(0)->setSelected(true);
  // The answer has to be queued before the action, which asks for confirmation while it runs.
  testsupport::messages().queueAnswer(platform::MbYes);
  window->ExecuteMDIAction(4);
  // Three visits were stored and the selected one is gone, so the reports below have two left to
  // draw on.
  ASSERT_EQ(window->History().Visits.size(), 2u);
  ASSERT_EQ(window->PR_VisitFromComboBox, nullptr) << "the progress page has not been in view";

  const QString comparison = testsupport::pdfText(Print(TTH_ReportsForm::TwoVisitsComparison));
  EXPECT_TRUE(comparison.contains(QStringLiteral("Id %1 : ").arg(visits[1])));
  EXPECT_FALSE(comparison.contains(QStringLiteral("Id %1 : ").arg(visits[0]))) << "a deleted visit";
  EXPECT_TRUE(comparison.contains(QStringLiteral("Leg Press")));

  const QString progress = testsupport::pdfText(Print(TTH_ReportsForm::ProgressReport));
  for (const char* expected : {"Exercise Progress Report", "Leg Press", "800"})
    EXPECT_TRUE(progress.contains(QString::fromUtf8(expected))) << expected;
  // 900 came from the first visit alone, so finding it would mean the report still used rows read
  // before the deletion.
  EXPECT_FALSE(progress.contains(QStringLiteral("900"))) << "the deleted visit's work indicator";
  EXPECT_TRUE(progress.contains(QStringLiteral("Id %1 : ").arg(visits[1])));
  EXPECT_EQ(window->PRMax_Chart, nullptr) << "a report reads the page's models, never its views";

  // Shown afterwards, the views show what the report printed.
  window->QelPageControl->setCurrentWidget(window->ProgressReportTabSheet);
  // Bringing the page to the front is what creates its charts; the pointer was null up to the tab
  // change.
  ASSERT_NE(window->PRWI_Chart, nullptr);
  EXPECT_EQ(window->PRWI_Chart->chart()->title(), window->Progress().WorkChart.title);
  EXPECT_TRUE(window->PRWI_Chart->isVisibleTo(window));
  EXPECT_FALSE(window->PRWI_Chart->chart()->series().isEmpty());
}

TEST_P(HistoryReports, CancellingTheChoicePrintsNothing) {
  StoreThreeVisits();
  Open();
  const QString path = Print(TTH_ReportsForm::BasicAttendance, false);
  EXPECT_FALSE(QFile::exists(path));
}

// The preview must keep its own hold on what it prints: the window and its history are destroyed
// before the print button is pressed.
TEST_P(HistoryReports, APreviewOutlivesTheWindowAndStillPrintsItsRows) {
  StoreThreeVisits();
  Open();
  // Accepts the dialog without touching the combo box, so the report is the one that comes first,
  // the attendance list.
  SetModalScript([](QDialog&) { return int(QDialog::Accepted); });
  window->ExecuteMDIAction(32);
  TFQelReportPreviewForm* preview = nullptr;
  // The preview is searched for among the top-level widgets, since the action hands back no
  // pointer to it.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* candidate = qobject_cast<TFQelReportPreviewForm*>(top))
      preview = candidate;
  ASSERT_NE(preview, nullptr);

  window->close();
  Settle();
  // The pointer clears itself when the form is deleted. Had the window merely been hidden, the
  // print below would prove nothing.
  ASSERT_TRUE(window.isNull());

  const QString path = QDir(testsupport::folders().scratch).filePath(QStringLiteral("after_window.pdf"));
  // This print does not go through Print, so the shared printer is set up by hand; TearDown clears
  // the file name again.
  platform::sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
  platform::sharedPrinter().setOutputFileName(path);
  preview->PrintToolButtonClick();
  const QString text = testsupport::pdfText(path);
  EXPECT_TRUE(text.contains(QStringLiteral("---- No ---")));
  EXPECT_TRUE(text.contains(QString::number(visits[1])));
  // Closed and settled here, since the preview does not go with the MDI area that TearDown
  // destroys.
  preview->close();
  Settle();
}

INSTANTIATE_TEST_SUITE_P(SQLite, HistoryReports, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

// The choice of report: in the middle of the screen wherever its owner is, at its designed 209 x 250
// unless its texts need more, every text whole and no room left under its buttons; chosen by keys.
TEST(HistoryReportsDialog, CentredOnTheScreenAtItsDesignSizeAndChosenByKeys) {
  // This test has no fixture, so it fixes the look itself before measuring fonts and sizes.
  testsupport::PinLook();
  QWidget owner;
  // Small and in the corner, its centre near (165, 125), so that a dialog centred on its owner
  // lands well away from the middle of an ordinary screen.
  owner.setGeometry(5, 5, 320, 240);
  owner.show();
  TTH_ReportsForm dialog(&owner);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QApplication::processEvents();

  const QRect screen = dialog.screen()->availableGeometry();
  // Within the width of the frame, which the window's place includes.
  const int frame = dialog.frameGeometry().width() - dialog.width();
  EXPECT_LE((dialog.geometry().center() - screen.center()).manhattanLength(), frame + 2)
      << "centred on its owner, not on the screen";
  EXPECT_GE(dialog.width(), 209);
  EXPECT_GE(dialog.height(), 250);
  const QSize needed = dialog.layout()->totalSizeHint();
  // Two exact values are allowed and nothing between or above them, so a dialog larger than its
  // contents ask for fails too.
  EXPECT_TRUE(dialog.width() == 209 || dialog.width() == needed.width()) << dialog.width();
  EXPECT_TRUE(dialog.height() == 250 || dialog.height() == needed.height()) << dialog.height();

  // Every report's name and both lines of the note are seen whole.
  EXPECT_GE(dialog.ReportTypeComboBox->width(), dialog.ReportTypeComboBox->minimumSizeHint().width());
  const QPlainTextEdit* memo = dialog.SettingsMemo;
  const QFontMetrics metrics(memo->font());
  const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
  // A line wider than the viewport would wrap or need scrolling, so each is measured against the
  // viewport and not the outer frame.
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), memo->viewport()->width()) << line.toStdString();
  EXPECT_GE(memo->viewport()->height(), lines.size() * metrics.lineSpacing());

  // Nothing but the dialog's margin under the buttons.
  const auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OKButton"));
  ASSERT_NE(ok, nullptr);
  // The button's lower edge is mapped into the dialog's coordinates, which counts the offsets of
  // any widgets in between.
  const int below = dialog.height() - ok->mapTo(&dialog, QPoint(0, ok->height())).y();
  EXPECT_LE(below, dialog.layout()->contentsMargins().bottom() + 1);
  testsupport::SaveScreenshot(dialog, QStringLiteral("history_reports_dialog"));

  dialog.ReportTypeComboBox->setFocus();
  // Two steps down from index 0 reach index 2, the progress report. Return pressed in the combo
  // box must then accept the dialog.
  QTest::keyClick(dialog.ReportTypeComboBox, Qt::Key_Down);
  QTest::keyClick(dialog.ReportTypeComboBox, Qt::Key_Down);
  EXPECT_EQ(dialog.ReportTypeComboBox->currentIndex(), TTH_ReportsForm::ProgressReport);
  QTest::keyClick(dialog.ReportTypeComboBox, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
