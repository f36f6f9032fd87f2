#pragma once

class QPrinter;

namespace platform {

// The program's one printer: Print Setup changes it, every report prints on it
// and the preview prints on it again. Made on first use; it lives until the
// application object goes.
QPrinter& sharedPrinter();

// A print that could not start leaves Qt's printer stuck in its active state:
// every later print fails and Print Setup's choices are refused. This puts a
// fresh printer with the same set-up (printer, file, paper, copies) in place of
// such a stuck one and answers the shared printer; a printer in any other state
// is kept. References to the old printer are not valid after a replacement.
QPrinter& recoverSharedPrinter();

// True when a print can be tried on the printer: it writes a named file, or it
// is a native printer with a name. A printer set up nowhere (no print system,
// no file chosen) answers false, so the caller can ask where to print.
bool printerHasTarget(const QPrinter& printer);

} // namespace platform
