#pragma once

#include <QProxyStyle>

class QWidget;

// Qt's raster engine hands the rows of a drawing operation to its worker threads, 64 rows to a
// thread, once the operation covers more than about a hundred rows, and waits for them: the long
// one-pixel lines, gradients and translucent edges that a style draws along a tall frame or tab, and
// any fill cut by the widgets in front of it, cost a thread's waking per 64 rows, far more than
// drawing them. This style draws exactly what the application's style draws, the tall frames and tab
// shapes band by band: each on a copy of the picture's rows under the band, copied back.
class BandPaintingStyle : public QProxyStyle {
public:
  // Rows per band: a band's lines and edges stay below the engine's threshold (its lines make one run of
  // pixels per row, its rounded and smoothed edges about three), and each band costs a copy of its rows
  // and a painter, so bands are not made smaller than that needs.
  static constexpr int BandRows = 30;

  BandPaintingStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

// Draws widget's tall frames and tabs in bands (a tab widget's pane and tabs, a group box's frame)
// with the application's one band painting style, which lives as long as the application.
void UseBandPainting(QWidget& widget);
