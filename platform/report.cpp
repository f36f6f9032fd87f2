/*
 * Turns a report's bands into pages of positioned items, measured in millimetres. Before a band is
 * laid out its handler may change it; the band is then laid out at the origin and its items are
 * moved to their place on the current page. A Run object drives one pass: it tracks the vertical
 * position, asks for rows until none is left, and moves to the next column or page when a row
 * would reach the footer. Page and column numbers are kept in the Report, so handlers can read
 * them during the pass.
 */
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

ReportElement& ReportBand::add(ElementKind kind, const QString& name, const QRectF& rect) {
  ReportElement& element = elements_.emplace_back();
  element.kind = kind;
  element.name = name;
  element.rect = rect;
  return element;
}

ReportElement& ReportBand::addLabel(const QString& name, const QRectF& rect, const QString& text,
                                    const QFont& font) {
  ReportElement& element = add(ElementKind::Label, name, rect);
  element.text = text;
  element.font = font;
  return element;
}

// Searches in the order of adding, so of two elements with the same name the first is found.
ReportElement* ReportBand::find(const QString& name) {
  auto found = std::find_if(elements_.begin(), elements_.end(),
                            [&](const ReportElement& element) { return element.name == name; });
  return found == elements_.end() ? nullptr : &*found;
}

ReportElement& ReportBand::element(const QString& name) {
  if (ReportElement* found = find(name)) {
    return *found;
  }
  throw std::out_of_range("report band has no element " + name.toStdString());
}

const ReportElement& ReportBand::element(const QString& name) const {
  return const_cast<ReportBand*>(this)->element(name);
}

namespace {

// A band laid out at the origin: its items and the height it takes.
struct BandLayout {
  double height = 0;
  std::vector<PageItem> items;
};

void addFrame(std::vector<PageItem>& items, const QRectF& r, const ReportFrame& frame) {
  auto line = [&](QPointF a, QPointF b) { items.push_back(PageLine{a, b, frame.width, frame.color}); };
  if (frame.top) {
    line(r.topLeft(), r.topRight());
  }
  if (frame.bottom) {
    line(r.bottomLeft(), r.bottomRight());
  }
  if (frame.left) {
    line(r.topLeft(), r.bottomLeft());
  }
  if (frame.right) {
    line(r.topRight(), r.bottomRight());
  }
}

// Lays out a label or memo; returns the height it takes.
// The texts that must fit the element's width: its lines, or the words of a text that wraps.
QStringList partsToFit(const ReportElement& element, bool wraps) {
  QStringList parts;
  for (const QString& line : element.text.split(QLatin1Char('\n'))) {
    if (wraps) {
      parts += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } else {
      parts.append(line);
    }
  }
  return parts;
}

// The font is settled first, then the lines, then the box, as each depends on the one before. The
// height returned is that of the final box, from which layoutBand grows the band.
double layoutText(const ReportElement& element, std::vector<PageItem>& items) {
  bool wraps = element.kind == ElementKind::Memo || element.stretch;
  QFont font = element.font;
  if (element.shrinkToFit && !element.autoSize) {
    const QStringList parts = partsToFit(element, wraps);
    font = reference::fittingFont(element.font, parts, element.rect.width(), element.minimumPoints);
    // Still too wide at the smallest size: the text wraps rather than run over its neighbour.
    for (const QString& part : parts) {
      wraps = wraps || reference::textWidthMm(font, part) > element.rect.width();
    }
  }
  const double lineHeight = reference::lineHeightMm(font);
  QStringList lines = wraps ? reference::wrapText(font, element.text, element.rect.width())
                            : element.text.split(QLatin1Char('\n'));
  QRectF box = element.rect;
  // The edge or centre named by the alignment stays put. For a box from 10 to 50 and a text 20
  // wide, right gives 30 to 50, centre 20 to 40 and left 10 to 30.
  if (element.autoSize && !wraps) {
    double width = 0;
    for (const QString& line : lines) {
      width = std::max(width, reference::textWidthMm(font, line));
    }
    if (element.alignment & Qt::AlignRight) {
      box.setLeft(box.right() - width);
    } else if (element.alignment & Qt::AlignHCenter) {
      box = QRectF(box.center().x() - width / 2, box.top(), width, box.height());
    } else {
      box.setWidth(width);
    }
  }
  // Three lines of 4 mm turn a box 5 mm high into one of 12 mm; a box taller than its lines keeps
  // its height.
  if (element.stretch || (wraps && element.shrinkToFit)) {
    box.setHeight(std::max(box.height(), lines.size() * lineHeight));
  } else {
    // Lines that do not fit the element are cut, as on a fixed label; one line always shows.
    const auto fitting =
        std::max<qsizetype>(1, static_cast<qsizetype>(std::floor(box.height() / lineHeight + 1e-6)));
    // A box 10 mm high keeps two lines of 4 mm. The 1e-6 above stops rounding from costing a line
    // when the lines fill the box exactly.
    if (lines.size() > fitting) {
      lines = lines.mid(0, fitting);
    }
  }
  if (element.background.isValid()) {
    items.push_back(PageFill{box, element.background});
  }
  const Qt::Alignment horizontal = element.alignment & Qt::AlignHorizontal_Mask;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // An empty line adds no item but still counts in i, so the lines after it keep their vertical
    // place.
    if (lines[i].isEmpty()) {
      continue;
    }
    const QRectF lineBox(box.left(), box.top() + i * lineHeight, box.width(), lineHeight);
    items.push_back(PageText{lineBox, lines[i], font, element.textColor, horizontal, element.name});
  }
  addFrame(items, box, element.frame);
  return box.height();
}

// Keeps the top left corner and does not centre: an image of 200 by 100 pixels in a box of 40 by
// 40 mm has scale 0.2 and takes 40 by 20 mm. An empty size returns early, since it would divide by
// zero.
QRectF fittedImageRect(const QRectF& box, const QSize& imageSize) {
  if (imageSize.isEmpty()) {
    return box;
  }
  const double scale = std::min(box.width() / imageSize.width(), box.height() / imageSize.height());
  return QRectF(box.topLeft(), QSizeF(imageSize.width() * scale, imageSize.height() * scale));
}

double layoutElement(const ReportElement& element, std::vector<PageItem>& items) {
  const QRectF& r = element.rect;
  switch (element.kind) {
  case ElementKind::Label:
  case ElementKind::Memo:
    // layoutText frames the box it may have resized, so text returns here and skips the shared
    // frame step below.
    return layoutText(element, items);
  case ElementKind::HorizontalLine:
    items.push_back(PageLine{QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()),
                             element.penWidth, element.penColor});
    break;
  case ElementKind::VerticalLine:
    items.push_back(PageLine{QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                             element.penWidth, element.penColor});
    break;
  case ElementKind::Rectangle:
    if (element.fill.isValid()) {
      items.push_back(PageFill{r, element.fill});
    }
    // A rectangle's outline comes from its pen fields; its frame field is not used, hence the
    // exception after the switch.
    addFrame(items, r, ReportFrame{true, true, true, true, element.penWidth, element.penColor});
    break;
  case ElementKind::Image:
    if (!element.image.isNull()) {
      items.push_back(PageImage{fittedImageRect(r, element.image.size()), element.image});
    }
    break;
  case ElementKind::Chart:
    if (element.chart) {
      items.push_back(PageChart{r, element.chart});
    }
    break;
  }
  if (element.kind != ElementKind::Rectangle) {
    addFrame(items, r, element.frame);
  }
  return r.height();
}

// Lays out the band as it stands now, at the origin, width wide.
BandLayout layoutBand(const ReportBand& band, double width) {
  BandLayout layout;
  // Collected apart because the band's fill must precede the elements in the list, yet its height
  // is known only once they are laid out.
  std::vector<PageItem> elementItems;
  double bottom = band.height;
  for (const ReportElement& element : band.elements()) {
    if (!element.enabled) {
      continue;
    }
    const double height = layoutElement(element, elementItems);
    // In a band 6 mm high, a text at top 1 that grows to 12 mm moves the bottom to 13. A fixed
    // element reaching past the bottom does not grow the band, and elements below a grown text are
    // not moved down.
    if (element.stretch || (element.shrinkToFit && height > element.rect.height())) {
      bottom = std::max(bottom, element.rect.top() + height);
    }
  }
  layout.height = bottom;
  const QRectF bandRect(0, 0, width, bottom);
  if (band.color.isValid()) {
    layout.items.push_back(PageFill{bandRect, band.color});
  }
  layout.items.insert(layout.items.end(), elementItems.begin(), elementItems.end());
  addFrame(layout.items, bandRect, band.frame);
  return layout;
}

void moveItem(PageItem& item, const QPointF& by) {
  std::visit(
      [&](auto& placed) {
        using T = std::decay_t<decltype(placed)>;
        // Lines are the one item placed by two points; any other item type must have a rect, or
        // this does not compile.
        if constexpr (std::is_same_v<T, PageLine>) {
          placed.from += by;
          placed.to += by;
        } else {
          placed.rect.translate(by);
        }
      },
      item);
}

} // namespace

// One run of the report over its rows, page after page.
class Report::Run {
public:
  // Paper size and the left and top margins are read once here, but the bottom margin and columns
  // are read during the pass, so handlers must leave the page setup alone.
  explicit Run(Report& report) : r_(report) {
    const QSizeF paper = QPageLayout(r_.setup_.pageSize, r_.setup_.orientation, QMarginsF())
                             .fullRect(QPageLayout::Millimeter)
                             .size();
    model_.pageSize = r_.setup_.pageSize;
    model_.orientation = r_.setup_.orientation;
    paperHeight_ = paper.height();
    left_ = r_.setup_.margins.left();
    top_ = r_.setup_.margins.top();
  }

  // Good for one call, as the model is moved out at the end. The title follows the page header,
  // and the columns start below both. With no rows there is still one page.
  PageModel run() {
    r_.pageNumber_ = 0;
    r_.columnNumber_ = 0;
    if (r_.beforePrint) {
      r_.beforePrint();
    }
    startPage();
    placeFullWidth(r_.title_);
    startColumn(0);
    while (r_.needData && r_.needData()) {
      placeDetail();
    }
    finishPage(true);
    r_.columnNumber_ = 0;
    return std::move(model_);
  }

private:
  // Lays the band out when it is enabled and its handler lets it print.
  bool prepare(ReportBand& band, double width, BandLayout& layout) {
    // The handler of a disabled band is not called, so it cannot enable its own band.
    if (!band.enabled) {
      return false;
    }
    if (band.beforePrint && !band.beforePrint(band)) {
      return false;
    }
    layout = layoutBand(band, width);
    return true;
  }

  // Moves the items out, so the layout cannot be placed twice. A page must have been started.
  void put(BandLayout& layout, double x, double y) {
    for (PageItem& item : layout.items) {
      moveItem(item, QPointF(x, y));
      model_.pages.back().items.push_back(std::move(item));
    }
  }

  // Uses the footer's set height, because laying it out would run its handler for each row. A4
  // portrait with a bottom margin of 10 and a footer of 8 gives 297 - 10 - 8 = 279. The space is
  // kept free on the last page too, even if no footer prints there.
  double footerTop() const {
    const ReportBand& footer = r_.pageFooter_;
    const double height = footer.enabled ? footer.height : 0;
    return paperHeight_ - r_.setup_.margins.bottom() - height;
  }

  void startPage() {
    model_.pages.emplace_back();
    // Counted up before the header is placed, so that the header's handler sees the new page
    // number.
    ++r_.pageNumber_;
    r_.columnNumber_ = 0;
    y_ = top_;
    if (r_.pageNumber_ > 1 || r_.printFirstPageHeader) {
      placeFullWidth(r_.pageHeader_);
    }
  }

  void placeFullWidth(ReportBand& band) {
    BandLayout layout;
    if (prepare(band, r_.pageWidth(), layout)) {
      const double height = layout.height;
      put(layout, left_, y_);
      y_ += height;
    }
  }

  // With a left margin of 10, columns 60 wide and a space of 5, column 3 starts at 10 + 2 * 65 =
  // 140.
  double columnLeft() const {
    return left_ + (r_.columnNumber_ - 1) * (r_.columnWidth() + r_.setup_.columnSpace);
  }

  void startColumn(int index) {
    r_.columnNumber_ = index + 1;
    // The first column records where it starts, below header and title, so that the others on the
    // page start level with it.
    if (index == 0) {
      columnsTop_ = y_;
    }
    y_ = columnsTop_;
    rowsInColumn_ = 0;
    BandLayout layout;
    if (prepare(r_.columnHeader_, r_.columnWidth(), layout)) {
      const double height = layout.height;
      put(layout, columnLeft(), y_);
      y_ += height;
    }
  }

  // The row is already fetched and its handler has run before a break is decided. Footer and
  // header handlers called by the break therefore see the new row's data, while the row's own
  // handler saw the old page and column numbers.
  void placeDetail() {
    BandLayout layout;
    // The row is laid out now, so what the row's handlers set stays with this row.
    if (!prepare(r_.detail_, r_.columnWidth(), layout)) {
      return;
    }
    // The first row of a column is placed whatever its height, or a very tall row would leave an
    // empty column behind.
    if (rowsInColumn_ > 0 && y_ + layout.height > footerTop() + 1e-6) {
      if (r_.columnNumber_ < r_.setup_.columns) {
        // The number counts from 1 and the index from 0, so the current number is the index of the
        // next column.
        startColumn(r_.columnNumber_);
      } else {
        finishPage(false);
        startPage();
        startColumn(0);
      }
    }
    const double height = layout.height;
    put(layout, columnLeft(), y_);
    y_ += height;
    ++rowsInColumn_;
  }

  void finishPage(bool last) {
    if (last && !r_.printLastPageFooter) {
      return;
    }
    BandLayout layout;
    if (prepare(r_.pageFooter_, r_.pageWidth(), layout)) {
      // Placed upward from the bottom margin by the height just laid out, wherever the rows ended.
      put(layout, left_, paperHeight_ - r_.setup_.margins.bottom() - layout.height);
    }
  }

  Report& r_;
  PageModel model_;
  double paperHeight_ = 0;
  double left_ = 0;
  double top_ = 0;
  double y_ = 0;
  double columnsTop_ = 0;
  int rowsInColumn_ = 0;
};

Report::Report(const ReportPageSetup& setup) : setup_(setup) {}

Report::~Report() = default;

// Runs a whole pass with all its handlers, which still see the previous total. Call it before
// layout when a band prints the page total, since layout does not update it.
int Report::countPages() {
  pageTotal_ = static_cast<int>(layout().pages.size());
  return pageTotal_;
}

PageModel Report::layout() { return Run(*this).run(); }

double Report::pageWidth() const {
  const QSizeF paper =
      QPageLayout(setup_.pageSize, setup_.orientation, QMarginsF()).fullRect(QPageLayout::Millimeter).size();
  return paper.width() - setup_.margins.left() - setup_.margins.right();
}

// A usable width of 190 with three columns and a space of 5 gives (190 - 10) / 3 = 60. A column
// count below 1 is taken as 1.
double Report::columnWidth() const {
  const int columns = std::max(1, setup_.columns);
  return (pageWidth() - (columns - 1) * setup_.columnSpace) / columns;
}

} // namespace platform
