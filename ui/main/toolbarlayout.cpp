/*
 * Converts between saved pixel positions and the rows of the main window's top tool-bar area.
 * Loading groups the visible bars into rows, takes every bar out of the window and adds them again
 * in that order; saving measures where the bars lie now. Bars are handled by their index in the
 * caller's array throughout, so placements and bars must stay in the same order.
 */
#include "ui/main/toolbarlayout.h"

#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <climits>

ToolBarArrangement ArrangeToolBars(const std::vector<ToolBarPlacement>& placements) {
  ToolBarArrangement arrangement;
  std::vector<int> visible;
  for (int i = 0; i < static_cast<int>(placements.size()); ++i) {
    (placements[static_cast<size_t>(i)].Visible ? visible : arrangement.Hidden).push_back(i);
  }
  const auto at = [&](int i) -> const ToolBarPlacement& { return placements[static_cast<size_t>(i)]; };
  // Stable, so bars with equal Top keep their list order.
  std::stable_sort(visible.begin(), visible.end(), [&](int a, int b) { return at(a).Top < at(b).Top; });
  int rowTop = 0;
  for (const int index : visible) {
    // Measured from the row's first bar, not the previous one, so small steps cannot chain into
    // one row: Tops 0, 10 and 20 give a row of 0 and 10, then a new row at 20.
    if (arrangement.Rows.empty() || at(index).Top - rowTop > ToolBarRowTolerance) {
      arrangement.Rows.emplace_back();
      rowTop = at(index).Top;
    }
    arrangement.Rows.back().push_back(index);
  }
  for (std::vector<int>& row : arrangement.Rows) {
    std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return at(a).Left < at(b).Left; });
  }
  return arrangement;
}

void LoadToolBarLayout(QMainWindow& window, QToolBar* const* bars, int count) {
  std::vector<ToolBarPlacement> placements(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    placements[static_cast<size_t>(i)].Name = bars[i]->objectName();
  }
  Settings::Instance().LoadToolBars(placements.data(), count);
  const ToolBarArrangement arrangement = ArrangeToolBars(placements);

  for (int i = 0; i < count; ++i) {
    // All bars leave before the first is added, so the old order cannot mix with the new. Removing
    // a bar also hides it, hence the explicit setVisible below.
    window.removeToolBar(bars[i]);
  }
  bool first = true;
  for (const std::vector<int>& row : arrangement.Rows) {
    if (!first) {
      window.addToolBarBreak(Qt::TopToolBarArea);
    }
    first = false;
    for (const int index : row) {
      window.addToolBar(Qt::TopToolBarArea, bars[index]);
      bars[index]->setVisible(true);
    }
  }
  // Hidden bars still join the window, after the last row, so they can be shown later.
  for (const int index : arrangement.Hidden) {
    window.addToolBar(Qt::TopToolBarArea, bars[index]);
    bars[index]->setVisible(false);
  }
}

void SaveToolBarLayout(QMainWindow& window, QToolBar* const* bars, int count) {
  // The smallest y of the bars not hidden becomes Top 0: bars at y 24 and 50 are saved as 0 and
  // 26. With every bar hidden it stays INT_MAX but is not used.
  int top = INT_MAX;
  for (int i = 0; i < count; ++i) {
    // isHidden tells of the bar's own state; isVisible would also be false while the window itself
    // is not shown.
    if (!bars[i]->isHidden()) {
      top = std::min(top, bars[i]->y());
    }
  }
  std::vector<ToolBarPlacement> placements(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ToolBarPlacement& placement = placements[static_cast<size_t>(i)];
    placement.Name = bars[i]->objectName();
    placement.Visible = !bars[i]->isHidden();
    if (placement.Visible) {
      // Bars outside the top area keep their order by where they lie; they come back on top.
      placement.Left = bars[i]->x();
      placement.Top = window.toolBarArea(bars[i]) == Qt::TopToolBarArea ? bars[i]->y() - top : 0;
    }
  }
  Settings::Instance().SaveToolBars(placements.data(), count);
}
