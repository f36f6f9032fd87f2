#pragma once

#include <QString>

#include "core/card/cardcontrol.h"
#include "support/screenshots.h"

class QWidget;

namespace uitest {

// A database of the current schema with the shipped machine catalogue in the test's data
// folder, registered as the alias "QelDB" and made the preferred one.
void CreateDefaultDatabase();

// A card control on the scripted PC/SC service with one reader that reports itself empty, and a
// short status wait.
// The control is destroyed after every test.
CardControlOptions FakeCardOptions();

using testsupport::SaveScreenshot;

} // namespace uitest
