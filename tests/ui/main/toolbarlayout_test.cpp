// The tool bars' sections of "plintor.ini" mapped to the main window's rows and order, and back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTest>
#include <QToolBar>
#include <algorithm>

#include "core/config/settings.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "support/test_env.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/toolbarlayout.h"
#include "ui_support.h"

namespace {

// Tests tool bar layouts at two levels. The first is pure arithmetic: ArrangeToolBars turns
// placements into rows of indices and a list of hidden ones. The second goes the whole way round:
// a settings file is written, a real main window loads it and is shown, the bars' positions are
// read, the layout is saved, and often a second window loads the result. The bars are addressed by
// their index in ToolBarList, so the tests depend on that order: 0 file database, 1 group, 2
// person, 3 training, 4 visits. The last two tests start from settings that can't be read
// properly.
ToolBarPlacement placement(const char* name, bool visible, int left, int top) {
  return {QString::fromLatin1(name), visible, left, top};
}

// Rows and hidden hold indices into placements, not names or coordinates. The names a, b, c are
// there for the reader; the expected values follow from position and visibility.
struct ArrangeCase {
  const char* name;
  std::vector<ToolBarPlacement> placements;
  std::vector<std::vector<int>> rows;
  std::vector<int> hidden;
};

class ArrangeToolBarsTest : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeToolBarsTest, RowsAndOrder) {
  const ArrangeCase& c = GetParam();
  const ToolBarArrangement arrangement = ArrangeToolBars(c.placements);
  EXPECT_EQ(arrangement.Rows, c.rows);
  EXPECT_EQ(arrangement.Hidden, c.hidden);
}

// Bars with nearly the same top share a row, and left gives the order within it. In OrderByLeft
// the tops 0, 0 and 3 count as one row, and the lefts 300, 0 and 150 give 1, 2, 0. In SecondRow
// the tops 0 and 2 make the first row and 30 and 31 the second, giving {0, 3} and {1, 2}. Hidden
// bars are listed apart in list order, and when nothing is visible there are no rows at all, not
// one empty row.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrangeToolBarsTest,
    ::testing::Values(
        // What the updater writes: all five in one row, left to right in list order.
        ArrangeCase{"UpdaterLayout",
                    {placement("a", true, 11, 2), placement("b", true, 293, 2), placement("c", true, 399, 2),
                     placement("d", true, 575, 2), placement("e", true, 658, 2)},
                    {{0, 1, 2, 3, 4}},
                    {}},
        ArrangeCase{"OrderByLeft",
                    {placement("a", true, 300, 0), placement("b", true, 0, 0), placement("c", true, 150, 3)},
                    {{1, 2, 0}},
                    {}},
        ArrangeCase{"SecondRow",
                    {placement("a", true, 0, 0), placement("b", true, 0, 30), placement("c", true, 200, 31),
                     placement("d", true, 250, 2)},
                    {{0, 3}, {1, 2}},
                    {}},
        ArrangeCase{"HiddenApart",
                    {placement("a", false, 0, 0), placement("b", true, 40, 0), placement("c", false, 0, 0)},
                    {{1}},
                    {0, 2}},
        ArrangeCase{"NothingVisible", {placement("a", false, 0, 0)}, {}, {0}}),
    [](const ::testing::TestParamInfo<ArrangeCase>& info) { return std::string(info.param.name); });

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Opened without text mode, so line ends arrive unchanged and the result can be compared byte for
// byte.
QByteArray readFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Gives the names of the visible or the hidden bars in reading order: by y, then by x within a
// row. The positions mean something only once the window has been laid out, so call it after
// showWindow.
QStringList barNames(const std::array<QToolBar*, 5>& bars, bool visible) {
  std::vector<QToolBar*> sorted;
  for (QToolBar* bar : bars) {
    // isHidden is the opposite of visible, so a bar is kept when the two differ. It reports the
    // bar's own hidden state, not whether the window is on screen.
    if (bar->isHidden() != visible) {
      sorted.push_back(bar);
    }
  }
  std::sort(sorted.begin(), sorted.end(),
            [](QToolBar* a, QToolBar* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
  QStringList names;
  for (QToolBar* bar : sorted) {
    names << bar->objectName();
  }
  return names;
}

// Values that a careless rewrite would change: quotation marks inside a value, a second equals
// sign, and a key with nothing after it.
const QByteArray kOtherSections = "[Company]\r\nName=Fitness \"Kunto\" Oy\r\nAddress=Katu 1 = A\r\n"
                                  "[Login]\r\nAutoLoginUserName=\r\n";
// The same five positions as the row UpdaterLayout above, now as the text of a file.
const QByteArray kUpdaterSections = "[TB_FileDB_ToolBar]\r\nVisible=1\r\nLeft=11\r\nTop=2\r\n"
                                    "[TB_Group_ToolBar]\r\nVisible=1\r\nLeft=293\r\nTop=2\r\n"
                                    "[TB_Person_ToolBar]\r\nVisible=1\r\nLeft=399\r\nTop=2\r\n"
                                    "[TB_TrainingSpecToolBar]\r\nVisible=1\r\nLeft=575\r\nTop=2\r\n"
                                    "[TB_Visits_ToolBar]\r\nVisible=1\r\nLeft=658\r\nTop=2\r\n";

class ToolBarRoundTrip : public ::testing::Test {
protected:
  // The layout is loaded before the window is shown, and the wait makes sure the bars have their
  // final positions before a test reads them. The fixed size makes the positions of two windows
  // comparable.
  void showWindow(TMainForm& window) {
    window.resize(1100, 600);
    LoadToolBarLayout(window, const_cast<QToolBar* const*>(window.ToolBarList().data()), 5);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void save(TMainForm& window) {
    SaveToolBarLayout(window, const_cast<QToolBar* const*>(window.ToolBarList().data()), 5);
  }
};

TEST_F(ToolBarRoundTrip, UpdaterLayoutComesBackInOneRowInItsOrder) {
  writeFile(Settings::IniFileName(), kUpdaterSections);
  QStringList first;
  {
    TMainForm window(uitest::FakeCardOptions());
    showWindow(window);
    first = barNames(window.ToolBarList(), true);
    EXPECT_EQ(first, (QStringList{"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                                  "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}));
    const int top = window.ToolBarList()[0]->y();
    for (QToolBar* bar : window.ToolBarList()) {
      EXPECT_EQ(bar->y(), top) << bar->objectName().toStdString();
    }
    save(window);
  }
  const platform::IniFile ini(Settings::IniFileName());
  for (const char* name : {"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                           "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}) {
    // The default -1 is not a value these checks accept, so a key that is absent fails instead of
    // passing as 0 or 1.
    EXPECT_EQ(ini.readInteger(name, "Visible", -1), 1) << name;
    // The file said Top=2 and now says 0: what is saved is where the bar really lies in the
    // window, not the number that was loaded.
    EXPECT_EQ(ini.readInteger(name, "Top", -1), 0) << name;
  }
  TMainForm again(uitest::FakeCardOptions());
  showWindow(again);
  EXPECT_EQ(barNames(again.ToolBarList(), true), first);
}

TEST_F(ToolBarRoundTrip, HiddenBarIsSavedAsZeros) {
  writeFile(Settings::IniFileName(), kUpdaterSections);
  TMainForm window(uitest::FakeCardOptions());
  showWindow(window);
  // Hides the bar the way a user does, through its menu action, so the test also covers the link
  // between the action's check mark and the bar.
  window.Action("View_GroupTBAction")->trigger();
  EXPECT_TRUE(window.ToolBarList()[1]->isHidden());
  EXPECT_FALSE(window.Action("View_GroupTBAction")->isChecked());
  save(window);
  const platform::IniFile ini(Settings::IniFileName());
  EXPECT_EQ(ini.readInteger("TB_Group_ToolBar", "Visible", -1), 0);
  // The file held Left=293 and Top=2 for this bar. A hidden bar has no useful place, so both are
  // overwritten with 0 and not left as they were.
  EXPECT_EQ(ini.readInteger("TB_Group_ToolBar", "Left", -1), 0);
  EXPECT_EQ(ini.readInteger("TB_Group_ToolBar", "Top", -1), 0);
  EXPECT_EQ(barNames(window.ToolBarList(), false), QStringList{"TB_Group_ToolBar"});
}

TEST_F(ToolBarRoundTrip, SecondRowStaysASecondRow) {
  // The sections are out of bar order and two bars have none. Top=34 puts the visits bar in a
  // second row, the training bar joins the first row at Left=300, and the group and person bars
  // stay hidden for want of a section.
  writeFile(Settings::IniFileName(), "[TB_FileDB_ToolBar]\nVisible=1\nLeft=0\nTop=0\n"
                                     "[TB_Visits_ToolBar]\nVisible=1\nLeft=0\nTop=34\n"
                                     "[TB_TrainingSpecToolBar]\nVisible=1\nLeft=300\nTop=0\n");
  {
    TMainForm window(uitest::FakeCardOptions());
    showWindow(window);
    EXPECT_GT(window.ToolBarList()[4]->y(), window.ToolBarList()[0]->y());
    EXPECT_EQ(window.ToolBarList()[3]->y(), window.ToolBarList()[0]->y());
    EXPECT_TRUE(window.ToolBarList()[1]->isHidden());
    EXPECT_TRUE(window.ToolBarList()[2]->isHidden());
    save(window);
  }
  TMainForm again(uitest::FakeCardOptions());
  showWindow(again);
  // Rows are compared by which is lower, not by pixel values, because a bar's height depends on
  // the style and font.
  EXPECT_GT(again.ToolBarList()[4]->y(), again.ToolBarList()[0]->y());
  EXPECT_EQ(again.ToolBarList()[3]->y(), again.ToolBarList()[0]->y());
}

TEST_F(ToolBarRoundTrip, OtherKeysStayByteForByte) {
  writeFile(Settings::IniFileName(), kOtherSections + kUpdaterSections);
  TMainForm window(uitest::FakeCardOptions());
  showWindow(window);
  save(window);
  // The foreign sections stand first in the file, so comparing the start is enough to show that
  // saving rewrote nothing before the tool bars' sections.
  EXPECT_TRUE(readFile(Settings::IniFileName()).startsWith(kOtherSections));
}

// An installation an administrator made: the updater's layout lies in the program folder, which
// the user who runs the program cannot write.
TEST_F(ToolBarRoundTrip, AUserWhoCannotWriteTheProgramFolderStartsWithItsLayoutAndKeepsTheirOwn) {
  const QString installed = platform::Paths::installedSettingsFile(testsupport::folders().programDir);
  writeFile(installed, kOtherSections + kUpdaterSections);
  const QString programFolder = QFileInfo(testsupport::folders().programDir).canonicalFilePath();
  // Replaces the real permission check, so the test needs no folder that is truly read-only.
  // Canonical paths are compared because the same folder can be reached through a link or written
  // in another way. A folder that doesn't exist has an empty canonical path and so counts as
  // writable.
  platform::Paths::setWritableFolderCheck(
      [&](const QString& folder) { return QFileInfo(folder).canonicalFilePath() != programFolder; });
  // Without this the rest would prove nothing: the user's own file must be a different one from
  // the installed file.
  ASSERT_NE(QFileInfo(Settings::IniFileName()).absoluteFilePath(), QFileInfo(installed).absoluteFilePath());
  {
    TMainForm window(uitest::FakeCardOptions());
    showWindow(window);
    EXPECT_EQ(barNames(window.ToolBarList(), true),
              (QStringList{"TB_FileDB_ToolBar", "TB_Group_ToolBar", "TB_Person_ToolBar",
                           "TB_TrainingSpecToolBar", "TB_Visits_ToolBar"}));
    window.Action("View_GroupTBAction")->trigger();
    save(window);
  }
  // The user hid a bar and saved, yet the installed file must keep its bytes, since other users
  // start from it.
  EXPECT_EQ(readFile(installed), kOtherSections + kUpdaterSections);
  const platform::IniFile own(Settings::IniFileName());
  EXPECT_EQ(own.readInteger("TB_Group_ToolBar", "Visible", -1), 0);
  TMainForm again(uitest::FakeCardOptions());
  showWindow(again);
  // The second window must prefer the user's own file. The installed one shows five bars; the own
  // one shows four and hides the group bar.
  EXPECT_EQ(barNames(again.ToolBarList(), false), QStringList{"TB_Group_ToolBar"});
  EXPECT_EQ(barNames(again.ToolBarList(), true).size(), 4);
}

TEST_F(ToolBarRoundTrip, MissingFileGivesHiddenBarsAndIsWrittenAtSave) {
  TMainForm window(uitest::FakeCardOptions());
  showWindow(window);
  for (QToolBar* bar : window.ToolBarList()) {
    EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
  }
  save(window);
  const platform::IniFile ini(Settings::IniFileName());
  // The value 0 shows that the save created the file and wrote the hidden bar into it; had it
  // written nothing, the default -1 would come back.
  EXPECT_EQ(ini.readInteger("TB_Visits_ToolBar", "Visible", -1), 0);
}

} // namespace

namespace {

TEST(ToolBarDamagedSettings, UnreadableFileGivesDefaultsAndIsNotReplaced) {
  // A folder where the file should be: nothing can be read from it nor written over it.
  ASSERT_TRUE(QDir().mkpath(Settings::IniFileName()));
  {
    TMainForm window(uitest::FakeCardOptions());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Closing is what triggers the save here; this test doesn't call the save function itself.
    window.close();
  }
  EXPECT_TRUE(QFileInfo(Settings::IniFileName()).isDir());
  // The one message: the layout could not be saved there.
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  EXPECT_TRUE(testsupport::messages().shown[0].text.contains(QStringLiteral("plintor.ini")));
}

TEST(ToolBarDamagedSettings, GarbledFileGivesDefaultsAndKeepsItsBytes) {
  // The section header has no closing bracket, and Visible holds words where a number belongs. The
  // length is given because the bytes are not plain text: 51 characters as written plus the
  // literal's closing null byte make 52, so a change to the text needs a new length.
  const QByteArray garbled("\xff\xfe[TB_FileDB_ToolBar\r\nVisible=yes please\r\n\x01\x02Left=\r\n", 52);
  writeFile(Settings::IniFileName(), garbled);
  TMainForm window(uitest::FakeCardOptions());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(window.ToolBarList()[0]->isHidden());
  EXPECT_TRUE(testsupport::messages().shown.empty())
      << testsupport::messages().texts().join(" / ").toStdString();
  window.close();
  // Saving may add sections after the damaged part but must not alter it, so the start of the file
  // is compared and not the whole.
  EXPECT_TRUE(readFile(Settings::IniFileName()).startsWith(garbled));
}

} // namespace
