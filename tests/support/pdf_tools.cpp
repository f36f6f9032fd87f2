/*
 * Runs poppler's command-line tools on a PDF and turns what they print into values for the tests.
 * Each function goes through one runner, which reports a failed run as a test failure but still
 * returns the output, so callers get empty or default results instead of an exception.
 */
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

namespace {

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // The limit is 30 seconds; the wait also returns false when the program could not be started.
  const bool finished = process.waitForFinished(30000);
  EXPECT_TRUE(finished) << program.toStdString() << " did not run: " << process.errorString().toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                   << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PdfInfo pdfInfo(const QString& path) {
  const QString out = runTool("pdfinfo", {path});
  PdfInfo info;
  // Without the multiline option ^ would match only at the start of the whole output, not at each
  // line.
  const auto pages = QRegularExpression(R"(^Pages:\s+(\d+))", QRegularExpression::MultilineOption).match(out);
  if (pages.hasMatch()) {
    info.pages = pages.captured(1).toInt();
  }
  const auto size =
      QRegularExpression(R"(^Page size:\s+([\d.]+) x ([\d.]+) pts)", QRegularExpression::MultilineOption)
          .match(out);
  if (size.hasMatch()) {
    info.pageSizePoints = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
  }
  return info;
}

QString pdfText(const QString& path) { return runTool("pdftotext", {"-layout", path, "-"}); }

void pdfToPng(const QString& path, const QString& prefix) {
  runTool("pdftoppm", {"-png", "-r", "60", path, prefix});
}

} // namespace testsupport
