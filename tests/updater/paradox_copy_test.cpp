#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "paradox_writer.h"
#include "platform/db.h"
#include "support/test_env.h"
#include "updater/databasecopy.h"
#include "updater/paradoxalias.h"
#include "updater/paradoximport.h"
#include "updater/paradoxtable.h"
#include "updater/upgradelog.h"

// The copy of a folder of Paradox tables into SQLite takes every table of the
// folder, those of other applications too: their names and bytes arrive as
// they are, or the copy stops with a message naming the table and the field.
namespace {

using paradox::Field;
using paradoxtest::TableOptions;
using paradoxtest::WriteTable;

constexpr const char* kConnection = "paradox_copy";

class ParadoxCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = testsupport::folders().scratch + "/tables";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    alias.name = "Copy";
    alias.engine = platform::DbEngine::SQLite;
    alias.path = testsupport::folders().scratch + "/copy.sqlite";
    QFile::remove(alias.path);
  }
  void TearDown() override { platform::closeDatabase(QLatin1String(kConnection)); }

  QSqlDatabase database() {
    return platform::openDatabase(alias, {}, {}, platform::OpenMode::CreateIfMissing,
                                  QLatin1String(kConnection));
  }

  // The copy's failure message, or the empty text when it copied.
  QString copy() {
    try {
      ImportParadoxFolder(folder, database());
    } catch (const paradox::TableError& error) {
      return error.message();
    } catch (const platform::DbError& error) {
      return QStringLiteral("database: ") + error.message();
    }
    return {};
  }

  QStringList columnsOf(const QString& table) {
    platform::DbQuery query(database());
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"))
        .bind(QStringLiteral("t"), table)
        .exec();
    QStringList names;
    while (query.next()) {
      names << query.text(0);
    }
    return names;
  }

  QString folder;
  platform::DbAlias alias;
};

TEST_F(ParadoxCopyTest, FieldNamesOfOtherApplicationsAreCopiedAsTheyAreOrRefusedNamingTheField) {
  struct Names {
    const char* name;
    QStringList fields;
    const char* refusedField; // null when the table is copied
  };
  const Names cases[] = {
      {"a blank and '#'", {"Customer #", "Area Code", "Species No"}, nullptr},
      {"dots, a colon and a dash", {"Cust. No.", "Time:Start", "Last-Name"}, nullptr},
      {"quotes", {"Say \"hi\"", "It's"}, nullptr},
      {"letters of the code page", {QString::fromUtf8("Größe"), QString::fromUtf8("Straße Nr")}, nullptr},
      {"a name in two letter cases", {"Name", "NAME"}, "NAME"},
      {"a control character", {"ID", "Tab\there"}, "Tab\there"},
  };
  for (const Names& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<Field> fields;
    QVariantList row;
    for (int i = 0; i < c.fields.size(); ++i) {
      fields.push_back({c.fields[i], paradox::Alpha, 8});
      row << QStringLiteral("v%1").arg(i);
    }
    paradoxtest::SaveTable(folder, "Other", WriteTable("Other", fields, {row}, TableOptions{.keyFields = 1}));
    const QString failure = copy();
    if (!c.refusedField) {
      ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
      EXPECT_EQ(columnsOf("Other"), c.fields);
      platform::DbQuery query(database());
      query.run(QStringLiteral("SELECT * FROM \"Other\""));
      ASSERT_TRUE(query.next());
      for (int i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ(query.text(i), QStringLiteral("v%1").arg(i));
      }
    } else {
      EXPECT_TRUE(failure.contains("Other.DB")) << failure.toStdString();
      EXPECT_TRUE(failure.contains(QStringLiteral("field '%1'").arg(QString::fromUtf8(c.refusedField))))
          << failure.toStdString();
      EXPECT_FALSE(failure.contains("name of the new database")) << failure.toStdString();
      EXPECT_TRUE(database().tables().isEmpty()) << database().tables().join(',').toStdString();
    }
    TearDown();
  }
}

TEST_F(ParadoxCopyTest, AFormattedMemoIsCopiedAsItsBytes) {
  const QByteArray rich = QByteArray("{\\rtf1 Fisch\x00\x1A}", 14) + QByteArray(300, '\x7F');
  const std::vector<Field> fields = {{"Species No", paradox::Long, 4}, {"Notes", paradox::FormattedMemo, 20}};
  paradoxtest::SaveTable(folder, "Biolife",
                         WriteTable("Biolife", fields, {{90020, rich}, {90030, QByteArray("\x00", 1)}},
                                    TableOptions{.keyFields = 1, .endAtLastRecord = true}));
  ASSERT_EQ(copy(), QString());
  platform::DbQuery query(database());
  query.run(QStringLiteral("SELECT typeof(\"Notes\"), \"Notes\" FROM \"Biolife\" ORDER BY \"Species No\""));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.text(0), "blob");
  EXPECT_EQ(query.value(1).toByteArray(), rich);
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(1).toByteArray(), QByteArray("\x00", 1));
}

TEST_F(ParadoxCopyTest, APlainMemoHoldingANulIsRefusedNamingTableFieldAndRecord) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 12}};
  paradoxtest::SaveTable(
      folder, "Animals",
      WriteTable("Animals", fields,
                 {{1, QStringLiteral("fine")}, {2, QByteArray("one\x00two", 7) + QByteArray(20, 'x')}}));
  const QString failure = copy();
  EXPECT_TRUE(failure.contains("Animals.DB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("'Notes'")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("record 2")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("NUL")) << failure.toStdString();
  EXPECT_TRUE(database().tables().isEmpty());
}

// Tables copied from Windows may sit in one folder in two letter cases; the database refuses the
// second, and the message names it.
TEST_F(ParadoxCopyTest, ADatabaseRefusalNamesTheTable) {
  const std::vector<Field> fields = {{"ID", paradox::Short, 2}};
  paradoxtest::SaveTable(folder, "Zoo", WriteTable("Zoo", fields, {{1}}));
  paradoxtest::SaveTable(folder, "ZOO", WriteTable("ZOO", fields, {{2}}));
  const QString failure = copy();
  EXPECT_TRUE(failure.startsWith("database: The table ")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("Zoo.DB") || failure.contains("ZOO.DB")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("cannot be copied")) << failure.toStdString();
  EXPECT_TRUE(database().tables().isEmpty());
}

// The whole upgrade's copy with the gym's folder holding another application's tables as their
// writers leave them.
TEST_F(ParadoxCopyTest, TheUpgradesCopyTakesAnotherApplicationsTablesAndNamesOneItCannotTake) {
  const QString gym = testsupport::folders().scratch + "/DB/Mixed";
  const QString target = testsupport::folders().scratch + "/DB/Mixed_24";
  QDir(gym).removeRecursively();
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  paradoxtest::SaveTable(gym, "Customer",
                         WriteTable("Customer",
                                    {{"Customer #", paradox::Long, 4}, {"Area Code", paradox::Alpha, 5}},
                                    {{1221, "0711"}}, TableOptions{.keyFields = 1}));
  // A memo file in other letter case than its table.
  const auto hercules = WriteTable("Hercules", {{"ID", paradox::Short, 2}, {"Notes", paradox::Memo, 12}},
                                   {{1, QString(100, u'h')}});
  for (const auto& [name, bytes] :
       {std::pair{"Hercules.DB", hercules.db}, std::pair{"HERCULES.MB", hercules.mb}}) {
    QFile file(gym + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  writeParadoxAlias("Mixed", gym);
  UpgradeLog log;
  QString error;
  ASSERT_TRUE(CopyDatabase("Mixed", target, "Mixed_24", log, error)) << error.toStdString();
  {
    const std::optional<platform::DbAlias> copied = platform::readAlias("Mixed_24");
    ASSERT_TRUE(copied.has_value());
    QSqlDatabase db = platform::openDatabase(*copied, {}, {}, platform::OpenMode::Existing, "mixed");
    platform::DbQuery query(db);
    query.run(QStringLiteral("SELECT \"Area Code\" FROM \"Customer\" WHERE \"Customer #\" = 1221"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.text(0), "0711");
    query.run(QStringLiteral("SELECT \"Notes\" FROM \"Hercules\""));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.text(0), QString(100, u'h'));
  }
  platform::closeDatabase("mixed");

  // One that cannot be taken stops the copy with its name, and nothing of the copy stays.
  paradoxtest::SaveTable(
      gym, "Zoo",
      WriteTable("Zoo", {{"Notes", paradox::Memo, 12}}, {{QByteArray("a\x00b", 3) + QByteArray(30, 'z')}}));
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  error.clear();
  EXPECT_FALSE(CopyDatabase("Mixed", target, "Mixed_25", log, error));
  EXPECT_TRUE(error.contains("Zoo.DB")) << error.toStdString();
  EXPECT_TRUE(error.contains("'Notes'")) << error.toStdString();
  EXPECT_FALSE(platform::readAlias("Mixed_25").has_value());
  EXPECT_FALSE(QFileInfo::exists(target + "/qeldb.sqlite"));
}

} // namespace
