/*
 * Installs the machine catalogue and creates whole databases on SQLite and PostgreSQL, then checks
 * what is stored, what is refused and what a failure leaves behind. The catalogue tests work in
 * the fixture's database: the shipped folder must install, while a copy spoiled in one place must
 * leave table Mach empty. The creation tests start from an empty database and an alias NewGym that
 * is not registered yet, call Schema::CreateDatabase and judge by the alias file, the tables and
 * the files on disk. PostgreSQL creation tests are skipped when no server is configured.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "core/data/schema.h"
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "support/db_fixture.h"
#include "support/test_env.h"

namespace {

// The source folder is a string literal set at build time and joined to the rest by the compiler,
// so the path does not depend on the working directory.
QString shippedCatalogue() { return QStringLiteral(QELDB_SOURCE_DIR "/data/machines"); }

// A copy of the shipped catalogue in the test's folder, to be spoiled.
QString copyOfCatalogue() {
  const QString target = testsupport::folders().scratch + "/machines";
  QDir().mkpath(target);
  for (const QFileInfo& file : QDir(shippedCatalogue()).entryInfoList(QDir::Files)) {
    // QFile::copy does not replace a file that exists; it returns false. The target folder must
    // therefore be removed before a second copy, or spoiled files would stay.
    QFile::copy(file.absoluteFilePath(), target + "/" + file.fileName());
  }
  return target;
}

class CatalogueTest : public testsupport::DbFixture {
protected:
  int machineCount() { return scalar("SELECT COUNT(*) FROM Mach").toInt(); }
};

TEST_P(CatalogueTest, TheShippedCatalogueHasStrengthMachinesAndABike) {
  Schema::InstallMachineCatalogue(db(), shippedCatalogue());
  int strength = 0;
  int bikes = 0;
  platform::DbQuery query(db());
  query.run("SELECT * FROM Mach ORDER BY ID");
  while (query.next()) {
    const QString name = query.text("Name");
    SCOPED_TRACE(name.toStdString());
    const int id = query.integer("ID");
    // IDs run from 0 to 1023. The case IdTooLarge uses 1024, the first value beyond the range.
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 1023);
    EXPECT_FALSE(name.isEmpty());
    // Names take up to 30 characters and models up to 20. The case LongModel goes one over with
    // 21.
    EXPECT_LE(name.size(), 30);
    EXPECT_LE(query.text("Model").size(), 20);
    EXPECT_TRUE(query.text("IsInGym") == "1" || query.text("IsInGym") == "0");
    EXPECT_EQ(query.text("Direction").size(), 1);
    EXPECT_FALSE(query.text("Description").isEmpty());
    // Decoding the stored bytes shows that the picture itself reached the table, and not its file
    // name or a cut-off part.
    const QImage picture = platform::decodeJpeg(query.value("Picture").toByteArray());
    EXPECT_FALSE(picture.isNull());
    const QString type = query.text("MachineExerciseType");
    strength += type == "Q" ? 1 : 0;
    if (type == "M") {
      ++bikes;
      // A bike's program record carries the machine ID 28 in its low byte.
      EXPECT_EQ(id % 256, 28);
    }
  }
  // Lower bounds, so that machines can be added to the catalogue without changing the test.
  EXPECT_GE(strength, 3);
  EXPECT_GE(bikes, 1);
}

struct SpoiltCatalogueCase {
  const char* name;
  std::function<void(const QString& folder)> spoil;
  // A part of the error text: the machine, the file or the rule that the message has to name.
  const char* expectedInMessage;
};

void setValue(const QString& folder, const char* machine, const char* key, const QString& value) {
  // The machine's name is the section of the ini file, so a misspelt name would not touch the
  // machine that the case means to spoil.
  platform::IniFile(folder + "/machines.ini").writeString(machine, key, value);
}

TEST_P(CatalogueTest, ASpoiltCatalogueIsRefusedWithoutInstallingAnything) {
  // The cases rely on the shipped catalogue having Leg Curl, Leg Press, Exercise Bike and
  // leg_curl.jpg. IdTwice also needs another machine with the ID 1. Renaming or renumbering those
  // means changing the cases.
  const std::vector<SpoiltCatalogueCase> cases = {
      {"NoCatalogueFile", [](const QString& f) { QFile::remove(f + "/machines.ini"); }, "missing"},
      {"NoMachine",
       [](const QString& f) {
         // The file still exists but holds just a comment, which must be told apart from a
         // catalogue without the file.
         QFile file(f + "/machines.ini");
         file.open(QIODevice::WriteOnly | QIODevice::Truncate);
         file.write("; nothing\n");
       },
       "no machine"},
      {"IdTooLarge", [](const QString& f) { setValue(f, "Leg Curl", "ID", "1024"); }, "Leg Curl"},
      {"IdNotANumber", [](const QString& f) { setValue(f, "Leg Curl", "ID", "three"); }, "Leg Curl"},
      {"IdTwice", [](const QString& f) { setValue(f, "Leg Curl", "ID", "1"); }, "used twice"},
      {"UnknownType", [](const QString& f) { setValue(f, "Exercise Bike", "ExerciseType", "B"); }, "Q or M"},
      {"LongDirection", [](const QString& f) { setValue(f, "Leg Press", "Direction", "12"); }, "one digit"},
      {"LongModel", [](const QString& f) { setValue(f, "Leg Press", "Model", QString(21, 'x')); },
       "Leg Press"},
      {"MissingPicture", [](const QString& f) { QFile::remove(f + "/leg_curl.jpg"); }, "leg_curl.jpg"},
      {"PictureNotJpeg",
       [](const QString& f) {
         // The name keeps its .jpg ending while the content starts like a GIF, so the check has to
         // look at the bytes.
         QFile file(f + "/leg_curl.jpg");
         file.open(QIODevice::WriteOnly | QIODevice::Truncate);
         file.write("GIF89a");
       },
       "no JPEG"},
      {"PictureOutsideTheFolder",
       [](const QString& f) { setValue(f, "Leg Curl", "Picture", "../machines.ini"); },
       "not a file of the catalogue"},
  };
  for (const SpoiltCatalogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so one spoiled value cannot cause the error expected
    // from the next.
    QDir(testsupport::folders().scratch + "/machines").removeRecursively();
    const QString folder = copyOfCatalogue();
    c.spoil(folder);
    try {
      Schema::InstallMachineCatalogue(db(), folder);
      ADD_FAILURE() << "installed";
    } catch (const platform::DbError& error) {
      EXPECT_TRUE(error.message().contains(c.expectedInMessage)) << error.message().toStdString();
    }
    // Checked after each case, because all of them use the same database and a half-done install
    // would otherwise be blamed on a later one.
    EXPECT_EQ(machineCount(), 0);
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(CatalogueTest);

// --- A new database from nothing -------------------------------------------

class CreateDatabaseTest : public ::testing::TestWithParam<platform::DbEngine> {
protected:
  void SetUp() override {
    if (GetParam() == platform::DbEngine::PostgreSQL) {
      const auto configured = testsupport::requirePgServer();
      if (!configured) {
        // The skip leaves SetUp at once, but TearDown still runs. It then resets pointers that are
        // null, which does nothing.
        GTEST_SKIP();
      }
      server_ = *configured;
    }
    // An empty database (a PostgreSQL one must exist before; a SQLite file must not).
    database_ = testsupport::TestDatabase::createEmpty(GetParam(), server_);
    alias_ = database_->alias();
    alias_.name = "NewGym";
    if (GetParam() == platform::DbEngine::SQLite) {
      // The folder "new gym" does not exist yet, so creation has to make it, and its name has a
      // space. A PostgreSQL alias keeps the empty database made above.
      alias_.path = testsupport::folders().dataDir + "/new gym/qeldb.sqlite";
    }
  }
  void TearDown() override {
    // The data module goes first, since it may hold a connection, and PostgreSQL refuses to drop a
    // database that is in use.
    dm_.reset();
    database_.reset();
  }

  testsupport::PgServer server_;
  std::unique_ptr<testsupport::TestDatabase> database_;
  platform::DbAlias alias_;
  std::unique_ptr<TDMForm> dm_;
};

TEST_P(CreateDatabaseTest, MakesADatabaseTheProgramConnectsTo) {
  Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue());
  const auto registered = platform::readAlias("NewGym");
  ASSERT_TRUE(registered.has_value());
  dm_ = std::make_unique<TDMForm>();
  dm_->ConnectToAlias("NewGym");
  platform::DbQuery query(dm_->QELDatabase());
  query.run("SELECT COUNT(*) FROM Mach WHERE IsInGym = '1'");
  ASSERT_TRUE(query.next());
  EXPECT_GT(query.value(0).toInt(), 0);
  // In a new database key allocation starts at 1.
  EXPECT_EQ(dm_->NextKey("Cards"), 1);
}

TEST_P(CreateDatabaseTest, RefusesADatabaseThatHoldsSomething) {
  Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue());
  // With the alias file gone, a NewGym entry found after the refusal could come from the refused
  // call alone. The alias is written back later to reach the first database again.
  QFile::remove(platform::aliasFilePath());
  EXPECT_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue()),
               platform::DbError);
  EXPECT_FALSE(platform::readAlias("NewGym").has_value());
  // What was there is untouched.
  platform::writeAlias(alias_);
  dm_ = std::make_unique<TDMForm>();
  EXPECT_NO_THROW(dm_->ConnectToAlias("NewGym"));
}

TEST_P(CreateDatabaseTest, AFailedCreationLeavesNoDatabaseBehind) {
  EXPECT_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, "/no/such/catalogue"),
               platform::DbError);
  EXPECT_FALSE(platform::readAlias("NewGym").has_value());
  if (GetParam() == platform::DbEngine::SQLite) {
    EXPECT_FALSE(QFile::exists(alias_.path));
  }
  // Nothing half made stands in the way of a second attempt.
  EXPECT_NO_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue()));
}

TEST_P(CreateDatabaseTest, AFailureAfterTheAliasIsRegisteredUndoesEverything) {
  // Another alias is registered first, so undoing means restoring a file with content and not just
  // deleting it. Nothing connects to this path.
  platform::writeAlias({"OtherGym", platform::DbEngine::SQLite, "/srv/other.sqlite", {}, 5432, {}});
  QFile aliases(platform::aliasFilePath());
  ASSERT_TRUE(aliases.open(QIODevice::ReadOnly));
  const QByteArray aliasesBefore = aliases.readAll();
  aliases.close();
  // Passed as the last argument, this runs once the alias is registered and throws, so the tables,
  // the files and the alias entry all have to be taken back.
  const auto failLate = [] { throw platform::DbError("the registry cannot be written"); };
  EXPECT_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue(), failLate),
               platform::DbError);
  ASSERT_TRUE(aliases.open(QIODevice::ReadOnly));
  // The whole file is compared byte by byte, so a reordered or reformatted file would fail as
  // well.
  EXPECT_EQ(aliases.readAll(), aliasesBefore);
  aliases.close();
  if (GetParam() == platform::DbEngine::SQLite) {
    // The file and the folder the creation made are gone; the data folder it found stays.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(alias_.path).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(testsupport::folders().dataDir));
  } else {
    QSqlDatabase db = platform::openDatabase(alias_, server_.user, server_.password,
                                             platform::OpenMode::Existing, "create_test_check");
    // The PostgreSQL database was there before the creation, so it stays, but without a single
    // table.
    EXPECT_EQ(db.tables(QSql::Tables), QStringList{});
    // Qt counts a connection as in use while a QSqlDatabase copy refers to it, so the copy is
    // emptied before the connection is closed by name.
    db = QSqlDatabase();
    platform::closeDatabase("create_test_check");
  }
  EXPECT_NO_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue()));
  EXPECT_TRUE(platform::readAlias("NewGym").has_value());
  EXPECT_TRUE(platform::readAlias("OtherGym").has_value());
}

// Journals lie beside SQLite files only.
class SQLiteCreateDatabaseTest : public CreateDatabaseTest {};

TEST_P(SQLiteCreateDatabaseTest, AJournalOfAnEarlierDatabaseIsNeitherUsedNorRemoved) {
  QDir().mkpath(QFileInfo(alias_.path).absolutePath());
  // SQLite looks for its write-ahead log under the database path plus "-wal", so a new file at
  // that path would be paired with these old pages. Creation must refuse, make no database and
  // keep the journal's content.
  QFile journal(alias_.path + "-wal");
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write("pages of an earlier database");
  journal.close();
  EXPECT_THROW(Schema::CreateDatabase(alias_, server_.user, server_.password, shippedCatalogue()),
               platform::DbError);
  EXPECT_FALSE(QFile::exists(alias_.path));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  EXPECT_EQ(journal.readAll(), "pages of an earlier database");
}

// The derived suite runs just the test written for it. The tests of CreateDatabaseTest belong to
// that name and are not repeated here.
INSTANTIATE_TEST_SUITE_P(Engines, SQLiteCreateDatabaseTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, CreateDatabaseTest,
                         ::testing::Values(platform::DbEngine::SQLite, platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

} // namespace
