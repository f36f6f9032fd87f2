#pragma once

#include <functional>

class QDialog;

// The one way a modal dialog runs: exec() in the program; tests install a script that plays
// the user's part and gives the result, so no test needs a timer to answer a dialog.
using ModalScript = std::function<int(QDialog& dialog)>;

int RunModal(QDialog& dialog);
// Installs the script (an empty one restores exec()).
void SetModalScript(ModalScript script);
