/*
 * Exercises how the data module stores, reads, numbers and deletes groups, and the query that
 * feeds the tree of groups and persons, against a real database. Tests write either through the
 * module or with raw SQL and then read back by a call or a scalar query, so stored values and
 * returned values are both checked. Exact row counts mean that a test must start with empty
 * tables. The ID tests swap the module's ID source for a scripted one and must put the default
 * back. The tree query is a cursor used in the order Open, Next, Row, Close.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <map>
#include <set>

#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

using QELDB::GroupInfo;

class DMFormGroupsTest : public testsupport::DbFixture {
protected:
  // Errors from ReadGroupInfo pass straight through, which the engine failure test relies on.
  GroupInfo readGroup(const QString& id) {
    GroupInfo group;
    dm().ReadGroupInfo(id, group);
    return group;
  }
  // The table name goes into the SQL text because a bound parameter cannot stand for an
  // identifier; only the ID is bound.
  QVariant created(const QString& table, const QString& id) {
    return scalar(QString("SELECT Created FROM %1 WHERE ID = :ID").arg(table), {{"ID", id}});
  }
};

struct GroupCase {
  const char* name;
  GroupInfo group;
};

TEST_P(DMFormGroupsTest, GroupsRoundTrip) {
  static const GroupCase cases[] = {
      {"Full",
       {"AAAAAAAA", "Morning group", "Anna", "Virtanen", "+358 40 123", "Bring towels.\nNo shoes.",
        "a@b.fi"}},
      {"NonAscii",
       {"BBBBBBBB", "Pääkaupunkiseutu", "Jürgen", "Øster-Łódź", "☎ 555", "Ελληνικά 中文", "ö@ä.fi"}},
      {"OnlyIdAndName", {"CCCCCCCC", "Evening", "", "", "", "", ""}},
      {"QuotesAndSql", {"DDDDDDDD", "O'Brien'; DROP TABLE Groups; --", "\"x\"", "", "", "", ""}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    dm().InsertGroup(c.group);
    EXPECT_EQ(readGroup(c.group.ID), c.group);
  }
  // Four rows also prove that the DROP TABLE text in the last case was stored as a name and not
  // run.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Groups").toInt(), 4);
}

TEST_P(DMFormGroupsTest, NullColumnsReadAsEmptyTexts) {
  exec("INSERT INTO Groups (ID) VALUES ('AAAAAAAA')");
  GroupInfo group;
  // A reader that skips NULL columns would leave this value in place, so the comparison below
  // would fail.
  group.Name = "stale";
  dm().ReadGroupInfo("AAAAAAAA", group);
  EXPECT_EQ(group, (GroupInfo{"AAAAAAAA", "", "", "", "", "", ""}));
}

TEST_P(DMFormGroupsTest, InsertSetsCreatedAndUpdateKeepsIt) {
  const QDateTime insertedAt(QDate(2025, 3, 1), QTime(9, 15, 30));
  {
    // The clock is fixed only inside this block. The insert sees 1 March 2025 09:15:30, the update
    // below sees 10 April, so a Created value rewritten by UpdateGroup would be 40 days off.
    platform::ScopedFixedClock clock(insertedAt);
    dm().InsertGroup({"AAAAAAAA", "Old name", "", "", "", "", ""});
  }
  {
    platform::ScopedFixedClock clock(insertedAt.addDays(40));
    dm().UpdateGroup({"AAAAAAAA", "New name", "F", "L", "P", "Info", "E"});
  }
  // The values count days, so 1e-8 allows for rounding of just under a millisecond.
  EXPECT_NEAR(platform::fromSqlDate(created("Groups", "AAAAAAAA")), platform::toTDateTime(insertedAt), 1e-8);
  EXPECT_EQ(readGroup("AAAAAAAA"), (GroupInfo{"AAAAAAAA", "New name", "F", "L", "P", "Info", "E"}));
}

TEST_P(DMFormGroupsTest, DeleteGroupKeepsItsPersons) {
  dm().InsertGroup({"AAAAAAAA", "Gone", "", "", "", "", ""});
  dm().InsertGroup({"BBBBBBBB", "Stays", "", "", "", "", ""});
  exec("INSERT INTO Persons (ID, GroupID) VALUES ('PPPPPPPP', 'AAAAAAAA')");
  dm().DeleteGroup("AAAAAAAA");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Groups").toInt(), 1);
  // The person keeps the ID of a group that no longer exists; deletion neither removes the row nor
  // clears the column.
  EXPECT_EQ(scalar("SELECT GroupID FROM Persons").toString(), "AAAAAAAA");
}

TEST_P(DMFormGroupsTest, EngineFailuresComeAsQELDBErrorWithTheEngineMessage) {
  // With the table gone, each operation below must fail in the engine, NewID(0) included, since it
  // looks its candidate up in Groups.
  exec("DROP TABLE Groups");
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"Insert",
       [&] {
         dm().InsertGroup({"AAAAAAAA", "x", "", "", "", "", ""});
       }},
      {"Update",
       [&] {
         dm().UpdateGroup({"AAAAAAAA", "x", "", "", "", "", ""});
       }},
      {"Delete", [&] { dm().DeleteGroup("AAAAAAAA"); }},
      {"Read", [&] { readGroup("AAAAAAAA"); }},
      {"NewID", [&] { dm().NewID(0); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    try {
      operation();
      // This records a failure without throwing, so the catch below does not see it and the
      // remaining operations still run.
      ADD_FAILURE() << "no error";
    } catch (const QELDBError& error) {
      // Letter case is ignored so that the table name is accepted however the engine spells it.
      EXPECT_TRUE(error.Message.contains("groups", Qt::CaseInsensitive)) << error.Message.toStdString();
    }
  }
}

TEST_P(DMFormGroupsTest, DuplicateGroupIdIsRefused) {
  dm().InsertGroup({"AAAAAAAA", "First", "", "", "", "", ""});
  EXPECT_THROW(dm().InsertGroup({"AAAAAAAA", "Second", "", "", "", "", ""}), QELDBError);
  // The refused insert must not have overwritten the first row.
  EXPECT_EQ(readGroup("AAAAAAAA").Name, "First");
}

// --- New IDs ---------------------------------------------------------------

TEST_P(DMFormGroupsTest, NewIdsAreEightCapitalLettersAndUnique) {
  const QRegularExpression shape("^[A-Z]{8}$");
  std::set<QString> ids;
  for (int i = 0; i < 200; ++i) {
    // Kinds alternate between group (0) and person (1), and each ID is stored at once so that
    // later draws meet a growing set of taken IDs.
    const int kind = i % 2;
    const QString id = dm().NewID(kind);
    ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    ids.insert(id);
    if (kind == 0) {
      dm().InsertGroup({id, "g", "", "", "", "", ""});
    } else {
      dm().InsertPerson({.ID = id, .GroupID = "", .LastName = "p"});
    }
  }
  EXPECT_EQ(ids.size(), 200u);
}

TEST_P(DMFormGroupsTest, NewIdsUseEveryLetter) {
  std::map<QChar, int> letters;
  for (int i = 0; i < 100; ++i) {
    for (QChar c : dm().NewID(1)) {
      ++letters[c];
    }
  }
  // 100 IDs of 8 letters give 800 letters, about 31 of each if drawn evenly, so a letter missing
  // by chance is practically impossible.
  EXPECT_EQ(letters.size(), 26u);
}

// The kind passed to NewID and the table in which that kind must be looked up.
struct TakenIdCase {
  const char* name;
  int kind;
  const char* table;
};

TEST_P(DMFormGroupsTest, ATakenCandidateIsDrawnAgain) {
  static const TakenIdCase cases[] = {{"Group", 0, "Groups"}, {"Person", 1, "Persons"}};
  for (const TakenIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    exec(QString("DELETE FROM %1").arg(c.table));
    exec(QString("INSERT INTO %1 (ID) VALUES ('TAKENAAA')").arg(c.table));
    exec(QString("INSERT INTO %1 (ID) VALUES ('TAKENBBB')").arg(c.table));
    // Two taken candidates come before the free one, so NewID has to draw three times; a single
    // retry would return TAKENBBB.
    std::deque<QString> candidates = {"TAKENAAA", "TAKENBBB", "FREEAAAA"};
    dm().SetIdSource([&] {
      const QString next = candidates.front();
      candidates.pop_front();
      return next;
    });
    EXPECT_EQ(dm().NewID(c.kind), "FREEAAAA");
    // An empty queue proves that every candidate was drawn, none of them skipped.
    EXPECT_TRUE(candidates.empty());
  }
  // A group ID is not looked up among persons, nor the other way round.
  std::deque<QString> candidates = {"TAKENAAA"};
  // The source repeats one candidate without end. TAKENAAA is still in Persons from the loop
  // above, so a group lookup that also searched there would refuse it at every draw.
  dm().SetIdSource([&] { return candidates.front(); });
  exec("DELETE FROM Groups");
  EXPECT_EQ(dm().NewID(0), "TAKENAAA");
  // Clears the source, because the lambda refers to a local queue that ends with this test.
  dm().SetIdSource({});
}

// --- The tree query --------------------------------------------------------

TEST_P(DMFormGroupsTest, TreeQueryHasEveryPersonAndEachEmptyGroupOnce) {
  dm().InsertGroup({"GROUPBBB", "B", "", "", "", "", ""});
  dm().InsertGroup({"GROUPAAA", "A", "", "", "", "", ""});
  dm().InsertGroup({"GROUPEMP", "Empty", "", "", "", "", ""});
  // Inserted across the groups so that an unordered join would interleave them.
  const std::vector<std::pair<QString, QString>> persons = {{"PERSONA1", "GROUPAAA"},
                                                            {"PERSONB1", "GROUPBBB"},
                                                            {"PERSONA2", "GROUPAAA"},
                                                            {"PERSONB2", "GROUPBBB"},
                                                            {"PERSONA3", "GROUPAAA"}};
  for (const auto& [id, group] : persons) {
    dm().InsertPerson({.ID = id, .GroupID = group, .FirstName = "F" + id, .LastName = "L" + id});
  }
  // A person of no existing group is not part of the tree.
  exec("INSERT INTO Persons (ID, GroupID) VALUES ('ORPHANAA', 'NOGROUPA')");

  std::vector<QELDB::TreeRow> rows;
  dm().BaseQuery.Open();
  EXPECT_TRUE(dm().BaseQuery.Active());
  // Next comes before the first Row, as the cursor starts ahead of the first row.
  while (dm().BaseQuery.Next()) {
    rows.push_back(dm().BaseQuery.Row());
  }
  dm().BaseQuery.Close();
  EXPECT_FALSE(dm().BaseQuery.Active());

  // Five persons plus one row for the empty group; the orphan would make it seven.
  ASSERT_EQ(rows.size(), 6u);
  std::vector<QString> groupOrder;
  std::map<QString, QString> personGroup;
  for (const QELDB::TreeRow& row : rows) {
    // A group is noted only when it differs from the row before. Rows in the order A, B, A would
    // note A twice and push the size above three, while any order of whole groups passes.
    if (groupOrder.empty() || groupOrder.back() != row.GroupID) {
      groupOrder.push_back(row.GroupID);
    }
    if (row.GroupID == "GROUPEMP") {
      EXPECT_TRUE(row.PersonID.isEmpty());
      EXPECT_TRUE(row.LastName.isEmpty());
      EXPECT_EQ(row.GroupName, "Empty");
    } else {
      personGroup[row.PersonID] = row.GroupID;
      EXPECT_EQ(row.FirstName, "F" + row.PersonID);
      EXPECT_EQ(row.LastName, "L" + row.PersonID);
    }
  }
  EXPECT_EQ(groupOrder.size(), 3u) << "the rows of one group follow each other";
  for (const auto& [id, group] : persons) {
    // A person absent from the result reads as an empty group here and fails the comparison.
    EXPECT_EQ(personGroup[id], group) << id.toStdString();
  }
}

TEST_P(DMFormGroupsTest, TreeQueryOnABrokenDatabaseThrowsTheEngineError) {
  exec("DROP TABLE Persons");
  // Opening the cursor lets the platform error through, whereas the group calls above report
  // QELDBError.
  EXPECT_THROW(dm().BaseQuery.Open(), platform::DbError);
  EXPECT_FALSE(dm().BaseQuery.Active());
  // After a failed Open, Next returns false instead of throwing, so a loop over the rows simply
  // ends.
  EXPECT_FALSE(dm().BaseQuery.Next());
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(DMFormGroupsTest);

} // namespace
