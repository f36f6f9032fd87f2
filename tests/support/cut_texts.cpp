/*
 * Compares the room a widget has with the room its text needs: each visible header section against
 * its caption in bold, a button against its own size hint.
 */
#include "support/cut_texts.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

namespace testsupport {

QStringList cutHeaderCaptions(const QHeaderView& header) {
  QFont bold = header.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  QStringList cut;
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section))
      continue;
    const QString caption = header.model()->headerData(section, header.orientation()).toString();
    // A section exactly as wide as the caption plus both margins still counts as showing it whole.
    if (header.sectionSize(section) < metrics.horizontalAdvance(caption) + margins)
      cut.append(caption);
  }
  return cut;
}

bool captionCut(const QAbstractButton& button) {
  const QSize wanted = button.sizeHint();
  return button.width() < wanted.width() || button.height() < wanted.height();
}

} // namespace testsupport
