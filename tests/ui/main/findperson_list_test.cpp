// Filling the Find Person list from the last search.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "core/data/dmform.h"
#include "support/db_fixture.h"
#include "ui/main/findperson_list.h"

namespace {

// Fills a bare tree widget from the result of the last search and checks which rows and texts
// arrive. The search result stays in the data module, so one search can fill the list several
// times with different flags. The header tags decide which field goes into which column, and the
// first column carries the person's ID and the card image as item data.
class FindPersonListTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    // A skip raised in the base SetUp returns from that function alone. Without this check the
    // inserts below would run with no database prepared.
    if (IsSkipped())
      return;
    // The blanks around this name, and around Matti's names below, are there to be trimmed: the
    // list must show "Gym" and "Virtanen Matti".
    exec("INSERT INTO Groups (ID, Name) VALUES ('GRPAAAAA', ' Gym ')");
    exec("INSERT INTO Persons (ID, FirstName, LastName, GroupID, Phone) VALUES ('AAAAAAAA', ' Matti', "
         "'Virtanen ', "
         "'GRPAAAAA', '040')");
    exec("INSERT INTO Persons (ID, FirstName, LastName, GroupID, Phone) VALUES ('BBBBBBBB', 'Anna', 'Aho', "
         "'GRPAAAAA', '050')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (1, 'AAAAAAAA', '1')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (2, 'BBBBBBBB', '0')");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (11, 'AAAAAAAA', 'First')");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (12, 'AAAAAAAA', 'Current')");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (21, 'BBBBBBBB', 'Only')");
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES ('AAAAAAAA', 12)");

    list.setColumnCount(4);
    const int tags[] = {0, FPC_Name, FPC_ProgramName, FPC_Group};
    for (int column = 0; column < 4; ++column)
      list.headerItem()->setData(column, kFindPersonColumnTagRole, tags[column]);
  }

  QStringList column(int index) const {
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
      texts << list.topLevelItem(row)->text(index);
    return texts;
  }

  QTreeWidget list;
};

TEST_P(FindPersonListTest, WithoutASearchTheListStaysAsItWas) {
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(), QStringLiteral("kept")}));
  // False covers two outcomes. Before any search the old rows stay, while a search that found
  // nobody also returns false but empties the list, as the next test shows.
  EXPECT_FALSE(FillFindPersonList(dm(), list, 0));
  EXPECT_EQ(column(1), QStringList{QStringLiteral("kept")});
}

TEST_P(FindPersonListTest, ASearchWithoutRowsEmptiesTheList) {
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(), QStringLiteral("old")}));
  ASSERT_FALSE(dm().FindPersons(User(), QStringLiteral("nobody"), QString(), QString(), 0, 0));
  EXPECT_FALSE(FillFindPersonList(dm(), list, 0));
  EXPECT_EQ(list.topLevelItemCount(), 0);
}

struct FillCase {
  const char* name;
  int flags;
  QStringList names;
  QStringList programs;
  QStringList personIDs;
  QList<int> images;
};

TEST_P(FindPersonListTest, RowsShowTheirColumnsByTagWithThePersonIdAndCardImage) {
  const FillCase cases[] = {
      {"every program of every person",
       0,
       {"Virtanen Matti", "Virtanen Matti", "Aho Anna"},
       {"Current", "First", "Only"},
       {"AAAAAAAA", "AAAAAAAA", "BBBBBBBB"},
       {1, 1, 0}},
      {"one row per person, the current program",
       FP_FirstRowOfPerson,
       {"Virtanen Matti", "Aho Anna"},
       {"Current", "Only"},
       {"AAAAAAAA", "BBBBBBBB"},
       {1, 0}},
  };
  // One search serves both cases. Program 12 comes ahead of 11 because it is the current one, so
  // taking the first row of each person yields the current program. Virtanen stands before Aho, so
  // filling does not sort by name.
  ASSERT_TRUE(dm().FindPersons(User(), QString(), QString(), QString(), 0, 0));
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list refills from the same search, without searching again.
    EXPECT_TRUE(FillFindPersonList(dm(), list, c.flags));
    EXPECT_EQ(column(1), c.names);
    EXPECT_EQ(column(2), c.programs);
    EXPECT_EQ(column(3), QStringList(c.names.size(), QStringLiteral("Gym")));
    QStringList ids;
    QList<int> images;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      ids << list.topLevelItem(row)->data(0, kFindPersonIdRole).toString();
      images << list.topLevelItem(row)->data(0, kFindPersonImageRole).toInt();
      // The icon column has the tag 0 and must stay without text; its ID and image travel in data
      // roles.
      EXPECT_TRUE(list.topLevelItem(row)->text(0).isEmpty());
    }
    EXPECT_EQ(ids, c.personIDs);
    EXPECT_EQ(images, c.images);
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(FindPersonListTest);

} // namespace
