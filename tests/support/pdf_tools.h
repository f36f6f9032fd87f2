#pragma once

#include <QSizeF>
#include <QString>

namespace testsupport {

// Reads PDF files written by the tests through poppler's command-line tools
// (installed by scripts/install-deps); a tool that cannot run fails the test.
struct PdfInfo {
  int pages = 0;
  QSizeF pageSizePoints; // of the first page
};

PdfInfo pdfInfo(const QString& path);
// The text of every page; pages are separated by form feeds.
QString pdfText(const QString& path);
// Writes one PNG per page as <prefix>-<n>.png at 60 dpi, for people to look at.
void pdfToPng(const QString& path, const QString& prefix);

} // namespace testsupport
