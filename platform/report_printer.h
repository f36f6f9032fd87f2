#pragma once

class QPrinter;

namespace platform {

// The program's one printer: Print Setup changes it, every report prints on it
// and the preview prints on it again. Made on first use; it lives until the
// application object goes.
QPrinter& sharedPrinter();

} // namespace platform
