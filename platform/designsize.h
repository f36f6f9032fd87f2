#pragma once

#include <QSize>
#include <QString>

#include <vector>

class QAbstractScrollArea;
class QFontMetrics;
class QHeaderView;
class QWidget;

namespace platform {

// The windows' pixel sizes were drawn for a small font. A size from the design is where a column, a
// control or a window starts: in the font in use it grows to hold its text whole, and it never
// shrinks below the design.

// `designPixels` grown to hold `text` in the metrics' font, plus `padding`.
int fitWidth(int designPixels, const QFontMetrics& metrics, const QString& text, int padding = 0);

// `design` grown to `needed`, each side on its own.
QSize fitSize(const QSize& design, const QSize& needed);

// The width of each section at its design width, grown to hold its caption, bold as well: a header
// that highlights the current column shows that column's caption bold.
std::vector<int> fittedSectionWidths(const QHeaderView& header, const std::vector<int>& designWidths);
// Sets those widths on the header's sections and answers them.
std::vector<int> fitSections(QHeaderView& header, const std::vector<int>& designWidths);

// The view's minimum width: room for columns of these widths, its frame and a vertical scroll bar,
// so that the columns are seen whole without a horizontal scroll bar.
void fitMinimumWidthToColumns(QAbstractScrollArea& view, const std::vector<int>& columnWidths);

// The widget's fixed width: the design grown to the width its contents ask for.
void fitFixedWidth(QWidget& widget, int designPixels);

} // namespace platform
