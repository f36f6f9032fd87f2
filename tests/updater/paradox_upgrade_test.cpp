/*
 * Builds old gym databases, either as Paradox table files or as SQL databases, and drives them
 * through the updater in the order it needs: GetDatabaseVersion detects the version, CopyDatabase
 * makes a new database under a second alias, and UpgradeDatabase then changes that copy. The
 * results are read back through the main program's own data form and user manager, and the source
 * is checked to be as it was. Other tests stop the chain early with empty, damaged, encrypted or
 * self-targeting sources and check what is left behind. The tests share the scratch folder, the
 * alias registry and the global DMForm, so the ones that open connections or set DMForm also undo
 * that.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "core/data/users.h"
#include "paradox_gym.h"
#include "paradox_writer.h"
#include "platform/passwordhash.h"
#include "support/test_env.h"
#include "updater/data_module.h"
#include "updater/databasecopy.h"
#include "updater/paradoxalias.h"
#include "updater/schemashape.h"
#include "upgrade_fixture.h"

namespace {

const QDateTime kIssued(QDate(2002, 9, 1), QTime(10, 15, 0));
const QDateTime kLogin(QDate(2003, 5, 6), QTime(9, 30, 0));
// Twenty bytes, far longer than the one- to four-byte sets in the same rows, so that this value
// takes the memo file route and not the in-record one.
const QByteArray kLongSets = QByteArray::fromHex("000a000b000c000d000e000f0010001100120013");

// Picture data for the Mach row. A gtest ASSERT cannot be used in a function that returns a value,
// so a missing file is recorded by EXPECT and the caller goes on with an empty array.
QByteArray shippedJpeg() {
  QFile file(QStringLiteral(QELDB_SOURCE_DIR "/data/machines/leg_press.jpg"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// A gym of version 2.01 as Paradox tables.
std::map<QString, std::vector<QVariantList>> gym201() {
  // An invalid QVariant stands for a field without a value. Rows are positional, so each value has
  // to stay in its column's place. The rows also refer to each other: card 10 belongs to PERSONAA,
  // CurTrPrs names program 3 for that person, program 3 carries 2, and row 2 of Superv is
  // SUPERTWO.
  const QVariant null;
  return {
      {"Groups",
       {{"GROUPAAA", QString::fromUtf8("Morgengruppe Öhringen"), "Kurz", "Karl", "0711", "k@x.de", kIssued,
         QString(400, u'ü')}}},
      {"Persons",
       {{"PERSONAA", QString::fromUtf8("Müller"), QString::fromUtf8("Jürgen"), "Hauptstr. 1", "74613",
         QString::fromUtf8("Öhringen"), "Deutschland", "07941", "j@x.de", "GROUPAAA", "M", QDate(1960, 3, 4),
         180, 80000, "Knie", kIssued},
        {"SUPERONE", "One", "Anna", null, null, null, null, null, null, "GROUPAAA", "F", null, null, null,
         null, null},
        {"SUPERTWO", "Two", "Bart", null, null, null, null, null, null, "GROUPAAA", "M", null, null, null,
         null, null}}},
      {"testref", {{"Superv", "PersonID", "QelDB"}, {"Notes", "PersonID", "Other"}}},
      {"Cards", {{10, "PERSONAA", "0", 8, 20, kIssued, null, QString::fromUtf8("Jürgen"), "Karte"}}},
      {"TrProgs",
       {{7, "PERSONAA", "later", QDate(2003, 6, 1), QDate(2003, 5, 1), 1, null},
        {3, "PERSONAA", "first", null, null, 2, "Erstes Programm"}}},
      {"CurTrPrs", {{"PERSONAA", 3}}},
      {"Visits", {{30, 10, kLogin, null, 8, 20, null}}},
      {"Mach", {{1, "Old Press", "X-1", "0", "0", "Q", "Alte Presse", shippedJpeg()}}},
      {"ExercD", {{0, "Press", 1}}},
      // Short sets are held in their records' leaders, long ones in the memo file.
      {"ExercSS",
       {{3, 0, "Press", 1, 2, 6, QByteArray("\x00\x14\x00\x1E", 4), QByteArray("\x78", 1), kLongSets},
        {7, 0, "Row", 1, 1, 6, QByteArray(), QVariant(), QVariant()}}},
      {"Superv", {{1, "SUPERONE", "Anna"}, {2, "SUPERTWO", "Bartholomew Supervisor"}}},
  };
}

// Fingerprint of a folder, taken before and after an operation to show that it changed nothing.
// Files are visited in name order so that the same content gives the same digest, and subfolders
// are not entered.
QByteArray folderDigest(const QString& folder) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
    QFile f(file.absoluteFilePath());
    f.open(QIODevice::ReadOnly);
    // The name goes into the hash too, so a renamed file changes the digest even when its bytes
    // stay the same.
    hash.addData(file.fileName().toUtf8());
    hash.addData(f.readAll());
  }
  return hash.result();
}

// Describes the schema the main program creates for a new SQLite database. It serves as the
// yardstick for an upgraded one, so the test needs no hand-written list of tables and columns.
SchemaShape newSQLiteSchema() {
  platform::DbAlias alias;
  alias.name = "Expected";
  alias.path = testsupport::folders().scratch + "/expected.sqlite";
  SchemaShape shape;
  {
    // The handle lives in an inner block because Qt wants no QSqlDatabase object left alive when
    // its connection is removed. The shape is declared outside the block and outlives it. The
    // separate connection name keeps the default connection out of this.
    QSqlDatabase db = platform::openDatabase(alias, {}, {}, platform::OpenMode::CreateIfMissing, "expected");
    Schema::CreateSchema(db);
    shape = DescribeSchema(db);
  }
  platform::closeDatabase("expected");
  return shape;
}

// Gives each test a freshly written 2.01 gym under the alias Gym and an existing, empty
// destination folder. gtest builds a new fixture object per test, so module and log start clean
// every time.
class ParadoxUpgradeTest : public ::testing::Test {
protected:
  void SetUp() override {
    oldFolder = testsupport::folders().scratch + "/DB/Gym";
    newFolder = testsupport::folders().scratch + "/DB/QelDB_24";
    QDir().mkpath(newFolder);
    // The last argument adds a person as a deleted record: its bytes are in the table file, but it
    // must not turn up in the upgraded database.
    paradoxtest::WriteGym(oldFolder, "schema_2_01.sql", gym201(),
                          {{"Persons", {{"DELETEDX", "Gone", "Deleted"}}}});
    writeParadoxAlias("Gym", oldFolder);
  }
  // Closes the default connection so that the next test does not inherit a database opened from
  // this one's folder.
  void TearDown() override { platform::closeDatabase(); }

  QString oldFolder, newFolder;
  TDModule module;
  UpgradeLog log;
};

TEST_F(ParadoxUpgradeTest, AnOldGymIsUpgradedEndToEndAndOpensInTheMainProgram) {
  // Taken before the first call, so the later comparison covers detection, copying and upgrading
  // together.
  const QByteArray before = folderDigest(oldFolder);
  QString version;
  ASSERT_TRUE(module.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.01");
  QString error;
  ASSERT_TRUE(CopyDatabase("Gym", newFolder, "Gym_24", log, error)) << error.toStdString();
  ASSERT_TRUE(module.GetDatabaseVersion("Gym_24", version));
  // The copy still reports the old version: CopyDatabase carries the data over, and only
  // UpgradeDatabase raises the version.
  EXPECT_EQ(version, "2.01");
  ASSERT_TRUE(module.UpgradeDatabase("Gym_24", "2.01", updatertest::WriteSmallCatalogue(), log))
      << log.lines().join('\n').toStdString() << testsupport::messages().texts().join('\n').toStdString();
  ASSERT_TRUE(module.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  // The originals are untouched, and the old alias still names them.
  EXPECT_EQ(folderDigest(oldFolder), before);
  EXPECT_EQ(readParadoxAliasFolder("Gym"), oldFolder);

  TDMForm dm;
  // The global has to point at this form while the main program's code runs, and is reset at the
  // end because dm is a local object.
  DMForm = &dm;
  dm.ConnectToAlias("Gym_24");
  // Compares the upgraded schema with a newly created one. An empty list means that an upgraded
  // gym and a new one have the same shape, and otherwise the differences are printed.
  const QStringList differences = SchemaDifferences(newSQLiteSchema(), DescribeSchema(dm.QELDatabase()));
  EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();

  QELDB::PersonInfo person;
  dm.ReadPersonInfo("PERSONAA", person);
  EXPECT_EQ(person.LastName, QString::fromUtf8("Müller"));
  EXPECT_EQ(person.Town, QString::fromUtf8("Öhringen"));
  EXPECT_EQ(person.DateOfBirth, platform::EncodeDate(1960, 3, 4));
  EXPECT_EQ(person.Weight, 80000);

  MemberCard card;
  QString personID;
  ASSERT_TRUE(dm.ReadCardByCardID(10, card, personID));
  EXPECT_EQ(personID, "PERSONAA");
  EXPECT_EQ(card.WelcomeName, QString::fromUtf8("Jürgen"));
  // The 2.01 rows give the supervisor only indirectly. Program 3, the current one, leads to
  // supervisor 2 and so to SUPERTWO, while picking program 7 would lead to supervisor 1, SUPERONE.
  EXPECT_EQ(card.Supervisor.ID, "SUPERTWO");

  VisitData visit;
  visit.VisitID = 30;
  // The visit only points at the card, so card must outlive it. It is the card read just above,
  // the one visit 30 refers to.
  visit.Card = &card;
  ASSERT_TRUE(dm.ReadVisit(visit));
  EXPECT_EQ(visit.Login, platform::toTDateTime(kLogin));
  EXPECT_EQ(visit.Logout, 0.0); // still open: a NULL time stamp is no date

  platform::DbQuery query(dm.QELDatabase());
  query.run("SELECT AdditionalInfo FROM Groups");
  ASSERT_TRUE(query.next());
  // 400 non-ASCII characters check two things at once: that a long text arrives uncut and that its
  // character set is converted throughout.
  EXPECT_EQ(query.text(0), QString(400, u'ü'));
  // The upgrade does away with the old supervisor table. The lookup ignores case because engines
  // may report table names in different case.
  EXPECT_EQ(dm.QELDatabase().tables().contains("Superv", Qt::CaseInsensitive), false);
  query.run("SELECT COUNT(*) FROM Persons WHERE ID = 'DELETEDX'");
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.integer(0), 0);
  query.run("SELECT IsInGym FROM Mach WHERE ID = 1");
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.text(0), "0");
  query.run("SELECT Loads, TargetHRs, Repetitions FROM ExercSS WHERE TrProgramID = 3");
  ASSERT_TRUE(query.next());
  // The length is given explicitly because the data starts with a zero byte. Without it the
  // constructor would stop there and yield an empty array, and the comparison would be against the
  // wrong value.
  EXPECT_EQ(query.value(0).toByteArray(), QByteArray("\x00\x14\x00\x1E", 4));
  EXPECT_EQ(query.value(1).toByteArray(), QByteArray("\x78", 1));
  EXPECT_EQ(query.value(2).toByteArray(), kLongSets);
  DMForm = nullptr;
}

// A gym of version 2.3 as Paradox tables written as common writers write them, upgraded through the
// documented steps; a login stored in clear still logs in afterwards.
TEST(ParadoxUpgrade23, AFolderOfVersion23IsUpgradedThroughTheDocumentedSteps) {
  // Lowers the hashing cost for the whole test. It has to stay in scope until the login at the
  // end, since both the upgrade and the login deal with the password.
  platform::PasswordHash::ScopedIterations fastHashing(1000);
  const QString oldFolder = testsupport::folders().scratch + "/DB/Gym";
  const QString newFolder = testsupport::folders().scratch + "/DB/QelDB_24";
  QDir().mkpath(newFolder);
  const QVariant null;
  // SKeys holds a counter for TrProgs only. The missing Visits entry is what marks the folder as
  // 2.3, and the upgrade later adds the entries for Visits, Cards, ExercC and ExercP.
  paradoxtest::WriteGym(oldFolder, "schema_2_3.sql",
                        {{"Groups", {{"GROUPAAA", "Staff", null, null, null, null, kIssued, null}}},
                         {"Persons",
                          {{"SUPERONE", "One", "Anna", null, null, null, null, null, null, "GROUPAAA", "F",
                            null, null, null, null, null}}},
                         {"Cards", {{10, "SUPERONE", "0", 8, 20, kIssued, null, "Anna", null, "SUPERONE"}}},
                         {"TrProgs", {{3, "SUPERONE", "first", null, null, null, null}}},
                         {"Visits", {{30, 10, kLogin, kLogin.addSecs(3600), 8, 20, null}}},
                         {"ExercCM", {{30, 0, "SUPERONE", "Bike", 2, 1, 1, QByteArray("\x01\x02\x03", 3)}}},
                         {"ExercPM", {{30, 0, "Bike", 2, 1, kLongSets}}},
                         {"Users", {{"anna", "SUPERONE", "Tiger42", 2, kLogin}}},
                         {"SKeys", {{"TrProgs", 4}}}});
  writeParadoxAlias("Gym", oldFolder);
  const QByteArray before = folderDigest(oldFolder);

  TDModule module;
  UpgradeLog log;
  QString version;
  ASSERT_TRUE(module.GetDatabaseVersion("Gym", version));
  EXPECT_EQ(version, "2.3");
  QString error;
  ASSERT_TRUE(CopyDatabase("Gym", newFolder, "Gym_24", log, error)) << error.toStdString();
  ASSERT_TRUE(module.UpgradeDatabase("Gym_24", "2.3", updatertest::WriteSmallCatalogue(), log))
      << log.lines().join('\n').toStdString() << testsupport::messages().texts().join('\n').toStdString();
  ASSERT_TRUE(module.GetDatabaseVersion("Gym_24", version));
  EXPECT_EQ(version, "2.4");
  EXPECT_EQ(folderDigest(oldFolder), before);
  // Drops the line left by the copy, so that only the upgrade's own steps remain. This relies on
  // the copy leaving exactly one line, which TheRawCopyIsPrivate checks.
  const QStringList steps = log.lines().mid(1);
  // Text, number and order of the steps are all compared, so a step that is added, reworded or
  // moved must be changed here as well.
  EXPECT_EQ(steps,
            (QStringList{
                "Changing Visits table's properties...OK", "Changing Cards table's properties...OK",
                "Changing ExercC table's properties...OK", "Changing ExercP table's properties...OK",
                "Changing Users table's properties...OK", "Copying new Mach Table...OK",
                "Creating Visits Entry in SKeys Table...OK", "Creating Cards Entry in SKeys Table...OK",
                "Creating ExercC Entry in SKeys Table...OK", "Creating ExercP Entry in SKeys Table...OK"}));

  TDMForm dm;
  DMForm = &dm;
  dm.ConnectToAlias("Gym_24");
  platform::DbQuery query(dm.QELDatabase());
  query.run("SELECT Sets FROM ExercCM WHERE VisitID = 30");
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toByteArray(), QByteArray("\x01\x02\x03", 3));
  query.run("SELECT Sets FROM ExercPM WHERE VisitID = 30");
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toByteArray(), kLongSets);
  // Ends the SELECT before the login works on the same database, as an unfinished query can keep a
  // read lock on an SQLite file.
  query.finish();
  EXPECT_TRUE(UsersManager::Instance().Login("anna", "Tiger42"));
  // UsersManager is a single shared instance, so a user left logged in would carry over into later
  // tests. This test has no fixture and does its own cleaning up.
  UsersManager::Instance().Logout();
  DMForm = nullptr;
  platform::closeDatabase();
}

// What the wizard refuses at detection, before anything is copied.
TEST(ParadoxDetection, AFolderWithoutTablesHasNoVersionAndIsNotCopied) {
  const QString oldFolder = testsupport::folders().scratch + "/DB/Gym";
  const QString newFolder = testsupport::folders().scratch + "/DB/QelDB_24";
  QDir().mkpath(oldFolder);
  QDir().mkpath(newFolder);
  // The folder exists and holds a file, so the refusal comes from the lack of tables and not from
  // a missing or empty folder.
  QFile note(oldFolder + "/readme.txt");
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.write("no tables here");
  note.close();
  writeParadoxAlias("Gym", oldFolder);
  TDModule module;
  QString version;
  EXPECT_FALSE(module.GetDatabaseVersion("Gym", version));
  UpgradeLog log;
  QString error;
  EXPECT_FALSE(CopyDatabase("Gym", newFolder, "Gym_24", log, error));
  EXPECT_TRUE(error.contains("no table")) << error.toStdString();
  // Hidden entries are counted too, so a temporary file left by the refused copy would fail the
  // test.
  EXPECT_TRUE(QDir(newFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  EXPECT_FALSE(platform::readAlias("Gym_24").has_value());
}

TEST_F(ParadoxUpgradeTest, ADamagedTableStopsTheCopyWithItsName) {
  // Cut inside the first record: the file ends before its record does.
  QFile cards(oldFolder + "/Cards.DB");
  ASSERT_TRUE(cards.open(QIODevice::ReadWrite));
  const QByteArray header = cards.read(4);
  // Bytes 2 and 3 hold the header size, low byte first: 00 08 gives 0 | (8 << 8) = 2048. The casts
  // matter because char may be signed, and a byte such as 0x80 would otherwise become negative and
  // spoil the result.
  const int headerSize = std::uint8_t(header[2]) | (std::uint8_t(header[3]) << 8);
  // Keeps the header, the first block's header and three bytes of data. The table still looks like
  // one from its start, and the damage shows only when its records are read.
  cards.resize(headerSize + paradox::kBlockHeaderSize + 3);
  cards.close();
  QString error;
  EXPECT_FALSE(CopyDatabase("Gym", newFolder, "Gym_24", log, error));
  EXPECT_TRUE(error.contains("Cards.DB")) << error.toStdString();
  EXPECT_FALSE(platform::readAlias("Gym_24").has_value());
  EXPECT_FALSE(QFileInfo::exists(newFolder + "/qeldb.sqlite"));
}

TEST_F(ParadoxUpgradeTest, AnEncryptedTableStopsTheCopyWithItsNameAndTheSourceStaysAsItWas) {
  // Cards protected by a password, as Paradox 7 writes it: the mark at 0x25, the code at 0x5C.
  paradoxtest::SaveTable(
      oldFolder, "Cards",
      paradoxtest::WriteTable("Cards", {{"CardID", paradox::Short, 2}}, {{10}},
                              paradoxtest::TableOptions{.keyFields = 1, .encryption = 0x5A17}));
  // Taken after the encrypted table has replaced the original Cards, so the digest describes the
  // source exactly as CopyDatabase finds it.
  const QByteArray before = folderDigest(oldFolder);
  QString error;
  EXPECT_FALSE(CopyDatabase("Gym", newFolder, "Gym_24", log, error));
  EXPECT_TRUE(error.contains("Cards.DB")) << error.toStdString();
  EXPECT_TRUE(error.contains("encrypted")) << error.toStdString();
  EXPECT_EQ(folderDigest(oldFolder), before);
  EXPECT_FALSE(platform::readAlias("Gym_24").has_value());
  // Nothing at all may remain in the destination, not even raw copies of the tables that are
  // readable.
  EXPECT_TRUE(QDir(newFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(ParadoxUpgradeTest, TheSourceFolderIsNeverTheDestination) {
  QString error;
  // The trailing slash makes the path differ as text from the alias's folder, so a plain string
  // comparison would miss that both are the same place.
  EXPECT_FALSE(CopyDatabase("Gym", oldFolder + "/", "Gym_24", log, error));
  EXPECT_FALSE(error.isEmpty());
  // The raw copies go into a subfolder named paradox. Its absence shows that the refusal came
  // before anything was written into the source folder.
  EXPECT_FALSE(QFileInfo::exists(oldFolder + "/paradox"));
}

TEST_F(ParadoxUpgradeTest, TheRawCopyIsPrivate) {
  QString error;
  ASSERT_TRUE(CopyDatabase("Gym", newFolder, "Gym_24", log, error)) << error.toStdString();
  // Masks out the bits that would let the group list the folder or others list or enter it, and
  // expects none of them to be set.
  EXPECT_EQ(QFileInfo(newFolder + "/paradox").permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
            QFileDevice::Permissions());
  EXPECT_TRUE(log.lastLine().startsWith("Copying file ")) << log.lastLine().toStdString();
  // Many files are copied, yet the log must end with a single line instead of one per file.
  EXPECT_EQ(log.lines().size(), 1);
}

// --- Copies of SQL databases --------------------------------------------------

class SqlCopyTest : public updatertest::UpgradeFixture {};

TEST_P(SqlCopyTest, TheCopyIsAFreshDatabaseUnderTheNewAlias) {
  loadOldSchema("schema_2_3.sql");
  exec("INSERT INTO Persons (ID, LastName) VALUES ('PERSONAA', 'Alder')");
  const QString target = testsupport::folders().scratch + "/QelDB_24";
  QDir().mkpath(target);
  // Only SQLite puts the copy into a file in the target folder. The leftover's text is no SQLite
  // database, so a copy that kept it and wrote into it could not work.
  if (!isPostgres()) {
    // A leftover of an earlier run is replaced, never written into.
    QFile leftover(target + "/qeldb-test.sqlite");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("leftover");
  }
  platform::closeDatabase(); // a server copies only a database nobody uses
  QString error;
  ASSERT_TRUE(CopyDatabase(testsupport::kTestAlias, target, "QelTest_24", log, error)) << error.toStdString();
  QString version;
  ASSERT_TRUE(module.GetDatabaseVersion("QelTest_24", version));
  EXPECT_EQ(version, "2.3");
  ASSERT_TRUE(module.UpgradeDatabase("QelTest_24", "2.3", catalogue, log));
  EXPECT_TRUE(module.GetDatabaseVersion("QelTest_24", version));
  EXPECT_EQ(version, "2.4");
  // The installed database is still 2.3.
  ASSERT_TRUE(module.GetDatabaseVersion(testsupport::kTestAlias, version));
  EXPECT_EQ(version, "2.3");
  // On PostgreSQL the copy is a database on the server, outside the scratch folder, and would stay
  // there after the test unless it is dropped here.
  if (isPostgres()) {
    const auto copy = platform::readAlias("QelTest_24");
    ASSERT_TRUE(copy.has_value());
    platform::DbAlias server = *copy;
    // PostgreSQL refuses to drop the database a session is connected to, so the same server is
    // entered through its postgres database. FORCE ends other sessions still open on the copy.
    server.database = "postgres";
    {
      QSqlDatabase admin = platform::openDatabase(server, {}, {}, platform::OpenMode::Existing, "drop_copy");
      platform::DbQuery(admin).run(QString("DROP DATABASE %1 WITH (FORCE)").arg(copy->database));
    }
    platform::closeDatabase("drop_copy");
  }
}

// A server's copy always gets a database name of its own; a file can be aimed at itself.
class SqlFileCopyTest : public updatertest::UpgradeFixture {};

TEST_P(SqlFileCopyTest, ADestinationThatIsTheSourceIsRefused) {
  loadOldSchema("schema_2_3.sql");
  // Aiming at the folder that holds the installed file would make source and copy the same file.
  const QString folder = QFileInfo(alias().path).absolutePath();
  QString error;
  EXPECT_FALSE(CopyDatabase(testsupport::kTestAlias, folder, "QelTest_24", log, error));
  EXPECT_TRUE(error.contains("installed")) << error.toStdString();
  EXPECT_FALSE(platform::readAlias("QelTest_24").has_value());
  QString version;
  // The refusal must leave the installed database readable and at its old version.
  ASSERT_TRUE(module.GetDatabaseVersion(testsupport::kTestAlias, version));
  EXPECT_EQ(version, "2.3");
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(SqlCopyTest);
// SQLite only, because the case depends on the database being a file.
INSTANTIATE_TEST_SUITE_P(Engines, SqlFileCopyTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace

namespace {

TEST(ParadoxVersion, AFolderOfTablesIsToldByItsKeyCounters) {
  const QString folder = testsupport::folders().scratch + "/Gym23";
  paradoxtest::WriteGym(folder, "schema_2_3.sql", {{"SKeys", {{"TrProgs", 5}}}});
  writeParadoxAlias("Gym23", folder);
  TDModule module;
  QStringList tables;
  ASSERT_TRUE(module.GetAliasTableNames("Gym23", tables));
  EXPECT_TRUE(tables.contains("SKeys"));
  // No Visits rows were given to WriteGym, yet the table is listed: the schema decides which
  // tables are written, and the rows only fill them.
  EXPECT_TRUE(tables.contains("Visits"));
  QString version;
  ASSERT_TRUE(module.GetDatabaseVersion("Gym23", version));
  EXPECT_EQ(version, "2.3");
  // The Visits counter has no value here, and the version still becomes 2.4, so the entry's
  // presence counts and not its number. The same module object gives the new answer, which shows
  // that the folder is read again on each call.
  paradoxtest::WriteGym(folder, "schema_2_3.sql", {{"SKeys", {{"TrProgs", 5}, {"Visits", QVariant()}}}});
  ASSERT_TRUE(module.GetDatabaseVersion("Gym23", version));
  EXPECT_EQ(version, "2.4");
  // A damaged key table gives no version.
  QFile skeys(folder + "/SKeys.DB");
  ASSERT_TRUE(skeys.open(QIODevice::ReadWrite));
  // Cuts the table to 100 bytes. Detection has to fail outright: treating an unreadable key table
  // as one without a Visits entry would wrongly report 2.3.
  skeys.resize(100);
  skeys.close();
  EXPECT_FALSE(module.GetDatabaseVersion("Gym23", version));
}

} // namespace
