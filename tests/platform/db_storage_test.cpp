#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDriver>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/db.h"
#include "support/db_fixture.h"
#include "support/scoped_time_zone.h"

namespace {

using platform::DbError;
using platform::Transaction;

class DbStorageTest : public testsupport::DbFixture {
protected:
  int countGroups() { return scalar("SELECT COUNT(*) FROM Groups").toInt(); }
  void insertGroup(const QString& id) {
    exec("INSERT INTO Groups (ID, Name) VALUES (:ID, :Name)", {{"ID", id}, {"Name", "Group " + id}});
  }
};

// --- Transaction guard -----------------------------------------------------

TEST_P(DbStorageTest, CommittedTransactionKeepsItsRows) {
  {
    Transaction transaction(db());
    insertGroup("AAAAAAAA");
    transaction.commit();
  }
  EXPECT_EQ(countGroups(), 1);
}

TEST_P(DbStorageTest, TransactionLeftWithoutCommitRollsBack) {
  try {
    Transaction transaction(db());
    insertGroup("AAAAAAAA");
    insertGroup("AAAAAAAA"); // the primary key refuses the second row
    transaction.commit();
    FAIL() << "the duplicate key was accepted";
  } catch (const DbError&) {
  }
  EXPECT_EQ(countGroups(), 0);
}

TEST_P(DbStorageTest, InnerGuardRollsBackOnlyItsOwnRows) {
  {
    Transaction outer(db());
    insertGroup("OUTERAAA");
    {
      Transaction inner(db());
      insertGroup("INNERAAA");
    }
    outer.commit();
  }
  EXPECT_EQ(countGroups(), 1);
  EXPECT_EQ(scalar("SELECT ID FROM Groups").toString(), "OUTERAAA");
}

struct SnapshotCase {
  const char* name;
  platform::TransactionReads reads;
  bool seesTheOtherDesk; // whether the second read sees a row committed after the first
};

TEST_P(DbStorageTest, ASnapshotTransactionReadsTheDatabaseAsItWasAtItsFirstRead) {
  const SnapshotCase cases[] = {
      {"one_snapshot", platform::TransactionReads::OneSnapshot, false},
      // SQLite's transactions are one snapshot whatever was asked.
      {"as_committed", platform::TransactionReads::AsCommitted, isPostgres()},
  };
  QSqlDatabase otherDesk = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                  platform::OpenMode::Existing, "other_desk");
  int row = 0;
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    Transaction transaction(db(), c.reads);
    const int before = countGroups();
    platform::DbQuery(otherDesk)
        .prepare("INSERT INTO Groups (ID, Name) VALUES (:ID, 'other desk')")
        .bind("ID", QStringLiteral("OTHER%1").arg(++row, 3, 10, QLatin1Char('0')))
        .exec();
    EXPECT_EQ(countGroups(), before + (c.seesTheOtherDesk ? 1 : 0));
    transaction.commit();
    EXPECT_EQ(countGroups(), before + 1);
  }
  otherDesk = QSqlDatabase();
  platform::closeDatabase("other_desk");
}

struct ColumnValueCase {
  const char* column;
  int integer;
  const char* text;
};

TEST_P(DbStorageTest, ValuesReadByPositionAsByName) {
  const ColumnValueCase cases[] = {
      {"NullNumber", 0, ""},    {"Fraction", 2, "2.9"}, {"NegativeFraction", -2, "-2.9"},
      {"NumberText", 17, "17"}, {"Word", 0, "abc"},
  };
  platform::DbQuery query(db());
  query.run("SELECT CAST(NULL AS INTEGER) AS NullNumber, 2.9 AS Fraction, -2.9 AS NegativeFraction, "
            "'17' AS NumberText, 'abc' AS Word");
  ASSERT_TRUE(query.next());
  int position = 0;
  for (const ColumnValueCase& c : cases) {
    SCOPED_TRACE(c.column);
    const QString name = QString::fromLatin1(c.column);
    EXPECT_EQ(query.integer(name), c.integer);
    EXPECT_EQ(query.integer(position), c.integer);
    EXPECT_EQ(query.text(name), QString::fromLatin1(c.text));
    EXPECT_EQ(query.text(position), QString::fromLatin1(c.text));
    ++position;
  }
}

// A statement run directly reads the rows the same statement prepared reads, whatever the bound
// values hold; placeholder-like text in quotes and comments and casts stay as written.
struct DirectValueCase {
  const char* name;
  QVariant value;
};

TEST_P(DbStorageTest, ADirectStatementReadsAsThePreparedOne) {
  const DirectValueCase cases[] = {
      {"a plain text", QStringLiteral("Leg press")},
      {"quotes", QStringLiteral("it's \"quoted\" '' ;")},
      {"backslashes", QStringLiteral("a\\b\\'c\\")},
      {"a placeholder in the value", QStringLiteral(":Name :Other")},
      {"letters beyond the basic plane", QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA4")},
      {"an empty text", QStringLiteral("")},
      {"a null text", QVariant(QMetaType::fromType<QString>())},
      {"a number", 42},
      {"the lowest number", -2147483647 - 1},
      {"a null number", QVariant(QMetaType::fromType<int>())},
  };
  for (const DirectValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isText = c.value.metaType() == QMetaType::fromType<QString>();
    const QString sql = QStringLiteral("SELECT CAST(:Value AS %1) AS V")
                            .arg(isText ? QStringLiteral("TEXT") : QStringLiteral("INTEGER"));
    platform::DbQuery prepared(db()), direct(db());
    prepared.prepare(sql).bind(":Value", c.value).exec();
    direct.prepareDirect(sql).bind(":Value", c.value).exec();
    ASSERT_TRUE(prepared.next());
    ASSERT_TRUE(direct.next());
    EXPECT_EQ(direct.value(0).isNull(), prepared.value(0).isNull());
    EXPECT_EQ(direct.text(0), prepared.text(0));
    EXPECT_EQ(direct.value(0).isNull(), c.value.isNull());
    EXPECT_EQ(direct.text(0), c.value.isNull() ? QString() : c.value.toString());
    EXPECT_FALSE(direct.next());
  }
}

TEST_P(DbStorageTest, ADirectStatementRunsAgainWithNewValues) {
  insertGroup("AAAAAAAA");
  insertGroup("BBBBBBBB");
  platform::DbQuery query(db());
  query.prepareDirect("SELECT Name FROM Groups WHERE ID = :ID");
  for (const char* id : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}) {
    SCOPED_TRACE(id);
    query.bind(":ID", QString::fromLatin1(id)).exec();
    if (std::string(id) == "CCCCCCCC") {
      EXPECT_FALSE(query.next());
    } else {
      ASSERT_TRUE(query.next());
      EXPECT_EQ(query.text(0), QStringLiteral("Group ") + QString::fromLatin1(id));
    }
  }
}

TEST_P(DbStorageTest, ADirectStatementWithAnUnboundPlaceholderFailsOnPostgres) {
  platform::DbQuery query(db());
  query.prepareDirect("SELECT CAST(:Bound AS INTEGER) AS A, CAST(:Unbound AS INTEGER) AS B")
      .bind(":Bound", 1);
  if (isPostgres()) {
    EXPECT_THROW(query.exec(), DbError);
  } else {
    // Prepared by the engine, which reads a value never bound as NULL.
    query.exec();
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.value(1).isNull());
  }
}

TEST_P(DbStorageTest, OuterRollbackUndoesCommittedInnerGuard) {
  {
    Transaction outer(db());
    insertGroup("OUTERAAA");
    Transaction inner(db());
    insertGroup("INNERAAA");
    inner.commit();
  }
  EXPECT_EQ(countGroups(), 0);
  // The guard depth is back to zero: a new guard is a real transaction again.
  Transaction again(db());
  insertGroup("AGAINAAA");
  again.commit();
  EXPECT_EQ(countGroups(), 1);
}

// --- Identifiers from the database -----------------------------------------

struct IdentifierCase {
  const char* name;
  const char* table;
  const char* column;
  bool exists;
};

class DbIdentifierTest : public DbStorageTest {};

TEST_P(DbIdentifierTest, OnlyNamesTheDatabaseHoldsAreQuoted) {
  static const IdentifierCase cases[] = {
      {"ExactCase", "Persons", "GroupID", true},
      {"OtherCase", "PERSONS", "groupid", true},
      {"UnknownTable", "Persons2", "ID", false},
      {"UnknownColumn", "Persons", "Password", false},
      {"StatementInTableName", "Persons; DROP TABLE Groups", "ID", false},
      {"StatementInColumnName", "Persons", "ID = ID OR 1", false},
      {"QuotedTableName", "\"Persons\"", "ID", false},
  };
  for (const IdentifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) {
      const QString table = platform::quotedTable(db(), c.table);
      const QString column = platform::quotedColumn(db(), c.table, c.column);
      EXPECT_TRUE(db().driver()->isIdentifierEscaped(table, QSqlDriver::TableName));
      EXPECT_NO_THROW(platform::DbQuery(db()).run(QString("SELECT %1 FROM %2").arg(column, table)));
    } else {
      EXPECT_THROW(platform::quotedColumn(db(), c.table, c.column), DbError);
    }
  }
  EXPECT_EQ(countGroups(), 0);
  EXPECT_TRUE(platform::findTable(db(), "Groups").has_value());
}

// --- Date-times stored and read back in a zone far from UTC ----------------

using testsupport::ScopedTimeZone;

struct ZoneCase {
  const char* name;
  const char* zone;
  int offsetHours; // in June
};

class DbTimeZoneTest : public DbStorageTest {};

TEST_P(DbTimeZoneTest, DateTimesRoundTripInZonesFarFromUtc) {
  static const ZoneCase zones[] = {{"Plus14", "Pacific/Kiritimati", 14},
                                   {"Minus11", "Pacific/Pago_Pago", -11},
                                   {"Utc", "UTC", 0},
                                   {"Helsinki", "Europe/Helsinki", 3}};
  const platform::TDateTime login = platform::EncodeDate(2026, 6, 15) + platform::EncodeTime(23, 30, 15, 125);
  const platform::TDateTime birth = platform::EncodeDate(1980, 1, 1);
  int visitId = 0;
  for (const ZoneCase& zone : zones) {
    SCOPED_TRACE(zone.name);
    ScopedTimeZone scoped(zone.zone);
    ASSERT_EQ(platform::toQDateTime(login).offsetFromUtc(), zone.offsetHours * 3600) << "zone data missing?";
    ++visitId;
    exec("INSERT INTO Visits (VisitID, CardID, Login, Logout) VALUES (:VisitID, 1, :Login, :Logout)",
         {{"VisitID", visitId},
          {"Login", platform::toSqlDate(login)},
          {"Logout", platform::toSqlDate(0, platform::SqlDateKind::DateTime, platform::ZeroIs::Null)}});
    exec("UPDATE Visits SET Card_StartHour = 0 WHERE VisitID = :VisitID", {{"VisitID", visitId}});
    platform::DbQuery read(db());
    read.prepare("SELECT Login, Logout FROM Visits WHERE VisitID = :VisitID").bind("VisitID", visitId).exec();
    ASSERT_TRUE(read.next());
    EXPECT_NEAR(read.dateTime("Login"), login, 1e-8);
    EXPECT_TRUE(read.value("Logout").isNull());
    EXPECT_EQ(read.dateTime("Logout"), 0);
    read.finish();

    // Found again by the same value as a parameter (the logout looks a visit up this way).
    EXPECT_EQ(scalar("SELECT VisitID FROM Visits WHERE Login = :Login AND VisitID = :VisitID",
                     {{"Login", platform::toSqlDate(login)}, {"VisitID", visitId}})
                  .toInt(),
              visitId);

    if (isPostgres()) {
      // The server holds the true instant, not the wall clock shifted by the zone.
      const qint64 expectedEpoch = platform::toQDateTime(login).toSecsSinceEpoch();
      EXPECT_EQ(
          scalar("SELECT CAST(FLOOR(EXTRACT(EPOCH FROM Login)) AS BIGINT) FROM Visits WHERE VisitID = :V",
                 {{"V", visitId}})
              .toLongLong(),
          expectedEpoch);
    }

    exec("INSERT INTO Persons (ID, DateOfBirth) VALUES (:ID, :Birth)",
         {{"ID", QString("PERSON%1A").arg(visitId).left(8)},
          {"Birth", platform::toSqlDate(birth, platform::SqlDateKind::Date)}});
    EXPECT_EQ(platform::fromSqlDate(scalar("SELECT DateOfBirth FROM Persons WHERE ID = :ID",
                                           {{"ID", QString("PERSON%1A").arg(visitId).left(8)}})),
              birth);
  }
}

// --- A second connection beside a desk's ------------------------------------------

TEST_P(DbStorageTest, ASecondConnectionSeesTheSameDatabaseAndGoesWithTheFirst) {
  {
    QSqlDatabase first = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                platform::OpenMode::Existing, "first_desk");
    QSqlDatabase second = platform::openSecondConnection(first, "first_desk beside");
    platform::DbQuery(second).prepare("INSERT INTO Groups (ID, Name) VALUES ('SECONDAA', 'Beside')").exec();
    EXPECT_EQ(scalar("SELECT Name FROM Groups WHERE ID = 'SECONDAA'").toString(), "Beside");
  }
  platform::closeDatabase("first_desk");
  // A server copies or drops only a database that nobody uses: closing a desk's connection closes
  // what was opened beside it.
  EXPECT_FALSE(QSqlDatabase::contains("first_desk beside"));
}

// --- Statements kept prepared with the connection ----------------------------------

TEST_P(DbStorageTest, AKeptStatementRunsAgainAfterAFailureAChangeOfTriggersAndANewConnection) {
  const QString insert = QStringLiteral("INSERT INTO Groups (ID, Name) VALUES (:ID, :Name)");
  const auto keptInsert = [&](const QSqlDatabase& on, const QString& id) {
    platform::keptQuery(on, insert).bind(":ID", id).bind(":Name", "Kept " + id).exec();
  };
  keptInsert(db(), "KEPTAAAA");
  keptInsert(db(), "KEPTBBBB");
  // A failure inside a transaction: the transaction goes, the statement stays usable.
  try {
    Transaction transaction(db());
    keptInsert(db(), "KEPTCCCC");
    keptInsert(db(), "KEPTAAAA"); // the primary key refuses it
    transaction.commit();
    ADD_FAILURE() << "the duplicate key was accepted";
  } catch (const DbError&) {
  }
  keptInsert(db(), "KEPTDDDD");
  EXPECT_EQ(countGroups(), 3);
  EXPECT_FALSE(scalar("SELECT Name FROM Groups WHERE ID = 'KEPTCCCC'").isValid());

  // A trigger made after the statement was prepared acts on its next run.
  if (isPostgres()) {
    exec("CREATE FUNCTION refuse_group() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'group refused'; END $$");
    exec("CREATE TRIGGER refuse_group BEFORE INSERT ON Groups FOR EACH ROW WHEN (NEW.ID = 'KEPTEEEE') "
         "EXECUTE FUNCTION refuse_group()");
  } else {
    exec("CREATE TRIGGER refuse_group BEFORE INSERT ON Groups WHEN NEW.ID = 'KEPTEEEE' "
         "BEGIN SELECT RAISE(ABORT, 'group refused'); END");
  }
  EXPECT_THROW(keptInsert(db(), "KEPTEEEE"), DbError);
  keptInsert(db(), "KEPTFFFF");
  EXPECT_EQ(countGroups(), 4);

  // A connection closed and opened again under its name prepares its statements anew.
  for (const char* id : {"KEPTGGGG", "KEPTHHHH"}) {
    SCOPED_TRACE(id);
    QSqlDatabase other = platform::openDatabase(alias(), qEnvironmentVariable("PGUSER"), {},
                                                platform::OpenMode::Existing, "kept_desk");
    EXPECT_NO_THROW(keptInsert(other, QString::fromLatin1(id)));
    other = QSqlDatabase();
    platform::closeDatabase("kept_desk");
  }
  EXPECT_EQ(countGroups(), 6);
  EXPECT_EQ(scalar("SELECT Name FROM Groups WHERE ID = 'KEPTHHHH'").toString(), "Kept KEPTHHHH");
}

// --- A text with a NUL character ------------------------------------------------

TEST_P(DbStorageTest, ATextWithANulIsRefusedWithAMessageAndNothingIsStored) {
  const QString withNul = QStringLiteral("Morning") + QChar(u'\0') + QStringLiteral("Group");
  const auto expectRefused = [&](const std::function<void()>& store) {
    try {
      store();
      ADD_FAILURE() << "the text was stored";
    } catch (const DbError& error) {
      EXPECT_TRUE(error.message().contains("NUL")) << error.message().toStdString();
      EXPECT_TRUE(error.message().contains(":Name")) << error.message().toStdString();
    }
  };
  expectRefused([&] {
    exec("INSERT INTO Groups (ID, Name) VALUES ('NULAAAAA', :Name)", {{"Name", withNul}});
  });
  expectRefused([&] {
    platform::DbQuery direct(db());
    direct.prepareDirect("SELECT ID FROM Groups WHERE Name = :Name").bind("Name", withNul).exec();
  });
  {
    // Within a transaction, the rows stored before it go with it.
    expectRefused([&] {
      Transaction transaction(db());
      insertGroup("NULBBBBB");
      exec("UPDATE Groups SET Name = :Name WHERE ID = 'NULBBBBB'", {{"Name", withNul}});
      transaction.commit();
    });
  }
  EXPECT_EQ(countGroups(), 0);
  // The connection goes on working.
  exec("INSERT INTO Groups (ID, Name) VALUES ('NULCCCCC', :Name)", {{"Name", QStringLiteral("Morning")}});
  EXPECT_EQ(countGroups(), 1);
}

// --- Date-times of a long list read on PostgreSQL -------------------------------

class PgDateListTest : public DbStorageTest {};

// The server writes every instant as text; the reader converts that text itself instead of through the
// driver's local QDateTime. Instants every 5 h 47 min 13.125 s through two years cross every change of
// the clock; each reads as the instant the server holds, shown on the local clock, and equal to the
// driver's value. Finer fractions, NULL and a DATE read as before.
TEST_P(PgDateListTest, TimestampsReadAsTheInstantsTheServerHolds) {
  exec(
      "INSERT INTO Visits (VisitID, CardID, Login, Logout) "
      "SELECT g, 1, TIMESTAMPTZ '2025-12-20 00:00:00+00' + g * INTERVAL '5 hours 47 minutes 13.125 seconds', "
      "CASE WHEN g % 7 = 0 THEN NULL ELSE TIMESTAMPTZ '2025-12-20 00:00:00.000001+00' + g * INTERVAL '1 day' "
      "END FROM generate_series(1, 3100) g");
  for (const char* zoneName : {"Europe/Helsinki", "America/Havana", "Australia/Lord_Howe"}) {
    SCOPED_TRACE(zoneName);
    ScopedTimeZone zone(zoneName);
    platform::DbQuery read(db());
    read.prepare("SELECT Login, CAST(EXTRACT(EPOCH FROM Login) * 1000 AS BIGINT) AS Ms, Logout, "
                 "CAST(Login AS DATE) AS Day FROM Visits ORDER BY VisitID")
        .exec();
    int rows = 0, wrong = 0;
    while (read.next()) {
      ++rows;
      const platform::TDateTime expected =
          platform::toTDateTime(QDateTime::fromMSecsSinceEpoch(read.value(1).toLongLong()).toLocalTime());
      const platform::TDateTime login = read.dateTime(0);
      const bool same = std::abs(login - expected) < 1e-9 && login == platform::fromSqlDate(read.value(0)) &&
                        read.dateTime("Login") == login &&
                        read.dateTime(2) == platform::fromSqlDate(read.value(2)) &&
                        read.dateTime("Day") == platform::fromSqlDate(read.value(3));
      if (!same && ++wrong <= 3) {
        ADD_FAILURE() << qPrintable(read.value(0).toDateTime().toString(Qt::ISODateWithMs)) << " read as "
                      << login << " instead of " << expected;
      }
    }
    EXPECT_EQ(rows, 3100);
    EXPECT_EQ(wrong, 0);
  }
}

// --- A long list of date-times read at once (readDateTimes) ---------------------

class DateListTest : public DbStorageTest {
protected:
  // Every row's first column read one by one through DbQuery, the way every other reader reads dates.
  std::vector<platform::TDateTime> readOneByOne(const QString& sql,
                                                const QList<std::pair<QString, QVariant>>& bound = {}) {
    platform::DbQuery query(db());
    query.prepare(sql);
    for (const auto& [name, value] : bound)
      query.bind(name, value);
    query.exec();
    std::vector<platform::TDateTime> values;
    while (query.next())
      values.push_back(query.dateTime(0));
    return values;
  }

  void expectSameValues(const std::vector<platform::TDateTime>& atOnce,
                        const std::vector<platform::TDateTime>& oneByOne) {
    ASSERT_EQ(atOnce.size(), oneByOne.size());
    int wrong = 0;
    for (std::size_t i = 0; i < atOnce.size(); ++i) {
      // Equal to the last bit: the statistics split each value into its day and its millisecond.
      if (atOnce[i] != oneByOne[i] && ++wrong <= 3)
        ADD_FAILURE() << "row " << i << ": " << atOnce[i] << " instead of " << oneByOne[i];
    }
    EXPECT_EQ(wrong, 0);
  }
};

// Logins every 5 h 47 min 13.125 s through two years, written by the engine's own date arithmetic, read
// at once equal the same rows read one by one in zones whose clocks change at different hours (on
// SQLite the times of the hour skipped in spring and of the hour passed twice in autumn among them).
TEST_P(DateListTest, AListReadsAsItsRowsReadOneByOne) {
  if (isPostgres()) {
    exec("INSERT INTO Visits (VisitID, CardID, Login) SELECT g, 1, TIMESTAMPTZ '2025-12-20 00:00:00+00' + "
         "g * INTERVAL '5 hours 47 minutes 13.125 seconds' FROM generate_series(1, 3100) g");
  } else {
    exec("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 3100) "
         "INSERT INTO Visits (VisitID, CardID, Login) SELECT n, 1, "
         "strftime('%Y-%m-%dT%H:%M:%f', '2025-12-20', '+' || (n * 20833.125) || ' seconds') FROM g");
  }
  for (const char* zoneName : {"Europe/Helsinki", "America/Havana", "Australia/Lord_Howe"}) {
    SCOPED_TRACE(zoneName);
    ScopedTimeZone zone(zoneName);
    const QString sql = QStringLiteral("SELECT Login FROM Visits ORDER BY VisitID");
    const std::vector<platform::TDateTime> atOnce = platform::readDateTimes(db(), sql, {});
    EXPECT_EQ(atOnce.size(), 3100u);
    expectSameValues(atOnce, readOneByOne(sql));
  }
  // Bound values select the same rows as they do through the driver: a date-time, a number, a text.
  ScopedTimeZone zone("Europe/Helsinki");
  const QList<std::pair<QString, QVariant>> bound = {
      {QStringLiteral(":From"), platform::toSqlDate(platform::EncodeDate(2026, 3, 28))},
      {QStringLiteral(":To"), platform::toSqlDate(platform::EncodeDate(2026, 10, 26))},
      {QStringLiteral("Card"), 1},
      {QStringLiteral(":Nobody"), QStringLiteral("nobody")}};
  const QString sql =
      QStringLiteral("SELECT Login FROM Visits WHERE Login >= :From AND Login <= :To AND CardID = :Card AND "
                     "CAST(VisitID AS VARCHAR(20)) <> :Nobody ORDER BY Login DESC");
  const std::vector<platform::TDateTime> atOnce = platform::readDateTimes(db(), sql, bound);
  EXPECT_GT(atOnce.size(), 800u);
  EXPECT_LT(atOnce.size(), 1000u);
  expectSameValues(atOnce, readOneByOne(sql, bound));
}

// PostgreSQL keeps only valid timestamps in a timestamp column; SQLite keeps whatever was stored.
class SqliteDateListTest : public DateListTest {};

// Texts other programs may have stored in SQLite's untyped columns read as the driver's values convert.
TEST_P(SqliteDateListTest, OddStoredValuesReadAsTheDriverGivesThem) {
  const char* const values[] = {"'2026-01-15 10:20:30'",
                                "'2026-01-15T10:20:30.5'",
                                "'2026-01-15T10:20:30.25'",
                                "'2026-01-15T10:20:30.123456'",
                                "'2026-01-15T10:20:30.'",
                                "'2026-01-15T10:20:30.1234'",
                                "'2026-02-29T12:00:00'",
                                "'2024-02-29T12:00:00.999'",
                                "'1899-12-29T18:00:00'",
                                "'2026-01-15'",
                                "'2026-01-15T10:20:30Z'",
                                "'2026-01-15 10:20:30+00'",
                                "'2026-01-15T24:00:00'",
                                "'2026-01-15T10:20:3x'",
                                "'2026-01-15T10:20:30 '",
                                "' 2026-01-15T10:20:30'",
                                "'2026-03-29T03:30:00'",
                                "'2026-10-25T03:30:00'",
                                "'2026-03-29T01:30:00'",
                                "'2026-01-15T10:20:30'",
                                "'tomorrow'",
                                "'Ä2026-01-15'",
                                "''",
                                "NULL",
                                "45000",
                                "45000.75",
                                "X'323032362D30312D3135'"};
  int key = 0;
  for (const char* value : values) {
    ++key;
    exec(QStringLiteral("INSERT INTO Visits (VisitID, CardID, Login) VALUES (%1, 1, %2)")
             .arg(key)
             .arg(QLatin1String(value)));
  }
  ScopedTimeZone zone("Europe/Helsinki");
  const QString sql = QStringLiteral("SELECT Login FROM Visits ORDER BY VisitID");
  expectSameValues(platform::readDateTimes(db(), sql, {}), readOneByOne(sql));
}

TEST_P(DateListTest, AFaultyStatementIsADbError) {
  EXPECT_THROW(platform::readDateTimes(db(), QStringLiteral("SELECT Login FROM NoSuchTable"), {}), DbError);
  if (!isPostgres()) {
    // As the driver refuses it there: a value for a parameter the statement does not have.
    EXPECT_THROW(platform::readDateTimes(db(), QStringLiteral("SELECT Login FROM Visits WHERE VisitID = :ID"),
                                         {{QStringLiteral(":Other"), 1}}),
                 DbError);
  }
}

// --- A server host that stops answering ----------------------------------------

class PgSocketTest : public DbStorageTest {
protected:
  int socketOption(int level, int option) {
    const QVariant handle = db().driver()->handle();
    EXPECT_TRUE(qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0)
        << handle.typeName();
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(PQsocket(connection), level, option, &value, &size), 0);
    return value;
  }
};

TEST_P(PgSocketTest, KeepaliveAndUserTimeoutBoundTheWaitByTheAliasSetting) {
  for (const int seconds : {platform::kDefaultResponseTimeoutSeconds, 12, 3}) {
    SCOPED_TRACE(seconds);
    platform::DbAlias configured = alias();
    configured.responseTimeoutSeconds = seconds;
    platform::writeAlias(configured);
    dm().ConnectToAlias(configured.name);
    EXPECT_EQ(socketOption(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(socketOption(IPPROTO_TCP, TCP_USER_TIMEOUT), seconds * 1000);
    const int idle = socketOption(IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = socketOption(IPPROTO_TCP, TCP_KEEPINTVL);
    const int probes = socketOption(IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_GE(idle, 1);
    EXPECT_GE(interval, 1);
    EXPECT_GE(probes, 1);
    // A silent host is given up after the idle time and the unanswered probes.
    EXPECT_LE(idle + interval * probes, seconds);
    EXPECT_GE(idle + interval * probes, seconds * 2 / 3);
  }
}

// The values of a direct statement are written into its text on PostgreSQL only; there, text in quotes
// and comments that looks like a placeholder stays as written, and a cast is no placeholder.
class PgDirectStatementTest : public DbStorageTest {};

TEST_P(PgDirectStatementTest, PlaceholdersInQuotesAndCommentsStayText) {
  platform::DbQuery direct(db());
  direct
      .prepareDirect("SELECT :Value AS V, ':Name' AS Q, 'x'':Name' AS R, 7::text AS C, \":Name\" FROM "
                     "(SELECT 1 AS \":Name\") T -- :Missing\n/* :Missing */ WHERE :Value = 'a''b'")
      .bind(":Value", QStringLiteral("a'b"))
      .exec();
  ASSERT_TRUE(direct.next());
  EXPECT_EQ(direct.text(0), "a'b");
  EXPECT_EQ(direct.text(1), ":Name");
  EXPECT_EQ(direct.text(2), "x':Name");
  EXPECT_EQ(direct.text(3), "7");
  EXPECT_EQ(direct.text(4), "1");
  EXPECT_FALSE(direct.next());
}

TEST_P(PgDirectStatementTest, ACarriageReturnEndsALineCommentAsTheServerReadsIt) {
  platform::DbQuery direct(db());
  direct.prepareDirect("SELECT :First AS F -- a note\r, :Second AS S")
      .bind(":First", 1)
      .bind(":Second", 2)
      .exec();
  ASSERT_TRUE(direct.next());
  EXPECT_EQ(direct.integer(0), 1);
  EXPECT_EQ(direct.integer(1), 2);
}

TEST_P(PgDirectStatementTest, AValueShapedLikeAQuoteOrCommentStaysOneValue) {
  insertGroup("KEEPAAAA");
  for (const QString value :
       {QStringLiteral("$$; DELETE FROM Groups; SELECT $$"), QStringLiteral("'; DELETE FROM Groups; --"),
        QStringLiteral("*/ DELETE FROM Groups /*"), QStringLiteral("\\'; DELETE FROM Groups; --")}) {
    SCOPED_TRACE(value.toStdString());
    platform::DbQuery direct(db());
    direct.prepareDirect("SELECT :Value AS V /* a note */ -- another\n").bind(":Value", value).exec();
    ASSERT_TRUE(direct.next());
    EXPECT_EQ(direct.text(0), value);
  }
  EXPECT_EQ(countGroups(), 1);
}

struct AdjoiningValueCase {
  const char* name;
  const char* sql;
  QVariant value;
  const char* expected; // the value read back, or nullptr when the server refuses the statement
};

// A placeholder written right after a letter, an operator or a digit: its value stays one token of its
// own, so the server never reads it together with the text beside it (an E before a quoted text would
// make it a text with escapes whose quote ends early; a minus before a negative number a comment).
TEST_P(PgDirectStatementTest, AValueNeverJoinsTheTextBesideIt) {
  exec("CREATE TABLE canary (ID INTEGER)");
  exec("INSERT INTO canary (ID) VALUES (1)");
  const AdjoiningValueCase cases[] = {
      {"letter E before a text", "SELECT E:Value AS V", QStringLiteral("\\'; DELETE FROM canary; --"),
       nullptr},
      {"minus before a negative number", "SELECT 10 -:Value AS V", -3, "13"},
      {"minus on either side", "SELECT 10 -:Value- -1 AS V", -3, "14"},
      {"times before a negative number", "SELECT 2*:Value AS V", -3, "-6"},
      {"digit before the value", "SELECT 1:Value AS V", 2, nullptr},
      {"operator after the value", "SELECT :Value%3 AS V", 7, "1"},
      {"text after the value", "SELECT :Value||'x' AS V", QStringLiteral("a"), "ax"},
      {"cast after the value", "SELECT :Value::integer + 1 AS V", QStringLiteral("41"), "42"},
      {"in a list", "SELECT 5 IN(:Value,6) AS V", 5, "true"},
  };
  for (const AdjoiningValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DbQuery direct(db());
    try {
      direct.prepareDirect(QString::fromUtf8(c.sql)).bind(":Value", c.value).exec();
      ASSERT_NE(c.expected, nullptr) << "the statement ran";
      ASSERT_TRUE(direct.next());
      EXPECT_EQ(direct.text(0), QString::fromUtf8(c.expected));
      EXPECT_FALSE(direct.next());
    } catch (const DbError& error) {
      EXPECT_EQ(c.expected, nullptr) << error.message().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM canary").toInt(), 1);
  }
}

struct UnreadableStatement {
  const char* name;
  const char* sql;
};

// Shapes whose quoting the scanner cannot be sure to read as the server does: a value written into
// them could end a quoted text or a comment that the scanner did not see.
TEST_P(PgDirectStatementTest, StatementTextTheScannerCannotReadWithCertaintyIsRefused) {
  const UnreadableStatement cases[] = {
      {"dollar quote", "SELECT $$ :Value $$ AS V"},
      {"tagged dollar quote", "SELECT $q$ it's :Value $q$ AS V"},
      {"dollar quote after a placeholder", "SELECT :Value AS V, $$x$$ AS W"},
      {"positional parameter", "SELECT $1 AS V"},
      {"E text", "SELECT E'\\' :Value' AS V"},
      {"e text in lower case", "SELECT e'x' AS V, :Value AS W"},
      {"backslash in a text", "SELECT 'a\\' || :Value || '' AS V"},
      {"comment within a comment", "SELECT 1 /* outer /* inner */ :Value */ AS V"},
      {"open text", "SELECT 'open :Value AS V"},
      {"open name", "SELECT 1 AS \"open :Value"},
      {"open comment", "SELECT :Value AS V /* open"},
  };
  insertGroup("KEEPAAAA");
  for (const UnreadableStatement& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DbQuery direct(db());
    try {
      direct.prepareDirect(QString::fromUtf8(c.sql))
          .bind(":Value", QStringLiteral("*/ DELETE FROM Groups; --"));
      direct.exec();
      ADD_FAILURE() << "the statement was run";
    } catch (const DbError& error) {
      EXPECT_TRUE(error.message().contains("cannot be run with its values written in"))
          << error.message().toStdString();
    }
  }
  EXPECT_EQ(countGroups(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PgDateListTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, SqliteDateListTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, PgDirectStatementTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

INSTANTIATE_TEST_SUITE_P(Engines, PgSocketTest, ::testing::Values(platform::DbEngine::PostgreSQL),
                         testsupport::engineName);

QELDB_INSTANTIATE_ON_BOTH_ENGINES(DbStorageTest);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(DateListTest);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(DbIdentifierTest);
QELDB_INSTANTIATE_ON_BOTH_ENGINES(DbTimeZoneTest);

} // namespace
