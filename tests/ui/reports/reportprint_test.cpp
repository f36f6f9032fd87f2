// Printing on the shared printer after a failed print, through the real print dialog: the
// print that failed, Print Setup choosing "Print to File (PDF)", the next print giving the
// report's pages; a print with no printer set up asking where to print; and a print into a
// chosen file that is already there asking before it replaces it.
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

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user does when a print would go into a file that is already there.
struct ExistingFileCase {
  const char* name;
  platform::MsgButton answer; // to the question about the file
  bool otherFile;             // the print dialog that follows a No chooses another file (else Cancel)
  bool printed;               // what the print answers
  bool replaced;              // the file that was there holds the new report
};
void PrintTo(const ExistingFileCase& c, std::ostream* os) { *os << c.name; }

const ExistingFileCase existingFileCases[] = {
    {"YesReplacesIt", platform::MbYes, false, true, true},
    {"NoThenAnotherFile", platform::MbNo, true, true, false},
    {"NoThenCancel", platform::MbNo, false, false, false},
};

class ExistingFileTest : public PrinterFixture, public ::testing::WithParamInterface<std::tuple<ExistingFileCase, Road>> {};

TEST_P(ExistingFileTest, PrintAsksBeforeItReplacesTheChosenFile) {
  const auto& [c, road] = GetParam();
  // Print Setup chooses a file and a two-page report is printed into it.
  const QString pdf = scratchFile(QStringLiteral("attendance.pdf"));
  user.file = pdf;
  ASSERT_TRUE(RunPrintSetup(nullptr));
  {
    RowsQuickReport first(RowsQuickReport::RowsForPages(2));
    ASSERT_TRUE(PrintOnSharedPrinter(first));
  }
  EXPECT_TRUE(testsupport::messages().shown.empty()) << "a new file is written without a question";
  const QByteArray firstBytes = FileBytes(pdf);
  ASSERT_EQ(testsupport::pdfInfo(pdf).pages, 2);

  // The next report, from another window, would go into the same file.
  const QString other = scratchFile(QStringLiteral("comparison.pdf"));
  user.answered.clear();
  user.file = c.otherFile ? other : QString();
  testsupport::messages().queueAnswer(c.answer);
  if (road == Road::Direct) {
    EXPECT_EQ(PrintReport(), c.printed);
  } else {
    printFrom(Road::Preview);
  }

  ASSERT_EQ(testsupport::messages().shown.size(), 1u) << "one question, nothing else";
  const platform::MessageRequest& question = testsupport::messages().shown.front();
  EXPECT_EQ(question.icon, platform::MsgIcon::Question);
  EXPECT_EQ(question.caption, QStringLiteral("QEL Trevola"));
  EXPECT_EQ(question.defaultButton, platform::MbNo) << "the file is kept unless the user says so";
  EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(pdf))) << question.text.toStdString();
  EXPECT_EQ(user.answered,
            c.answer == platform::MbNo ? QStringList{QStringLiteral("PrintDialog")} : QStringList())
      << "No offers another place to print";

  if (c.replaced) {
    EXPECT_EQ(testsupport::pdfInfo(pdf).pages, ReportPages);
    EXPECT_EQ(testsupport::pdfText(pdf), ExpectedText());
  } else {
    EXPECT_EQ(FileBytes(pdf), firstBytes) << "the first report is still there, untouched";
  }
  if (c.otherFile) {
    ASSERT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(testsupport::pdfText(other), ExpectedText());
  } else {
    EXPECT_FALSE(QFileInfo::exists(other));
  }
}

INSTANTIATE_TEST_SUITE_P(ChosenFileIsThere, ExistingFileTest,
                         ::testing::Combine(::testing::ValuesIn(existingFileCases),
                                            ::testing::Values(Road::Direct, Road::Preview)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Road::Direct ? "_Print" : "_PreviewPrint");
                         });

using NewFileTest = PrinterFixture;

TEST_F(NewFileTest, AFileThatIsNotThereIsWrittenWithoutAQuestion) {
  const QString pdf = scratchFile(QStringLiteral("fresh.pdf"));
  user.file = pdf;
  ASSERT_TRUE(RunPrintSetup(nullptr));
  user.answered.clear();
  EXPECT_TRUE(PrintReport());
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_TRUE(user.answered.isEmpty());
  EXPECT_EQ(testsupport::pdfText(pdf), ExpectedText());
}

} // namespace
