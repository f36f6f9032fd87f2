/*
 * Exercises how the data module stores, moves and removes persons, and how it derives a person's
 * flags, on a real database. The removal tests share one pattern: fill all dependent tables for a
 * person, attempt the removal, then compare row counts per table with the full or the emptied
 * state. Removal is guarded by the testref table, which names tables and columns of other
 * applications that may refer to a person. A refused or failed removal must leave every counted
 * row in place, and visits outlive the person they belong to.
 */
#include <gtest/gtest.h>

#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

using QELDB::PersonInfo;

// Compared as a whole, so any change of wording or line breaks fails the tests. The application
// named in it is the value that addReferringTable stores in testref.
const QString kRefusal =
    "Removing aborted, because person has tests in the database.\nThe tests where created by: "
    "QelTest Analyzer.\n\nNote: To remove person first remove all of his/her tests from the "
    "database.";

class DMFormPersonsTest : public testsupport::DbFixture {
protected:
  PersonInfo readPerson(const QString& id) {
    PersonInfo person;
    dm().ReadPersonInfo(id, person);
    return person;
  }
  // Both arguments are pasted into the SQL text, so pass only literals written in the tests. The
  // default condition counts the whole table.
  int count(const QString& table, const QString& where = "1 = 1") {
    return scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
  }

  // A person with two programs (strength and bike exercises), a current
  // program, a card with a visit and a login, written as the other storage
  // areas of the program write them.
  void insertPersonWithData(const QString& id, int firstKey) {
    dm().InsertPerson({.ID = id, .GroupID = "GROUPAAA", .FirstName = "Has", .LastName = "Data"});
    // Takes two program keys, firstKey and firstKey + 1, while card and visit use firstKey alone.
    // Persons in the same test therefore need keys at least two apart, such as 1 and 10.
    for (int program = firstKey; program < firstKey + 2; ++program) {
      exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (:ID, :P, :N)",
           {{"ID", program}, {"P", id}, {"N", QString("Program %1").arg(program)}});
      exec("INSERT INTO ExercSS (TrProgramID, OrderIndex, NOfSets) VALUES (:ID, 0, 0)", {{"ID", program}});
      exec("INSERT INTO ExercSM (TrProgramID, OrderIndex, NOfSets) VALUES (:ID, 1, 0)", {{"ID", program}});
    }
    exec("INSERT INTO CurTrPrs (PersonID, TrProgramID) VALUES (:P, :ID)", {{"P", id}, {"ID", firstKey}});
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (:ID, :P, '0')",
         {{"ID", firstKey}, {"P", id}});
    exec("INSERT INTO Visits (VisitID, CardID) VALUES (:ID, :ID2)", {{"ID", firstKey}, {"ID2", firstKey}});
    // The user name contains the person ID, so logins of several persons differ.
    exec("INSERT INTO Users (UserName, ID, AccessLevel) VALUES (:U, :P, 3)", {{"U", "user" + id}, {"P", id}});
  }

  // Row counts for one person in each dependent table, compared as a unit so that a single
  // assertion covers them all.
  struct Rows {
    int persons, programs, strength, bike, current, cards, visits, users;
    bool operator==(const Rows&) const = default;
    // Found by GoogleTest through argument lookup, so a failed comparison prints named counts
    // instead of raw bytes.
    friend void PrintTo(const Rows& r, std::ostream* os) {
      *os << "persons " << r.persons << ", programs " << r.programs << ", strength " << r.strength
          << ", bike " << r.bike << ", current " << r.current << ", cards " << r.cards << ", visits "
          << r.visits << ", users " << r.users;
    }
  };
  Rows rowsOf(const QString& id) {
    // Exercises are reached through the person's programs, and visits through the person's cards.
    // Once those parent rows are gone the counts here are 0 even if exercise or visit rows remain,
    // so tests that care about leftovers count them directly.
    const QString programs = QString("TrProgramID IN (SELECT ID FROM TrProgs WHERE PersonID = '%1')").arg(id);
    return {count("Persons", QString("ID = '%1'").arg(id)),
            count("TrProgs", QString("PersonID = '%1'").arg(id)),
            count("ExercSS", programs),
            count("ExercSM", programs),
            count("CurTrPrs", QString("PersonID = '%1'").arg(id)),
            count("Cards", QString("PersonID = '%1'").arg(id)),
            count("Visits", QString("CardID IN (SELECT CardID FROM Cards WHERE PersonID = '%1')").arg(id)),
            count("Users", QString("ID = '%1'").arg(id))};
  }
  // What insertPersonWithData creates: two programs with one strength and one bike exercise each,
  // and one row in each other table.
  static constexpr Rows kFull{1, 2, 2, 2, 1, 1, 1, 1};

  // The table created is the same on every call; only the names registered in testref vary, which
  // lets a test register them in another letter case.
  void addReferringTable(const QString& testrefTable, const QString& testrefKey) {
    exec("CREATE TABLE AnalyzerTests (TestNo INTEGER, PersonRef VARCHAR(8))");
    exec("INSERT INTO testref (TableName, KeyName, Application) VALUES (:T, :K, 'QelTest Analyzer')",
         {{"T", testrefTable}, {"K", testrefKey}});
  }
};

struct PersonCase {
  const char* name;
  PersonInfo person;
};

TEST_P(DMFormPersonsTest, PersonsRoundTrip) {
  // The cases reach for the edges of each column: a leap day, zero for a missing birth date,
  // weight and height, and text with quotes. In the usual day count 31 December 1899 is 1, right
  // beside the 0 that stands for no date.
  static const PersonCase cases[] = {
      {"Full",
       {"AAAAAAAA", "GROUPAAA", "Matti", "Meikäläinen", "Kotikatu 1 A 2", "00100", "Helsinki", "Finland",
        "+358 9 123", "Knee surgery 2019.\nNo squats.", "matti@example.fi", platform::EncodeDate(1975, 5, 31),
        82500, 181, "M"}},
      {"NonAscii",
       {"BBBBBBBB", "GROUPAAA", "Zoë", "Ångström-Łukasiewicz", "Straße 5", "D-10115", "Zürich", "Deutschland",
        "☎", "日本語のメモ", "zoë@example.de", platform::EncodeDate(2000, 2, 29), 0, 0, "F"}},
      {"NothingButTheId", {"CCCCCCCC", "", "", "", "", "", "", "", "", "", "", 0, 0, 0, ""}},
      {"QuotesAndSql",
       {"DDDDDDDD", "GROUPAAA", "O'Neil", "'); DELETE FROM Persons; --", "", "", "", "", "", "", "",
        platform::EncodeDate(1899, 12, 31), 1, 1, "F"}},
  };
  for (const PersonCase& c : cases) {
    SCOPED_TRACE(c.name);
    dm().InsertPerson(c.person);
    EXPECT_EQ(readPerson(c.person.ID), c.person);
  }
  // Shows that the DELETE statement inside a last name was stored as text.
  EXPECT_EQ(count("Persons"), 4);
}

TEST_P(DMFormPersonsTest, NullColumnsReadAsEmptyAndZero) {
  exec("INSERT INTO Persons (ID) VALUES ('AAAAAAAA')");
  // Each field starts with a stale value, so one that the reader leaves alone on NULL shows up in
  // the comparison.
  PersonInfo person{"stale", "stale", "stale", "stale", "s", "s", "s", "s", "s", "s", "s", 5.0, 5, 5, "M"};
  dm().ReadPersonInfo("AAAAAAAA", person);
  EXPECT_EQ(person, (PersonInfo{.ID = "AAAAAAAA"}));
}

TEST_P(DMFormPersonsTest, UpdateChangesEverythingButCreated) {
  // One second before the new year: a lost time part or a shift of a second would change the value
  // noticeably.
  const QDateTime insertedAt(QDate(2024, 12, 31), QTime(23, 59, 59));
  {
    platform::ScopedFixedClock clock(insertedAt);
    dm().InsertPerson({.ID = "AAAAAAAA", .GroupID = "GROUPAAA", .LastName = "Old"});
  }
  const PersonInfo changed{"AAAAAAAA", "GROUPBBB", "New", "Name", "Street", "123",
                           "Town",     "Sweden",   "555", "info", "e@x",    platform::EncodeDate(1990, 1, 2),
                           70000,      170,        "F"};
  // The fixed clock has ended by now, so an update that touched Created would write a quite
  // different time.
  dm().UpdatePerson(changed);
  EXPECT_EQ(readPerson("AAAAAAAA"), changed);
  EXPECT_NEAR(platform::fromSqlDate(scalar("SELECT Created FROM Persons")), platform::toTDateTime(insertedAt),
              1e-8);
}

TEST_P(DMFormPersonsTest, SetPersonGroupMovesOnlyThatPerson) {
  dm().InsertPerson({.ID = "AAAAAAAA", .GroupID = "GROUPAAA"});
  dm().InsertPerson({.ID = "BBBBBBBB", .GroupID = "GROUPAAA"});
  dm().SetPersonGroup("AAAAAAAA", "GROUPBBB");
  EXPECT_EQ(readPerson("AAAAAAAA").GroupID, "GROUPBBB");
  // The second person shares the old group, which catches an update keyed on the group instead of
  // the person.
  EXPECT_EQ(readPerson("BBBBBBBB").GroupID, "GROUPAAA");
}

TEST_P(DMFormPersonsTest, UnknownPersonCannotBeMovedOrRemoved) {
  // In SQL, an UPDATE or DELETE that matches no row succeeds silently, so an unknown ID has to be
  // detected and reported as an error.
  const QString notFound = "internal error, could not find the requested person id from the table.";
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"Move", [&] { dm().SetPersonGroup("NOBODYAA", "GROUPAAA"); }},
      {"Remove", [&] { dm().DeletePerson("NOBODYAA"); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    try {
      operation();
      ADD_FAILURE() << "no error";
    } catch (const QELDBError& error) {
      EXPECT_EQ(error.Message, notFound);
    }
  }
}

TEST_P(DMFormPersonsTest, MovingOnABrokenDatabaseThrowsTheEngineError) {
  dm().InsertPerson({.ID = "AAAAAAAA"});
  exec("DROP TABLE Persons");
  // A failing engine must not be mistaken for an unknown person: the platform error comes through,
  // not the not-found message.
  EXPECT_THROW(dm().SetPersonGroup("AAAAAAAA", "GROUPBBB"), platform::DbError);
}

// --- Removal and the testref guard -----------------------------------------

TEST_P(DMFormPersonsTest, RemovingAPersonDeletesItsDataButKeepsTheVisits) {
  insertPersonWithData("AAAAAAAA", 1);
  // A second person with the same kinds of rows shows that the removal is limited to the first.
  // Its programs are 10 and 11.
  insertPersonWithData("BBBBBBBB", 10);
  ASSERT_EQ(rowsOf("AAAAAAAA"), kFull);
  dm().DeletePerson("AAAAAAAA");
  EXPECT_EQ(count("Persons", "ID = 'AAAAAAAA'"), 0);
  EXPECT_EQ(count("TrProgs", "PersonID = 'AAAAAAAA'"), 0);
  // Counts by key, since the programs that would link these rows to the person are gone. Below 10
  // lie the first person's programs, 1 and 2.
  EXPECT_EQ(count("ExercSS", "TrProgramID < 10"), 0);
  EXPECT_EQ(count("ExercSM", "TrProgramID < 10"), 0);
  EXPECT_EQ(count("CurTrPrs", "PersonID = 'AAAAAAAA'"), 0);
  EXPECT_EQ(count("Cards", "PersonID = 'AAAAAAAA'"), 0);
  EXPECT_EQ(count("Users", "ID = 'AAAAAAAA'"), 0);
  // The visit stays although its card, number 1, has been deleted.
  EXPECT_EQ(count("Visits", "CardID = 1"), 1);
  EXPECT_EQ(rowsOf("BBBBBBBB"), kFull);
}

// The spelling of table and column as registered in testref, while the real table keeps its own
// spelling.
struct GuardCase {
  const char* name;
  const char* testrefTable;
  const char* testrefKey;
};

TEST_P(DMFormPersonsTest, APersonThatAnotherApplicationRefersToIsNotTouched) {
  static const GuardCase cases[] = {
      {"ExactNames", "AnalyzerTests", "PersonRef"},
      {"NamesInOtherCase", "ANALYZERTESTS", "personref"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous round left, so that its testref row and table do not affect this
    // one. IF EXISTS is needed because the first round has no table yet.
    exec("DELETE FROM testref");
    exec("DROP TABLE IF EXISTS AnalyzerTests");
    exec("DELETE FROM Persons");
    addReferringTable(c.testrefTable, c.testrefKey);
    insertPersonWithData("AAAAAAAA", 1);
    exec("INSERT INTO AnalyzerTests (TestNo, PersonRef) VALUES (1, 'AAAAAAAA')");
    for (const char* operation : {"DeletePerson", "DeletePersonData"}) {
      SCOPED_TRACE(operation);
      try {
        // Wrapping both sides compares the characters; comparing the plain pointers would compare
        // addresses.
        if (QLatin1String(operation) == QLatin1String("DeletePerson")) {
          dm().DeletePerson("AAAAAAAA");
        } else {
          dm().DeletePersonData("AAAAAAAA");
        }
        ADD_FAILURE() << "removed";
      } catch (const QELDBError& error) {
        EXPECT_EQ(error.Message, kRefusal);
      }
      // Checked after each operation, so the refusal must come before any deletion, and the second
      // operation also starts with the full data.
      EXPECT_EQ(rowsOf("AAAAAAAA"), kFull);
    }
    // Once the other application's rows are gone, the person can be removed.
    exec("DELETE FROM AnalyzerTests");
    dm().DeletePerson("AAAAAAAA");
    EXPECT_EQ(rowsOf("AAAAAAAA"), (Rows{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(count("Visits"), 1);
    // The visit outlives the person, and the next round inserts visit 1 again.
    exec("DELETE FROM Visits");
  }
}

// The guard must look for this person's ID in the registered column; a registered table that
// merely has rows does not block.
TEST_P(DMFormPersonsTest, AReferringTableWithOtherPersonsDoesNotBlock) {
  addReferringTable("AnalyzerTests", "PersonRef");
  insertPersonWithData("AAAAAAAA", 1);
  exec("INSERT INTO AnalyzerTests (TestNo, PersonRef) VALUES (1, 'BBBBBBBB')");
  dm().DeletePerson("AAAAAAAA");
  EXPECT_EQ(count("Persons"), 0);
}

struct BadTestrefCase {
  const char* name;
  const char* table;
  const char* key;
};

// Table and column names cannot be bound as parameters, so what testref holds must name a real
// table and column before it is used. An entry that cannot be checked blocks the removal instead
// of being passed over, since a reference might otherwise be missed.
TEST_P(DMFormPersonsTest, ATestrefRowNamingNoRealTableOrColumnStopsTheRemoval) {
  static const BadTestrefCase cases[] = {
      {"MissingTable", "NoSuchTable", "PersonRef"},
      {"MissingColumn", "AnalyzerTests", "NoSuchColumn"},
      {"StatementAsTable", "AnalyzerTests WHERE 1=0; DELETE FROM Persons; --", "PersonRef"},
      {"StatementAsColumn", "AnalyzerTests", "PersonRef OR 1=1"},
  };
  exec("CREATE TABLE AnalyzerTests (TestNo INTEGER, PersonRef VARCHAR(8))");
  insertPersonWithData("AAAAAAAA", 1);
  for (const BadTestrefCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one testref row per case, so each bad entry has to stop the removal by itself.
    exec("DELETE FROM testref");
    exec("INSERT INTO testref (TableName, KeyName, Application) VALUES (:T, :K, 'X')",
         {{"T", c.table}, {"K", c.key}});
    EXPECT_THROW(dm().DeletePerson("AAAAAAAA"), QELDBError);
    EXPECT_EQ(rowsOf("AAAAAAAA"), kFull);
  }
  EXPECT_EQ(count("Persons"), 1);
}

TEST_P(DMFormPersonsTest, DeletePersonDataKeepsThePersonAndItsVisits) {
  insertPersonWithData("AAAAAAAA", 1);
  EXPECT_TRUE(dm().DeletePersonData("AAAAAAAA"));
  // Visits are counted through the cards, which are gone, so the last but one value is 0 here even
  // though the row itself remains, as the next check shows.
  EXPECT_EQ(rowsOf("AAAAAAAA"), (Rows{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(count("Visits"), 1);
}

TEST_P(DMFormPersonsTest, AFailedRemovalDeletesNothing) {
  insertPersonWithData("AAAAAAAA", 1);
  // The login's table is gone: the last of the deletions fails.
  exec("DROP TABLE Users");
  EXPECT_THROW(dm().DeletePerson("AAAAAAAA"), QELDBError);
  // The two entry points report the same engine failure differently: DeletePerson as QELDBError,
  // DeletePersonData as the platform error.
  EXPECT_THROW(dm().DeletePersonData("AAAAAAAA"), platform::DbError);
  // These counts hold only if deletions made before the failing one are undone, so the removal has
  // to be a single transaction.
  EXPECT_EQ(count("Persons"), 1);
  EXPECT_EQ(count("TrProgs"), 2);
  EXPECT_EQ(count("Cards"), 1);
}

// --- Person flags ----------------------------------------------------------

struct FlagsCase {
  const char* name;
  bool card;
  bool visit;
  bool program;
};

TEST_P(DMFormPersonsTest, PersonFlagsFollowTheStoredRows) {
  // No case has visits without a card, because a visit is tied to a person only through a card.
  static const FlagsCase cases[] = {
      {"Nothing", false, false, false},      {"CardOnly", true, false, false},
      {"CardWithVisits", true, true, false}, {"ProgramsOnly", false, false, true},
      {"Everything", true, true, true},
  };
  int key = 0;
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++key;
    // Pads the number to two digits, so key 1 gives PERSON01, eight characters like other IDs. The
    // same key also numbers the card, visit and program.
    const QString id = QString("PERSON%1").arg(key, 2, 10, QChar('0'));
    dm().InsertPerson({.ID = id});
    if (c.card) {
      exec("INSERT INTO Cards (CardID, PersonID) VALUES (:K, :P)", {{"K", key}, {"P", id}});
    }
    if (c.visit) {
      exec("INSERT INTO Visits (VisitID, CardID) VALUES (:K, :K2)", {{"K", key}, {"K2", key}});
    }
    if (c.program) {
      exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (:K, :P, 'x')", {{"K", key}, {"P", id}});
    }
    // The flags must be the same whether the module's tables are closed or open.
    for (bool active : {false, true}) {
      dm().SetTablesActive(active);
      DBNodesInfo::PersonNodeInfo node;
      node.PersonID = id;
      node.HasCard = node.HasVisits = node.HasTrPrograms = !c.card; // stale values are replaced
      dm().GetPersonFlags(node);
      EXPECT_EQ(node.HasCard, c.card);
      EXPECT_EQ(node.HasVisits, c.visit);
      EXPECT_EQ(node.HasTrPrograms, c.program);
      // Program adds 1, visit 2 and card 4, so a card with visits gives 6 and everything gives 7.
      EXPECT_EQ(node.Flags(), (c.program ? 1 : 0) | (c.visit ? 2 : 0) | (c.card ? 4 : 0));
    }
    // Closes the tables before the next round inserts its rows.
    dm().SetTablesActive(false);
  }
}

TEST_P(DMFormPersonsTest, LocateKeyFindsExactValuesOnly) {
  dm().InsertPerson({.ID = "AAAAAAAA"});
  exec("INSERT INTO TrProgs (ID, PersonID, Name) VALUES (7, 'AAAAAAAA', 'x')");
  EXPECT_TRUE(dm().LocateKey("AAAAAAAA", "TrProgs", "PersonID"));
  // Neither another letter case nor, on the next line, a seven-letter beginning counts as a match.
  EXPECT_FALSE(dm().LocateKey("aaaaaaaa", "TrProgs", "PersonID"));
  EXPECT_FALSE(dm().LocateKey("AAAAAAA", "TrProgs", "PersonID"));
  // The key is passed as text even for an integer column.
  EXPECT_TRUE(dm().LocateKey("7", "TrProgs", "ID"));
  EXPECT_FALSE(dm().LocateKey("8", "TrProgs", "ID"));
  EXPECT_THROW(dm().LocateKey("7", "NoSuchTable", "ID"), QELDBError);
  // The column must be a plain existing name; an expression is refused with an error rather than
  // evaluated as a condition.
  EXPECT_THROW(dm().LocateKey("7", "TrProgs", "ID = ID OR 1"), QELDBError);
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(DMFormPersonsTest);

} // namespace
