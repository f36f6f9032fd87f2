#pragma once

class QMdiArea;
class QMdiSubWindow;
class QSize;
class QWidget;

// Puts a top-level window in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// MDI children drawn at a pixel size: the design size is where a child starts, it grows as far as its
// contents need in the font in use, and it never grows beyond the MDI area it is in. A child whose
// contents need more than the area has scrolls them instead of squeezing them over each other.

// Sets `content` as the child's widget inside a frameless scroll area that scrolls only when the child
// is smaller than the content needs.
void SetScrolledContent(QMdiSubWindow& child, QWidget* content);

// What the child's content needs at least (the content of its scroll area, or its widget).
QSize ContentMinimumSize(const QMdiSubWindow& child);

// Sizes the child: a client of `designClient` grown to what its content needs, bounded by its MDI
// area's viewport; then keeps it inside the area. The title bar and frame must be known, so the child
// has been shown (or at least polished) in its area.
void FitMDIChild(QMdiSubWindow& child, const QSize& designClient);

// Grows the child to what its content needs now (a page that needs more than the others), bounded by
// its area, and keeps it inside the area; it never shrinks.
void GrowMDIChild(QMdiSubWindow& child);

// Tells the layouts in `widget` and from it up to its window at once that what they hold needs other
// room (a page built or filled in a window shown), so that the next measure of the content sees it;
// layouts otherwise hear of it only when their posted requests run.
void ContentGrew(QWidget& widget);

// Moves the child back so that it lies whole inside its MDI area's viewport where it can (its left or
// top edge stays at 0 or beyond).
void KeepInsideMDIArea(QMdiSubWindow& child);

// Makes `child` the active window of `area` and the area's window the active top-level window,
// so the keys the user types next go to the child, also when the command came from another
// top-level window (the database browser).
void ActivateMDIChild(QMdiArea& area, QMdiSubWindow& child);
