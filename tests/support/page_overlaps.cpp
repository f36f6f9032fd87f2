/*
 * Finds texts on a report page that print over each other. Each text is first reduced to the
 * rectangle its letters cover, then each pair is tested for a shared line and for the gap between
 * them.
 */
#include "support/page_overlaps.h"

#include <algorithm>

namespace testsupport {

QRectF inkRect(const platform::PageText& text) {
  const double width = platform::reference::textWidthMm(text.font, text.text);
  const QRectF& box = text.rect;
  double left = box.left();
  if (text.alignment & Qt::AlignRight) {
    left = box.right() - width;
  } else if (text.alignment & Qt::AlignHCenter) {
    left = box.center().x() - width / 2;
  }
  return QRectF(left, box.top(), width, box.height());
}

QStringList overprintedTexts(const platform::Page& page, double gapMm) {
  const std::vector<platform::PageText> texts = page.texts();
  QStringList found;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const QRectF a = inkRect(texts[i]);
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const QRectF b = inkRect(texts[j]);
      // One line: the line boxes share more than a sliver of their height.
      const double shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
      // Boxes 4 mm high with tops 3.5 mm apart share 0.5 mm, under the limit of 1 mm, so they
      // count as separate lines.
      if (shared <= 0.25 * std::min(a.height(), b.height())) {
        continue;
      }
      // Negative when the two overlap: ink from 10 to 30 and from 28 to 40 gives 28 - 30 = -2.
      const double gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
      if (gap < gapMm) {
        const bool aFirst = a.left() <= b.left();
        const platform::PageText& first = aFirst ? texts[i] : texts[j];
        const platform::PageText& second = aFirst ? texts[j] : texts[i];
        found.append(QStringLiteral("'%1' | '%2'").arg(first.text, second.text));
      }
    }
  }
  return found;
}

} // namespace testsupport
