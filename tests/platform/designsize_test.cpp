// Design sizes that grow to hold their texts: column widths from a real header, a view's width for
// its columns, a fixed width from a widget's contents.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "platform/designsize.h"

namespace {

struct SectionCase {
  const char* name;
  int designWidth;
  bool grows; // the caption needs more than the design
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class FittedSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(FittedSections, KeepTheDesignOrHoldTheBoldCaption) {
  QTreeWidget list;
  list.setHeaderLabels({QStringLiteral("Target HR [bpm]")});
  QFont bold = list.header()->font();
  bold.setBold(true);
  // The header pads a caption on both sides, so the margin counts twice. The bold font is measured
  // because a width that fits only the regular one could cut a caption drawn bold.
  const int margins = 2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list.header());
  const int boldCaption = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Target HR [bpm]")) + margins;

  // The fitted widths are both returned and set on the header, so the section size must equal the
  // returned value.
  const std::vector<int> widths = platform::fitSections(*list.header(), {GetParam().designWidth});
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_EQ(list.header()->sectionSize(0), widths[0]);
  EXPECT_GE(widths[0], GetParam().designWidth);
  EXPECT_GE(widths[0], boldCaption);
  // The lower bounds above would also pass for a column widened without need. This branch demands
  // exactly 600 for the wide design and more than 20 for the narrow one.
  if (GetParam().grows)
    EXPECT_GT(widths[0], GetParam().designWidth);
  else
    EXPECT_EQ(widths[0], GetParam().designWidth);
}

INSTANTIATE_TEST_SUITE_P(Widths, FittedSections,
                         ::testing::Values(SectionCase{"narrow_design_grows", 20, true},
                                           SectionCase{"wide_design_stays", 600, false}),
                         [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

// Two designs meet a header with one column. The second has no caption to measure, so 77 comes
// back unchanged, and at() would throw if the result were cut to the header's count.
TEST(FittedSections, ColumnsBeyondTheHeaderKeepTheirDesign) {
  QTreeWidget list;
  list.setHeaderLabels({QStringLiteral("No")});
  EXPECT_EQ(platform::fittedSectionWidths(*list.header(), {10, 77}).at(1), 77);
}

TEST(FittedViewWidth, ShowsItsColumnsWithoutAHorizontalScrollBar) {
  QTreeWidget list;
  list.setHeaderLabels(
      {QStringLiteral("Exercise Name"), QStringLiteral("Number of Sets"), QStringLiteral("Performed Sets")});
  list.addTopLevelItem(new QTreeWidgetItem(
      QStringList{QStringLiteral("Leg Press"), QStringLiteral("3"), QStringLiteral("2")}));
  const std::vector<int> widths = platform::fitSections(*list.header(), {140, 30, 30});
  platform::fitMinimumWidthToColumns(list, widths);
  // A stretched last section would change its width with the view, and the fitted widths would no
  // longer be what is tested.
  list.header()->setStretchLastSection(false);
  list.resize(list.minimumWidth(), 200);
  list.show();
  // Showing the list and handling its events lets the layout settle. In a list never shown,
  // isVisible() would be false for the bar whatever the width.
  QCoreApplication::processEvents();
  EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}

TEST(FittedFixedWidth, KeepsTheDesignOrGrowsToTheContents) {
  QWidget panel;
  auto* layout = new QHBoxLayout(&panel);
  auto* button = new QPushButton(QStringLiteral("Training History"));
  layout->addWidget(button);
  platform::fitFixedWidth(panel, 10);
  EXPECT_GE(panel.width(), button->sizeHint().width());
  EXPECT_GT(panel.width(), 10);
  // The second call shows that a fixed width set earlier does not hold back a larger design.
  platform::fitFixedWidth(panel, 2000);
  EXPECT_EQ(panel.width(), 2000);
}

TEST(FittedWidth, GrowsToTheTextWithItsPadding) {
  const QFontMetrics metrics{QFont()};
  const int text = metrics.horizontalAdvance(QStringLiteral("Number of Repetitions"));
  EXPECT_EQ(platform::fitWidth(10, metrics, QStringLiteral("Number of Repetitions"), 5), text + 5);
  // The padded text needs text + 5, less than the design of text + 50, so the design wins and no
  // padding is added to it.
  EXPECT_EQ(platform::fitWidth(text + 50, metrics, QStringLiteral("Number of Repetitions"), 5), text + 50);
  // Width and height are fitted separately: 640 beats 600, and 700 beats 520.
  EXPECT_EQ(platform::fitSize(QSize(640, 520), QSize(600, 700)), QSize(640, 700));
}

} // namespace
