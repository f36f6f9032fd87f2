/*
 * Paints the program picture once, at construction, and draws that pixmap over the background on
 * each paint event, at a place computed anew from the viewport's current size.
 */
#include "ui/main/mdiclient.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The background colour, 0x009A9A9A.
const QColor kBackground(154, 154, 154);

QPixmap makePicture() {
  QPixmap picture(360, 120);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(2, 2, 356, 116), 14, 14);
  painter.fillPath(frame, QColor(138, 138, 138));
  painter.setPen(QPen(QColor(170, 170, 170), 2));
  painter.drawPath(frame);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(40);
  painter.setFont(font);
  painter.setPen(QColor(200, 200, 200));
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("QEL Trevola"));
  return picture;
}

} // namespace

TMDIClient::TMDIClient(QWidget* parent) : QMdiArea(parent), picture_(makePicture()) {
  setBackground(kBackground);
}

// An area of 1000 by 700, a picture of 360 by 120 and a raise of 20 give (320, 270).
QPoint TMDIClient::PictureOrigin(QSize area, QSize picture, int raise) {
  return {std::max(0, area.width() / 2 - picture.width() / 2),
          std::max(0, area.height() / 2 - picture.height() / 2 - raise)};
}

void TMDIClient::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  // The picture goes on the viewport after the base class has painted there, or the background
  // would cover it.
  QPainter painter(viewport());
  painter.drawPixmap(PictureOrigin(viewport()->size(), picture_.size(), raise_), picture_);
}
