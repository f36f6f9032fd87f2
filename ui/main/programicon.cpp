#include "ui/main/programicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// A member card in the gym's blue with a dumbbell across it, drawn for each size so that the
// small title-bar icon stays sharp.
QPixmap PaintIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal unit = size / 16.0;

  QPainterPath card;
  card.addRoundedRect(QRectF(0.5 * unit, 2.5 * unit, 15 * unit, 11 * unit), 2 * unit, 2 * unit);
  painter.fillPath(card, QColor(0x1f, 0x5f, 0xa8));
  painter.setPen(QPen(QColor(0x0e, 0x33, 0x60), std::max<qreal>(1.0, 0.6 * unit)));
  painter.drawPath(card);

  const QColor metal(0xf2, 0xf2, 0xf2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(metal);
  painter.drawRect(QRectF(4 * unit, 7.4 * unit, 8 * unit, 1.2 * unit));
  for (const qreal x : {2.8, 11.2}) {
    painter.drawRoundedRect(QRectF(x * unit, 5 * unit, 2 * unit, 6 * unit), 0.5 * unit, 0.5 * unit);
  }
  return pixmap;
}

} // namespace

QIcon ProgramIcon() {
  // Painted on each call: a pixmap kept in a static would outlive the application object.
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) {
    icon.addPixmap(PaintIcon(size));
  }
  return icon;
}
