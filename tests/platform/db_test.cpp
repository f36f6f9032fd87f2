/*
 * Exercises the platform database layer in three groups: aliases written to and read from an INI
 * file, SQLite files opened through such aliases, and dates converted to and from SQL values. The
 * table-driven tests pair a case struct with a PrintTo overload and an INSTANTIATE_TEST_SUITE_P
 * list, which feeds each case to one TEST_P body. The alias tests all work on the same file name,
 * and some pass only if no earlier test left that file behind. The opening tests share one
 * connection name, which their fixtures close after each test so that the next can take it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "platform/db.h"
#include "platform/inifile.h"
#include "support/test_env.h"

namespace {

using platform::DbAlias;
using platform::DbEngine;

constexpr const char* kScratchConnection = "db_test";

struct AliasCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores and
  // must be unique within its list.
  const char* name;
  DbAlias alias;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AliasCase; without it a failing case is printed as raw bytes.
void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class AliasFileTest : public ::testing::TestWithParam<AliasCase> {};

// Writes once and reads three times, for example as QelGym, QELGYM and qelgym, so a lookup that
// compares names exactly fails on the second pass.
TEST_P(AliasFileTest, WrittenAliasReadsBackUnderAnyLetterCase) {
  const DbAlias& written = GetParam().alias;
  platform::writeAlias(written);
  for (const QString& name : {written.name, written.name.toUpper(), written.name.toLower()}) {
    const std::optional<DbAlias> read = platform::readAlias(name);
    // Has to be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(read.has_value()) << name.toStdString();
    EXPECT_EQ(read->engine, written.engine);
    EXPECT_EQ(read->path, written.path);
    EXPECT_EQ(read->host, written.host);
    EXPECT_EQ(read->port, written.port);
    EXPECT_EQ(read->database, written.database);
  }
  // Pins the file's name and folder; the read-back above would pass wherever writer and reader
  // agreed to put it.
  EXPECT_TRUE(QFile::exists(testsupport::folders().machineDir + "/QelDBAliases.ini"));
}

// The fields run name, engine, path, host, port, database. The SQLite path contains a blank, and
// the server case uses 6543 instead of PostgreSQL's usual 5432, so a port that was dropped and
// replaced by the usual one shows up.
INSTANTIATE_TEST_SUITE_P(
    Drivers, AliasFileTest,
    ::testing::Values(
        AliasCase{"SQLite", {"QelGym", DbEngine::SQLite, "/var/lib/qeldb/gym data.sqlite", {}, 5432, {}}},
        AliasCase{"PostgreSQL", {"Desk Server", DbEngine::PostgreSQL, {}, "db.gym.local", 6543, "qeldb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AliasFile, RewritingAnAliasKeepsTheOthers) {
  platform::writeAlias({"First", DbEngine::SQLite, "/a.sqlite", {}, 5432, {}});
  platform::writeAlias({"Second", DbEngine::SQLite, "/b.sqlite", {}, 5432, {}});
  // Changes First from a SQLite file to a server, so the section has to be replaced and not
  // merged: the old path /a.sqlite must be gone, while Second keeps its own.
  platform::writeAlias({"First", DbEngine::PostgreSQL, {}, "host", 5000, "gym"});
  const auto first = platform::readAlias("First");
  const auto second = platform::readAlias("Second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->engine, DbEngine::PostgreSQL);
  EXPECT_EQ(first->path, QString());
  EXPECT_EQ(second->path, "/b.sqlite");
}

struct MissingAliasCase {
  const char* name;
  const char* fileText; // nullptr: no alias file at all
  const char* alias;
};

void PrintTo(const MissingAliasCase& c, std::ostream* os) { *os << c.name; }

class MissingAliasTest : public ::testing::TestWithParam<MissingAliasCase> {};

TEST_P(MissingAliasTest, IsNotFound) {
  if (GetParam().fileText) {
    // The QFile lives only inside this block; its destructor flushes and closes it before
    // readAlias opens the same file. QFile creates no folders, so the alias folder must already
    // exist.
    QFile file(platform::aliasFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().fileText);
  }
  EXPECT_FALSE(platform::readAlias(GetParam().alias).has_value());
}

// An unknown driver counts as "not found" and does not throw. EmptyName has a valid section in the
// file, so only the empty name can be the reason for the miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingAliasTest,
    ::testing::Values(MissingAliasCase{"NoFile", nullptr, "QelGym"},
                      MissingAliasCase{"OtherSection", "[Other]\nDriver=SQLite\nPath=/x\n", "QelGym"},
                      MissingAliasCase{"UnknownDriver", "[QelGym]\nDriver=Paradox\nPath=/x\n", "QelGym"},
                      MissingAliasCase{"EmptyName", "[QelGym]\nDriver=SQLite\nPath=/x\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AliasNameCase {
  const char* name;
  QString alias;
  bool valid;
};

void PrintTo(const AliasNameCase& c, std::ostream* os) { *os << c.name; }

class AliasNameTest : public ::testing::TestWithParam<AliasNameCase> {};

// A valid name must survive a write and a read. An invalid one must be refused before anything
// reaches the disk, which is checked by the alias file still being absent, so this needs a start
// without that file.
TEST_P(AliasNameTest, OnlyNamesTheFileCanHoldAreWritten) {
  const AliasNameCase& c = GetParam();
  // aliasNameProblem returns the complaint as text; an empty text means the name can be used.
  EXPECT_EQ(platform::aliasNameProblem(c.alias).isEmpty(), c.valid);
  const DbAlias alias{c.alias, DbEngine::SQLite, "/srv/gym.sqlite", {}, 5432, {}};
  if (c.valid) {
    EXPECT_NO_THROW(platform::writeAlias(alias));
    EXPECT_TRUE(platform::readAlias(c.alias).has_value());
  } else {
    EXPECT_THROW(platform::writeAlias(alias), platform::DbError);
    EXPECT_FALSE(QFile::exists(platform::aliasFilePath()));
  }
}

// The refused names clash with the INI syntax: as a section header, "Gym\nDriver=SQLite" would
// split into the lines "[Gym" and "Driver=SQLite]". Blanks are refused only at the ends; inside a
// name they are kept, as in "Desk 2 Server".
INSTANTIATE_TEST_SUITE_P(Cases, AliasNameTest,
                         ::testing::Values(AliasNameCase{"Plain", "QelGym", true},
                                           AliasNameCase{"InnerBlanks", "Desk 2 Server", true},
                                           AliasNameCase{"Unicode", "Kuntosali Jyväskylä", true},
                                           AliasNameCase{"Empty", "", false},
                                           AliasNameCase{"LineBreak", "Gym\nDriver=SQLite", false},
                                           AliasNameCase{"CarriageReturn", "Gym\r", false},
                                           AliasNameCase{"Tab", "Gym\tA", false},
                                           AliasNameCase{"EqualsSign", "a=b", false},
                                           AliasNameCase{"OpeningBracket", "[Gym", false},
                                           AliasNameCase{"ClosingBracket", "Gym]", false},
                                           AliasNameCase{"LeadingBlank", " Gym", false},
                                           AliasNameCase{"TrailingBlank", "Gym ", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AliasFile, AnAliasIsFoundInAnyLetterCaseWithItsOwnSpelling) {
  platform::writeAlias({"QelGym", DbEngine::SQLite, "/a.sqlite", {}, 5432, {}});
  // The result is the spelling in the file, not the one asked for. An empty optional never equals
  // a value, so a miss fails here without being dereferenced.
  EXPECT_EQ(platform::findAliasName("QELGYM"), QString("QelGym"));
  EXPECT_EQ(platform::findAliasName("qelgym"), QString("QelGym"));
  EXPECT_FALSE(platform::findAliasName("Other").has_value());
}

TEST(AliasFile, AnUnwritableAliasFileIsADatabaseError) {
  QFile blocker(testsupport::folders().scratch + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // Puts the machine folder beneath a regular file. No folder can be created there whatever the
  // user's rights, so the write also fails when the tests run as root.
  qputenv("QELDB_MACHINE_DIR", (blocker.fileName() + "/machine").toUtf8());
  try {
    platform::writeAlias({"QelGym", DbEngine::SQLite, "/a.sqlite", {}, 5432, {}});
    FAIL() << "written";
  } catch (const platform::DbError& error) {
    EXPECT_FALSE(error.message().isEmpty());
  }
}

// The timeout is the seventh field of DbAlias. Server sets it to 12; Default leaves it out and
// must read back the default constant, so the 12 must not spill over from the other section.
TEST(AliasFile, ResponseTimeoutIsASettingOfTheServerAlias) {
  platform::writeAlias({"Server", DbEngine::PostgreSQL, {}, "db.gym.local", 5432, "qeldb", 12});
  platform::writeAlias({"Default", DbEngine::PostgreSQL, {}, "db.gym.local", 5432, "qeldb"});
  EXPECT_EQ(platform::readAlias("Server")->responseTimeoutSeconds, 12);
  EXPECT_EQ(platform::readAlias("Default")->responseTimeoutSeconds, platform::kDefaultResponseTimeoutSeconds);
}

TEST(AliasFile, RemovingAnAliasKeepsTheOthers) {
  platform::writeAlias({"First", DbEngine::SQLite, "/a.sqlite", {}, 5432, {}});
  platform::writeAlias({"Second", DbEngine::SQLite, "/b.sqlite", {}, 5432, {}});
  // Removal ignores letter case as reading does: "FIRST" has to delete the section written as
  // "First".
  platform::removeAlias("FIRST");
  EXPECT_FALSE(platform::readAlias("First").has_value());
  EXPECT_TRUE(platform::readAlias("Second").has_value());
}

// --- Opening SQLite files --------------------------------------------------

class SQLiteOpenTest : public ::testing::Test {
protected:
  // Runs even when an ASSERT ended the test early. It also runs after a failed open, so
  // closeDatabase must accept a connection that never became open.
  void TearDown() override { platform::closeDatabase(kScratchConnection); }
  DbAlias aliasFor(const QString& path) { return {"Scratch", DbEngine::SQLite, path, {}, 5432, {}}; }
};

struct MissingFileCase {
  const char* name;
  const char* relativePath;
};

void PrintTo(const MissingFileCase& c, std::ostream* os) { *os << c.name; }

class SQLiteMissingFileTest : public ::testing::TestWithParam<MissingFileCase> {
protected:
  void TearDown() override { platform::closeDatabase(kScratchConnection); }
};

// SQLite creates a missing file by default, so a mistyped path could silently yield a new empty
// database. In Existing mode the open must throw, leave no file at the path and leave the
// connection closed.
TEST_P(SQLiteMissingFileTest, FailsWithoutCreatingAFile) {
  const QString path = testsupport::folders().scratch + "/" + GetParam().relativePath;
  const DbAlias alias{"Scratch", DbEngine::SQLite, path, {}, 5432, {}};
  EXPECT_THROW(platform::openDatabase(alias, {}, {}, platform::OpenMode::Existing, kScratchConnection),
               platform::DbError);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(platform::database(kScratchConnection).isOpen());
}

// If the third name went unescaped into a SQLite URI, "?mode=rwc" would be taken as a parameter
// that permits creation, "#" would start a fragment and "%20" would become a blank. The open would
// then succeed on a file called "gym" instead of throwing.
INSTANTIATE_TEST_SUITE_P(Cases, SQLiteMissingFileTest,
                         ::testing::Values(MissingFileCase{"MistypedName", "gym.sqlitx"},
                                           MissingFileCase{"MissingFolder", "nowhere/gym.sqlite"},
                                           MissingFileCase{"NameWithUriCharacters",
                                                           "gym?mode=rwc#x%20.sqlite"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NotADatabaseCase {
  const char* name;
  QByteArray content;
};

void PrintTo(const NotADatabaseCase& c, std::ostream* os) { *os << c.name; }

class SQLiteNotADatabaseTest : public ::testing::TestWithParam<NotADatabaseCase> {
protected:
  void TearDown() override { platform::closeDatabase(kScratchConnection); }
};

TEST_P(SQLiteNotADatabaseTest, IsRefusedWithoutBeingChanged) {
  const QString path = testsupport::folders().scratch + "/gym.sqlite";
  {
    // Closed at the end of this block, so the content is on disk before openDatabase looks at it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
  }
  const DbAlias alias{"Scratch", DbEngine::SQLite, path, {}, 5432, {}};
  try {
    platform::openDatabase(alias, {}, {}, platform::OpenMode::Existing, kScratchConnection);
    // ADD_FAILURE instead of FAIL, because FAIL would return and skip the checks below that the
    // file is unchanged.
    ADD_FAILURE() << "opened";
  } catch (const platform::DbError& error) {
    EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains("not a SQLite database")) << error.message().toStdString();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), GetParam().content);
  // The folder must hold this one file and nothing else, hidden files included, so a journal or
  // other side file left by the refused open fails the test. That needs a scratch folder that
  // starts empty.
  EXPECT_EQ(QDir(testsupport::folders().scratch).entryList(QDir::Files | QDir::Hidden),
            QStringList{"gym.sqlite"});
  EXPECT_FALSE(platform::database(kScratchConnection).isOpen());
}

// SQLite itself accepts a zero-byte file as an empty database, so EmptyFile needs a check beyond
// the engine's own. The byte arrays give their length because they contain zero bytes, at which a
// plain C string would end. OtherVersionHeader is 16 + 4080 = 4096 bytes and differs from the real
// header only in the digit, 2 instead of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLiteNotADatabaseTest,
    ::testing::Values(
        NotADatabaseCase{"EmptyFile", {}}, NotADatabaseCase{"TextFile", "[QelGym]\nDriver=SQLite\n"},
        NotADatabaseCase{"OtherVersionHeader", QByteArray("SQLite format 2\0", 16) + QByteArray(4080, 1)},
        NotADatabaseCase{"ShorterThanTheHeader", "SQLite"},
        NotADatabaseCase{"ParadoxTable", QByteArray("\x02\x00\x00\x08\x00\x00", 6) + QByteArray(2042, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The path exists, so a check for existence alone would let it through.
TEST_F(SQLiteOpenTest, AFolderIsNoDatabaseFile) {
  EXPECT_THROW(platform::openDatabase(aliasFor(testsupport::folders().scratch), {}, {},
                                      platform::OpenMode::Existing, kScratchConnection),
               platform::DbError);
}

TEST_F(SQLiteOpenTest, CreatesOnlyWhenAskedAndUsesWriteAheadLog) {
  // The blank and the "#" check that creating, too, uses the name literally.
  const QString path = testsupport::folders().scratch + "/new file #1.sqlite";
  QSqlDatabase db =
      platform::openDatabase(aliasFor(path), {}, {}, platform::OpenMode::CreateIfMissing, kScratchConnection);
  EXPECT_TRUE(QFile::exists(path));
  platform::DbQuery query(db);
  query.run("PRAGMA journal_mode");
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString().toLower(), "wal");
  // A second desk writing at the same moment is waited for, not reported as an error.
  query.run("PRAGMA busy_timeout");
  ASSERT_TRUE(query.next());
  // The value is in milliseconds and belongs to the connection, so at least one second of waiting
  // is required; SQLite's own default is 0.
  EXPECT_GE(query.value(0).toInt(), 1000);
  // Frees the connection name for the second open, which uses Existing and so proves that the new
  // file is accepted as a SQLite database.
  platform::closeDatabase(kScratchConnection);
  EXPECT_NO_THROW(
      platform::openDatabase(aliasFor(path), {}, {}, platform::OpenMode::Existing, kScratchConnection));
}

TEST_F(SQLiteOpenTest, FailedStatementsThrowTheEngineMessage) {
  const QString path = testsupport::folders().scratch + "/gym.sqlite";
  QSqlDatabase db =
      platform::openDatabase(aliasFor(path), {}, {}, platform::OpenMode::CreateIfMissing, kScratchConnection);
  try {
    platform::DbQuery(db).run("SELECT * FROM NoSuchTable");
    FAIL() << "no exception";
  } catch (const platform::DbError& error) {
    // The table name can only come from the statement or the engine's report on it, so a general
    // "query failed" text would not pass.
    EXPECT_TRUE(error.message().contains("NoSuchTable", Qt::CaseInsensitive))
        << error.message().toStdString();
  }
}

// Nothing has opened the connection in this test. The exception may come from constructing DbQuery
// or from run; both are inside the checked expression.
TEST_F(SQLiteOpenTest, QueriesOnAClosedConnectionThrow) {
  EXPECT_THROW(platform::DbQuery(platform::database(kScratchConnection)).run("SELECT 1"), platform::DbError);
}

// --- Date conversions ------------------------------------------------------

struct DateCase {
  const char* name;
  // Counts days, with the time of day as the fraction: 0.75 is 18:00.
  platform::TDateTime value;
  platform::SqlDateKind kind;
  // Decides whether the value 0 is stored as NULL or as a real date; other values are not
  // affected.
  platform::ZeroIs zero;
  bool expectNull;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateConversionTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateConversionTest, RoundTripsInMemoryValues) {
  const DateCase& c = GetParam();
  const QVariant sql = platform::toSqlDate(c.value, c.kind, c.zero);
  EXPECT_EQ(sql.isNull(), c.expectNull);
  // The Date kind keeps only the whole day, so 1970-01-01 plus 0.75 has to come back as 1970-01-01
  // plus 0.
  const platform::TDateTime expected =
      c.kind == platform::SqlDateKind::Date ? platform::DateOf(c.value) : c.value;
  // 1e-8 of a day is about 0.86 ms, so rounding noise passes but an error of one whole millisecond
  // (about 1.16e-8) fails. NULL has to come back as 0.
  EXPECT_NEAR(platform::fromSqlDate(sql), c.expectNull ? 0 : expected, 1e-8);
}

// 02:30 on 29 March 2026 does not exist in Central European local time, where the clocks jump from
// 2 to 3 that night; a conversion through local time could shift it there. The two date-time cases
// with value 0 differ only in ZeroIs, which alone decides between NULL and a stored date.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateConversionTest,
    ::testing::Values(
        DateCase{"DateTimeWithMilliseconds",
                 platform::EncodeDate(2026, 3, 29) + platform::EncodeTime(2, 30, 15, 250),
                 platform::SqlDateKind::DateTime, platform::ZeroIs::Value, false},
        DateCase{"DateDropsTheTime", platform::EncodeDate(1970, 1, 1) + 0.75, platform::SqlDateKind::Date,
                 platform::ZeroIs::Value, false},
        DateCase{"ZeroAsNullDateTime", 0, platform::SqlDateKind::DateTime, platform::ZeroIs::Null, true},
        DateCase{"ZeroAsNullDate", 0, platform::SqlDateKind::Date, platform::ZeroIs::Null, true},
        DateCase{"ZeroKeptAsTheEpoch", 0, platform::SqlDateKind::DateTime, platform::ZeroIs::Value, false},
        DateCase{"NonZeroNeverNull", platform::EncodeDate(2000, 2, 29), platform::SqlDateKind::Date,
                 platform::ZeroIs::Null, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct StoredFormCase {
  const char* name;
  QVariant stored;
  platform::TDateTime expected;
};

void PrintTo(const StoredFormCase& c, std::ostream* os) { *os << c.name; }

class StoredDateFormTest : public ::testing::TestWithParam<StoredFormCase> {};

TEST_P(StoredDateFormTest, ReadsWhatTheDriversReturn) {
  EXPECT_NEAR(platform::fromSqlDate(GetParam().stored), GetParam().expected, 1e-8);
}

// NULL and empty text both read as 0. Text may separate date and time with "T" or a blank, with or
// without milliseconds: 13:45:00.500 is 49500.5 of 86400 seconds, a fraction of about 0.572922. A
// plain date, as text or QDate, means midnight.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDateFormTest,
    ::testing::Values(
        StoredFormCase{"Null", QVariant(QMetaType::fromType<QDateTime>()), 0},
        StoredFormCase{"EmptyText", QVariant(QString()), 0},
        StoredFormCase{"IsoDateText", QVariant(QStringLiteral("2024-02-29")),
                       platform::EncodeDate(2024, 2, 29)},
        StoredFormCase{"IsoDateTimeText", QVariant(QStringLiteral("2024-02-29T13:45:00.500")),
                       platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(13, 45, 0, 500)},
        StoredFormCase{"SpaceSeparatedText", QVariant(QStringLiteral("2024-02-29 13:45:00")),
                       platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(13, 45, 0)},
        StoredFormCase{"QDate", QVariant(QDate(1999, 12, 31)), platform::EncodeDate(1999, 12, 31)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
