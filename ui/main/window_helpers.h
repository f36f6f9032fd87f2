#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Puts a top-level window in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// Makes `child` the active window of `area` and the area's window the active top-level window,
// so the keys the user types next go to the child, also when the command came from another
// top-level window (the database browser).
void ActivateMDIChild(QMdiArea& area, QMdiSubWindow& child);
