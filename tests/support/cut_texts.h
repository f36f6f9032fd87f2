#pragma once

#include <QStringList>

class QAbstractButton;
class QHeaderView;

namespace testsupport {

// The captions of the header whose sections are too narrow to show them whole in bold (as a header
// shows the current column's caption) with the style's margins on both sides.
QStringList cutHeaderCaptions(const QHeaderView& header);

// Whether the button is narrower or lower than it asks to be, so that its caption is cut.
bool captionCut(const QAbstractButton& button);

} // namespace testsupport
