#pragma once

#include <QIcon>

// The program's own icon: the main window, the windows inside it and the dialogs show it in
// their title bars instead of the toolkit's logo.
QIcon ProgramIcon();
