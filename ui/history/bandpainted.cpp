#include "ui/history/bandpainted.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ui/main/standardicon.h"

namespace {

bool DrawnInBands(QStyle::PrimitiveElement element) {
  return element == QStyle::PE_FrameTabWidget || element == QStyle::PE_FrameGroupBox;
}

bool DrawnInBands(QStyle::ControlElement element) { return element == QStyle::CE_TabBarTabShape; }

// Draws with draw(painter) band by band where the painter draws on a plain image, pixel for pixel and
// unclipped but for its paint's region: each band's rows of the image are copied, drawn on without a
// clip (the style may set clips of its own, which would escape a clip of the band) and copied back
// through the painter's clip, so the picture ends as drawing on it directly leaves it. False, having
// drawn nothing, on any other painter.
template <class Draw> bool DrawInBands(QPainter& painter, const QRect& rect, Draw draw) {
  if (rect.height() <= BandPaintingStyle::BandRows || painter.paintEngine() == nullptr)
    return false;
  QPaintDevice* device = painter.paintEngine()->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
    return false;
  QImage& picture = *static_cast<QImage*>(device);
  const QTransform toDevice = painter.deviceTransform();
  if (toDevice.type() > QTransform::TxTranslate || picture.devicePixelRatio() != 1.0 ||
      toDevice.dx() != std::round(toDevice.dx()) || toDevice.dy() != std::round(toDevice.dy()))
    return false;
  // The rectangle and the pixels around it that its edges may touch.
  const QRect area = toDevice.mapRect(rect.adjusted(-2, -2, 2, 2)).intersected(picture.rect());
  const QTransform toLogical = toDevice.inverted();
  for (int top = area.top(); top <= area.bottom(); top += BandPaintingStyle::BandRows) {
    const QRect rows(area.left(), top, area.width(),
                     std::min(BandPaintingStyle::BandRows, area.bottom() - top + 1));
    QImage band = picture.copy(rows);
    {
      QPainter bandPainter(&band);
      bandPainter.setRenderHints(painter.renderHints());
      bandPainter.setFont(painter.font());
      bandPainter.setPen(painter.pen());
      bandPainter.setBrush(painter.brush());
      bandPainter.setBrushOrigin(painter.brushOrigin());
      bandPainter.setLayoutDirection(painter.layoutDirection());
      bandPainter.setTransform(toDevice * QTransform::fromTranslate(-rows.left(), -rows.top()));
      // A clip, if only the band's own: the engine then hands a long line's pixels on in runs, not
      // one by one in hundreds.
      bandPainter.setClipRect(toLogical.mapRect(QRectF(rows)));
      draw(bandPainter);
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(toLogical.map(QPointF(rows.topLeft())), band);
    painter.restore();
  }
  return true;
}

} // namespace

namespace {

// A new instance of the application's style. The program puts its icon style in front of the style it
// was started with, and a proxy has no name of its own to make another by.
QStyle* NewApplicationStyle() {
  const QStyle* style = QApplication::style();
  if (const auto* icons = qobject_cast<const DeferredIconStyle*>(style)) {
    return new DeferredIconStyle(icons->baseStyle()->name());
  }
  return QStyleFactory::create(style->name());
}

} // namespace

BandPaintingStyle::BandPaintingStyle() : QProxyStyle(NewApplicationStyle()) {}

void BandPaintingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
  if (DrawnInBands(element) && option != nullptr && painter != nullptr &&
      DrawInBands(*painter, option->rect,
                  [&](QPainter& band) { QProxyStyle::drawPrimitive(element, option, &band, widget); }))
    return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BandPaintingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  if (DrawnInBands(element) && option != nullptr && painter != nullptr &&
      DrawInBands(*painter, option->rect,
                  [&](QPainter& band) { QProxyStyle::drawControl(element, option, &band, widget); }))
    return;
  QProxyStyle::drawControl(element, option, painter, widget);
}

void UseBandPainting(QWidget& widget) {
  static QPointer<BandPaintingStyle> style;
  if (style.isNull()) {
    style = new BandPaintingStyle;
    // Freed with the application, after every window.
    style->setParent(qApp);
  }
  widget.setStyle(style);
}
