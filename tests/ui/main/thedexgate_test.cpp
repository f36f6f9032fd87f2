// The THEDEX exchange behind the tree's exchange gate: what an import stores reaches the tree
// file by file, a failure's detail is shown, the export goes through.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "qeldbtree_support.h"
#include "support/test_env.h"
#include "ui/main/thedexgate.h"

namespace {

// Runs the THEDEX exchange from files on disk to the tree and back out to an export file. The
// fixture points THEDEX_Path at a scratch folder with the subfolders QEL, for imports, and THEORG,
// for exports, and installs the exchange behind the controller factory. A test loads the tree,
// writes numbered import files, then gets a controller from the factory, scans and imports. It
// then compares the tree's texts, the messages shown and the files left on disk. The helpers share
// the global THEDEX_Path, so SetUp must have run before they are used.
QByteArray ClientFile(const QByteArray& messageType, const QByteArray& clientLines) {
  return "[Message]\r\nMessageType=" + messageType + "\r\n[Client]\r\n" + clientLines;
}

class ThedexGateTest : public treetest::TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be asked for here;
    // otherwise the set-up would go on for a test that will not run.
    if (IsSkipped()) {
      return;
    }
    Settings::RestoreDefaults();
    // Set after the defaults are restored, so that this value is the one that stands when the
    // exchange is used.
    THEDEX_Path = QDir(testsupport::folders().scratch).filePath("exchange");
    ASSERT_TRUE(QDir().mkpath(THEDEX_Path + "/THEORG"));
    ASSERT_TRUE(QDir().mkpath(THEDEX_Path + "/QEL"));
    InstallThedexExchange();
  }
  void TearDown() override {
    // The factory outlives the fixture object, so it is emptied here to keep this exchange out of
    // later tests.
    SetExchangeControllerFactory({});
    TreeFixture::TearDown();
  }
  // The file is closed when the helper returns, which puts its bytes on disk before the import
  // reads them. A failed assertion leaves just this helper, not the test that called it.
  void putImportFile(const QString& name, const QByteArray& bytes) {
    QFile file(THEDEX_Path + "/QEL/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The browser's import: a controller from the gate, scan, import.
  bool importThroughTheGate() {
    // The checks are EXPECT because ASSERT can't be used in a function that returns a value. The
    // scan has to come before the import, which works on what the scan found.
    std::unique_ptr<ExchangeController> exchange = CreateExchangeController();
    EXPECT_NE(exchange, nullptr);
    EXPECT_TRUE(exchange->ScanImportFiles());
    return exchange->ImportFiles();
  }
};

// Covers both ways a file can reach the tree. Number 9 is unknown, so ClientCreate adds Roe Ann
// under the group "THEORG Import". Number 5 is already linked to PERSONAA, so ClientInfo renames
// Known Kim to Renamed Kim, who stays in Members.
TEST_P(ThedexGateTest, ImportedPersonsAndTheirGroupAppearInTheTree) {
  addGroup("GROUPAAA", "Members");
  addPerson("PERSONAA", "GROUPAAA", "Known", "Kim");
  // The link between a person and the exchange's number must exist before the import, so the table
  // and its row are made by hand here.
  exec("CREATE TABLE TH_Data (QEL_ID VARCHAR(8) NOT NULL PRIMARY KEY, TH_ID INTEGER, LAST_CLIENT_DATA TEXT)");
  exec("INSERT INTO TH_Data (QEL_ID, TH_ID, LAST_CLIENT_DATA) VALUES ('PERSONAA', 5, '')");
  // Loaded before the import, so the new texts below can only come from the import updating a tree
  // that is already filled.
  tree->LoadTree();
  putImportFile("01.tdx", ClientFile("ClientCreate", "CSenderInternalIdentification=9\r\nCLastName=Roe\r\n"
                                                     "CFirstName=Ann\r\n"));
  putImportFile("02.tdx", ClientFile("ClientInfo", "CSenderInternalIdentification=5\r\nCLastName=Renamed\r\n"
                                                   "CFirstName=Kim\r\n"));
  ASSERT_TRUE(importThroughTheGate());
  EXPECT_EQ(treeTexts(), (std::vector<QString>{"Members", "  Renamed Kim", "THEORG Import", "  Roe Ann"}));
  // The new person's ID is generated during the import, so it is looked up through the number 9
  // and then used to find the node.
  EXPECT_NE(tree->FindPersonNode(scalar("SELECT QEL_ID FROM TH_Data WHERE TH_ID = 9").toString()), nullptr);
  // The client data were shown, once per file.
  EXPECT_EQ(testsupport::messages().shown.size(), 2u);
}

// On PostgreSQL the server would refuse the value, on SQLite it would be stored: both stop at the
// file and name it and the field, and nothing of it is stored.
TEST_P(ThedexGateTest, AValueLongerThanItsColumnStopsAtItsFileAndNamesIt) {
  tree->LoadTree();
  putImportFile("01.tdx", ClientFile("ClientCreate", "CSenderInternalIdentification=9\r\nCLastName=Roe\r\n"));
  // The name of 61 letters is the one thing wrong with this file; its number and last name are of
  // the same kind as in the file before.
  putImportFile("02.tdx", ClientFile("ClientCreate", "CSenderInternalIdentification=10\r\nCLastName=Long\r\n"
                                                     "CFirstName=" +
                                                         QByteArray(61, 'F') + "\r\n"));
  EXPECT_FALSE(importThroughTheGate());
  // Roe stays because the first file was finished before the second one failed. The text ends in a
  // space because a node shows last name, space, first name, and this file gives no first name.
  EXPECT_EQ(treeTexts(), (std::vector<QString>{"THEORG Import", "  Roe "}));
  // The last message is taken because the file imported before the failure has shown its client
  // data in a message of its own.
  const platform::MessageRequest& last = testsupport::messages().shown.back();
  EXPECT_EQ(last.caption, LoadStr(10160));
  EXPECT_TRUE(last.text.contains("02.tdx")) << last.text.toStdString();
  EXPECT_TRUE(last.text.contains("CFirstName")) << last.text.toStdString();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Persons WHERE LastName = 'Long'").toInt(), 0);
  EXPECT_TRUE(QFile::exists(THEDEX_Path + "/QEL/02.tdx"));
}

TEST_P(ThedexGateTest, TheFilesBeforeAFailureAreInTheTreeAndTheFailureIsNamed) {
  tree->LoadTree();
  putImportFile("01.tdx", ClientFile("ClientCreate", "CSenderInternalIdentification=9\r\nCLastName=Roe\r\n"));
  // Read as day, month and year, 30022001 would be 30 February 2001, a day that doesn't exist. The
  // message must repeat the value as it was written, so the user can find it in the file.
  putImportFile("02.tdx", ClientFile("ClientCreate", "CSenderInternalIdentification=10\r\nCLastName=Bad\r\n"
                                                     "CBirthday=30022001\r\n"));
  EXPECT_FALSE(importThroughTheGate());
  EXPECT_EQ(treeTexts(), (std::vector<QString>{"THEORG Import", "  Roe "}));
  const platform::MessageRequest& last = testsupport::messages().shown.back();
  EXPECT_EQ(last.caption, LoadStr(10160));
  EXPECT_EQ(last.icon, platform::MsgIcon::Error);
  EXPECT_TRUE(last.text.contains("02.tdx")) << last.text.toStdString();
  EXPECT_TRUE(last.text.contains("30022001")) << last.text.toStdString();
  // A file that failed stays in the import folder, so it is still there for a later attempt.
  EXPECT_TRUE(QFile::exists(THEDEX_Path + "/QEL/02.tdx"));
}

TEST_P(ThedexGateTest, TheGateExportsAndReportsTheExchangeFolder) {
  std::unique_ptr<ExchangeController> exchange = CreateExchangeController();
  ASSERT_NE(exchange, nullptr);
  const QELDB::PersonInfo person{.ID = "PERSONAA", .FirstName = "Ann", .LastName = "Roe", .Sex = "F"};
  EXPECT_TRUE(exchange->ExportPerson(person, ExchangeController::ClientInfo));
  EXPECT_EQ(QDir(THEDEX_Path + "/THEORG").entryList(QDir::Files).size(), 1);

  // A second controller is made after the path is cleared, so the result doesn't depend on whether
  // the first one remembers the folder. An empty path must end in false and InvalidExchangePath,
  // not in a file written somewhere else.
  THEDEX_Path.clear();
  std::unique_ptr<ExchangeController> second = CreateExchangeController();
  EXPECT_FALSE(second->ExportPerson(person, ExchangeController::ClientInfo));
  EXPECT_EQ(second->LastError(), ExchangeController::InvalidExchangePath);
}

// The tests above are parameterized by database engine and run only through this line, once for
// each of the two engines.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(ThedexGateTest);

} // namespace
