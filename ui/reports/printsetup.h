#pragma once

class QWidget;

// Print Setup: the print dialog on the program's shared printer; what it
// chooses (a printer, or "Print to File (PDF)" with its file) is what the next
// reports print on. False when the dialog was cancelled.
bool RunPrintSetup(QWidget* parent);
