// The tree of groups and persons: loading and its order, the node data, the posted selection
// notices and the lookups other windows use.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/config/strtable.h"
#include "core/data/qeldberror.h"
#include "qeldbtree_support.h"

namespace {

using treetest::Notice;

class TreeLoadTest : public treetest::TreeFixture {
protected:
  // Group keys in an order unlike the names, persons of one group spread over the inserts.
  void addMixedGym() {
    // Umlauts and small initials make the collations disagree: German files Ä and Ö beside A and
    // O, Swedish puts them after Z, and comparing codes puts capitals before small letters. Boxen
    // gets no persons, which covers a group without children.
    addGroup("GRP00001", QStringLiteral("Zumba"));
    addGroup("GRP00002", QStringLiteral("Ärzte"));
    addGroup("GRP00003", QStringLiteral("aerobic"));
    addGroup("GRP00004", QStringLiteral("Boxen"));
    addPerson("PERSON01", "GRP00001", QStringLiteral("Öberg"), QStringLiteral("Olle"));
    addPerson("PERSON02", "GRP00002", QStringLiteral("Berg"), QStringLiteral("Bo"));
    addPerson("PERSON03", "GRP00001", QStringLiteral("Oberg"), QStringLiteral("Anna"));
    addPerson("PERSON04", "GRP00001", QStringLiteral("zander"), QStringLiteral("Zoe"));
    addPerson("PERSON05", "GRP00003", QStringLiteral("Aho"), QStringLiteral("Anna"));
  }
};

struct OrderCase {
  const char* name;
  QLocale locale;
  std::vector<QString> texts;
};

// The rows stay the same for all cases and only the default locale changes, so a difference in the
// texts can come only from the sorting done by LoadTree.
TEST_P(TreeLoadTest, LoadsEveryGroupAndPersonSortedByTheLocale) {
  const OrderCase cases[] = {
      {"German",
       QLocale(QLocale::German, QLocale::Germany),
       {"aerobic", "  Aho Anna", "Ärzte", "  Berg Bo", "Boxen", "Zumba", "  Oberg Anna", "  Öberg Olle",
        "  zander Zoe"}},
      {"Swedish",
       QLocale(QLocale::Swedish, QLocale::Sweden),
       {"aerobic", "  Aho Anna", "Boxen", "Zumba", "  Oberg Anna", "  zander Zoe", "  Öberg Olle", "Ärzte",
        "  Berg Bo"}},
      // Without a collation the texts compare by their characters' codes.
      {"C",
       QLocale::c(),
       {"Boxen", "Zumba", "  Oberg Anna", "  zander Zoe", "  Öberg Olle", "aerobic", "  Aho Anna", "Ärzte",
        "  Berg Bo"}},
  };
  addMixedGym();
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The locale has to be set before LoadTree, which sorts while loading. TearDown restores the
    // saved one, so the last case may leave its own in place.
    QLocale::setDefault(c.locale);
    tree->LoadTree();
    EXPECT_EQ(treeTexts(), c.texts);
    EXPECT_EQ(tree->GroupCount(), 4);
    // Four groups and five persons make nine nodes. As the tree is loaded once for each case, a
    // larger count would mean that a reload had kept old nodes.
    EXPECT_EQ(tree->NodeCount(), 9);
  }
}

TEST_P(TreeLoadTest, NodesCarryTheirKindImageAndData) {
  addMixedGym();
  tree->LoadTree();
  for (int g = 0; g < tree->topLevelItemCount(); ++g) {
    QELDBTreeNode* group = QELDBTreeView::Node(tree->topLevelItem(g));
    ASSERT_TRUE(group->IsGroup());
    EXPECT_EQ(group->data(0, Qt::UserRole).toInt(), QELDBTreeNode::GroupImage);
    EXPECT_EQ(group->PersonInfo(), nullptr);
    EXPECT_FALSE(group->isExpanded());
    for (int p = 0; p < group->childCount(); ++p) {
      QELDBTreeNode* person = QELDBTreeView::Node(group->child(p));
      ASSERT_TRUE(person->IsPerson());
      EXPECT_EQ(person->data(0, Qt::UserRole).toInt(), QELDBTreeNode::PersonImage);
      ASSERT_NE(person->PersonInfo(), nullptr);
      // The info and its tree item point at each other; callers of FindPersonNode depend on this
      // link to get from the info to the item they select.
      EXPECT_EQ(person->PersonInfo()->Node, person);
      // The mixed gym stores no cards, visits or programs, so no flag may be set.
      EXPECT_EQ(person->PersonInfo()->Flags(), 0);
      // The group is checked against the database by key, because the order of the inserts and the
      // order in the tree differ.
      const QString groupID =
          scalar("SELECT GroupID FROM Persons WHERE ID = :ID", {{"ID", person->PersonInfo()->PersonID}})
              .toString();
      EXPECT_EQ(groupID, group->GroupInfo()->GroupID);
    }
  }
}

TEST_P(TreeLoadTest, AnEmptyDatabaseLeavesTheTreeEmptyAndTheLookupsFindNothing) {
  tree->LoadTree();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(tree->FindPersonNode("PERSON01"), nullptr);
  QString text = QStringLiteral("untouched");
  EXPECT_FALSE(tree->FindPersonText("PERSON01", text, true));
  // A failed lookup must leave the caller's text as it was, not empty it.
  EXPECT_EQ(text, QStringLiteral("untouched"));
  std::vector<TreeGroupEntry> groups;
  tree->ListGroups(groups);
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(tree->GetSelectedPersonNode(), nullptr);
  // With nothing selected the person's name is simply empty, while the group's name, the group's
  // ID and the person's ID are refused with an exception, as checked below.
  EXPECT_EQ(tree->GetSelectedPersonName(), QString());
  // Runs a lookup and returns the message of the QELDBError it throws. A lookup that throws
  // nothing gives "no error", which then fails the comparison with a readable text.
  const auto errorText = [](auto lookup) {
    try {
      lookup();
    } catch (const QELDBError& error) {
      return error.Message;
    }
    return QStringLiteral("no error");
  };
  EXPECT_EQ(errorText([&] { tree->GetSelectedGroupName(); }), LoadStr(10032));
  EXPECT_EQ(errorText([&] { tree->GetSelectedGroupID(); }), LoadStr(10033));
  EXPECT_EQ(errorText([&] { tree->GetSelectedPersonID(); }), QStringLiteral("oops. the hot track bug"));
}

TEST_P(TreeLoadTest, ReloadingReplacesTheNodesAndAnnouncesNothingSelected) {
  addMixedGym();
  tree->LoadTree();
  // Something must be selected before the reload, or there would be no selection to lose. The
  // notice of this step is delivered and dropped, so that the final check sees only what the
  // reload posts. The selected group, aerobic, is not the one deleted below, yet its selection
  // must go too.
  tree->setCurrentItem(tree->topLevelItem(0));
  deliverNotices();
  mainWindow.notices.clear();
  exec("DELETE FROM Persons WHERE GroupID = 'GRP00001'");
  exec("DELETE FROM Groups WHERE ID = 'GRP00001'");
  tree->LoadTree();
  // Zumba goes with its three persons, so 9 - 4 = 5 nodes remain.
  EXPECT_EQ(tree->NodeCount(), 5);
  EXPECT_EQ(tree->FindPersonNode("PERSON03"), nullptr);
  EXPECT_EQ(tree->SelectedNode(), nullptr);
  deliverNotices();
  // Exactly one notice of kind 0 is expected, not one for each node removed.
  EXPECT_EQ(mainWindow.notices, (std::vector<Notice>{{0, 0}}));
}

TEST_P(TreeLoadTest, TwoPersonsOfTheSameNameAreToldApartByTheirIDs) {
  addGroup("GRP00001", QStringLiteral("Gym"));
  addPerson("TWINAAAA", "GRP00001", QStringLiteral("Virtanen"), QStringLiteral("Matti"));
  addPerson("TWINBBBB", "GRP00001", QStringLiteral("Virtanen"), QStringLiteral("Matti"));
  tree->LoadTree();
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  // The texts are equal, so only the ID can tell these nodes apart in the lookups that follow.
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), tree->topLevelItem(0)->child(1)->text(0));
  for (const char* id : {"TWINAAAA", "TWINBBBB"}) {
    SCOPED_TRACE(id);
    DBNodesInfo::PersonNodeInfo* node = tree->FindPersonNode(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->PersonID, QString::fromLatin1(id));
    QString text;
    // The last argument asks for the person to be selected as well; the two GetSelected checks
    // below depend on it.
    ASSERT_TRUE(tree->FindPersonText(id, text, true));
    EXPECT_EQ(text, QStringLiteral("Virtanen Matti"));
    EXPECT_EQ(tree->GetSelectedPersonID(), QString::fromLatin1(id));
    EXPECT_EQ(tree->GetSelectedPersonNode(), node);
  }
  EXPECT_NE(tree->FindPersonNode("TWINAAAA"), tree->FindPersonNode("TWINBBBB"));
}

TEST_P(TreeLoadTest, FindingTextWithoutSelectingKeepsTheSelection) {
  addMixedGym();
  tree->LoadTree();
  QString text;
  // With false as the last argument the text is found but the selection stays as LoadTree left it,
  // which is empty.
  ASSERT_TRUE(tree->FindPersonText("PERSON02", text, false));
  EXPECT_EQ(text, QStringLiteral("Berg Bo"));
  EXPECT_EQ(tree->SelectedNode(), nullptr);
}

TEST_P(TreeLoadTest, SelectedLookupsFollowThePersonsGroup) {
  addMixedGym();
  tree->LoadTree();
  QString text;
  ASSERT_TRUE(tree->FindPersonText("PERSON04", text, true));
  // The selected node is a person, so the group's name and ID have to come from the node's parent.
  EXPECT_EQ(tree->GetSelectedGroupName(), QStringLiteral("Zumba"));
  EXPECT_EQ(tree->GetSelectedGroupID(), QStringLiteral("GRP00001"));
  EXPECT_EQ(tree->GetSelectedPersonName(), QStringLiteral("zander Zoe"));
  // Now a group itself is selected: the group lookup answers with that group, and the person
  // lookups answer with an empty name and null instead of throwing.
  tree->setCurrentItem(QELDBTreeView::GroupNodeOf(tree->FindPersonNode("PERSON02")->Node));
  EXPECT_EQ(tree->GetSelectedGroupName(), QStringLiteral("Ärzte"));
  EXPECT_EQ(tree->GetSelectedPersonName(), QString());
  EXPECT_EQ(tree->GetSelectedPersonNode(), nullptr);
}

TEST_P(TreeLoadTest, ListsTheGroupsInTreeOrderWithTheirKeys) {
  addMixedGym();
  tree->LoadTree();
  // The vector starts with an entry to show that ListGroups appends: one old entry and four groups
  // make five.
  std::vector<TreeGroupEntry> groups{{QStringLiteral("before"), QStringLiteral("X")}};
  tree->ListGroups(groups);
  ASSERT_EQ(groups.size(), 5u);
  const std::pair<QString, QString> expected[] = {{"before", "X"},
                                                  {"aerobic", "GRP00003"},
                                                  {"Ärzte", "GRP00002"},
                                                  {"Boxen", "GRP00004"},
                                                  {"Zumba", "GRP00001"}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].Name, expected[i].first);
    EXPECT_EQ(groups[i].GroupID, expected[i].second);
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TreeLoadTest);

// --- the selection notice ---------------------------------------------------------

class TreeNoticeTest : public treetest::TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    addGroup("GRP00001", QStringLiteral("Gym"));
    addGroup("GRP00002", QStringLiteral("Empty"));
    addPerson("CARDVISI", "GRP00001", QStringLiteral("Card"), QStringLiteral("Visits"));
    addPerson("PROGONLY", "GRP00001", QStringLiteral("Program"), QStringLiteral("Only"));
    addPerson("NOTHINGA", "GRP00001", QStringLiteral("Nothing"), QStringLiteral("Stored"));
    // The visit belongs to card 1 and reaches the person only through that card, so a person with
    // visits here has a card too.
    exec("INSERT INTO Cards (CardID, PersonID) VALUES (1, 'CARDVISI')");
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (1, 1)");
    exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (1, 'PROGONLY', 'x')");
    tree->LoadTree();
    // Whatever loading posted is delivered and dropped, so each test starts with empty recorders.
    deliverNotices();
    mainWindow.notices.clear();
    browser.notices.clear();
  }
  // Without Qt::MatchRecursive the search covers top-level items only, so a person's text is not
  // found here. Gives null when no group matches.
  QTreeWidgetItem* groupNode(const QString& text) const {
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
};

struct NoticeCase {
  const char* name;
  const char* personID; // empty: a group or nothing
  const char* groupName;
  // Kind 0 is nothing, 1 a person and 2 a group. For a person the flags add 1 for a program, 2 for
  // visits and 4 for a card, so CARDVISI gives 2 | 4 = 6. For a group, 1 means that it has
  // persons.
  Notice expected;
};

TEST_P(TreeNoticeTest, EachSelectionIsPostedToTheMainWindowThenTheBrowser) {
  const NoticeCase cases[] = {
      {"PersonWithCardAndVisits", "CARDVISI", "", {1, 2 | 4}},
      {"PersonWithAProgram", "PROGONLY", "", {1, 1}},
      {"PersonWithNothing", "NOTHINGA", "", {1, 0}},
      {"GroupWithPersons", "", "Gym", {2, 1}},
      {"GroupWithoutPersons", "", "Empty", {2, 0}},
      {"Nothing", "", "", {0, 0}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidgetItem* node = nullptr;
    if (*c.personID != '\0') {
      node = tree->FindPersonNode(QString::fromLatin1(c.personID))->Node;
    } else if (*c.groupName != '\0') {
      node = groupNode(QString::fromUtf8(c.groupName));
    }
    // Start from another node so that every case is a change.
    tree->setCurrentItem(c.expected.kind == 0 ? groupNode("Gym") : nullptr);
    // The notice of the starting node must be out of the way, or it would be counted with the one
    // under test.
    deliverNotices();
    mainWindow.notices.clear();
    browser.notices.clear();

    // A null node clears the selection, which is the last case.
    tree->setCurrentItem(node);
    // Posted: nothing arrives before the event loop runs.
    EXPECT_TRUE(mainWindow.notices.empty());
    deliverNotices();
    // Comparing whole vectors also fails when a selection is posted twice.
    EXPECT_EQ(mainWindow.notices, std::vector<Notice>{c.expected});
    EXPECT_EQ(browser.notices, std::vector<Notice>{c.expected});
  }
}

TEST_P(TreeNoticeTest, TheFlagsAreReadAfreshWhenThePersonIsSelected) {
  DBNodesInfo::PersonNodeInfo* node = tree->FindPersonNode("NOTHINGA");
  // The card is added after LoadTree, so the node was loaded without it. The flag 4 in the notice
  // shows that selecting the person reads the database again, and HasCard shows that the node
  // itself is updated.
  exec("INSERT INTO Cards (CardID, PersonID) VALUES (2, 'NOTHINGA')");
  tree->setCurrentItem(node->Node);
  deliverNotices();
  EXPECT_TRUE(node->HasCard);
  EXPECT_EQ(mainWindow.notices, (std::vector<Notice>{{1, 4}}));
}

TEST_P(TreeNoticeTest, AttachingRepeatsTheNoticeOfTheSelectedNode) {
  // While attached, the tree is a child of this local panel and would be deleted with it, so it
  // has to move back to the fixture's panel before the test ends.
  QWidget otherPanel;
  tree->AttachTo(&otherPanel);
  deliverNotices();
  EXPECT_EQ(tree->parentWidget(), &otherPanel);
  // Nothing is selected yet, so there is no notice to repeat.
  EXPECT_TRUE(mainWindow.notices.empty());

  tree->setCurrentItem(tree->FindPersonNode("PROGONLY")->Node);
  deliverNotices();
  mainWindow.notices.clear();
  tree->AttachTo(panel.get());
  deliverNotices();
  EXPECT_EQ(tree->parentWidget(), panel.get());
  EXPECT_EQ(mainWindow.notices, (std::vector<Notice>{{1, 1}}));
}

TEST_P(TreeNoticeTest, DestroyingTheTreePostsNothing) {
  // A selected person gives the destruction a selection to lose; with none the test would prove
  // little.
  tree->setCurrentItem(tree->FindPersonNode("PROGONLY")->Node);
  deliverNotices();
  mainWindow.notices.clear();
  QELDBTreeView::DestroyInstance();
  // The member would otherwise dangle. TearDown calls DestroyInstance again, this time with no
  // tree left.
  tree = nullptr;
  deliverNotices();
  EXPECT_TRUE(mainWindow.notices.empty());
}

TEST_P(TreeNoticeTest, InstanceCreatesOneTreeAndIgnoresLaterPanels) {
  QWidget otherPanel;
  // The panel counts only when the tree is created; later calls return the existing tree and leave
  // its parent alone.
  EXPECT_EQ(QELDBTreeView::Instance(&otherPanel), tree);
  EXPECT_EQ(g_DBTreeView, tree);
  EXPECT_EQ(tree->parentWidget(), panel.get());
}

// The notices need only one engine: what they carry comes from the tree.
INSTANTIATE_TEST_SUITE_P(SQLite, TreeNoticeTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
