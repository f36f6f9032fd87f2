#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icon, read when it is first drawn or measured instead of when it is given to an
// action: the style reads every size of a standard icon from its pictures at once, and most of the
// program's actions are not shown until a menu opens. Icons of one kind read their pictures once.
// GUI thread only.
QIcon DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which);
