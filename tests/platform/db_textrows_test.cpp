// Rows of texts read at once (readTextRows) against the same rows read through DbQuery, with values
// written by plain SQL as other programs write them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/db.h"
#include "support/db_fixture.h"

namespace {

using platform::DbError;

class TextRowsTest : public testsupport::DbFixture {
protected:
  static constexpr int kColumns = 5;
  const QString sql_ =
      QStringLiteral("SELECT ID, LastName, FirstName, Height, AdditionalInfo FROM Persons ORDER BY ID");

  // The rows read one by one through DbQuery, the way the other readers read texts.
  std::vector<QStringList> readOneByOne(const QString& sql) {
    platform::DbQuery query(db());
    query.run(sql);
    std::vector<QStringList> rows;
    while (query.next()) {
      QStringList row;
      for (int column = 0; column < kColumns; ++column)
        row.append(query.text(column));
      rows.push_back(row);
    }
    return rows;
  }

  void expectSameRows(const std::vector<QStringList>& atOnce, const std::vector<QStringList>& oneByOne) {
    ASSERT_EQ(atOnce.size(), oneByOne.size());
    for (std::size_t i = 0; i < atOnce.size(); ++i) {
      EXPECT_EQ(atOnce[i], oneByOne[i]) << "row " << i;
      // A NULL is the empty text either way.
      for (int column = 0; column < kColumns; ++column)
        EXPECT_EQ(atOnce[i][column].isNull(), oneByOne[i][column].isNull())
            << "row " << i << " column " << column;
    }
  }
};

// Names beyond ASCII (two-, three- and four-byte characters), empty and NULL texts, numbers and long
// memos read as DbQuery reads them, in the statement's order.
TEST_P(TextRowsTest, RowsReadAsTheirValuesReadOneByOne) {
  exec(QStringLiteral("INSERT INTO Persons (ID, LastName, FirstName, Height, AdditionalInfo) VALUES "
                      "('P0000001', 'Ærøskøbing', 'Łucja', 172, 'first line\nsecond line'), "
                      "('P0000002', '東京', '🏋️ Ana', NULL, NULL), "
                      "('P0000003', '', 'O''Brien', 0, ''), "
                      "('P0000004', NULL, NULL, -5, '%1')")
           .arg(QString(5000, QLatin1Char('x'))));
  const std::vector<QStringList> atOnce = platform::readTextRows(db(), sql_, kColumns);
  ASSERT_EQ(atOnce.size(), 4u);
  EXPECT_EQ(atOnce[0], QStringList({"P0000001", "Ærøskøbing", "Łucja", "172", "first line\nsecond line"}));
  EXPECT_EQ(atOnce[1][1], QStringLiteral("東京"));
  EXPECT_EQ(atOnce[1][2], QStringLiteral("🏋️ Ana"));
  EXPECT_TRUE(atOnce[3][1].isNull());
  EXPECT_EQ(atOnce[3][4].size(), 5000);
  expectSameRows(atOnce, readOneByOne(sql_));
  // No rows: none.
  EXPECT_TRUE(platform::readTextRows(db(), sql_ + QStringLiteral(" LIMIT 0"), kColumns).empty());
}

TEST_P(TextRowsTest, AFaultyStatementOrTooFewColumnsIsADbError) {
  EXPECT_THROW(platform::readTextRows(db(), QStringLiteral("SELECT Name FROM NoSuchTable"), 1), DbError);
  EXPECT_THROW(platform::readTextRows(db(), QStringLiteral("SELECT ID, Name FROM Groups"), 3), DbError);
}

// SQLite keeps whatever was stored in its untyped columns: numbers, fractions and bytes in a text
// column read as the driver's values give them.
class SqliteTextRowsTest : public TextRowsTest {};

TEST_P(SqliteTextRowsTest, OddStoredValuesReadAsTheDriverGivesThem) {
  exec(QStringLiteral("INSERT INTO Persons (ID, LastName, FirstName, Height, AdditionalInfo) VALUES "
                      "('P0000001', 42, 4.5, 'tall', X'C3847A'), "
                      "('P0000002', 1e300, -0.1, 180.25, X''), "
                      "('P0000003', 9007199254740993, 1.0, '', NULL)"));
  expectSameRows(platform::readTextRows(db(), sql_, kColumns), readOneByOne(sql_));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TextRowsTest);
INSTANTIATE_TEST_SUITE_P(Engines, SqliteTextRowsTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
