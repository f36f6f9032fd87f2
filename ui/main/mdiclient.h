#pragma once

#include <QMdiArea>
#include <QPixmap>

// The main window's MDI area: its grey background with the program's picture, centred
// horizontally and raised by the height of the status bar below it; on an area smaller than
// the picture the picture starts at the top-left corner.
class TMDIClient : public QMdiArea {
  Q_OBJECT
public:
  explicit TMDIClient(QWidget* parent = nullptr);
  // The status bar's height the picture is raised by.
  void SetRaise(int pixels) { raise_ = pixels; }
  // Where the picture lies in an area of that size.
  static QPoint PictureOrigin(QSize area, QSize picture, int raise);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPixmap picture_;
  int raise_ = 0;
};
