#pragma once

class QWidget;

// Opens the program settings dialog modally, owned by `owner`, and frees it when it closes
// (the execute handler of the main window's Settings action). The dialog saves what it changes.
void RunSettingsDialog(QWidget* owner);
