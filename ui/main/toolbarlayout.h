#pragma once

class QWidget;

// The tool bars' places in "plintor.ini", applied to and read from the widgets: each bar is
// found by its object name, placed at Left/Top and shown as Visible says.
void LoadToolBarLayout(QWidget* const* bars, int count);
// Stores each bar's place; a hidden bar is stored, and put, at the origin.
void SaveToolBarLayout(QWidget* const* bars, int count);
