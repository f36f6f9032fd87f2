#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

#include "platform/chart.h"
#include "platform/report_page.h"

namespace platform {

// A banded report: a title band on the first page, a page header and a page
// footer on every page, and detail rows flowing down one or more columns, each
// column opened by the column header. Everything is in millimetres.

// Lines drawn along the sides of a band or an element.
struct ReportFrame {
  bool top = false;
  bool bottom = false;
  bool left = false;
  bool right = false;
  double width = 0; // 0 is the finest line
  QColor color = Qt::black;

  bool any() const { return top || bottom || left || right; }
};

enum class ElementKind {
  Label,          // one line of text (wraps only when it stretches)
  Memo,           // lines of text, wrapped at the element's width
  HorizontalLine, // across the element's middle
  VerticalLine,   // down the element's middle
  Rectangle,      // outline, filled when fill is valid
  Image,          // picture fitted into the element, aspect kept
  Chart           // a chart built from its model
};

struct ReportElement {
  QString name;
  ElementKind kind = ElementKind::Label;
  QRectF rect; // from the band's top left corner
  bool enabled = true;

  // Labels and memos.
  QString text;
  QFont font;
  QColor textColor = Qt::black;
  Qt::Alignment alignment = Qt::AlignLeft;
  bool autoSize = false; // the width follows the text (from the edge the alignment holds)
  bool stretch = false;  // wraps at the width and grows down, growing its band
  // A text wider than the element (with stretch: a word wider than it) is set in smaller type, down to
  // minimumPoints, so that it never runs over what stands beside it; a text still too wide at that size
  // wraps and grows its band.
  bool shrinkToFit = false;
  double minimumPoints = 5;
  QColor background; // invalid: transparent

  // Shapes and frames.
  ReportFrame frame;
  double penWidth = 0;
  QColor penColor = Qt::black;
  QColor fill;

  QImage image;
  std::shared_ptr<const ChartModel> chart;
};

enum class BandKind { Title, PageHeader, ColumnHeader, Detail, PageFooter };

class ReportBand {
public:
  explicit ReportBand(BandKind kind) : kind_(kind) {}

  BandKind kind() const { return kind_; }

  double height = 0;
  bool enabled = true; // a disabled band takes no space
  QColor color;        // invalid: transparent
  ReportFrame frame;
  // Runs each time the band is about to be laid out; answers whether it prints.
  // What it changes (texts, colour, lines, fonts, enabled elements) is taken
  // as it stands at that moment.
  std::function<bool(ReportBand&)> beforePrint;

  ReportElement& add(ElementKind kind, const QString& name, const QRectF& rect);
  ReportElement& addLabel(const QString& name, const QRectF& rect, const QString& text, const QFont& font);
  // The element of that name; throws std::out_of_range when there is none.
  ReportElement& element(const QString& name);
  const ReportElement& element(const QString& name) const;
  ReportElement* find(const QString& name);

  // Elements keep their place in memory while more are added.
  std::deque<ReportElement>& elements() { return elements_; }
  const std::deque<ReportElement>& elements() const { return elements_; }

private:
  BandKind kind_;
  std::deque<ReportElement> elements_;
};

struct ReportPageSetup {
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins = QMarginsF(10, 10, 10, 10);
  int columns = 1;
  double columnSpace = 0; // between two columns
};

class Report {
public:
  explicit Report(const ReportPageSetup& setup = {});
  virtual ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  ReportPageSetup& pageSetup() { return setup_; }
  const ReportPageSetup& pageSetup() const { return setup_; }

  ReportBand& titleBand() { return title_; }
  ReportBand& pageHeaderBand() { return pageHeader_; }
  ReportBand& columnHeaderBand() { return columnHeader_; }
  ReportBand& detailBand() { return detail_; }
  ReportBand& pageFooterBand() { return pageFooter_; }

  QString title;
  bool printFirstPageHeader = true;
  bool printLastPageFooter = true;

  // Runs at the start of every run (the counting one too): resets row cursors.
  std::function<void()> beforePrint;
  // Called once per detail row before the detail band is laid out; fills the
  // row and answers whether there is one. Unset: no rows.
  std::function<bool()> needData;

  // During a run: the page being laid out (from 1) and the column (from 1).
  int pageNumber() const { return pageNumber_; }
  int columnNumber() const { return columnNumber_; }
  // The page count found by countPages; 0 until counted.
  int pageTotal() const { return pageTotal_; }

  // The counting run: lays the report out, keeps and returns its page count.
  int countPages();
  // One run with the page total as it stands.
  PageModel layout();

  // Usable width of the page and of one column.
  double pageWidth() const;
  double columnWidth() const;

private:
  class Run;

  ReportPageSetup setup_;
  ReportBand title_{BandKind::Title};
  ReportBand pageHeader_{BandKind::PageHeader};
  ReportBand columnHeader_{BandKind::ColumnHeader};
  ReportBand detail_{BandKind::Detail};
  ReportBand pageFooter_{BandKind::PageFooter};
  int pageNumber_ = 0;
  int columnNumber_ = 0;
  int pageTotal_ = 0;
};

} // namespace platform
