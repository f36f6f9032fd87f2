#include "platform/designsize.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace platform {

int fitWidth(int designPixels, const QFontMetrics& metrics, const QString& text, int padding) {
  return std::max(designPixels, metrics.horizontalAdvance(text) + padding);
}

QSize fitSize(const QSize& design, const QSize& needed) { return design.expandedTo(needed); }

std::vector<int> fittedSectionWidths(const QHeaderView& header, const std::vector<int>& designWidths) {
  QFont bold = header.font();
  bold.setBold(true);
  const QFontMetrics regularMetrics(header.font());
  const QFontMetrics boldMetrics(bold);
  std::vector<int> widths;
  widths.reserve(designWidths.size());
  for (std::size_t i = 0; i < designWidths.size(); ++i) {
    const int section = static_cast<int>(i);
    int needed = 0;
    if (section < header.count()) {
      const QString caption = header.model() != nullptr
                                  ? header.model()->headerData(section, header.orientation()).toString()
                                  : QString();
      // The size hint holds the caption in the header's own font with the style's margins and any sort
      // arrow; the bold caption needs what its letters add on top.
      const int boldExtra =
          std::max(0, boldMetrics.horizontalAdvance(caption) - regularMetrics.horizontalAdvance(caption));
      needed = header.sectionSizeHint(section) + boldExtra;
    }
    widths.push_back(std::max(designWidths[i], needed));
  }
  return widths;
}

std::vector<int> fitSections(QHeaderView& header, const std::vector<int>& designWidths) {
  const std::vector<int> widths = fittedSectionWidths(header, designWidths);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    header.resizeSection(static_cast<int>(i), widths[i]);
  }
  return widths;
}

void fitMinimumWidthToColumns(QAbstractScrollArea& view, const std::vector<int>& columnWidths) {
  // The header's own length is no measure: a last section that stretches fills whatever the view is.
  const int columns = std::accumulate(columnWidths.begin(), columnWidths.end(), 0);
  const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
  view.setMinimumWidth(columns + 2 * view.frameWidth() + scrollBar);
}

void fitFixedWidth(QWidget& widget, int designPixels) {
  widget.setFixedWidth(std::max(designPixels, widget.sizeHint().width()));
}

} // namespace platform
