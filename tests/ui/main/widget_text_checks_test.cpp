// The checker of a window's texts at its size, on small windows laid out by hand: each fault it is
// meant to find is found and named, and the same widgets with room enough give nothing.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "support/screenshots.h"
#include "support/widget_text_checks.h"

namespace {

// An empty list joins to an empty string, so comparing the result with "" is the test for no
// finding at all.
QString Joined(const QStringList& found) { return found.join(QStringLiteral(" / ")); }

// The findings as one text, so that a failure shows them.
std::string Shown(const QStringList& found) { return Joined(found).toStdString(); }

// Each test gets a fresh root of 600 x 400. Widgets made with plain new and the root as parent
// belong to it and go when the fixture does, so the tests never delete them.
class WidgetTextChecks : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::PinLook();
    root = std::make_unique<QWidget>();
    root->resize(600, 400);
  }
  // Shown, so that visibility and the style's metrics are those of a window on screen.
  void show() {
    // Calling this again on a visible root changes nothing, which lets the loop over the widget
    // kinds call it on every turn.
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  }
  std::unique_ptr<QWidget> root;
};

// A widget with a text at a given width: cut when narrower than its text needs, whole when wide enough.
TEST_F(WidgetTextChecks, TextsNarrowerThanTheyNeedAreFoundAndWideOnesAreNot) {
  const QString text = QStringLiteral("Time out of Valid Hours:");
  const struct {
    const char* name;
    // The maker parents its widget to the holder passed in, so the holder's end is also the
    // widget's.
    std::function<QWidget*(QWidget*)> make;
  } kinds[] = {
      {"label", [&](QWidget* parent) { return new QLabel(text, parent); }},
      {"radio button", [&](QWidget* parent) { return new QRadioButton(text, parent); }},
      {"line edit", [&](QWidget* parent) { return new QLineEdit(text, parent); }},
      {"combo box",
       [&](QWidget* parent) {
         auto* combo = new QComboBox(parent);
         // The first item added to an empty combo box becomes its current one, so this is the text
         // the closed box shows.
         combo->addItem(text);
         return combo;
       }},
      {"group box", [&](QWidget* parent) { return new QGroupBox(text, parent); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The holder dies at the end of the turn and takes its widget along. The next kind starts with
    // an empty root, and the count of one finding below stays true for it alone.
    auto holder = std::make_unique<QWidget>(root.get());
    holder->setGeometry(0, 0, 600, 400);
    QWidget* widget = kind.make(holder.get());
    widget->setObjectName(QStringLiteral("Probe"));
    show();
    // On the first turn the root's own show brings the holder up. On later turns the root is
    // already visible, and a child added to a visible parent stays hidden until it is shown
    // itself.
    holder->show();
    const int wide = widget->fontMetrics().horizontalAdvance(text);
    // Half the text's width is too narrow whatever the style adds: a text of 140 pixels gets 70.
    // The height is kept at the size hint or 30 pixels, whichever is more, so that width is the
    // sole fault to find.
    widget->setGeometry(10, 10, wide / 2, std::max(widget->sizeHint().height(), 30));
    const QStringList cut = testsupport::cutTexts(*root);
    ASSERT_EQ(cut.size(), 1) << Joined(cut).toStdString();
    EXPECT_TRUE(cut[0].contains(QStringLiteral("Probe"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[0].contains(text)) << cut[0].toStdString();

    // The extra 200 pixels leave room for what a style draws beside the text, such as a radio
    // button's indicator, a combo box's arrow or a frame.
    widget->setGeometry(10, 10, wide + 200, std::max(widget->sizeHint().height(), 30));
    EXPECT_EQ(Shown(testsupport::cutTexts(*root)), "");
  }
}

TEST_F(WidgetTextChecks, ALabelsMnemonicIsNotMeasuredAndALowLabelIsCut) {
  auto* edit = new QLineEdit(root.get());
  edit->setGeometry(300, 10, 100, 24);
  auto* label = new QLabel(QStringLiteral("Card &ID:"), root.get());
  // A label treats '&' as the mark of a mnemonic once it has a buddy; without one the character
  // would be drawn as it stands.
  label->setBuddy(edit);
  show();
  // The text as drawn has 8 characters, the stored one 9. At exactly this width a checker that
  // measured the stored text would report a cut that nobody sees.
  const int drawn = label->fontMetrics().horizontalAdvance(QStringLiteral("Card ID:"));
  const int high = label->fontMetrics().height();
  label->setGeometry(10, 10, drawn, high);
  EXPECT_EQ(Shown(testsupport::cutTexts(*root)), "") << "drawn without its '&'";
  // The width stays sufficient and the height is 4 pixels short of the font, so the one finding
  // has to be about height.
  label->setGeometry(10, 10, drawn, high - 4);
  const QStringList cut = testsupport::cutTexts(*root);
  ASSERT_EQ(cut.size(), 1);
  EXPECT_TRUE(cut[0].contains(QStringLiteral("high"))) << cut[0].toStdString();
}

TEST_F(WidgetTextChecks, WidgetsOverEachOtherOrOutOfTheirParentAreFound) {
  auto* list = new QTreeWidget(root.get());
  list->setObjectName(QStringLiteral("ExercisesList"));
  auto* legend = new QGroupBox(QStringLiteral("Legend"), root.get());
  legend->setObjectName(QStringLiteral("Legend"));
  show();
  // Rectangles are x, y, width, height. A list 300 wide ends at column 299, so a legend starting
  // at 300 merely touches it; at 350 wide they share columns 300 to 349. A legend 200 wide at 500
  // reaches 700, past the root's 600. The root has no object name, so a finding gives its class
  // alone.
  const struct {
    const char* name;
    QRect list;
    QRect legend;
    QStringList expected;
  } cases[] = {
      {"side by side", {0, 0, 300, 200}, {300, 0, 200, 200}, {}},
      {"one over the other",
       {0, 0, 350, 200},
       {300, 0, 200, 200},
       {"QTreeWidget ExercisesList lies over QGroupBox Legend"}},
      {"out at the right", {0, 0, 300, 200}, {500, 0, 200, 200}, {"QGroupBox Legend sticks out of QWidget"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rectangles are set on every turn, so no case depends on the one before it.
    list->setGeometry(c.list);
    legend->setGeometry(c.legend);
    // The joined texts are compared whole: a surplus finding fails the case just as a missing one
    // does.
    EXPECT_EQ(Shown(testsupport::overlappingWidgets(*root)), Shown(c.expected));
  }
}

TEST_F(WidgetTextChecks, CellsInViewAreMeasuredAsTheirViewDrawsThem) {
  auto* list = new QTreeWidget(root.get());
  list->setObjectName(QStringLiteral("Sets"));
  list->setHeaderLabels({QStringLiteral("Exercise Name"), QStringLiteral("Load")});
  list->setGeometry(0, 0, 500, 120);
  // The same name opens the first row and the last. The last has a suffix, by which its findings
  // can be told apart.
  const QString longName = QStringLiteral("Seated Leg Press with a Long Name");
  new QTreeWidgetItem(list, {longName, QStringLiteral("40 kg")});
  // Rows far below the view are not in view: the view scrolls to them.
  for (int i = 0; i < 30; ++i)
    new QTreeWidgetItem(list, {QStringLiteral("Row %1").arg(i), QStringLiteral("40 kg")});
  // This is row 32 of a view 120 pixels high. Its name is longer than the first row's, so in the
  // narrow column below it would certainly count as cut if rows out of view were measured.
  new QTreeWidgetItem(list, {longName + QStringLiteral(" further down"), QStringLiteral("40 kg")});
  show();
  list->header()->resizeSection(1, 80);
  // The 40 pixels above the name's own width are for the tree's indentation and the cell's
  // margins.
  list->header()->resizeSection(0, list->fontMetrics().horizontalAdvance(longName) + 40);
  EXPECT_EQ(Shown(testsupport::cutTexts(*root)), "");

  list->header()->resizeSection(0, list->fontMetrics().horizontalAdvance(longName) / 2);
  const QStringList cut = testsupport::cutTexts(*root);
  // How many findings there are is left open. The test fixes that the first one is the top row's
  // name and that none comes from the last row.
  ASSERT_FALSE(cut.isEmpty());
  // The closing quote right after the name matters: the last row's longer text begins with the
  // same words and would match without it.
  EXPECT_TRUE(cut[0].startsWith(QStringLiteral("QTreeWidget Sets '") + longName + QLatin1Char('\'')))
      << cut[0].toStdString();
  for (const QString& finding : cut)
    EXPECT_FALSE(finding.contains(QStringLiteral("further down"))) << finding.toStdString();
}

TEST_F(WidgetTextChecks, RowsLowerThanTheirFontAreFound) {
  auto* grid = new QTableWidget(3, 2, root.get());
  grid->setObjectName(QStringLiteral("Calendar"));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // Puts the header's lower bound for a section at one pixel, far below the row heights used here.
  grid->verticalHeader()->setMinimumSectionSize(1);
  // A grid line takes a pixel from its cell, and a row of exactly the font's height would then be
  // one short.
  grid->setShowGrid(false);
  grid->setGeometry(0, 0, 300, 200);
  // The one filled cell among six, hence the single finding expected below.
  grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("12:2")));
  show();
  const int fontHeight = grid->fontMetrics().height();
  // Exactly the font's height is the limit that still counts as whole; the second loop goes 5
  // pixels under it.
  for (int row = 0; row < 3; ++row)
    grid->setRowHeight(row, fontHeight);
  EXPECT_EQ(Shown(testsupport::cutTexts(*root)), "");
  for (int row = 0; row < 3; ++row)
    grid->setRowHeight(row, fontHeight - 5);
  const QStringList cut = testsupport::cutTexts(*root);
  ASSERT_EQ(cut.size(), 1) << Joined(cut).toStdString();
  EXPECT_TRUE(cut[0].contains(QStringLiteral("'12:2'"))) << cut[0].toStdString();
  EXPECT_TRUE(cut[0].contains(QStringLiteral("high"))) << cut[0].toStdString();
}

TEST_F(WidgetTextChecks, TabsThatDoNotAllFitTheirBarAreFound) {
  auto* tabs = new QTabWidget(root.get());
  for (const char* caption : {"Statistics of the Visits", "Visits' Calendar", "Exercises Done",
                              "Progress Report", "Two Visits Comparison"})
    tabs->addTab(new QWidget, QString::fromLatin1(caption));
  // The tab widget is to be 880 wide, more than the fixture's 600, so the root has to grow first.
  root->resize(900, 400);
  show();
  tabs->setGeometry(0, 0, 880, 300);
  // Gives the tab bar a turn of the event loop to lay its tabs out for the new size before they
  // are measured.
  QTest::qWait(10);
  EXPECT_EQ(Shown(testsupport::cutTexts(*root)), "");
  tabs->setGeometry(0, 0, 300, 300);
  QTest::qWait(10);
  EXPECT_FALSE(testsupport::cutTexts(*root).isEmpty());
  // A bar that does not scroll but is wider than its tab widget is cut just the same.
  tabs->setUsesScrollButtons(false);
  // Without eliding the captions keep their full width, so the bar runs past the tab widget's 300
  // pixels and the last tab, farthest right, is the one looked for below.
  tabs->setElideMode(Qt::ElideNone);
  QTest::qWait(10);
  const QStringList cut = testsupport::cutTexts(*root);
  EXPECT_TRUE(
      cut.join(QLatin1Char('\n')).contains(QStringLiteral("'Two Visits Comparison': not whole in view")))
      << Joined(cut).toStdString();
}

TEST_F(WidgetTextChecks, AChartIsLookedAtFromOutsideOnlyAndScrolledContentIsNotCut) {
  auto* chart = new QChartView(root.get());
  // In a chart 120 pixels wide this title cannot be whole, so an empty result shows that texts
  // inside the chart are not measured.
  chart->chart()->setTitle(QStringLiteral("A title far wider than the little chart that shows it"));
  chart->setGeometry(0, 0, 120, 100);
  auto* scroller = new QScrollArea(root.get());
  scroller->setGeometry(200, 0, 150, 100);
  auto* content = new QWidget;
  // The content is larger than the scroller's 150 x 100, and the label on it is wide enough for
  // its text. What hides part of the label is the scrolling alone.
  content->resize(400, 300);
  auto* label = new QLabel(QStringLiteral("A label partly scrolled out of view"), content);
  label->setGeometry(0, 0, 390, 30);
  // The scroll area takes ownership here, which is why the content was made without a parent.
  scroller->setWidget(content);
  show();
  EXPECT_EQ(Shown(testsupport::unreadableTexts(*root)), "");
  // The chart ended at column 119 and the scroller starts at 200. At 250 wide they share columns
  // 200 to 249.
  chart->setGeometry(0, 0, 250, 100);
  EXPECT_EQ(Shown(testsupport::overlappingWidgets(*root)), "QChartView lies over QScrollArea");
}

} // namespace
