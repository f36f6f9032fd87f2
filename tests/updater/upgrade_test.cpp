/*
 * Upgrades databases of the old schemas 2.01 and 2.3 and checks the resulting schema, rows, log
 * lines and messages. The fixture leaves an emptied database; a test loads one of the two gyms,
 * may add rows or damage of its own, calls upgrade() and compares the outcome with the schema
 * recorded beforehand. Failing upgrades are checked for the opposite: the database must be as it
 * was before the call.
 */
#include <gtest/gtest.h>

#include "upgrade_fixture.h"

#include "platform/datetime.h"

namespace {

using updatertest::UpgradeFixture;

class UpgradeTest : public UpgradeFixture {
protected:
  // A 2.01 gym: one person with two programs (IDs 7 and 3) under different
  // supervisors, one person without programs, each with a card.
  void load201Gym() {
    loadOldSchema(QStringLiteral("schema_2_01.sql"));
    exec("INSERT INTO Persons (ID, LastName) VALUES ('PERSONAA', 'Alder'), ('PERSONBB', 'Birch'), "
         "('SUPERONE', 'One'), ('SUPERTWO', 'Two')");
    exec("INSERT INTO Superv (ID, PersonID, Name) VALUES (1, 'SUPERONE', 'Anna'), "
         "(2, 'SUPERTWO', 'Bartholomew Supervisor')"); // 22 characters
    // Program 7 is inserted before program 3, so that taking the first row stored instead of the
    // lowest ID would give a different supervisor.
    exec("INSERT INTO TrProgs (ID, PersonID, Name, SupervisorID) VALUES (7, 'PERSONAA', 'later', 1), "
         "(3, 'PERSONAA', 'first', 2)");
    exec("INSERT INTO Cards (CardID, PersonID, CardType, WelcomeName) VALUES (10, 'PERSONAA', '0', 'Al'), "
         "(11, 'PERSONBB', '1', 'Bi')");
    // The ID is also that of the catalogue's Leg Press, but the mark differs: '0' here, '1' there.
    // That shows which of the two an upgrade keeps.
    exec("INSERT INTO Mach (ID, Name, IsInGym, MachineExerciseType) VALUES (1, 'Old Press', '0', 'Q')");
  }

  // A 2.3 gym: one visit with a row in ExercC (40), one in ExercP (50) and a single set of 12
  // repetitions at load 40. The keys 12, 30, 40 and 50 differ so that each key counter can be told
  // from the others.
  void load23Gym() {
    loadOldSchema(QStringLiteral("schema_2_3.sql"));
    exec("INSERT INTO Persons (ID, LastName) VALUES ('PERSONAA', 'Alder')");
    exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (12, 'PERSONAA', '0')");
    exec("INSERT INTO Visits (VisitID, CardID, Login) VALUES (30, 12, :Login)",
         {{"Login", platform::toSqlDate(platform::EncodeDate(2003, 5, 6) + platform::EncodeTime(9, 30, 0))}});
    exec("INSERT INTO ExercC (ExercCID, VisitID, MachineID, ExercName) VALUES (40, 30, 1, 'Press')");
    exec("INSERT INTO ExercP (ExercPID, VisitID, MachineID, ExercName) VALUES (50, 30, 1, 'Press')");
    exec("INSERT INTO ExercPSets (ExercPID, SetIndex, Load, NOfReps) VALUES (50, 0, 40, 12)");
    exec("INSERT INTO Users (UserName, ID, UserPassword, AccessLevel) VALUES ('boss', 'PERSONAA', 'secret', "
         "1)");
  }

  // Returned as a QVariant, so that a test can tell a NULL counter from a number.
  QVariant skey(const QString& table) {
    return scalar("SELECT NextKey FROM SKeys WHERE TableName = :T", {{"T", table}});
  }
};

TEST_P(UpgradeTest, From201TheSchemaEqualsTheNewSchema) {
  load201Gym();
  ASSERT_EQ(version(), "2.01");
  ASSERT_TRUE(upgrade("2.01")) << log.lines().join('\n').toStdString();
  const QStringList differences = SchemaDifferences(expected, DescribeSchema(db()));
  EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
  EXPECT_EQ(version(), "2.4");
  // A successful upgrade must not show the user any message.
  EXPECT_TRUE(testsupport::messages().shown.empty());
}

TEST_P(UpgradeTest, From23TheSchemaEqualsTheNewSchemaAndTheRowsStay) {
  load23Gym();
  ASSERT_EQ(version(), "2.3");
  ASSERT_TRUE(upgrade("2.3")) << log.lines().join('\n').toStdString();
  const QStringList differences = SchemaDifferences(expected, DescribeSchema(db()));
  EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
  EXPECT_EQ(scalar("SELECT PersonID FROM Cards WHERE CardID = 12").toString(), "PERSONAA");
  // Compared after conversion back from the engine's value, so the time of day has to survive the
  // restructure of Visits too.
  EXPECT_EQ(platform::fromSqlDate(scalar("SELECT Login FROM Visits WHERE VisitID = 30")),
            platform::EncodeDate(2003, 5, 6) + platform::EncodeTime(9, 30, 0));
  EXPECT_EQ(scalar("SELECT UserPassword FROM Users WHERE UserName = 'boss'").toString(), "secret");
  // The key counters start one above the largest key.
  EXPECT_EQ(skey("Visits").toInt(), 31);
  EXPECT_EQ(skey("Cards").toInt(), 13);
  EXPECT_EQ(skey("ExercC").toInt(), 41);
  EXPECT_EQ(skey("ExercP").toInt(), 51);
  // This gym has no programs, and the upgrade from 2.3 logs no step for this counter.
  EXPECT_EQ(skey("TrProgs").toInt(), 1);
  // The machine usage summary counts the sets that were there before.
  EXPECT_EQ(scalar("SELECT NOfReps FROM MachUsage WHERE MachineKey = 1").toInt(), 12);
  // The visit history summary holds the visit with the exercises and sets stored before.
  EXPECT_EQ(scalar("SELECT Performed FROM VisitHist WHERE CardID = 12 AND VisitID = 30").toString(),
            "E50,0,0,5:Press;S50,0,40,12,0,0,0:;");
  // The row of ExercC (40) belongs here, and that of ExercP (50) in Performed; mixing up the two
  // tables would swap the keys.
  EXPECT_EQ(scalar("SELECT Planned FROM VisitHist WHERE CardID = 12 AND VisitID = 30").toString(),
            "E40,1,0,0,5:Press;");
  // A key beyond a short integer fits now.
  exec("INSERT INTO Visits (VisitID, CardID) VALUES (100000, 12)");
}

TEST_P(UpgradeTest, From23TheLogHoldsEachLineEndingInOk) {
  load23Gym();
  ASSERT_TRUE(upgrade("2.3"));
  // The whole list is compared, so a step that is added, dropped, renamed or moved fails the test.
  EXPECT_EQ(log.lines(),
            QStringList(
                {"Changing Visits table's properties...OK", "Changing Cards table's properties...OK",
                 "Changing ExercC table's properties...OK", "Changing ExercP table's properties...OK",
                 "Changing Users table's properties...OK", "Copying new Mach Table...OK",
                 "Creating Visits Entry in SKeys Table...OK", "Creating Cards Entry in SKeys Table...OK",
                 "Creating ExercC Entry in SKeys Table...OK", "Creating ExercP Entry in SKeys Table...OK"}));
}

TEST_P(UpgradeTest, From201TheLogHoldsEveryStepAndLeavesOutTheWideUsersTable) {
  load201Gym();
  ASSERT_TRUE(upgrade("2.01"));
  // The first 15 lines belong to the way from 2.01 alone. The last nine are those of the upgrade
  // from 2.3, in the same order, without the line for Users, a table this upgrade creates itself
  // in its first step.
  EXPECT_EQ(log.lines(),
            QStringList({"Creating Users Table...OK",
                         "Creating ExercCM Table...OK",
                         "Creating ExercSM Table...OK",
                         "Creating ExercPM Table...OK",
                         "Upper table Cards with SupervisorID field...OK",
                         "Copy data from 2.01 table Superv to Users...OK",
                         "Fill out SupervisorID field in Cards (create temp table -Temp_First_TP-)...OK",
                         "Update Cards...OK",
                         "Delete temp Table Temp_First_TP...OK",
                         "Delete Superv Table...OK",
                         "Delete Superv Entry in TestRef Table...OK",
                         "Restructure TrProgs table fields...OK",
                         "Cleaning QelLoadUpdate Field...OK",
                         "Creating SKeys Table...OK",
                         "Creating TrProgs Entry in SKeys Table...OK",
                         "Changing Visits table's properties...OK",
                         "Changing Cards table's properties...OK",
                         "Changing ExercC table's properties...OK",
                         "Changing ExercP table's properties...OK",
                         "Copying new Mach Table...OK",
                         "Creating Visits Entry in SKeys Table...OK",
                         "Creating Cards Entry in SKeys Table...OK",
                         "Creating ExercC Entry in SKeys Table...OK",
                         "Creating ExercP Entry in SKeys Table...OK"}));
}

TEST_P(UpgradeTest, EachCardGetsTheSupervisorOfThePersonsFirstProgram) {
  load201Gym();
  ASSERT_TRUE(upgrade("2.01"));
  // Program 3 is the first (lowest ID) of PERSONAA; its supervisor is number 2.
  EXPECT_EQ(scalar("SELECT SupervisorID FROM Cards WHERE CardID = 10").toString(), "SUPERTWO");
  // PERSONBB has no program to take a supervisor from, so the field stays NULL.
  EXPECT_TRUE(scalar("SELECT SupervisorID FROM Cards WHERE CardID = 11").isNull());
  EXPECT_TRUE(scalar("SELECT COUNT(*) FROM TrProgs WHERE QelLoadUpdate IS NOT NULL").toInt() == 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM testref WHERE TableName = 'Superv'").toInt(), 0);
  EXPECT_FALSE(platform::findTable(db(), "Superv").has_value());
  EXPECT_FALSE(platform::findTable(db(), "Temp_First_TP").has_value());
  // The largest program ID is 7, so the next key is 8; the number of programs plus one would give
  // 3.
  EXPECT_EQ(skey("TrProgs").toInt(), 8);
}

TEST_P(UpgradeTest, ATempTableLeftFromAnEarlierRunIsReplaced) {
  load201Gym();
  exec("CREATE TABLE Temp_First_TP (Person_ID VARCHAR(8), Training_ID INTEGER)");
  // No program has the ID 999, so a row kept from the old table could not lead to the right
  // supervisor.
  exec("INSERT INTO Temp_First_TP (Person_ID, Training_ID) VALUES ('PERSONAA', 999)");
  ASSERT_TRUE(upgrade("2.01"));
  EXPECT_EQ(scalar("SELECT SupervisorID FROM Cards WHERE CardID = 10").toString(), "SUPERTWO");
  EXPECT_FALSE(platform::findTable(db(), "Temp_First_TP").has_value());
}

TEST_P(UpgradeTest, SupervisorsBecomeLoginsWithNamesCutToTwentyCharacters) {
  load201Gym();
  ASSERT_TRUE(upgrade("2.01"));
  // "Bartholomew Supervisor" has 22 characters; the first 20 end within the second word.
  EXPECT_EQ(scalar("SELECT UserName FROM Users WHERE ID = 'SUPERTWO'").toString(), "Bartholomew Supervis");
  EXPECT_EQ(scalar("SELECT AccessLevel FROM Users WHERE ID = 'SUPERONE'").toInt(), 2);
  EXPECT_EQ(scalar("SELECT UserPassword FROM Users WHERE ID = 'SUPERONE'").toString(), "");
}

TEST_P(UpgradeTest, AnEmptyVisitsTableGivesANullCounterAndVersion24) {
  load201Gym();
  ASSERT_TRUE(upgrade("2.01"));
  // The count comes first, because the row itself must exist: a NULL key alone would not show
  // that.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKeys WHERE TableName = 'Visits'").toInt(), 1);
  // The counter is the largest key plus one, and a table without rows has no largest key, so it is
  // NULL and not 1.
  EXPECT_TRUE(skey("Visits").isNull());
  EXPECT_EQ(version(), "2.4");
}

TEST_P(UpgradeTest, AFailingStepUndoesTheWholeUpgradeAndARerunStartsClean) {
  load23Gym();
  // This row gets in the way of the upgrade's own counter for Cards. That step comes late, after
  // the restructures, the machine step and the counter for Visits, so there is much to undo.
  exec("INSERT INTO SKeys (TableName, NextKey) VALUES ('Cards', 5)");
  const SchemaShape before = DescribeSchema(db());
  ASSERT_FALSE(upgrade("2.3"));
  EXPECT_EQ(log.lastLine(), "Creating Cards Entry in SKeys Table...Failed");
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  // The copy is as it was: short keys, no 'Visits' counter, the old catalogue.
  EXPECT_TRUE(SchemaDifferences(before, DescribeSchema(db())).isEmpty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKeys WHERE TableName = 'Visits'").toInt(), 0);
  // load23Gym stores no machines, so any row here would be left from the new catalogue.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Mach").toInt(), 0);
  EXPECT_EQ(version(), "2.3");

  // With the obstacle gone, the same database must upgrade fully, which it could not if the first
  // run had left anything half done.
  exec("DELETE FROM SKeys WHERE TableName = 'Cards'");
  // A fresh log, so that the lines printed on a failure are those of the second run.
  log = UpgradeLog();
  ASSERT_TRUE(upgrade("2.3")) << log.lines().join('\n').toStdString();
  EXPECT_TRUE(SchemaDifferences(expected, DescribeSchema(db())).isEmpty());
}

TEST_P(UpgradeTest, TheNewCatalogueKeepsTheGymsOwnMarks) {
  load201Gym();
  // The ID 99 is not in the small catalogue, which has just 1 and 2.
  exec("INSERT INTO Mach (ID, Name, IsInGym, MachineExerciseType) VALUES (99, 'Rowing', '1', 'Q')");
  exec("INSERT INTO ExercD (IndexInGym, Name, MachineID) VALUES (0, 'Row', 99), (1, 'Press', 1)");
  ASSERT_TRUE(upgrade("2.01"));
  // Machine 1 is in both catalogues: the new row with the gym's mark.
  EXPECT_EQ(scalar("SELECT Model FROM Mach WHERE ID = 1").toString(), "LP-300");
  // The catalogue has '1' for this machine, so '0' can only come from the gym's old row.
  EXPECT_EQ(scalar("SELECT IsInGym FROM Mach WHERE ID = 1").toString(), "0");
  // Machine 2 is new: its mark from the catalogue.
  EXPECT_EQ(scalar("SELECT IsInGym FROM Mach WHERE ID = 2").toString(), "0");
  // Machine 99 is only in the gym's table: kept, so exercise 'Row' keeps its machine.
  EXPECT_EQ(scalar("SELECT Name FROM Mach WHERE ID = 99").toString(), "Rowing");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExercD").toInt(), 2);
}

TEST_P(UpgradeTest, AMissingCatalogueFailsTheMachineStep) {
  load23Gym();
  // Replaces the folder set by SetUp; upgrade() passes on whatever this member holds at the time
  // of the call.
  catalogue = testsupport::folders().scratch + "/nowhere";
  ASSERT_FALSE(upgrade("2.3"));
  EXPECT_EQ(log.lastLine(), "Copying new Mach Table...Failed");
  ASSERT_FALSE(testsupport::messages().shown.empty());
  const platform::MessageRequest& box = testsupport::messages().shown.back();
  EXPECT_EQ(box.icon, platform::MsgIcon::Error);
  EXPECT_EQ(box.caption, platform::applicationTitle());
  EXPECT_FALSE(box.text.isEmpty());
  // The restructures come before the machine step, so they were already done and had to be undone.
  EXPECT_EQ(version(), "2.3");
}

TEST_P(UpgradeTest, AVersionThatIsNoOldOneIsRefused) {
  load23Gym();
  // The database really is a 2.3 one, so the refusal comes from the version passed in. It must
  // come before the first step, which is why the log stays empty.
  EXPECT_FALSE(upgrade("2.4"));
  EXPECT_TRUE(log.lines().isEmpty());
  EXPECT_EQ(testsupport::messages().shown.size(), 1u);
}

TEST_P(UpgradeTest, TheVersionCheckLeavesTheDatabaseAsItWas) {
  load23Gym();
  const SchemaShape before = DescribeSchema(db());
  QStringList tables;
  ASSERT_TRUE(module.GetAliasTableNames(QLatin1String(testsupport::kTestAlias), tables));
  // Engines differ in how they store unquoted names; PostgreSQL, for one, folds them to lower
  // case.
  EXPECT_TRUE(tables.contains("SKeys", Qt::CaseInsensitive));
  EXPECT_EQ(version(), "2.3");
  EXPECT_TRUE(SchemaDifferences(before, DescribeSchema(db())).isEmpty());
}

TEST_P(UpgradeTest, AnUnknownAliasHasNoVersion) {
  QString found;
  EXPECT_FALSE(module.GetDatabaseVersion("NoSuchAlias", found));
}

TEST_P(UpgradeTest, ARestructureFindsItsFieldWithoutRegardToCase) {
  load23Gym();
  QSqlDatabase connection = db();
  // Called directly, outside an upgrade, with names spelled differently from those the test looks
  // up afterwards. The column must be widened while the primary key and the one stored row stay.
  TDModule::ChangeFieldToLongInteger(connection, "visits", "VISITID");
  const auto visits = DescribeTable(db(), "Visits");
  ASSERT_TRUE(visits.has_value());
  EXPECT_EQ(visits->column("VisitID")->type, "INTEGER");
  EXPECT_EQ(visits->primaryKey, QStringList{"visitid"});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Visits").toInt(), 1);
}

TEST_P(UpgradeTest, AFailedRestructureShowsTheEngineErrorAndUndoesTheUpgrade) {
  load23Gym();
  // Visits and Cards are restructured before ExercC, so the failure strikes at the third step,
  // with two changes already made.
  exec("DROP TABLE ExercC");
  ASSERT_FALSE(upgrade("2.3"));
  EXPECT_EQ(log.lines(),
            QStringList({"Changing Visits table's properties...OK", "Changing Cards table's properties...OK",
                         "Changing ExercC table's properties...Failed"}));
  const auto& shown = testsupport::messages().shown;
  // Two messages in a fixed order: first the engine's own error as a warning, then the general one
  // from the upgrade.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "BDE Error");
  EXPECT_EQ(shown[0].icon, platform::MsgIcon::Warning);
  EXPECT_TRUE(shown[0].text.startsWith("  ERROR ")) << shown[0].text.toStdString();
  EXPECT_EQ(shown[1].text, "Restructure error!");
  // Visits and Cards keep their short keys: the earlier restructures were undone too.
  EXPECT_EQ(DescribeTable(db(), "Visits")->column("VisitID")->type, "SMALLINT");
  EXPECT_EQ(DescribeTable(db(), "Cards")->column("CardID")->type, "SMALLINT");
}

// The TEST_P bodies above run only through this instantiation, which supplies the engine as their
// parameter.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(UpgradeTest);

} // namespace
