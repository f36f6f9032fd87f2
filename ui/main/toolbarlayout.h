#pragma once

#include <vector>

#include "core/config/settings.h"

class QMainWindow;
class QToolBar;

// The tool bars' places in "plintor.ini" (Left/Top in pixels, as the updater writes them)
// mapped to the main window's tool-bar rows and their order, and back.

// Visible bars in rows from the top, each row left to right (indexes into the placements);
// hidden bars apart, in list order.
struct ToolBarArrangement {
  std::vector<std::vector<int>> Rows;
  std::vector<int> Hidden;
};

// Bars whose Top lies within this many pixels of a row's first bar share that row.
inline constexpr int ToolBarRowTolerance = 15;

ToolBarArrangement ArrangeToolBars(const std::vector<ToolBarPlacement>& placements);

// Reads the bars' sections (found by each bar's object name) and lays the bars out in the
// window's top tool-bar area.
void LoadToolBarLayout(QMainWindow& window, QToolBar* const* bars, int count);
// Writes each bar's section: visible bars with their place in the window, hidden ones 0/0/0.
void SaveToolBarLayout(QMainWindow& window, QToolBar* const* bars, int count);
