/*
 * Reads text back from finished pages, and measures, wraps and shrinks text for the layout. Font
 * metrics are taken for a device of fixed resolution, so line breaks do not depend on the screen
 * or printer in use. The metrics count in dots, while the functions offered to callers work in
 * millimetres.
 */
#include "platform/report_page.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace platform {

std::vector<PageText> Page::texts() const {
  std::vector<PageText> found;
  for (const PageItem& item : items) {
    if (const auto* text = std::get_if<PageText>(&item)) {
      found.push_back(*text);
    }
  }
  return found;
}

// Joins the lines in the order they were placed. An element printed for several rows yields the
// text of all of them.
QString Page::textOf(const QString& element) const {
  QStringList lines;
  for (const PageItem& item : items) {
    if (const auto* text = std::get_if<PageText>(&item); text != nullptr && text->element == element) {
      lines.append(text->text);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QSizeF PageModel::paperSizeMm() const {
  const QSizeF portrait = pageSize.size(QPageSize::Millimeter);
  return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

namespace reference {

namespace {

constexpr double MmPerDot = 25.4 / Dpi;

// Font metrics on the reference device, kept per font: reports measure the
// same few fonts thousands of times.
const QFontMetricsF& metrics(const QFont& font) {
  // Nothing is drawn on this image; it only lends its resolution to the metrics.
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_Mono);
    const int dotsPerMeter = static_cast<int>(std::lround(Dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  static QHash<QString, QFontMetricsF> cache;
  const QString key = font.key();
  auto found = cache.find(key);
  if (found == cache.end()) {
    found = cache.insert(key, QFontMetricsF(font, &device));
  }
  // The reference points into the cache, so do not hold it while measuring with another font,
  // which may insert an entry and move this one.
  return found.value();
}

// Cuts one word that is wider than the line into pieces that fit.
void appendCutWord(const QFontMetricsF& fm, const QString& word, double widthDots, QStringList& lines,
                   QString& current) {
  // Expects current to be empty. Each piece takes at least one character, even one wider than the
  // line. The last piece stays in current, so the next word can join it.
  for (const QChar c : word) {
    const QString longer = current + c;
    if (!current.isEmpty() && fm.horizontalAdvance(longer) > widthDots) {
      lines.append(current);
      current = c;
    } else {
      current = longer;
    }
  }
}

} // namespace

double textWidthMm(const QFont& font, const QString& text) {
  return metrics(font).horizontalAdvance(text) * MmPerDot;
}

double lineHeightMm(const QFont& font) { return metrics(font).lineSpacing() * MmPerDot; }

QStringList wrapText(const QFont& font, const QString& text, double widthMm) {
  const QFontMetricsF& fm = metrics(font);
  const double widthDots = widthMm / MmPerDot;
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // A paragraph that fits keeps its spaces as they are, and an empty one stays as an empty line;
    // only wrapped paragraphs have runs of spaces reduced to one.
    if (fm.horizontalAdvance(paragraph) <= widthDots) {
      lines.append(paragraph);
      continue;
    }
    QString current;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
      if (fm.horizontalAdvance(joined) <= widthDots) {
        current = joined;
        continue;
      }
      if (!current.isEmpty()) {
        lines.append(current);
        current.clear();
      }
      if (fm.horizontalAdvance(word) <= widthDots) {
        current = word;
      } else {
        appendCutWord(fm, word, widthDots, lines, current);
      }
    }
    lines.append(current);
  }
  return lines;
}

QFont fittingFont(const QFont& font, const QStringList& texts, double widthMm, double minimumPoints) {
  const auto widest = [&texts](const QFont& f) {
    double width = 0;
    for (const QString& text : texts) {
      width = std::max(width, textWidthMm(f, text));
    }
    return width;
  };
  QFont fitted = font;
  double points = font.pointSizeF();
  const double width = widest(font);
  // A font sized in pixels reports -1 points and so is returned unchanged here.
  if (width <= widthMm || points <= minimumPoints) {
    return fitted;
  }
  // Text width follows the size closely: start near the answer, then step down until it fits.
  points = std::max(minimumPoints, std::floor(points * widthMm / width * 4) / 4);
  // A 10 point text 45 mm wide with 40 mm to fill gives 8.89, rounded down to the quarter point
  // 8.75.
  fitted.setPointSizeF(points);
  // Stops at minimumPoints even if the text is still too wide, so the caller has to measure again,
  // as layoutText does.
  while (points > minimumPoints && widest(fitted) > widthMm) {
    points = std::max(minimumPoints, points - 0.25);
    fitted.setPointSizeF(points);
  }
  return fitted;
}

} // namespace reference

} // namespace platform
