// The training history window on a real database: its tree, counts and tabs, who may delete, the
// deletion of visits, opening a visit, and screenshots of every tab with a year of visits.
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAbstractButton>
#include <QAction>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "core/config/dateformat.h"
#include "core/config/strtable.h"
#include "core/data/users.h"
#include "history_support.h"
#include "support/cut_texts.h"
#include "support/history_visits.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/help_frm.h"

namespace {

using namespace historytest;

// The tests follow one order: visits are stored first, then Open() builds the window over them,
// with its tree already filled. Names such as visits, sink, opened and window are used here
// without being declared. Where a test declares a local QTreeWidget* named tree, it hides the
// other tree, the one whose selected and gone members are read in the tests that declare none.
class HistoryWindow : public HistoryWindowFixture {};

// Visit nodes and exercise nodes both carry the visit's id under Qt::UserRole + 1, so a node at
// either level answers which visit it belongs to without a walk to its parent.
TEST_P(HistoryWindow, TreeHoldsEveryVisitWithItsExercisesThatCannotBeSelected) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();

  EXPECT_EQ(form->windowTitle(), QStringLiteral("Training History for Virtanen Ville"));
  QTreeWidget* tree = form->VisitsTreeView;
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  QTreeWidgetItem* first = tree->topLevelItem(0);
  EXPECT_TRUE(first->text(0).startsWith(QStringLiteral("Id %1 : ").arg(visits[0])));
  EXPECT_EQ(first->data(0, Qt::UserRole + 1).toInt(), visits[0]);
  // Exercise nodes are made by the expansion, so without this line the child count below would
  // still be 0.
  tree->expandItem(first);
  // Leg Press (over), Chest Press (not performed), then the bike.
  ASSERT_EQ(first->childCount(), 3);
  EXPECT_EQ(first->child(0)->text(0), QStringLiteral("Leg Press"));
  EXPECT_EQ(first->child(1)->text(0), QStringLiteral("Chest Press"));
  EXPECT_EQ(first->child(2)->text(0), QStringLiteral("Bike"));
  for (int i = 0; i < first->childCount(); ++i) {
    EXPECT_FALSE(first->child(i)->flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(first->child(i)->data(0, Qt::UserRole + 1).toInt(), visits[0]) << "the visit of exercise " << i;
  }
  QTreeWidgetItem* unlogged = tree->topLevelItem(2);
  tree->expandItem(unlogged);
  // This visit has no exercises to make nodes from, so it stays childless even after it is
  // expanded.
  EXPECT_EQ(unlogged->childCount(), 0);

  // Making an item current normally selects it too. Without the ItemIsSelectable flag the current
  // item moves and the selection stays empty, so an exercise can't slip into what the Delete
  // action works on.
  tree->setCurrentItem(first->child(0));
  EXPECT_TRUE(tree->selectedItems().isEmpty()) << "an exercise node never becomes selected";
}

TEST_P(HistoryWindow, AVisitShowsItsExercisesWhenFirstExpandedAndKeepsThem) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  QTreeWidget* tree = form->VisitsTreeView;
  QTreeWidgetItem* first = tree->topLevelItem(0);
  QTreeWidgetItem* second = tree->topLevelItem(1);
  QTreeWidgetItem* unlogged = tree->topLevelItem(2);
  // Before any expansion the visits with exercises still offer to expand; the empty one does not.
  EXPECT_EQ(first->childCount(), 0);
  // ShowIndicator draws the arrow for an item with no children, which a visit needs as long as its
  // exercises aren't made; otherwise there would be nothing to click to make them.
  EXPECT_EQ(first->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(second->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(unlogged->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

  // Expanded from the keyboard, as a user does.
  tree->setFocus();
  // The Right key expands the current item if it is collapsed, so the item is made current before
  // the key is sent.
  tree->setCurrentItem(second);
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_TRUE(second->isExpanded());
  ASSERT_EQ(second->childCount(), 1);
  EXPECT_EQ(second->child(0)->text(0), QStringLiteral("Leg Press"));
  // visualItemRect gives an empty rectangle for an item that isn't on view. A node that was added
  // to the tree but not laid out under its visit would pass the count above and fail here.
  EXPECT_FALSE(tree->visualItemRect(second->child(0)).isEmpty()) << "the new node is drawn under its visit";

  // Collapsing and expanding again makes no second set of nodes.
  tree->collapseItem(second);
  tree->expandItem(second);
  // The children from the first expansion are kept and not appended again, so one exercise still
  // gives one node and not two.
  EXPECT_EQ(second->childCount(), 1);
  EXPECT_EQ(first->childCount(), 0) << "another visit's exercises are not made with it";
  testsupport::SaveScreenshot(*area, QStringLiteral("history_tree_expanded"));
}

// The first visit is expanded before it is deleted, so that exercise nodes exist when the tree is
// filled again. Nodes carried over from visits[0] would then show up under visits[1], which moves
// to index 0.
TEST_P(HistoryWindow, ExpandedVisitsAreMadeAgainFromTheHistoryAfterADelete) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  QTreeWidget* tree = form->VisitsTreeView;
  tree->expandItem(tree->topLevelItem(0));
  tree->topLevelItem(0)->setSelected(true);
  // The answer is queued before the action runs, because the question is put and answered within
  // the ExecuteMDIAction call.
  testsupport::messages().queueAnswer(platform::MbYes);

  // Action 4 is the deletion of the selected visits. The focus test further down sees the same 4
  // as the first number of the pairs in the sink.
  form->ExecuteMDIAction(4);

  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* first = tree->topLevelItem(0);
  EXPECT_EQ(first->data(0, Qt::UserRole + 1).toInt(), visits[1]);
  tree->expandItem(first);
  ASSERT_EQ(first->childCount(), 1);
  // The new node must name visits[1]: its id comes from the visit it was made for, not from the
  // one that stood at index 0 before.
  EXPECT_EQ(first->child(0)->data(0, Qt::UserRole + 1).toInt(), visits[1]);
}

// F1 opens the page of the tab in front; the visits tree is the window's own.
TEST_P(HistoryWindow, HelpFollowsTheTabInFront) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  const struct {
    QWidget* tab;
    int context;
  } tabs[] = {{form->StatisticsTabSheet, 240},
              {form->CalendarTabSheet, 250},
              {form->ExercisesDoneTabSheet, 260},
              {form->ProgressReportTabSheet, 261},
              {form->TwoVisitsTabSheet, 262}};
  // The tab bar is one widget for the whole page control, so the context expected of it changes
  // from pass to pass, and the page has to be put in front before it is asked.
  for (const auto& tab : tabs) {
    form->QelPageControl->setCurrentWidget(tab.tab);
    EXPECT_EQ(HelpContextIn(*form, tab.tab), tab.context);
    EXPECT_EQ(HelpContextIn(*form, form->QelPageControl->tabBar()), tab.context) << "the tab bar";
    // The number must also lead to a page that exists: isFile() is false both for a missing path
    // and for a folder.
    EXPECT_TRUE(QFileInfo(HelpPagePath(tab.context)).isFile()) << tab.context;
  }
  // The last tab of the loop, with context 262, is still in front here, yet the tree answers 230:
  // its context doesn't depend on the tab.
  EXPECT_EQ(HelpContextIn(*form, form->VisitsTreeView), 230);
}

// A page's widgets are null until the page is first shown, so the test reads the pointers from the
// form again after a page change and keeps no copies from before. The delete in the middle
// separates pages in front, shown earlier and not yet shown, and all three have to end with the
// same history.
TEST_P(HistoryWindow, PagesAreFilledWhenFirstShownWithTheHistoryAsItIsThen) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  // The comparison is in front when the window opens; the other pages are not yet made.
  EXPECT_EQ(form->TV_FirstComboBox->count(), 2);
  for (QWidget* notMade : std::initializer_list<QWidget*>{
           form->PR_VisitFromComboBox, form->PR_ExercisesComboBox, form->ExerciseToAnalyzeComboBox,
           form->MonarkVisitsListView, form->StatisticsListView, form->CalendarStringGrid})
    EXPECT_EQ(notMade, nullptr);

  form->QelPageControl->setCurrentWidget(form->StatisticsTabSheet);
  ASSERT_NE(form->StatisticsListView, nullptr);
  EXPECT_TRUE(form->StatisticsListView->isVisible()) << "made on a page already on screen";
  ASSERT_GT(form->StatisticsListView->topLevelItemCount(), 0);
  // The first row holds the number of visits in its second column: 3 here, and 2 after the delete
  // below.
  EXPECT_EQ(form->StatisticsListView->topLevelItem(0)->text(1), QStringLiteral("3"));
  form->VisitsTreeView->topLevelItem(0)->setSelected(true);
  testsupport::messages().queueAnswer(platform::MbYes);
  form->ExecuteMDIAction(4);
  ASSERT_EQ(form->History().Visits.size(), 2u);
  // In front during the delete: filled again at once.
  EXPECT_EQ(form->StatisticsListView->topLevelItem(0)->text(1), QStringLiteral("2"));

  // The calendar starts from the day the window set, whenever it is first shown.
  form->QelPageControl->setCurrentWidget(form->CalendarTabSheet);
  ASSERT_NE(form->CalendarStringGrid, nullptr);
  // The expected day is counted back 240 days from the clock's today and not written out, so the
  // check holds on whatever day the test runs.
  EXPECT_EQ(form->StartDateTimePicker->date(), platform::Clock::today().addDays(-240));
  ASSERT_NE(form->CalendarStringGrid->item(0, 1), nullptr);
  // Text 10111 is split at its line breaks into month names. month() counts from 1 and the list
  // from 0, so February, month 2, is entry 1.
  EXPECT_EQ(form->CalendarStringGrid->item(0, 1)->text(),
            LoadStr(10111).split(QLatin1Char('\n')).value(form->StartDateTimePicker->date().month() - 1));

  // Shown for the first time after the delete: only the visit that is left.
  form->QelPageControl->setCurrentWidget(form->ProgressReportTabSheet);
  EXPECT_EQ(form->PR_ExercisesComboBox->currentText(), QStringLiteral("Leg Press"));
  // Two of the three visits had performed exercises, and the deleted visits[0] was one of them, so
  // 2 - 1 = 1 entry is left to offer.
  ASSERT_EQ(form->PR_VisitFromComboBox->count(), 1);
  EXPECT_EQ(form->PR_VisitFromComboBox->itemData(0).toInt(), visits[1]);
  EXPECT_EQ(form->Progress().Rows.size(), 1u);
  // Shown before, and again after the delete.
  form->QelPageControl->setCurrentWidget(form->TwoVisitsTabSheet);
  // This page was filled with 2 entries when the window opened, so a count of 1 proves that it was
  // filled again and didn't keep its first content.
  ASSERT_EQ(form->TV_FirstComboBox->count(), 1);
  EXPECT_EQ(form->TV_FirstComboBox->itemData(0).toInt(), visits[1]);
  form->QelPageControl->setCurrentWidget(form->ExercisesDoneTabSheet);
  EXPECT_EQ(form->ExerciseToAnalyzeComboBox->currentText(), QStringLiteral("Leg Press"));
  EXPECT_EQ(form->ExercisesDone().Count, 1);
  // The bike exercise belonged to the deleted visit: its page is gone.
  EXPECT_FALSE(form->MainPageControl->isTabVisible(form->MainPageControl->indexOf(form->MonarkTabSheet)));
}

TEST_P(HistoryWindow, ChartViewsAreMadeWhenTheirPageIsFirstShownAndShowWhatItWasFilledWith) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  // Only the comparison, in front on opening, has its view.
  ASSERT_NE(form->FL_Chart, nullptr);
  // An existing view is not enough: a chart without series would mean the view was made but not
  // given the content of its page.
  EXPECT_FALSE(form->FL_Chart->chart()->series().isEmpty());
  EXPECT_EQ(form->LoadChart, nullptr);
  EXPECT_EQ(form->PRMax_Chart, nullptr);
  EXPECT_EQ(form->MonarkExerciseChart, nullptr);

  form->QelPageControl->setCurrentWidget(form->ExercisesDoneTabSheet);
  // The list is built after the page change on purpose, as it copies the pointers: made any
  // earlier, it would hold three nulls.
  for (QChartView* view : {form->LoadChart, form->RepsChart, form->HRChart}) {
    ASSERT_NE(view, nullptr);
    // isVisibleTo(form) asks whether the view would show if the form did, so the result doesn't
    // hang on the state of the test window itself.
    EXPECT_TRUE(view->isVisibleTo(form));
    EXPECT_FALSE(view->chart()->series().isEmpty());
  }
  // The titles are compared with the model the form holds and not with fixed texts, so a new
  // wording needs no change here while a view filled from the wrong model still fails.
  EXPECT_EQ(form->LoadChart->chart()->title(), form->ExercisesDone().Load.title);
  EXPECT_EQ(form->HRChart->chart()->title(), form->ExercisesDone().HR.title);
  // Showing one page makes no views for its neighbours, so the progress charts are still missing
  // at this point.
  EXPECT_EQ(form->PRMax_Chart, nullptr);

  form->QelPageControl->setCurrentWidget(form->ProgressReportTabSheet);
  ASSERT_NE(form->PRMax_Chart, nullptr);
  ASSERT_NE(form->PRWI_Chart, nullptr);
  EXPECT_EQ(form->PRMax_Chart->chart()->title(), form->Progress().MaxChart.title);

  // The bike page belongs to the outer MainPageControl, not to the QelPageControl that holds the
  // pages used above.
  form->MainPageControl->setCurrentWidget(form->MonarkTabSheet);
  ASSERT_NE(form->MonarkExerciseChart, nullptr);
  EXPECT_FALSE(form->MonarkExerciseChart->chart()->series().isEmpty());
}

// The names of the series a chart view shows (a bar chart's series are the sets of its bars), to
// compare with its model's.
QStringList ShownSeries(QChartView* view) {
  QStringList names;
  for (QAbstractSeries* series : view->chart()->series()) {
    // A bar series is one series that holds several sets, and the names belong to the sets. A
    // chart of one bar series with two sets and one line series therefore gives three names.
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
      for (QBarSet* set : bars->barSets())
        names.append(set->label());
    } else {
      names.append(series->name());
    }
  }
  return names;
}
// The names keep the model's order, and comparing two QStringLists compares order as well, so a
// chart that shows the right series in another order doesn't match.
QStringList ModelSeries(const platform::ChartModel& model) {
  QStringList names;
  for (const platform::ChartSeries& series : model.series)
    names.append(series.name);
  return names;
}

TEST_P(HistoryWindow, AWindowBuiltHiddenShowsItsComparisonChartWhenShownAndLaterChartsAtOnce) {
  StoreThreeVisits();
  // The form has no parent and isn't shown yet, which parts what building does from what showing
  // does. The unique_ptr frees it when the test ends.
  auto form = std::make_unique<TTrainingHistoryForm>(nullptr, std::make_unique<PersonHistory>(kPerson));
  ASSERT_NE(form->FL_Chart, nullptr);
  // The model has to hold series before show(); with an empty model the comparison of names below
  // would pass with two empty lists.
  ASSERT_FALSE(form->Comparison().Chart.series.isEmpty());
  form->show();
  EXPECT_EQ(form->FL_Chart->chart()->title(), form->Comparison().Chart.title);
  EXPECT_EQ(ShownSeries(form->FL_Chart), ModelSeries(form->Comparison().Chart));

  // In view, another subject replaces the chart as soon as it is picked.
  const QChart* before = form->FL_Chart->chart();
  // click() runs the connected handlers before it returns, so the model and the chart can be
  // compared right after it.
  form->FL_GraphOptionsRadioGroup->button(1)->click();
  // The old pointer is used for its address alone. The chart behind it may be gone after the
  // click, so nothing is read through it.
  EXPECT_NE(form->FL_Chart->chart(), before);
  EXPECT_EQ(ShownSeries(form->FL_Chart), ModelSeries(form->Comparison().Chart));
}

TEST_P(HistoryWindow, TheComparedVisitsListsShowEveryEntryWhole) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  Settle();
  ASSERT_EQ(form->TV_FirstComboBox->count(), 2);
  const QFontMetrics metrics = form->TV_FirstComboBox->fontMetrics();
  // The width must be greater than the text and not merely equal to it, because the frame and the
  // arrow of the box take room from the same width.
  for (QComboBox* box : {form->TV_FirstComboBox, form->TV_SecondComboBox}) {
    SCOPED_TRACE(box->objectName().toStdString());
    for (int i = 0; i < box->count(); ++i)
      EXPECT_GT(box->width(), metrics.horizontalAdvance(box->itemText(i))) << box->itemText(i).toStdString();
  }
  EXPECT_EQ(form->TV_SecondComboBox->width(), form->TV_FirstComboBox->width());
}

TEST_P(HistoryWindow, EachVisitNodeShowsWhetherItsVisitWasLoggedOut) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  QTreeWidget* tree = form->VisitsTreeView;
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  // QIcon has no comparison of its own. cacheKey() is the same for copies that share one icon's
  // data, so the nodes must use the very icon that HistoryImage hands out.
  EXPECT_EQ(tree->topLevelItem(0)->icon(0).cacheKey(), HistoryImage(1).cacheKey());
  EXPECT_EQ(tree->topLevelItem(1)->icon(0).cacheKey(), HistoryImage(1).cacheKey());
  EXPECT_EQ(tree->topLevelItem(2)->icon(0).cacheKey(), HistoryImage(2).cacheKey()) << "never logged out";
  // The view shows the same entry and picture as the node answers.
  const QModelIndex unlogged = tree->model()->index(2, 0);
  EXPECT_EQ(unlogged.data().toString(), tree->topLevelItem(2)->text(0));
  EXPECT_EQ(unlogged.data(Qt::UserRole + 1).toInt(), visits[2]);
}

TEST_P(HistoryWindow, BothComparedVisitsBoxesOfferTheSameVisitsFromFirstToLast) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  QComboBox* first = form->TV_FirstComboBox;
  QComboBox* second = form->TV_SecondComboBox;
  // The visits with performed exercises, in both boxes: the first box starts at the first, the
  // second at the last.
  ASSERT_EQ(first->count(), 2);
  ASSERT_EQ(second->count(), 2);
  // The item data is the visit's id and the text is what the user reads. With the ids checked in
  // the first box and the texts equal in both, the two lists name the same visits in the same
  // order.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(first->itemData(i).toInt(), visits[i]);
    EXPECT_EQ(second->itemText(i), first->itemText(i));
    EXPECT_TRUE(first->itemText(i).startsWith(QStringLiteral("Id %1 : ").arg(visits[i])));
  }
  EXPECT_EQ(first->currentIndex(), 0);
  EXPECT_EQ(second->currentIndex(), 1);

  // Picking another visit in one box leaves the other where it was.
  second->setCurrentIndex(0);
  EXPECT_EQ(first->currentIndex(), 0);
  EXPECT_EQ(form->SecondVisitText(), first->itemText(0));
  // Both boxes now stand on visits[0]. Its Chest Press was planned but not performed and gives no
  // row, which leaves Leg Press.
  EXPECT_EQ(form->Comparison().Rows.size(), 1u) << "Leg Press, compared with itself";
}

TEST_P(HistoryWindow, StatisticsCountVisitsExercisesAndGrades) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  form->QelPageControl->setCurrentWidget(form->StatisticsTabSheet);
  QStringList values;
  // All rows are gathered into one list, so that a missing, extra or moved row fails as well as a
  // wrong number.
  for (int row = 0; row < form->StatisticsListView->topLevelItemCount(); ++row)
    values.append(form->StatisticsListView->topLevelItem(row)->text(1));
  // 3 visits, 1 unlogged, 2 with exercises, 3 planned, 2 performed: none under, 1 full, 1 over.
  EXPECT_EQ(values, QStringList({"3", "1", "2", "3", "2", "0", "1", "1"}));
  EXPECT_EQ(form->StatisticsListView->topLevelItem(1)->text(0), QStringLiteral("Unlogged Visits"));
}

TEST_P(HistoryWindow, WithoutExercisesTheExerciseTabsAreHidden) {
  // Date values count in days, so adding 0.4 means 0.4 x 24 = 9.6 hours, a login at 09:36. The
  // last argument asks for no exercises.
  testsupport::StoreHistoryVisit(dm(), card, platform::EncodeDate(2026, 1, 1) + 0.4, 0);
  TTrainingHistoryForm* form = Open();
  // A hidden page stays in the control, so indexOf still finds it and isTabVisible can be asked
  // about that index.
  EXPECT_FALSE(form->MainPageControl->isTabVisible(form->MainPageControl->indexOf(form->QelTabSheet)));
  EXPECT_FALSE(form->MainPageControl->isTabVisible(form->MainPageControl->indexOf(form->MonarkTabSheet)));
}

TEST_P(HistoryWindow, CalendarShowsVisitDaysFromThePickedDate) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  form->QelPageControl->setCurrentWidget(form->CalendarTabSheet);
  // The picked day settles which month comes first, but that month's column is filled from its
  // 1st, which is why a visit on the 2nd shows although the start is the 3rd.
  form->StartDateTimePicker->setDate(QDate(2026, 2, 3));
  QTableWidget* grid = form->CalendarStringGrid;
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Feb"));
  // 1 February 2026 is a Sunday: the 2nd (a visit, before the start day) is row 8.
  EXPECT_EQ(grid->item(8, 1)->text(), QStringLiteral("2;:1"));
  // In this column the row is the day plus 6: Monday is row 1, Sunday the 1st is row 7, the 2nd is
  // row 8 and the 5th is row 11.
  EXPECT_EQ(grid->item(11, 1)->text(), QStringLiteral("5:1"));
}

// The name becomes the end of the test's name, so it must be unique among the cases and made of
// letters, digits or underscores.
struct LevelCase {
  const char* name;
  AccessLevel level;
  bool mayDelete;
};
// The rule is a plain function of the level, so this suite needs neither a database nor a window.
class DeleteRight : public ::testing::TestWithParam<LevelCase> {};
TEST_P(DeleteRight, ByAccessLevel) { EXPECT_EQ(MayDeleteVisits(GetParam().level), GetParam().mayDelete); }
INSTANTIATE_TEST_SUITE_P(Levels, DeleteRight,
                         ::testing::Values(LevelCase{"Administrator", AccessLevel::Administrator, true},
                                           LevelCase{"Supervisor", AccessLevel::Supervisor, true},
                                           LevelCase{"ClientOrNobody", AccessLevel::Client, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HistoryWindow, TheTreeSwitchesDeleteOnForASupervisorOnly) {
  // The logout comes before the window opens, so the first pair of focus events is judged with
  // nobody logged in.
  UsersManager::Instance().Logout();
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  ASSERT_TRUE(form->IsActiveChild());
  // The events are sent straight to the tree and handled before sendEvent returns, so the test
  // doesn't depend on the desktop giving the window real focus.
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);

  // Opening the window may have switched actions already; clearing leaves just the calls that the
  // focus events cause.
  sink.calls.clear();
  QCoreApplication::sendEvent(form->VisitsTreeView, &in); // nobody logged in: level 3
  QCoreApplication::sendEvent(form->VisitsTreeView, &out);
  // Gaining and losing focus leave a single pair here, {4, 2}, while a supervisor's focus gives
  // {4, 3} below. The first number is the action and the second the state it is switched to.
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int, int>>{{4, 2}}));

  User supervisor;
  supervisor.UserName = QStringLiteral("coach");
  supervisor.ID = kPerson;
  supervisor.AccessLevel = AccessLevel::Supervisor;
  // The password is set on the user before AddUser stores it, because the Login below checks
  // against what was stored.
  UsersManager::SetPassword(supervisor, QStringLiteral("pw"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(supervisor));
  ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("coach"), QStringLiteral("pw")));
  sink.calls.clear();
  QCoreApplication::sendEvent(form->VisitsTreeView, &in);
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int, int>>{{4, 3}}));
}

TEST_P(HistoryWindow, DeletingOneVisitAsksThenRemovesItAndRefillsTheWindow) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  form->VisitsTreeView->topLevelItem(0)->setSelected(true);
  testsupport::messages().queueAnswer(platform::MbYes);

  form->ExecuteMDIAction(4);

  // Exactly one message means that the question was asked once and that no error followed it.
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  const platform::MessageRequest& question = testsupport::messages().shown.front();
  EXPECT_EQ(question.text,
            QStringLiteral("Do you want to delete Visit %1 data from Database?").arg(visits[0]));
  // No is the default button, so pressing Enter on the question keeps the visit.
  EXPECT_EQ(question.defaultButton, platform::MbNo);
  EXPECT_EQ(form->History().Visits.size(), 2u);
  EXPECT_EQ(form->VisitsTreeView->topLevelItemCount(), 2);
  // The window's history, its tree and the table are checked one by one, as any of them could be
  // left unchanged while the others follow.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Visits")).toInt(), 2);
  // The person still has two visits, so the person tree isn't told anything. It is told when the
  // last visit goes.
  EXPECT_TRUE(tree.gone.empty());
}

// The Delete action's state may be an earlier user's: the removal asks for the level again.
TEST_P(HistoryWindow, DeletingNeedsTheLevelOfTheUserLoggedInNow) {
  StoreThreeVisits();
  User client;
  client.UserName = QStringLiteral("member");
  client.ID = kPerson;
  client.AccessLevel = AccessLevel::Client;
  UsersManager::SetPassword(client, QStringLiteral("pw"));
  ASSERT_TRUE(UsersManager::Instance().AddUser(client));
  for (const bool clientLoggedIn : {false, true}) {
    SCOPED_TRACE(clientLoggedIn ? "client" : "nobody");
    // The window opens before the login changes, so whatever it settled about the Delete action on
    // opening belongs to the earlier state.
    TTrainingHistoryForm* form = Open();
    form->VisitsTreeView->topLevelItem(0)->setSelected(true);
    if (clientLoggedIn) {
      ASSERT_TRUE(UsersManager::Instance().Login(client.UserName, QStringLiteral("pw")));
    } else {
      UsersManager::Instance().Logout();
    }
    testsupport::messages().clear();
    // A yes is queued although no question should come. If the removal did go ahead, it would be
    // confirmed and the count below would fall to 2, so the test can't pass just because an answer
    // was lacking.
    testsupport::messages().queueAnswer(platform::MbYes);

    form->ExecuteMDIAction(4);

    ASSERT_EQ(testsupport::messages().shown.size(), 1u);
    EXPECT_TRUE(testsupport::messages().shown.front().text.contains(QStringLiteral("access level")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Visits")).toInt(), 3);
    EXPECT_EQ(form->VisitsTreeView->topLevelItemCount(), 3);
    // The window is closed within the pass, so that the next pass opens its own over the same
    // three visits.
    form->close();
    Settle();
  }
}

TEST_P(HistoryWindow, AnsweringNoDeletesNothing) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  form->VisitsTreeView->topLevelItem(0)->setSelected(true);
  form->VisitsTreeView->topLevelItem(1)->setSelected(true);
  testsupport::messages().queueAnswer(platform::MbNo);

  form->ExecuteMDIAction(4);

  // With two visits selected the question gives their number; with one selected, as in the test
  // above, it names the visit by its id.
  EXPECT_EQ(testsupport::messages().texts(), QStringList({"Do you want to delete 2 selected Visits?"}));
  EXPECT_EQ(form->History().Visits.size(), 3u);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Visits")).toInt(), 3);
}

TEST_P(HistoryWindow, DeletingEveryVisitClearsTheFlagAndClosesTheWindow) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  for (int i = 0; i < 3; ++i)
    form->VisitsTreeView->topLevelItem(i)->setSelected(true);
  testsupport::messages().queueAnswer(platform::MbYes);

  form->ExecuteMDIAction(4);
  // The form closes and is destroyed here, so the checks below ask the window pointer, the person
  // tree and the database, and don't touch form again.
  Settle();

  EXPECT_TRUE(window.isNull()) << "the window closes once no visit is left";
  // The list holds the person once, although three visits were deleted: the notice is for the
  // person having no visits left.
  EXPECT_EQ(tree.gone, std::vector<QString>{kPerson});
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Visits")).toInt(), 0);
  // The exercise rows must go together with their visits, since rows left in ExercCM would belong
  // to no visit.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercCM")).toInt(), 0);
}

TEST_P(HistoryWindow, DoubleClickOpensTheSelectedVisitBesideTheWindowWithoutExpanding) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  QTreeWidget* tree = form->VisitsTreeView;
  QTreeWidgetItem* second = tree->topLevelItem(1);
  tree->setCurrentItem(second);
  // visualItemRect answers in the coordinates of the viewport, so the mouse events below go to
  // viewport() and not to the tree itself.
  const QPoint at = tree->visualItemRect(second).center();
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);

  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].personID, kPerson);
  EXPECT_EQ(opened[0].visitID, visits[1]);
  // The visit opens 288 pixels to the right of this window at the same height: from (10, 20) it
  // would be placed at (298, 20).
  EXPECT_EQ(opened[0].topLeft, form->pos() + QPoint(288, 0));
  // A tree view expands an item on a double click by default, and this visit has an exercise to
  // show, so it stays collapsed only if the window prevents that.
  EXPECT_FALSE(second->isExpanded());
}

TEST_P(HistoryWindow, ActivationSelectsThePersonInTheTree) {
  StoreThreeVisits();
  Open();
  EXPECT_EQ(tree.selected, kPerson);
}

TEST_P(HistoryWindow, ScreenshotsOfEveryTabWithAYearOfVisits) {
  // The clock is fixed before the window opens, so the screenshots don't change with the day of
  // the run. The calendar then starts 240 days before 1 September 2026, on 4 January 2026.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  const int stored = testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  TTrainingHistoryForm* form = Open();
  ASSERT_EQ(form->VisitsTreeView->topLevelItemCount(), stored);
  form->showMaximized();
  QTest::qWait(50);
  const struct {
    QWidget* page;
    const char* name;
  } tabs[] = {{form->StatisticsTabSheet, "history_statistics"},
              {form->CalendarTabSheet, "history_calendar"},
              {form->ExercisesDoneTabSheet, "history_exercises_done"},
              {form->ProgressReportTabSheet, "history_progress"},
              {form->TwoVisitsTabSheet, "history_two_visits"}};
  // The five pages lie inside this outer tab, so it has to be in front for any of them to be seen
  // in a screenshot.
  form->MainPageControl->setCurrentWidget(form->QelTabSheet);
  for (const auto& tab : tabs) {
    form->QelPageControl->setCurrentWidget(tab.page);
    QTest::qWait(20);
    testsupport::SaveScreenshot(*area, QString::fromLatin1(tab.name));
  }
  // The progress over one visit: its point shows.
  form->QelPageControl->setCurrentWidget(form->ProgressReportTabSheet);
  const int last = form->PR_VisitToComboBox->count() - 1;
  // The visit is looked up by its id and not by its index, since the same visit may stand at
  // different places in the two boxes.
  form->PR_VisitFromComboBox->setCurrentIndex(
      form->PR_VisitFromComboBox->findData(form->PR_VisitToComboBox->itemData(last)));
  // The end box is set from the start box afterwards, so both name one visit even if changing the
  // start moved the end.
  form->PR_VisitToComboBox->setCurrentIndex(
      form->PR_VisitToComboBox->findData(form->PR_VisitFromComboBox->currentData()));
  QTest::qWait(20);
  EXPECT_EQ(form->Progress().Rows.size(), 1u);
  testsupport::SaveScreenshot(*area, QStringLiteral("history_progress_one_visit"));
  // Every exercise in one page, scrolled by one row.
  form->QelPageControl->setCurrentWidget(form->TwoVisitsTabSheet);
  form->TVC_GraphPopup->findChild<QAction*>(QStringLiteral("TVC_Paging0"))->trigger();
  form->TV_UpDown->setValue(1);
  QTest::qWait(20);
  testsupport::SaveScreenshot(*area, QStringLiteral("history_two_visits_all_scrolled"));
  form->MainPageControl->setCurrentWidget(form->MonarkTabSheet);
  QTest::qWait(20);
  EXPECT_GT(form->MonarkVisitsListView->count(), 0);
  EXPECT_GT(form->MonarkSetsListView->topLevelItemCount(), 0);
  QStringList legend;
  // Hidden markers are left out, so the list is what a reader of the legend sees. Several series
  // may share a name as long as one marker for it is visible.
  for (QLegendMarker* marker : form->MonarkExerciseChart->chart()->legend()->markers())
    if (marker->isVisible())
      legend.append(marker->label());
  EXPECT_EQ(legend, QStringList({"Resistance [watt]", "RPM", "Heart Rate [bpm]"})) << "each name once";
  testsupport::SaveScreenshot(*area, QStringLiteral("history_monark"));
  EXPECT_GT(form->FL_ListView->topLevelItemCount(), 0);
}

TEST_P(HistoryWindow, TextsStandWholeAtTheWindowsOwnSize) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));
  testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  TTrainingHistoryForm* form = Open();
  form->MainPageControl->setCurrentWidget(form->QelTabSheet);
  form->QelPageControl->setCurrentWidget(form->ExercisesDoneTabSheet);
  QTest::qWait(50);
  // This is the lower edge of the previous view in the form's coordinates. A view at 100 with a
  // height of 200 sets it to 300, and the next view must start at 300 or lower.
  int above = 0;
  for (QChartView* view : {form->LoadChart, form->RepsChart, form->HRChart}) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->chart(), nullptr);
    SCOPED_TRACE(view->objectName().toStdString());
    // Each view has its own room inside the window, and its plot is tall enough for the vertical
    // axis title.
    const int top = view->mapTo(form, QPoint(0, 0)).y();
    EXPECT_GE(top, above);
    above = top + view->height();
    EXPECT_GE(view->height(), view->minimumHeight());
    EXPECT_LE(above, form->height());
    // The title of a vertical axis is turned on its side, so the length of its text is held
    // against the height of the plot and not its width.
    for (const QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
      EXPECT_GE(view->chart()->plotArea().height(),
                QFontMetrics(axis->titleFont()).horizontalAdvance(axis->titleText()))
          << axis->titleText().toStdString();
  }
  testsupport::SaveScreenshot(*form, QStringLiteral("history_exercises_done_own_size"));

  form->MainPageControl->setCurrentWidget(form->MonarkTabSheet);
  QTest::qWait(20);
  // The list names the captions that don't fit, so a failure prints which ones they are.
  for (QTreeWidget* list : {form->MonarkExercisesListView, form->MonarkSetsListView})
    EXPECT_EQ(testsupport::cutHeaderCaptions(*list->header()), QStringList())
        << list->objectName().toStdString();
}

// With every exercise on one page the up-down still moves the rows in view by one per click; a page
// of ten with fewer rows keeps the height of ten rows.
TEST_P(HistoryWindow, TheComparisonScrollsByOneRowInEveryPaging) {
  testsupport::StoreYearOfVisits(dm(), card, QDate(2025, 9, 1));
  TTrainingHistoryForm* form = Open();
  form->QelPageControl->setCurrentWidget(form->TwoVisitsTabSheet);
  // At least two rows give a step of one somewhere to go, and fewer than ten leave the page of ten
  // partly empty, which the limits below depend on.
  ASSERT_GE(form->Comparison().Rows.size(), 2u);
  ASSERT_LT(form->Comparison().Rows.size(), 10u);
  // Rows stand at whole numbers with half a row of room at either end, so ten rows, 0 to 9, span
  // -0.5 to 9.5.
  EXPECT_DOUBLE_EQ(*form->Comparison().Chart.xMin, -0.5);
  EXPECT_DOUBLE_EQ(*form->Comparison().Chart.xMax, 9.5) << "ten rows a page, however few there are";
  EXPECT_TRUE(form->Comparison().Chart.legendInverted);
  for (int paging = 0; paging < 3; ++paging) {
    SCOPED_TRACE(paging);
    form->TVC_GraphPopup->findChild<QAction*>(QStringLiteral("TVC_Paging%1").arg(paging))->trigger();
    // Choosing a paging has to bring the up-down back to 0. If it still stood at 1 from the pass
    // before, setValue(1) would change nothing and send no signal, and the chart wouldn't move.
    ASSERT_EQ(form->TV_UpDown->value(), 0);
    const double min = *form->Comparison().Chart.xMin, max = *form->Comparison().Chart.xMax;
    form->TV_UpDown->setValue(1);
    // Both limits move by the same 1, so the page keeps its height: -0.5 to 9.5 becomes 0.5 to
    // 10.5.
    EXPECT_DOUBLE_EQ(*form->Comparison().Chart.xMin, min + 1);
    EXPECT_DOUBLE_EQ(*form->Comparison().Chart.xMax, max + 1);
  }
}

TEST_P(HistoryWindow, TheCalendarsStartDateIsWrittenAsEveryOtherDate) {
  StoreThreeVisits();
  TTrainingHistoryForm* form = Open();
  form->QelPageControl->setCurrentWidget(form->CalendarTabSheet);
  // The expected format is derived from the short date setting and not written out, so the check
  // holds for whatever format is set.
  EXPECT_EQ(form->StartDateTimePicker->displayFormat(), DateEditFormat(ShortDateFormat()));
}

// The engine is the parameter of the suite, so another engine would be added to these values
// without touching a test.
INSTANTIATE_TEST_SUITE_P(SQLite, HistoryWindow, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
