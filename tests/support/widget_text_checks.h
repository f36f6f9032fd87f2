#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

// What a user cannot read in a window at the size it has, found on the widgets themselves (their
// geometry, their fonts' metrics and the rectangles in view), never on pixels. Each finding is one
// line for a failure message, naming the widget (class and object name) and the text.
//
// Looked at: the shown labels, buttons, group box titles, line edits, combo boxes, tab captions,
// header captions and the cells of item views that are in view. Charts are looked at from outside
// only: their own labels are the charts' business.

// Texts cut: a text wider or taller than the room its widget gives it, a cell's text that does not fit
// its cell, a tab that is not whole in its bar.
QStringList cutTexts(QWidget& root);

// Two shown widgets of one parent that lie over each other, and a shown widget that sticks out of its
// parent (a layout squeezed below what it needs puts them there).
QStringList overlappingWidgets(QWidget& root);

// Both of the above.
QStringList unreadableTexts(QWidget& root);

} // namespace testsupport
