#include "ui/main/toolbarlayout.h"

#include <QWidget>

#include <vector>

#include "core/config/settings.h"

void LoadToolBarLayout(QWidget* const* bars, int count) {
  std::vector<ToolBarPlacement> placements(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    placements[static_cast<size_t>(i)].Name = bars[i]->objectName();
  }
  Settings::Instance().LoadToolBars(placements.data(), count);
  for (int i = 0; i < count; ++i) {
    const ToolBarPlacement& placement = placements[static_cast<size_t>(i)];
    bars[i]->move(placement.Left, placement.Top);
    bars[i]->setVisible(placement.Visible);
  }
}

void SaveToolBarLayout(QWidget* const* bars, int count) {
  std::vector<ToolBarPlacement> placements(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ToolBarPlacement& placement = placements[static_cast<size_t>(i)];
    placement.Name = bars[i]->objectName();
    placement.Visible = !bars[i]->isHidden();
    placement.Left = bars[i]->x();
    placement.Top = bars[i]->y();
  }
  Settings::Instance().SaveToolBars(placements.data(), count);
  for (int i = 0; i < count; ++i) {
    if (bars[i]->isHidden()) {
      bars[i]->move(0, 0);
    }
  }
}
