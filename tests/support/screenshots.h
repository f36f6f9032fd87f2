#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// The one look of every screenshot whatever the machine: the Fusion style, one font
// and size, and a pinned locale.
void PinLook();

// build/screenshots (beside the test programs' folder), made when missing.
QString ScreenshotFolder();

// Saves the widget as build/screenshots/<name>.png: a picture for people, never compared.
void SaveScreenshot(QWidget& widget, const QString& name);

} // namespace testsupport
