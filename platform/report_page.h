#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

#include "platform/chart.h"

namespace platform {

// The laid-out pages of a report: every item is placed in millimetres from the
// top left corner of the paper. A report is laid out once into this model;
// printers, PDF files and the preview only paint it, so they all show the same
// pages, and tests read it.

// One line of text; rect is its line box, the text sits at its top.
struct PageText {
  QRectF rect;
  QString text;
  QFont font;
  QColor color;
  Qt::Alignment alignment = Qt::AlignLeft;
  QString element; // name of the report element it came from
  bool operator==(const PageText&) const = default;
};

// A straight line; width 0 is the finest line the device draws.
struct PageLine {
  QPointF from;
  QPointF to;
  double width = 0;
  QColor color;
  bool operator==(const PageLine&) const = default;
};

struct PageFill {
  QRectF rect;
  QColor color;
  bool operator==(const PageFill&) const = default;
};

struct PageImage {
  QRectF rect;
  QImage image;
  bool operator==(const PageImage&) const = default;
};

struct PageChart {
  QRectF rect;
  std::shared_ptr<const ChartModel> chart;
  bool operator==(const PageChart& other) const {
    return rect == other.rect && (chart == other.chart || (chart && other.chart && *chart == *other.chart));
  }
};

// Items in painting order (a fill lies under what follows it).
using PageItem = std::variant<PageFill, PageLine, PageImage, PageChart, PageText>;

struct Page {
  std::vector<PageItem> items;

  // The texts of the page in painting order.
  std::vector<PageText> texts() const;
  // The lines that the element of that name put on the page, joined by "\n".
  QString textOf(const QString& element) const;
  bool operator==(const Page&) const = default;
};

struct PageModel {
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  std::vector<Page> pages;

  // Paper size in millimetres, turned for landscape.
  QSizeF paperSizeMm() const;
  bool operator==(const PageModel&) const = default;
};

// Text measured on one fixed device, whatever the report is painted on later:
// the line breaks and band heights of a layout never depend on the printer.
namespace reference {

// Dots per inch of the reference device.
inline constexpr int Dpi = 1200;

double textWidthMm(const QFont& font, const QString& text);
double lineHeightMm(const QFont& font);
// Breaks text into lines of at most widthMm at blanks (a word longer than the
// width is cut); "\n" always starts a new line.
QStringList wrapText(const QFont& font, const QString& text, double widthMm);
// The font in the largest size, at most its own and at least minimumPoints, in which every text
// is at most widthMm wide; sizes go down in quarter points.
QFont fittingFont(const QFont& font, const QStringList& texts, double widthMm, double minimumPoints);

} // namespace reference

} // namespace platform
