// The Find Person window on real widgets over a SQLite database: the filter panel's flags, the
// search, sorting by header, hiding and showing columns, the selected person and the report data.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "core/config/strtable.h"
#include "core/data/findpersonflags.h"
#include "editors_support.h"
#include "qeldbtree_support.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/findperson_frm.h"
#include "ui/main/findperson_list.h"
#include "ui/main/mdiactions.h"
#include "ui/main/privatemessages.h"

namespace {

using platform::EncodeDate;
using platform::TDateTime;

// Drives the Find Person window through its own controls and reads back the flags, the list, the
// column menu and the report data. The fixture seeds three persons with cards and four programs,
// then opens the window inside an MDI area; rows appear after a search, so tests that read the
// list press Find first. A second fixture sets the window beside the tree of persons and checks
// that choosing a row moves the tree's selection and sends notices to the main window and the
// browser.
class FindPersonFormTest : public editortest::EditorFixture {
protected:
  void SetUp() override {
    EditorFixture::SetUp();
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPAAAAA', 'morning back class')");
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPBBBBB', 'Evening Strength')");
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPCCCCC', 'Afternoon Seniors')");
    person("AAAAAAAA", "Matti", "Virtanen", "GRPAAAAA", "040 111");
    // The lower-case last name, like the lower-case group name above, would come after every
    // capital in a plain character comparison, so the expected orders show that letter case is
    // ignored.
    person("BBBBBBBB", "Anna", "aho", "GRPBBBBB", "050 222");
    person("CCCCCCCC", "Liisa", "Korhonen", "GRPCCCCC", "045 333");
    card(1, "AAAAAAAA", "0", EncodeDate(2026, 3, 31));
    // The date 0 is passed on with ZeroIs::Null, which gives this card no expiry date.
    card(2, "BBBBBBBB", "1", 0);
    card(3, "CCCCCCCC", "0", EncodeDate(2027, 1, 15));
    program(11, "AAAAAAAA", "Back Basics");
    program(12, "AAAAAAAA", "Back Advanced");
    program(21, "BBBBBBBB", "Strength");
    program(31, "CCCCCCCC", "Balance");
    // Matti has two programs and the second is his current one. A search over all programs
    // therefore gives four rows, and one limited to current programs can be told apart by the name
    // Back Advanced.
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('AAAAAAAA', 12)");
    area.resize(1280, 620);
    form = new TFindPersonForm(nullptr);
    area.addSubWindow(form);
    form->show();
  }
  void TearDown() override {
    // The printer is static and outlives the window. The one set by the printing test refers to
    // that test's local variables, so it has to be dropped before another test can print.
    TFindPersonForm::SetReportPrinter({});
    // A window that closed itself has already been freed and the QPointer is null, so the delete
    // then does nothing. Otherwise the window goes before the base fixture is taken down.
    delete form.data();
    EditorFixture::TearDown();
  }

  void person(const char* id, const char* first, const char* last, const char* group, const char* phone) {
    exec("INSERT INTO Persons (ID, FirstName, LastName, GroupID, Phone, Email) VALUES (:id, :f, :l, :g, :p, "
         ":e)",
         {{":id", id},
          {":f", first},
          {":l", last},
          {":g", group},
          {":p", phone},
          {":e", QString::fromLatin1(first).toLower() + "@example.fi"}});
  }
  void card(int cardID, const char* personID, const char* type, TDateTime expires) {
    exec("INSERT INTO Cards (CardID, PersonID, CardType, CardExpiries, Comments) VALUES (:c, :p, :t, :e, :m)",
         {{":c", cardID},
          {":p", personID},
          {":t", type},
          {":e", platform::toSqlDate(expires, platform::SqlDateKind::DateTime, platform::ZeroIs::Null)},
          {":m", QStringLiteral("card %1").arg(cardID)}});
  }
  void program(int id, const char* personID, const char* name) {
    exec("INSERT INTO TrProgs (ID, PersonID, Name, LastUpdated) VALUES (:id, :p, :n, :l)",
         {{":id", id},
          {":p", personID},
          {":n", name},
          {":l", platform::toSqlDate(EncodeDate(2025, 1, 1), platform::SqlDateKind::Date)}});
  }

  // Reads one column from top to bottom in the order shown, so a comparison checks the sorting as
  // well as the texts.
  QStringList column(int index) const {
    QStringList texts;
    for (int row = 0; row < form->ContentsListView->topLevelItemCount(); ++row) {
      texts << form->ContentsListView->topLevelItem(row)->text(index);
    }
    return texts;
  }
  // Finds a column by its header text, because hiding and showing columns shifts the indexes.
  // Gives -1 when no shown column has the caption.
  int columnOf(const QString& caption) const {
    for (int c = 0; c < form->ContentsListView->columnCount(); ++c) {
      if (form->ContentsListView->headerItem()->text(c) == caption) {
        return c;
      }
    }
    return -1;
  }
  // Clicks the middle of a header section with a real mouse event, so the window's own handling of
  // header clicks is exercised. The section has to be inside the visible part of the header.
  void clickHeader(int column) {
    QHeaderView* header = form->ContentsListView->header();
    // The position is already relative to the viewport, so scrolling is accounted for. A section
    // that starts at 20 and is 200 wide is clicked at 120.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  }

  QMdiArea area;
  // Turns null when the window is freed, which is how the closing tests can tell that it really
  // went away.
  QPointer<TFindPersonForm> form;
};

// ---- Controls to flags ----

struct FlagsCase {
  const char* name;
  std::function<void(TFindPersonForm&)> set;
  int flags;
  // The value is -1 when the card condition is off. Zero is a real choice, as in the last case, so
  // it cannot stand for "no condition".
  int days;
};

// The window opens with the begins-with option chosen, so that bit is in the expected value of
// every case but Contains, where choosing the other radio button leaves 0. The last case turns all
// seven conditions on and expects 127, which has seven bits set.
TEST_P(FindPersonFormTest, TheFilterPanelGivesTheFlagsAndDays) {
  const FlagsCase cases[] = {
      {"AsOpened", [](TFindPersonForm&) {}, FP_NameBeginsValue, -1},
      {"Contains", [](TFindPersonForm& f) { f.ContainsRadio->setChecked(true); }, 0, -1},
      {"CurrentProgramOnly", [](TFindPersonForm& f) { f.CurrentProgramRadio->setChecked(true); },
       FP_NameBeginsValue | FP_FirstRowOfPerson, -1},
      {"Supervised", [](TFindPersonForm& f) { f.SupervisedPersonsCheckBox->setChecked(true); },
       FP_NameBeginsValue | FP_SupervisedByUser, -1},
      {"CardExpiresWithItsDays",
       [](TFindPersonForm& f) {
         f.CardExpiresCheckBox->setChecked(true);
         f.CardExpiresInDaysCSpinEdit->setValue(30);
       },
       FP_NameBeginsValue | FP_CardExpiresWithin, 30},
      {"DaysWithoutTheCardConditionCountNot",
       [](TFindPersonForm& f) { f.CardExpiresInDaysCSpinEdit->setValue(30); }, FP_NameBeginsValue, -1},
      {"ProgramToBeUpdated", [](TFindPersonForm& f) { f.TrToUpdateCheckBox->setChecked(true); },
       FP_NameBeginsValue | FP_ProgramUpdateDue, -1},
      {"VisitsSinceLastLogin",
       [](TFindPersonForm& f) { f.WithVisitsSinceLastLoginCheckBox->setChecked(true); },
       FP_NameBeginsValue | FP_VisitedSinceLogin, -1},
      {"CaseSensitive", [](TFindPersonForm& f) { f.CaseSensitiveCheckBox->setChecked(true); },
       FP_NameBeginsValue | FP_CaseSensitive, -1},
      {"Everything",
       [](TFindPersonForm& f) {
         f.CurrentProgramRadio->setChecked(true);
         f.SupervisedPersonsCheckBox->setChecked(true);
         f.CardExpiresCheckBox->setChecked(true);
         // Zero days with the card condition on must come back as 0 and not be mistaken for the -1
         // of an unused condition.
         f.CardExpiresInDaysCSpinEdit->setValue(0);
         f.TrToUpdateCheckBox->setChecked(true);
         f.WithVisitsSinceLastLoginCheckBox->setChecked(true);
         f.CaseSensitiveCheckBox->setChecked(true);
       },
       127, 0},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a newly made window, so no setting carries over from the case before and the
    // defaults are tested again every time.
    TFindPersonForm panel(nullptr);
    c.set(panel);
    EXPECT_EQ(panel.SearchFlags(), c.flags);
    EXPECT_EQ(FindPersonDaysOf(panel.Filter()), c.days);
  }
}

// The spin box follows the check box both ways. Its maximum of 360 also matters to the printing
// test, which asks for more.
TEST_P(FindPersonFormTest, TheDaysSpinIsEnabledOnlyWithTheCardCondition) {
  EXPECT_FALSE(form->CardExpiresInDaysCSpinEdit->isEnabled());
  EXPECT_EQ(form->CardExpiresInDaysCSpinEdit->value(), 7);
  EXPECT_EQ(form->CardExpiresInDaysCSpinEdit->maximum(), 360);
  QTest::mouseClick(form->CardExpiresCheckBox, Qt::LeftButton);
  EXPECT_TRUE(form->CardExpiresInDaysCSpinEdit->isEnabled());
  QTest::mouseClick(form->CardExpiresCheckBox, Qt::LeftButton);
  EXPECT_FALSE(form->CardExpiresInDaysCSpinEdit->isEnabled());
}

// ---- Search and sorting ----

TEST_P(FindPersonFormTest, SearchShowsOneRowPerProgramSortedByName) {
  EXPECT_EQ(form->ActionMask(), 35);
  ASSERT_EQ(form->ContentsListView->columnCount(), 11);
  EXPECT_EQ(form->ContentsListView->columnWidth(1), 200);
  EXPECT_EQ(form->ContentsListView->headerItem()->text(10), QStringLiteral("Tr. Prog. Comments"));
  // A width under the minimum is raised, not refused: asking for 40 gives 100. The width is put
  // back to 200 before the search.
  form->ContentsListView->setColumnWidth(1, 40);
  EXPECT_EQ(form->ContentsListView->columnWidth(1), 100) << "Person Name's minimum";
  form->ContentsListView->setColumnWidth(1, 200);
  QTest::mouseClick(form->FindBitBtn, Qt::LeftButton);
  // Matti appears twice, once for each program. The name in lower case comes first because A
  // precedes K and V when case is ignored.
  EXPECT_EQ(column(1), (QStringList{"aho Anna", "Korhonen Liisa", "Virtanen Matti", "Virtanen Matti"}));
  // The image number follows the card type. Row 0 is Anna, whose card has type 1, and row 1 is
  // Liisa, whose card has type 0.
  EXPECT_EQ(form->ContentsListView->topLevelItem(0)->data(0, kFindPersonImageRole).toInt(), 1);
  EXPECT_EQ(form->ContentsListView->topLevelItem(1)->data(0, kFindPersonImageRole).toInt(), 0);
  EXPECT_FALSE(form->ContentsListView->topLevelItem(0)->icon(0).isNull());

  form->CurrentProgramRadio->setChecked(true);
  // Two filters work together here: the name must begin with these letters, in either case, and
  // just the current program is listed. Of the four rows one is left, program 12 of Matti.
  form->LastNameEdit->setText(QStringLiteral("vir"));
  QTest::mouseClick(form->FindBitBtn, Qt::LeftButton);
  EXPECT_EQ(column(columnOf("Tr. Prog. Name")), QStringList{"Back Advanced"});
}

TEST_P(FindPersonFormTest, AHeaderClickSortsWithoutLetterCaseAndTheSameColumnFlips) {
  // Calls the button's handler directly, as many tests below do; the search behind it is the same
  // one that a click starts.
  form->FindBitBtnClick();
  const int group = columnOf(QStringLiteral("Group Name"));
  // The first click on a column that was not the sort column sorts it ascending. The second click
  // on the same column keeps it and reverses the direction.
  clickHeader(group);
  EXPECT_EQ(form->Sort().Column, group);
  EXPECT_FALSE(form->Sort().Descending);
  EXPECT_EQ(column(group), (QStringList{"Afternoon Seniors", "Evening Strength", "morning back class",
                                        "morning back class"}));
  clickHeader(group);
  EXPECT_TRUE(form->Sort().Descending);
  EXPECT_EQ(column(group), (QStringList{"morning back class", "morning back class", "Evening Strength",
                                        "Afternoon Seniors"}));
  // The arrow in the header has to agree with the sort that the form keeps for itself.
  EXPECT_EQ(form->ContentsListView->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  // The icon column sorts nothing.
  clickHeader(0);
  EXPECT_EQ(form->Sort().Column, group);
  EXPECT_TRUE(form->Sort().Descending);
  // Another column starts ascending.
  clickHeader(1);
  EXPECT_EQ(form->Sort().Column, 1);
  EXPECT_FALSE(form->Sort().Descending);
  EXPECT_EQ(column(1).first(), QStringLiteral("aho Anna"));
}

// Checks the comparison on bare rows, without a window or a database. A row is a list of texts
// indexed by list column, with the empty icon column first.
TEST(FindPersonRows, CompareByTheSortColumnThenTheEmptyCaption) {
  const QStringList a = {"", "Aho", "x"};
  const QStringList b = {"", "aho", "y"};
  const QStringList c = {"", "Birch", "a"};
  // The default sort has to be column 1, ascending. Column 0 would make all rows equal, and column
  // 2 would put "a" before "y", so the check of b against c would fail.
  FindPersonSort byName;
  EXPECT_FALSE(FindPersonRowLess(a, b, byName));
  // Rows that differ just in case must be "not less" both ways round. A sort needs equal rows to
  // answer so, or its result is undefined.
  EXPECT_FALSE(FindPersonRowLess(b, a, byName)) << "equal without regard to case";
  EXPECT_TRUE(FindPersonRowLess(b, c, byName));
  // Descending turns the comparison round, so Birch now comes before aho.
  byName.Descending = true;
  EXPECT_TRUE(FindPersonRowLess(c, b, byName));
  // The rows have three texts and the sort asks for index 7. Both sides then count as empty, so
  // neither row is less and nothing is read beyond the end of a list.
  FindPersonSort beyond{7, false}; // a column that is no longer shown
  EXPECT_FALSE(FindPersonRowLess(a, c, beyond));
  EXPECT_FALSE(FindPersonRowLess(c, a, beyond));
}

// ---- Hiding and showing columns ----

TEST_P(FindPersonFormTest, AHiddenColumnComesBackLastWithItsDesignedWidth) {
  form->FindBitBtnClick();
  // The new width differs from the opening width of 200. The check for 240 after the refill
  // therefore shows that columns which stay keep the width the user gave them.
  form->ContentsListView->setColumnWidth(1, 240); // the user widened the names
  QAction* groupItem = form->ColumnMenuItem(FPC_Group);
  ASSERT_NE(groupItem, nullptr);
  EXPECT_TRUE(groupItem->isChecked());
  EXPECT_NE(form->findChild<QAction*>(QStringLiteral("CardExires1")), nullptr);

  // The handler toggles: a shown column is taken out and the list filled again, and the next call
  // with the same item brings the column back.
  form->ColumnMenuItemClick(groupItem);
  EXPECT_EQ(form->ContentsListView->columnCount(), 10);
  EXPECT_EQ(columnOf(QStringLiteral("Group Name")), -1);
  EXPECT_FALSE(groupItem->isChecked());
  EXPECT_EQ(form->ContentsListView->topLevelItemCount(), 4) << "refilled from the last search";
  // The column is looked up again by caption, as its index may have moved when the group column
  // left.
  EXPECT_EQ(column(columnOf("Card Expires")).size(), 4);
  EXPECT_EQ(form->ContentsListView->columnWidth(1), 240);

  form->ColumnMenuItemClick(groupItem);
  EXPECT_EQ(form->ContentsListView->columnCount(), 11);
  // Ten columns remain while the group is hidden, at indexes 0 to 9, so the returning one lands at
  // 10 and not in its old place.
  EXPECT_EQ(columnOf(QStringLiteral("Group Name")), 10);
  EXPECT_EQ(form->ContentsListView->columnWidth(10), 120);
  EXPECT_TRUE(groupItem->isChecked());
  // The refilled rows are still in name order, aho, Korhonen, Virtanen, Virtanen, and these are
  // the groups of those persons in turn.
  EXPECT_EQ(column(10), (QStringList{"Evening Strength", "Afternoon Seniors", "morning back class",
                                     "morning back class"}));
  // Apart from the 0 of the icon column, each tag is a single bit. The 8 of the group column has
  // moved behind 512, while the others keep their order.
  EXPECT_EQ(form->ShownColumnTags(), (std::vector<int>{0, 1, 2, 4, 16, 32, 64, 128, 256, 512, 8}));

  // The popup checks the items of the shown columns.
  form->ColumnMenuItemClick(form->ColumnMenuItem(FPC_Phone));
  // Puts the check mark out of step with the hidden phone column on purpose. The popup handler has
  // to set it again from the columns shown, not trust what the item says.
  form->ColumnMenuItem(FPC_Phone)->setChecked(true);
  form->ColumnsPopupMenuPopup();
  EXPECT_FALSE(form->ColumnMenuItem(FPC_Phone)->isChecked());
  EXPECT_TRUE(form->ColumnMenuItem(FPC_Email)->isChecked());
}

TEST_P(FindPersonFormTest, ARightClickOnTheHeaderPopsTheColumnMenuUp) {
  QHeaderView* header = form->ContentsListView->header();
  // Sends the header's own signal in place of a mouse press. The menu has to open without
  // blocking: a handler that waited in exec() would not return here until the menu was closed.
  Q_EMIT header->customContextMenuRequested(QPoint(30, 5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ColumnsPopupMenu->isVisible(); }, 2000));
  // An open popup takes the mouse input of the application, so it is closed before the test ends.
  form->ColumnsPopupMenu->hide();
}

// ---- The selected person ----

// ---- Printing ----

TEST_P(FindPersonFormTest, ThePrintActionsHandTheReportACopyOfTheListAndExportDoesNothing) {
  // The login has to come before the search, because the report names the user of the last search.
  LogInAs(QStringLiteral("desk"), QStringLiteral("DESKPERS"), AccessLevel::Supervisor);
  std::vector<std::pair<FindPersonReportData, bool>> printed;
  // Replaces the real printer and keeps each report with its preview flag. The data arrives by
  // value and is moved into the vector, so later changes in the window cannot reach it.
  TFindPersonForm::SetReportPrinter([&](QWidget*, FindPersonReportData data, bool preview) {
    printed.emplace_back(std::move(data), preview);
  });
  form->GroupEdit->setText(QStringLiteral("morning"));
  form->ContainsRadio->setChecked(true);
  form->CardExpiresCheckBox->setChecked(true);
  form->CardExpiresInDaysCSpinEdit->setValue(400);
  form->FindBitBtnClick();
  form->ExecuteMDIAction(MDIPrintPreview);
  // The export stands between the two print actions. Had it reached the printer there would be
  // three reports instead of two.
  form->ExecuteMDIAction(MDIExport);
  form->ExecuteMDIAction(MDIPrint);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_TRUE(printed[0].second);
  EXPECT_FALSE(printed[1].second);
  const FindPersonReportData& data = printed[0].first;
  EXPECT_EQ(data.GroupName, QStringLiteral("morning"));
  EXPECT_EQ(data.SearchOptionText, QStringLiteral("Contains the above"));
  EXPECT_TRUE(data.CardExpires);
  // The test asked for 400 days, but the spin box stops at its maximum of 360, and the report
  // carries the value the box really holds.
  EXPECT_EQ(data.CardExpiresInDays, 360);
  EXPECT_EQ(data.TrProgramOptionText, QStringLiteral("Show All Person's Training Programs"));
  EXPECT_EQ(data.PrintedBy, QStringLiteral("desk"));
  // The icon column is left out, so eleven list columns become ten. Report indexes are one lower
  // than list indexes: the person's name is 1 in the list and 0 here.
  ASSERT_EQ(data.Columns.size(), 10u);
  EXPECT_EQ(data.Columns[0].Caption, QStringLiteral("Person Name"));
  EXPECT_EQ(data.Columns[0].Width, 200);
  // The word "morning" occurs in Matti's group alone, and his two programs give the two rows.
  ASSERT_EQ(data.Rows.size(), 2u);
  EXPECT_EQ(data.Rows[0].value(0), QStringLiteral("Virtanen Matti"));
  EXPECT_EQ(data.Rows[0].value(3), QStringLiteral("morning back class"));

  // The copy outlives the window.
  form->close();
  // Closing does not free the window on the spot. A turn of the event loop carries out the
  // deferred deletion, and after that the QPointer is null.
  QTest::qWait(0);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(printed[0].first.Rows.size(), 2u);
}

// Walks through the answers in turn: nobody logged in, somebody logged in but no search made, and
// a search made by that user.
TEST_P(FindPersonFormTest, PrintedByIsTheLastSearchesUserWhileSomebodyIsLoggedIn) {
  EXPECT_EQ(form->GetCurrentUserName(), QStringLiteral("No One Logged"));
  LogInAs(QStringLiteral("desk"), QStringLiteral("DESKPERS"), AccessLevel::Supervisor);
  EXPECT_EQ(form->GetCurrentUserName(), QString()) << "no search yet";
  form->FindBitBtnClick();
  EXPECT_EQ(form->GetCurrentUserName(), QStringLiteral("desk"));
  // The last search still belongs to "desk", yet its name must not be given once nobody is logged
  // in.
  UsersManager::Instance().Logout();
  EXPECT_EQ(form->GetCurrentUserName(), QStringLiteral("No One Logged"));
}

TEST_P(FindPersonFormTest, OnlyOneIsOpenAndCloseFreesIt) {
  EXPECT_EQ(TFindPersonForm::Instance(), form.data());
  // The button closes the window, and the wait below lets the deferred deletion happen. Instance()
  // then has to be null, or its next caller would be handed a freed window.
  QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
  QTest::qWait(0);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(TFindPersonForm::Instance(), nullptr);
}

TEST_P(FindPersonFormTest, EveryFilterIsInViewAtTheWindowsSize) {
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  form->showNormal();
  // Lets the pending resize and layout events run, as the positions read below are not final
  // before them.
  QApplication::processEvents();
  EXPECT_EQ(form->height(), 530);
  auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("FilterScrollArea"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the panel needs no scrolling";
  const QRect view = scroll->viewport()->rect();
  for (const char* name :
       {"FirstNameEdit", "LastNameEdit", "GroupEdit", "CaseSensitiveCheckBox",
        "SearchStringOptionsRadioGroup", "SearchCriterionGroupBox", "CardExpiresInDaysCSpinEdit",
        "TrToUpdateCheckBox", "TrProgramRadioGroup", "AllProgramsRadio", "CurrentProgramRadio"}) {
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr) << name;
    // Moves the widget's rectangle into the coordinates of the scroll area's viewport, whatever
    // its nesting. The whole rectangle must lie inside the view, so a control that is cut off at
    // an edge fails too.
    const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    EXPECT_TRUE(view.contains(shown)) << name << " lies outside the panel's view";
  }
  for (QPushButton* button : {form->FindBitBtn, form->OKBitBtn}) {
    EXPECT_TRUE(form->rect().contains(QRect(button->mapTo(form.data(), QPoint(0, 0)), button->size())));
  }
}

TEST_P(FindPersonFormTest, ScreenshotWithResults) {
  form->FindBitBtnClick();
  // Index 2 is the first of the two Virtanen rows, so the picture shows a selection in the middle
  // of the list.
  form->ContentsListView->setCurrentItem(form->ContentsListView->topLevelItem(2));
  // Slightly less than the 1280 by 620 of the area, so the window fits in it whole.
  form->resize(1260, 530);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  form->showNormal();
  testsupport::SaveScreenshot(area, QStringLiteral("findperson_results"));
}

// Tests written with TEST_P run only for the parameters that an instantiation gives them, so each
// such fixture needs a line like this.
QELDB_INSTANTIATE_EDITOR_TEST(FindPersonFormTest);

// The tree of groups and persons with two members, and the find window beside it.
class FindPersonTreeTest : public treetest::TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    addGroup(QStringLiteral("GRPAAAAA"), QStringLiteral("Morning"));
    addPerson(QStringLiteral("AAAAAAAA"), QStringLiteral("GRPAAAAA"), QStringLiteral("Virtanen"),
              QStringLiteral("Matti"));
    addPerson(QStringLiteral("BBBBBBBB"), QStringLiteral("GRPAAAAA"), QStringLiteral("Aho"),
              QStringLiteral("Anna"));
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (1, 'AAAAAAAA', '1')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (2, 'BBBBBBBB', '1')");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (11, 'AAAAAAAA', 'Basics')");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (21, 'BBBBBBBB', 'Strength')");
    // The tree is loaded after all rows are in the database, so it knows the programs and cards
    // that the notices report.
    tree->LoadTree();
    deliverNotices();
    // Loading can post notices of its own. They are delivered and then dropped, so a test sees
    // just those that its own actions cause.
    mainWindow.notices.clear();
    browser.notices.clear();
  }
};

TEST_P(FindPersonTreeTest, SelectingARowSelectsThePersonInTheTreeAndPostsTheNotice) {
  TFindPersonForm form(nullptr);
  form.FindBitBtnClick();
  ASSERT_EQ(form.ContentsListView->topLevelItemCount(), 2);
  // The rows are sorted by name, Aho before Virtanen, so row 1 is the person AAAAAAAA although
  // that person was added first.
  form.ContentsListView->setCurrentItem(form.ContentsListView->topLevelItem(1));
  EXPECT_EQ(tree->GetSelectedPersonID(), QStringLiteral("AAAAAAAA"));
  // Painting of the tree must be switched on once the selection is done, or the tree would stay
  // frozen on the screen.
  EXPECT_TRUE(tree->updatesEnabled());
  deliverNotices();
  // The second value joins two bits, 1 for programs and 4 for a card, so 5 is expected for this
  // person.
  const treetest::Notice person{SelectionPerson, 1 | 4}; // has programs, has a card
  ASSERT_FALSE(mainWindow.notices.empty());
  EXPECT_EQ(mainWindow.notices.back(), person);
  EXPECT_EQ(browser.notices.back(), person);

  form.ContentsListView->setCurrentItem(form.ContentsListView->topLevelItem(0));
  EXPECT_EQ(tree->GetSelectedPersonID(), QStringLiteral("BBBBBBBB"));
}

TEST_P(FindPersonTreeTest, ARowWhosePersonLeftTheTreeSelectsNothing) {
  TFindPersonForm form(nullptr);
  form.FindBitBtnClick();
  // Places the selection on the group first, so there is a known item to compare with afterwards.
  // The notice this causes is delivered and cleared before the real check.
  tree->setCurrentItem(tree->topLevelItem(0));
  deliverNotices();
  mainWindow.notices.clear();
  // Removes the person's item from the tree while the find list still holds the row, as when a
  // person is deleted after the search.
  delete tree->FindPersonNode(QStringLiteral("AAAAAAAA"))->Node;
  form.ContentsListView->setCurrentItem(form.ContentsListView->topLevelItem(1));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  deliverNotices();
  // A row without a person in the tree must leave the selection alone and also post nothing, or
  // the other windows would react to a choice that was never made.
  EXPECT_TRUE(mainWindow.notices.empty());
}

QELDB_INSTANTIATE_EDITOR_TEST(FindPersonTreeTest);

} // namespace
