// The tool bars' places in "plintor.ini" applied to the widgets and read back from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include "core/config/settings.h"
#include "platform/inifile.h"
#include "ui/main/toolbarlayout.h"

namespace {

TEST(ToolBarLayout, ToolBarWidgetsAreLaidOutByTheirNames) {
  {
    QFile file(Settings::IniFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[TB_Group_ToolBar]\nVisible=1\nLeft=25\nTop=4\n[TB_Person_ToolBar]\nVisible=0\n");
  }
  QWidget window;
  QWidget shown(&window);
  QWidget hidden(&window);
  shown.setObjectName(QStringLiteral("TB_Group_ToolBar"));
  hidden.setObjectName(QStringLiteral("TB_Person_ToolBar"));
  QWidget* bars[] = {&shown, &hidden};
  LoadToolBarLayout(bars, 2);
  EXPECT_FALSE(shown.isHidden());
  EXPECT_EQ(shown.pos(), QPoint(25, 4));
  EXPECT_TRUE(hidden.isHidden());

  hidden.move(70, 8);
  shown.move(30, 6);
  SaveToolBarLayout(bars, 2);
  const platform::IniFile ini(Settings::IniFileName());
  EXPECT_EQ(ini.readInteger("TB_Group_ToolBar", "Left", -1), 30);
  EXPECT_EQ(ini.readInteger("TB_Group_ToolBar", "Top", -1), 6);
  EXPECT_EQ(ini.readInteger("TB_Person_ToolBar", "Visible", -1), 0);
  EXPECT_EQ(ini.readInteger("TB_Person_ToolBar", "Left", -1), 0);
  EXPECT_EQ(hidden.pos(), QPoint(0, 0));
}

} // namespace
