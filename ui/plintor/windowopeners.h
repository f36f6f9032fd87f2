#pragma once

// Installs the openers of the windows that lie in the libraries above the main window's own: the
// training editor, the training history and the visit results of a stored visit (from the database
// browser and the history), the statistics (Tools menu) and the find-person window (browser); and
// closes a person's training editor before the person is removed.
void InstallWindowOpeners();
