#pragma once

// Installs the openers of the windows that lie in the libraries above the main window's own:
// the training history and the visit results of a stored visit (from the database browser and the
// history), the statistics (Tools menu) and the find-person window (browser).
void InstallWindowOpeners();
