#include "ui/main/window_helpers.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  window.move(area.center() - window.rect().center());
}

namespace {

// The title bar and borders the sub-window draws around its widget.
QSize FrameSize(const QMdiSubWindow& child) {
  const QMargins margins = child.contentsMargins();
  return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// The room a child may take: its area's viewport; none when it is in no area.
QSize AreaSize(const QMdiSubWindow& child) {
  if (QMdiArea* area = child.mdiArea())
    return area->viewport()->size();
  return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

// The window for a client of `client`, bounded by the area: a client cut short in one direction scrolls,
// and its scroll bar takes room from the other.
QSize BoundedWindow(const QMdiSubWindow& child, QSize client) {
  const QSize frame = FrameSize(child);
  const QSize room = AreaSize(child) - frame;
  if (qobject_cast<const QScrollArea*>(child.widget()) != nullptr) {
    const int bar = child.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, child.widget());
    const bool tooHigh = client.height() > room.height();
    const bool tooWide = client.width() > room.width();
    if (tooHigh)
      client.rwidth() += bar;
    if (tooWide)
      client.rheight() += bar;
  }
  return (client + frame).boundedTo(AreaSize(child));
}

} // namespace

void SetScrolledContent(QMdiSubWindow& child, QWidget* content) {
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("ContentScrollArea"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setWidget(content);
  child.setWidget(scroller);
}

QSize ContentMinimumSize(const QMdiSubWindow& child) {
  QWidget* content = child.widget();
  if (auto* scroller = qobject_cast<QScrollArea*>(content);
      scroller != nullptr && scroller->widget() != nullptr)
    content = scroller->widget();
  if (content == nullptr)
    return {};
  return content->minimumSizeHint().expandedTo(content->minimumSize());
}

void FitMDIChild(QMdiSubWindow& child, const QSize& designClient) {
  child.ensurePolished();
  child.resize(BoundedWindow(child, designClient.expandedTo(ContentMinimumSize(child))));
  KeepInsideMDIArea(child);
}

void GrowMDIChild(QMdiSubWindow& child) {
  const QSize grown = child.size().expandedTo(BoundedWindow(child, ContentMinimumSize(child)));
  if (grown != child.size())
    child.resize(grown);
  KeepInsideMDIArea(child);
}

void ContentGrew(QWidget& widget) {
  for (QWidget* inside : widget.findChildren<QWidget*>())
    if (!inside->isWindow())
      inside->updateGeometry();
  for (QWidget* at = &widget; at != nullptr && !at->isWindow(); at = at->parentWidget())
    at->updateGeometry();
}

void KeepInsideMDIArea(QMdiSubWindow& child) {
  QMdiArea* area = child.mdiArea();
  if (area == nullptr || child.isMaximized() || child.isMinimized())
    return;
  const QSize room = area->viewport()->size();
  QPoint at = child.pos();
  at.setX(std::max(0, std::min(at.x(), room.width() - child.width())));
  at.setY(std::max(0, std::min(at.y(), room.height() - child.height())));
  if (at != child.pos())
    child.move(at);
}

void ActivateMDIChild(QMdiArea& area, QMdiSubWindow& child) {
  area.setActiveSubWindow(&child);
  child.raise();
  QWidget* top = area.window();
  top->raise();
  top->activateWindow();
  // The sub-window hands the focus on to the control of its own that last had it.
  if (QWidget* inside = child.widget(); inside != nullptr && !inside->isAncestorOf(top->focusWidget())) {
    child.setFocus(Qt::ActiveWindowFocusReason);
  }
}
