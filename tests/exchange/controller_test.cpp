#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/config/settings.h"
#include "exchange_support.h"
#include "platform/db.h"

namespace {

using exchangetest::ExchangeFixture;
using namespace THEDEX;

class ExchangeControllerTest : public ExchangeFixture {
protected:
  bool hasIndex() {
    if (isPostgres()) {
      return count("pg_indexes", "indexname = 'th_id_index' AND tablename = 'th_data'") == 1;
    }
    return count("sqlite_master", "type = 'index' AND name = 'TH_ID_INDEX' AND tbl_name = 'TH_Data'") == 1;
  }
  QELDB::PersonInfo somePerson() {
    return {.ID = "PERSONAA", .GroupID = "GROUPAAA", .FirstName = "Ann", .LastName = "Roe", .Sex = "F"};
  }
};

TEST_P(ExchangeControllerTest, TheFirstControllerCreatesTheLinkTableWithItsIndexAndTheNextUsesIt) {
  ASSERT_FALSE(platform::findTable(db(), "TH_Data"));
  {
    THEDEX_ExchangeCtrl first(dm());
    EXPECT_TRUE(first.TablesReady());
    EXPECT_EQ(first.LastError(), TH_NoError);
  }
  ASSERT_TRUE(platform::findTable(db(), "TH_Data"));
  EXPECT_TRUE(hasIndex());
  exec("INSERT INTO TH_Data (QEL_ID, TH_ID, LAST_CLIENT_DATA) VALUES ('PERSONAA', 7, 'CLastName=Roe\r\n')");
  THEDEX_ExchangeCtrl second(dm());
  EXPECT_TRUE(second.TablesReady());
  EXPECT_EQ(count("TH_Data"), 1);
  EXPECT_TRUE(hasIndex());
}

TEST_P(ExchangeControllerTest, TheLinkTableKeepsOneRowPerPerson) {
  THEDEX_ExchangeCtrl controller(dm());
  exec("INSERT INTO TH_Data (QEL_ID, TH_ID) VALUES ('PERSONAA', 7)");
  EXPECT_THROW(exec("INSERT INTO TH_Data (QEL_ID, TH_ID) VALUES ('PERSONAA', 8)"), std::exception);
}

TEST_P(ExchangeControllerTest, ADatabaseWithoutGroupsGetsNoLinkTable) {
  exec("DROP TABLE Groups");
  THEDEX_ExchangeCtrl controller(dm());
  EXPECT_FALSE(controller.TablesReady());
  EXPECT_EQ(controller.LastError(), TH_NoPersonTables);
  EXPECT_FALSE(platform::findTable(db(), "TH_Data"));
  // The operations retry the set-up and fail with its code.
  const QELDB::PersonInfo person = somePerson();
  EXPECT_FALSE(controller.ExportPerson(&person, ClientInfo));
  EXPECT_EQ(controller.LastError(), TH_NoPersonTables);
  EXPECT_FALSE(controller.ImportFiles());
  EXPECT_EQ(controller.LastError(), TH_NoPersonTables);
}

TEST_P(ExchangeControllerTest, ALinkTableThatCannotBeReadFailsTheSetUp) {
  exec("CREATE TABLE TH_Data (Something INTEGER)");
  THEDEX_ExchangeCtrl controller(dm());
  EXPECT_FALSE(controller.TablesReady());
  EXPECT_EQ(controller.LastError(), TH_OpenTableFailed);
}

TEST_P(ExchangeControllerTest, WithoutAConnectedDatabaseThereIsNoTableList) {
  platform::closeDatabase();
  THEDEX_ExchangeCtrl controller(dm());
  EXPECT_FALSE(controller.TablesReady());
  EXPECT_EQ(controller.LastError(), TH_NoTableList);
}

struct FolderCase {
  const char* name;
  std::function<void(const QString& base)> prepare; // the exchange folder is `base`
  bool usable;
  int code;
};

TEST_P(ExchangeControllerTest, FolderChecksOfScanAndExport) {
  const FolderCase cases[] = {
      {"empty exchange path", [](const QString&) { THEDEX_Path.clear(); }, false, TH_BadExchangePath},
      {"missing exchange folder", [](const QString& base) { THEDEX_Path = base + "/missing"; }, false,
       TH_BadExchangePath},
      {"exchange path names a file",
       [](const QString& base) {
         QFile file(base + "/file");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         THEDEX_Path = base + "/file";
       },
       false, TH_BadExchangePath},
      {"no THEORG folder",
       [](const QString& base) {
         QDir().mkpath(base + "/noexport");
         THEDEX_Path = base + "/noexport";
       },
       false, TH_NoTheorgFolder},
      {"import folder blocked by a file",
       [](const QString& base) {
         QDir().mkpath(base + "/blocked/THEORG");
         QFile file(base + "/blocked/QEL");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         THEDEX_Path = base + "/blocked";
       },
       false, TH_BadExchangePath},
      {"THEORG without QEL", [](const QString& base) { THEDEX_Path = base; }, true, TH_NoError},
  };
  const QString base = exchangeFolder();
  for (const FolderCase& c : cases) {
    THEDEX_Path = base;
    c.prepare(base);
    {
      THEDEX_ExchangeCtrl controller(dm());
      EXPECT_EQ(controller.ScanImportFiles(), c.usable) << c.name;
      EXPECT_EQ(controller.LastError(), c.code) << c.name;
    }
    {
      THEDEX_ExchangeCtrl controller(dm());
      const QELDB::PersonInfo person = somePerson();
      EXPECT_EQ(controller.ExportPerson(&person, ClientInfo), c.usable) << c.name;
      EXPECT_EQ(controller.LastError(), c.code) << c.name;
    }
    EXPECT_EQ(QFileInfo(THEDEX_Path + "/QEL").isDir(), c.usable) << c.name;
  }
  EXPECT_FALSE(QFileInfo::exists(base + "/missing")) << "the exchange folder itself is never made";
  EXPECT_FALSE(QFileInfo::exists(base + "/noexport/THEORG")) << "the export folder is never made";
}

TEST_P(ExchangeControllerTest, TheScanListsTdxFilesByNameAndNothingElse) {
  putImportFile("b.tdx", "x");
  putImportFile("A.TDX", "x");
  putImportFile(".hidden.tdx", "x");
  putImportFile("notes.txt", "x");
  putImportFile("c.tdx.part", "x");
  ASSERT_TRUE(QDir().mkpath(importFolder() + "/folder.tdx"));
  THEDEX_ExchangeCtrl controller(dm());
  ASSERT_TRUE(controller.ScanImportFiles());
  EXPECT_EQ(controller.ImportFileList(), (QStringList{".hidden.tdx", "A.TDX", "b.tdx"}));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(ExchangeControllerTest);

} // namespace
