#pragma once

#include <QRectF>
#include <QStringList>

#include "platform/report_page.h"

namespace testsupport {

// Where a laid-out text puts its ink: the width of its text in its font, placed in its line box as its
// alignment puts it (a text may run past its box; the painter does not clip it).
QRectF inkRect(const platform::PageText& text);

// Every two texts of the page that stand on one line and touch or overprint each other (closer than
// gapMm), described as "'left text' | 'right text'" for a failure message; empty when none do.
QStringList overprintedTexts(const platform::Page& page, double gapMm = 0.3);

} // namespace testsupport
