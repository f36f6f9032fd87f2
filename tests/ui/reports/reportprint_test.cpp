// Printing on the shared printer after a failed print, through the real print dialog: the
// print that failed, Print Setup choosing "Print to File (PDF)", the next print giving the
// report's pages; and a print with no printer set up asking where to print.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "platform/report_paint.h"
#include "platform/report_printer.h"
#include "report_fixtures.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/printsetup.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"

namespace {

using namespace reporttests;

constexpr int ReportPages = 3;

QString scratchFile(const QString& name) { return QDir(testsupport::folders().scratch).filePath(name); }

// Plays the user of the print dialog: picks "Print to File (PDF)", types the file, presses Print
// (or Cancel when file is empty). Remembers the names of the dialogs it answered.
struct PrintDialogUser {
  QString file;
  QStringList answered;

  int operator()(QDialog& dialog) {
    answered << dialog.objectName();
    auto* print = qobject_cast<QPrintDialog*>(&dialog);
    if (!print || file.isEmpty()) {
      return QDialog::Rejected;
    }
    // The dialog fills its printer list when it is shown.
    dialog.show();
    QApplication::processEvents();
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileEdit = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!printers || !fileEdit) {
      ADD_FAILURE() << "the print dialog has no printer list or file box";
      return QDialog::Rejected;
    }
    const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
    if (pdf < 0) {
      ADD_FAILURE() << "the print dialog offers no \"Print to File (PDF)\"";
      return QDialog::Rejected;
    }
    printers->setCurrentIndex(pdf);
    fileEdit->setText(file);
    print->accept();
    return print->result();
  }
};

// The shared printer as a machine without a print system has it before anything is chosen.
void ForgetPrinterSetUp() {
  QPrinter& printer = platform::recoverSharedPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString());
}

bool PrintReport() {
  RowsQuickReport report(RowsQuickReport::RowsForPages(ReportPages));
  return PrintOnSharedPrinter(report);
}

// The text of the report as printed on a printer of its own, to compare with.
QString ExpectedText() {
  const QString path = scratchFile(QStringLiteral("expected.pdf"));
  RowsQuickReport report(RowsQuickReport::RowsForPages(ReportPages));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  EXPECT_TRUE(platform::printReport(report, printer));
  return testsupport::pdfText(path);
}

// Where the print after the failure is started from.
enum class Road { Direct, Preview };

// How a print fails before the user turns to Print Setup.
struct FailureCase {
  const char* name;
  std::function<void(PrintDialogUser&)> fail;
  size_t errorBoxes;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase failures[] = {
    // Qt's printer stays active after a start without any place to print to; this was how the
    // first Print on a machine without printers ended.
    {"StartWithoutTarget",
     [](PrintDialogUser&) {
       QPainter painter;
       EXPECT_FALSE(painter.begin(&platform::sharedPrinter()));
       EXPECT_EQ(platform::sharedPrinter().printerState(), QPrinter::Active);
     },
     0},
    {"FileCannotBeWritten",
     [](PrintDialogUser&) {
       platform::sharedPrinter().setOutputFileName(scratchFile(QStringLiteral("no-such-folder/report.pdf")));
       EXPECT_FALSE(PrintReport());
     },
     1},
    {"NoPrinterAndDialogCancelled",
     [](PrintDialogUser& user) {
       user.file.clear();
       EXPECT_FALSE(PrintReport());
       EXPECT_EQ(user.answered, QStringList{QStringLiteral("PrintDialog")});
     },
     0},
};

class PrinterFixture : public ::testing::Test {
protected:
  void SetUp() override {
    UseTestSettings();
    ForgetPrinterSetUp();
    SetModalScript([this](QDialog& dialog) { return user(dialog); });
  }
  void TearDown() override {
    SetModalScript({});
    if (preview) {
      preview->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ForgetPrinterSetUp();
  }

  void printFrom(Road road) {
    if (road == Road::Direct) {
      EXPECT_TRUE(PrintReport());
      return;
    }
    preview = TFQelReportPreviewForm::ShowPreview(
        nullptr, std::make_unique<RowsQuickReport>(RowsQuickReport::RowsForPages(ReportPages)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("PrintToolButton")), Qt::LeftButton);
  }

  PrintDialogUser user;
  QPointer<TFQelReportPreviewForm> preview;
};

class SharedPrinterTest : public PrinterFixture,
                          public ::testing::WithParamInterface<std::tuple<FailureCase, Road>> {};

TEST_P(SharedPrinterTest, PrintSetupAfterAFailedPrintTakesEffect) {
  const auto& [failure, road] = GetParam();
  failure.fail(user);
  EXPECT_EQ(testsupport::messages().shown.size(), failure.errorBoxes);

  const QString pdf = scratchFile(QStringLiteral("after-setup.pdf"));
  user.file = pdf;
  user.answered.clear();
  ASSERT_TRUE(RunPrintSetup(nullptr));
  EXPECT_EQ(platform::sharedPrinter().outputFileName(), pdf);

  printFrom(road);
  EXPECT_EQ(user.answered, QStringList{QStringLiteral("PrintSetupDialog")}) << "Print asks nothing more";
  EXPECT_EQ(testsupport::messages().shown.size(), failure.errorBoxes) << "no new error box";
  ASSERT_TRUE(QFileInfo::exists(pdf));
  EXPECT_EQ(testsupport::pdfInfo(pdf).pages, ReportPages);
  EXPECT_EQ(testsupport::pdfText(pdf), ExpectedText());
}

INSTANTIATE_TEST_SUITE_P(FailThenSetUpThenPrint, SharedPrinterTest,
                         ::testing::Combine(::testing::ValuesIn(failures),
                                            ::testing::Values(Road::Direct, Road::Preview)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Road::Direct ? "_Print" : "_PreviewPrint");
                         });

using NoPrinterSetUpTest = PrinterFixture;

TEST_F(NoPrinterSetUpTest, PrintOffersThePrintDialogAndKeepsItsChoice) {
  const QString pdf = scratchFile(QStringLiteral("chosen.pdf"));
  user.file = pdf;
  printFrom(Road::Preview);
  EXPECT_EQ(user.answered, QStringList{QStringLiteral("PrintDialog")});
  EXPECT_TRUE(testsupport::messages().shown.empty());
  ASSERT_TRUE(QFileInfo::exists(pdf));
  EXPECT_EQ(testsupport::pdfInfo(pdf).pages, ReportPages);

  QFile::remove(pdf);
  user.answered.clear();
  EXPECT_TRUE(PrintReport());
  EXPECT_TRUE(user.answered.isEmpty()) << "the choice stays for the next print";
  EXPECT_EQ(testsupport::pdfText(pdf), ExpectedText());
}

} // namespace
