/*
 * Plays short clips by painting every frame from simple shapes; the file name is a key that picks
 * the drawing and the number of frames. A timer calls Advance, which moves the frame counter and
 * asks for a repaint, and paintEvent draws whatever frame the counter stands on. A clip with a set
 * number of repetitions ends by itself and emits Stopped. One with 0 repetitions runs round until
 * Stop, which emits nothing.
 */
#include "ui/training/animate.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

enum class ClipKind { Write, Read, Check, Error, Unknown };

// The whole name is compared without regard to case, so a name with a folder in front is Unknown
// and draws nothing.
ClipKind KindOf(const QString& fileName) {
  if (fileName.compare(QStringLiteral("The_reader_write.avi"), Qt::CaseInsensitive) == 0)
    return ClipKind::Write;
  if (fileName.compare(QStringLiteral("The_reader_read.avi"), Qt::CaseInsensitive) == 0)
    return ClipKind::Read;
  if (fileName.compare(QStringLiteral("check_ok_grey.avi"), Qt::CaseInsensitive) == 0)
    return ClipKind::Check;
  if (fileName.compare(QStringLiteral("error_blink.avi"), Qt::CaseInsensitive) == 0)
    return ClipKind::Error;
  return ClipKind::Unknown;
}

// The count is at least 1, even for an unknown clip, so the last frame's index, count - 1, is
// never negative.
int FramesOf(ClipKind kind) {
  switch (kind) {
  case ClipKind::Write:
    return 27;
  case ClipKind::Read:
    return 22;
  case ClipKind::Check:
  case ClipKind::Error:
    return 11;
  case ClipKind::Unknown:
    break;
  }
  return 1;
}

// The desk reader with a card half inside it, the card's chip at `chipGlow` (0..1).
void DrawReader(QPainter& painter, const QRectF& box, double cardShift, double chipGlow) {
  const QRectF reader(box.left() + box.width() * 0.1, box.top() + box.height() * 0.55, box.width() * 0.8,
                      box.height() * 0.35);
  const QRectF card(box.left() + box.width() * 0.25, box.top() + box.height() * (0.12 + cardShift),
                    box.width() * 0.5, box.height() * 0.6);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.setBrush(QColor(250, 250, 235));
  painter.drawRoundedRect(card, 3, 3);
  const QRectF chip(card.left() + card.width() * 0.15, card.top() + card.height() * 0.2, card.width() * 0.25,
                    card.height() * 0.2);
  painter.setBrush(QColor::fromRgbF(0.85, 0.7 + 0.3 * chipGlow, 0.2 + 0.2 * chipGlow));
  painter.drawRect(chip);
  // The reader is painted after the card on purpose: the card reaches from 0.12 to 0.72 of the box
  // height and the reader starts at 0.55, so the reader hides the card's lower end and it looks
  // inserted.
  painter.setBrush(QColor(90, 90, 100));
  painter.drawRoundedRect(reader, 4, 4);
  painter.setBrush(QColor(20, 20, 20));
  painter.drawRect(QRectF(reader.left() + reader.width() * 0.2, reader.top() + 2, reader.width() * 0.6, 3));
}

void DrawArrow(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& color) {
  painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  // The divisor is held at 1 or more because a growing arrow has length 0 on its first frame. For
  // an arrow from (0,0) to (0,10) the direction is (0,1) and the normal (-1,0), so the two head
  // strokes end at (-5,3) and (5,3).
  const QPointF direction = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
  const QPointF normal(-direction.y(), direction.x());
  painter.drawLine(to, to - direction * 7 + normal * 5);
  painter.drawLine(to, to - direction * 7 - normal * 5);
}

void DrawFrame(QPainter& painter, const QRectF& box, ClipKind kind, int frame, int frames) {
  // Runs from 0 on the first frame to 1 on the last: frame 13 of 27 gives 13 / 26 = 0.5. A single
  // frame counts as finished, which also avoids dividing by zero.
  const double phase = frames > 1 ? double(frame) / double(frames - 1) : 1.0;
  switch (kind) {
  case ClipKind::Write: {
    // One full sine wave per run: the card dips and rises by up to 5% of the box height and is
    // back where it began, so the loop has no jump.
    DrawReader(painter, box, 0.05 * std::sin(phase * 6.283), phase);
    const double x = box.left() + box.width() * 0.82;
    DrawArrow(painter, QPointF(x, box.top() + 4), QPointF(x, box.top() + 4 + (box.height() * 0.45) * phase),
              QColor(30, 90, 200));
    break;
  }
  case ClipKind::Read: {
    // The chip fades from bright to dull here, the reverse of writing, and the arrow below grows
    // upwards instead of downwards.
    DrawReader(painter, box, 0.05 * std::sin(phase * 6.283), 1.0 - phase);
    const double x = box.left() + box.width() * 0.82;
    DrawArrow(painter, QPointF(x, box.top() + box.height() * 0.5),
              QPointF(x, box.top() + box.height() * 0.5 - (box.height() * 0.45) * phase),
              QColor(20, 150, 60));
    break;
  }
  case ClipKind::Check: {
    painter.setPen(QPen(QColor(150, 150, 150), 2));
    painter.setBrush(QColor(225, 225, 225));
    const QRectF disc =
        box.adjusted(box.width() * 0.15, box.height() * 0.12, -box.width() * 0.15, -box.height() * 0.12);
    painter.drawEllipse(disc);
    QPainterPath tick;
    tick.moveTo(disc.left() + disc.width() * 0.22, disc.center().y());
    tick.lineTo(disc.left() + disc.width() * 0.42, disc.bottom() - disc.height() * 0.25);
    tick.lineTo(disc.right() - disc.width() * 0.18, disc.top() + disc.height() * 0.25);
    painter.setPen(QPen(QColor(20, 140, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The tick is drawn only up to this length, so it grows with the frames: at frame 5 of 11 the
    // phase is 0.5 and half of the stroke is there.
    const double length = tick.length() * phase;
    QPainterPath drawn;
    drawn.moveTo(tick.pointAtPercent(0));
    // Twenty points at equal distances along the path rebuild its first part as short lines; at
    // phase 0 they all fall on the start.
    for (int step = 1; step <= 20; ++step) {
      const double at = tick.percentAtLength(length * step / 20.0);
      drawn.lineTo(tick.pointAtPercent(at));
    }
    painter.drawPath(drawn);
    break;
  }
  case ClipKind::Error: {
    // Even frames are lit, so a clip of 11 frames both begins (0) and ends (10) on the bright red.
    const bool lit = frame % 2 == 0;
    const QRectF disc =
        box.adjusted(box.width() * 0.15, box.height() * 0.12, -box.width() * 0.15, -box.height() * 0.12);
    painter.setPen(QPen(QColor(120, 0, 0), 2));
    painter.setBrush(lit ? QColor(220, 30, 30) : QColor(150, 60, 60));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross =
        disc.adjusted(disc.width() * 0.3, disc.height() * 0.3, -disc.width() * 0.3, -disc.height() * 0.3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    break;
  }
  case ClipKind::Unknown:
    break;
  }
}

} // namespace

TAnimate::TAnimate(const QString& fileName, int repetitions, int stopFrame, QWidget* parent)
    : QWidget(parent), fileName_(fileName), repetitions_(repetitions),
      frameCount_(FramesOf(KindOf(fileName))) {
  // Set in the body because it needs frameCount_, which is declared after it and so initialised
  // later. A stop frame of 40 in a clip of 27 frames becomes 26.
  stopFrame_ = std::clamp(stopFrame, 0, frameCount_ - 1);
  frame_ = stopFrame_;
  timer_.setInterval(FrameInterval);
  connect(&timer_, &QTimer::timeout, this, &TAnimate::Advance);
  setAccessibleName(fileName_);
}

// Both counters go back to zero, so calling this on a running clip restarts it with all its
// repetitions.
void TAnimate::Play() {
  frame_ = 0;
  played_ = 0;
  timer_.start();
  update();
}

void TAnimate::Stop() {
  timer_.stop();
  frame_ = stopFrame_;
  update();
}

void TAnimate::Finish() {
  if (!Active())
    return;
  // An endless clip has no last repetition to jump to, so it is just stopped, without the signal.
  if (repetitions_ == 0) {
    Stop();
    return;
  }
  // Puts the clip on the last frame of its last repetition and lets Advance take the normal way
  // out. With 1 repetition and 11 frames, played_ is 0 and frame_ 10; the step wraps, counts 1 and
  // emits Stopped.
  played_ = repetitions_ - 1;
  frame_ = frameCount_ - 1;
  Advance();
}

void TAnimate::Advance() {
  ++frame_;
  if (frame_ >= frameCount_) {
    frame_ = 0;
    ++played_;
    if (repetitions_ > 0 && played_ >= repetitions_) {
      // The timer is stopped and the frame set before the signal, so a slot finds an inactive clip
      // and may call Play again.
      timer_.stop();
      frame_ = stopFrame_;
      update();
      Q_EMIT Stopped();
      return;
    }
  }
  update();
}

void TAnimate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawFrame(painter, QRectF(rect()).adjusted(2, 2, -2, -2), KindOf(fileName_), frame_, frameCount_);
}
