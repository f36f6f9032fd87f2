/*
 * Checks how files in the import folder become persons, groups and TH_Data rows, and what remains
 * when a file is refused. A test writes its files, scans and imports through runImport, and then
 * looks at the database, the files left, the saved error and what the listener recorded. Files are
 * handled in name order: a finished one leaves the folder, and the first refused one ends the run,
 * so it and those behind it stay. Tests about a client that is already known run a first import
 * through importKnownClient.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/qeldberror.h"
#include "exchange_support.h"
#include "support/test_env.h"

namespace {

using exchangetest::ClientMessage;
using exchangetest::ExchangeFixture;
using exchangetest::RawFile;
using exchangetest::RecordingListener;
using namespace THEDEX;

class ThedexImportTest : public ExchangeFixture {
public: // the case table's checks read the fixture
  // Scans and imports with a fresh controller, as the browser's action does.
  bool runImport() {
    // The controller ends with this function, so its error is copied into the fixture first. The
    // result of the import is returned without a check, because many tests expect false.
    THEDEX_ExchangeCtrl controller(dm(), &listener);
    EXPECT_TRUE(controller.ScanImportFiles());
    const bool result = controller.ImportFiles();
    lastError = controller.LastError();
    lastErrorText = controller.LastErrorText();
    return result;
  }
  // Looks for the default group name; a test that changes THEDEX_ImportNewPersonGroup has to find
  // its group in another way.
  QString importGroup() { return groupIdNamed("THEORG Import"); }
  // The ID comes from the link row and not from Persons, so it does not prove that the person
  // still exists.
  QString personOfClient(int clientNumber) {
    return scalar("SELECT QEL_ID FROM TH_Data WHERE TH_ID = :N", {{"N", clientNumber}}).toString();
  }
  // A client known from an earlier import: its person and row exist.
  QString importKnownClient(int clientNumber, const QByteArray& lastName) {
    // Goes through a real import, so the person, the link row and the stored record agree with
    // each other as they would in use.
    putImportFile("known.tdx", ClientMessage("ClientCreate", {"CSenderInternalIdentification=" +
                                                                  QByteArray::number(clientNumber),
                                                              "CLastName=" + lastName, "CFirstName=Kim",
                                                              "CSex=W", "CBirthday=01021980", "CTown=Linz"}));
    EXPECT_TRUE(runImport());
    // Forgets the events of this first import, so that a test counts only those of its own files.
    listener = {};
    return personOfClient(clientNumber);
  }

  RecordingListener listener;
  int lastError = -1;
  QString lastErrorText;
};

// One run of the import: the files put in, the result and error code expected, the names that must
// remain, and further checks. An empty filesLeft demands that the folder is empty afterwards.
struct ImportCase {
  const char* name;
  std::vector<std::pair<const char*, QByteArray>> files;
  bool result;
  int code;
  QStringList filesLeft;
  // The table's lambdas capture nothing, so they get the fixture as an argument. An ASSERT that
  // fails inside one leaves only the lambda, and the loop goes on with the next case.
  std::function<void(ThedexImportTest&)> check;
};

QByteArray Number(int n) { return "CSenderInternalIdentification=" + QByteArray::number(n); }

TEST_P(ThedexImportTest, ImportCases) {
  const ImportCase cases[] = {
      {"a new client becomes a person of the import group",
       {{"01.tdx",
         ClientMessage("ClientCreate",
                       {Number(11), "CExternalIdentification=IGNOREDX", "CLastName=Roe", "CFirstName=Ann",
                        "CBirthday=15031970", "CSex=W", "CStreet=Main 1", "CZip=4020", "CTown=Linz",
                        "CTelephone=0732 1", "CCountry=Austria", "UserDefined=x=y"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // The link row leads from the client number to the person's ID, which has eight
         // characters.
         const QString id = t.personOfClient(11);
         ASSERT_EQ(id.size(), 8);
         const QELDB::PersonInfo person = t.readPerson(id);
         EXPECT_EQ(person.GroupID, t.importGroup());
         EXPECT_EQ(person.LastName, "Roe");
         EXPECT_EQ(person.FirstName, "Ann");
         EXPECT_EQ(person.StreetAddress, "Main 1");
         EXPECT_EQ(person.PostCode, "4020");
         EXPECT_EQ(person.Town, "Linz");
         EXPECT_EQ(person.Phone, "0732 1");
         // THEDEX writes "W" for a woman, and the database holds "F".
         EXPECT_EQ(person.Sex, "F");
         EXPECT_EQ(platform::toQDate(person.DateOfBirth), QDate(1970, 3, 15));
         // The message carries neither weight nor height, so a new person starts with these two
         // values.
         EXPECT_EQ(person.Weight, 70000);
         EXPECT_EQ(person.Height, 170);
         // CCountry is not taken over into the person, but it stays in the stored record below,
         // from which a later export can repeat it.
         EXPECT_EQ(person.Country, "");
         // The record keeps the client lines in their order, including keys that no person field
         // takes. Only the first "=" separates key and value, so "UserDefined=x=y" survives whole.
         EXPECT_EQ(t.storedClientData(11),
                   "CSenderInternalIdentification=11\r\nCExternalIdentification=IGNOREDX\r\nCLastName=Roe\r\n"
                   "CFirstName=Ann\r\nCBirthday=15031970\r\nCSex=W\r\nCStreet=Main 1\r\nCZip=4020\r\n"
                   "CTown=Linz\r\nCTelephone=0732 1\r\nCCountry=Austria\r\nUserDefined=x=y\r\n");
         // ASSERT and not EXPECT, because the next lines index into the list.
         ASSERT_EQ(t.listener.persons.size(), 1u);
         EXPECT_EQ(t.listener.persons[0].PersonID, id);
         EXPECT_EQ(t.listener.persons[0].GroupID, t.importGroup());
         EXPECT_EQ(t.listener.persons[0].LastName, "Roe");
         EXPECT_TRUE(t.listener.persons[0].IsNew);
         ASSERT_EQ(t.listener.groups.size(), 1u);
         EXPECT_EQ(t.listener.groups[0].Name, "THEORG Import");
         EXPECT_EQ(t.listener.groups[0].AdditionalInfo, LoadStr(10215));
         ASSERT_EQ(t.listener.shown.size(), 1u);
         EXPECT_EQ(t.listener.shown[0].first(), "CSenderInternalIdentification=11");
       }},
      {"two files for one new client: the first creates, the second updates",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(12), "CLastName=First", "CFirstName=Jo"})},
        {"02.tdx",
         ClientMessage("ClientChange", {Number(12), "CLastName=Second", "CFirstName=Jo"}, "ClientNewData")}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // The second file finds the row that the first one made in the same run, so there is
         // still one row and one person.
         EXPECT_EQ(t.count("TH_Data"), 1);
         EXPECT_EQ(t.count("Persons"), 1);
         // A ClientChange carries its new lines in ClientNewData, and "Second" comes from there.
         EXPECT_EQ(t.readPerson(t.personOfClient(12)).LastName, "Second");
         EXPECT_EQ(t.storedClientData(12),
                   "CSenderInternalIdentification=12\r\nCLastName=Second\r\nCFirstName=Jo\r\n");
         ASSERT_EQ(t.listener.persons.size(), 2u);
         EXPECT_TRUE(t.listener.persons[0].IsNew);
         EXPECT_FALSE(t.listener.persons[1].IsNew);
         EXPECT_EQ(t.listener.persons[1].LastName, "Second");
       }},
      {"ClientChange for an unknown client creates the person from ClientNewData",
       {{"01.tdx", RawFile({{"Message", {"MessageType=ClientChange"}},
                            {"Client", {Number(13), "CLastName=Old"}},
                            {"ClientNewData", {Number(13), "CLastName=New"}}})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) { EXPECT_EQ(t.readPerson(t.personOfClient(13)).LastName, "New"); }},
      {"ClientDelete for an unknown client changes nothing and the file goes",
       {{"01.tdx", ClientMessage("ClientDelete", {Number(14), "CLastName=Gone"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // With no person to update, a delete makes neither a person nor a link row, and still
         // counts as success.
         EXPECT_EQ(t.count("TH_Data"), 0);
         EXPECT_EQ(t.count("Persons"), 0);
         EXPECT_TRUE(t.listener.persons.empty());
       }},
      {"a non-numeric client number stops the import at that file",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(15), "CLastName=Before"})},
        {"02.tdx", ClientMessage("ClientCreate", {"CSenderInternalIdentification=abc", "CLastName=Bad"})},
        {"03.tdx", ClientMessage("ClientCreate", {Number(16), "CLastName=After"})}},
       false,
       TH_NoClientNumber,
       {"02.tdx", "03.tdx"},
       [](ThedexImportTest& t) {
         // The client of 01.tdx stays although the run failed later: files are stored one by one,
         // not as a whole batch.
         EXPECT_EQ(t.count("Persons"), 1);
         EXPECT_EQ(t.readPerson(t.personOfClient(15)).LastName, "Before");
       }},
      {"a file without message type stops the import",
       {{"01.tdx", RawFile({{"Client", {Number(17), "CLastName=NoType"}}})}},
       false,
       TH_NoClientNumber,
       {"01.tdx"},
       [](ThedexImportTest& t) { EXPECT_EQ(t.count("Persons"), 0); }},
      {"an impossible birth date stops the import at that file, which stays",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(18), "CLastName=Good", "CBirthday=01012000"})},
        {"02.tdx", ClientMessage("ClientCreate", {Number(19), "CLastName=Bad", "CBirthday=31022000"})}},
       false,
       TH_BadClientData,
       {"02.tdx"},
       [](ThedexImportTest& t) {
         // 31022000 has the right form but names 31 February, so checking for eight digits would
         // not be enough.
         EXPECT_EQ(t.count("Persons"), 1);
         EXPECT_EQ(t.count("TH_Data", "TH_ID = 19"), 0);
         // The error names the file and the value, so that a user can find what to correct.
         EXPECT_TRUE(t.lastErrorText.contains("02.tdx"));
         EXPECT_TRUE(t.lastErrorText.contains("31022000"));
       }},
      {"a value longer than its column stops the import at that file on every engine",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(28), "CLastName=" + QByteArray(60, 'L'),
                                                  "CStreet=" + QByteArray(120, 'S')})},
        {"02.tdx", ClientMessage("ClientCreate", {Number(29), "CLastName=" + QByteArray(61, 'L')})},
        {"03.tdx", ClientMessage("ClientCreate", {Number(30), "CLastName=After"})}},
       false,
       TH_BadClientData,
       {"02.tdx", "03.tdx"},
       [](ThedexImportTest& t) {
         // Values as wide as their columns are stored whole.
         const QELDB::PersonInfo person = t.readPerson(t.personOfClient(28));
         // The limits are 60 characters for the name and 120 for the street, and 61 in the second
         // file is one too many. SQLite does not enforce declared column lengths while PostgreSQL
         // does, so the import has to check them itself to act alike on both.
         EXPECT_EQ(person.LastName, QString(60, u'L'));
         EXPECT_EQ(person.StreetAddress, QString(120, u'S'));
         EXPECT_EQ(t.count("Persons"), 1);
         EXPECT_EQ(t.count("TH_Data", "TH_ID = 29"), 0);
         EXPECT_TRUE(t.lastErrorText.contains("02.tdx")) << t.lastErrorText.toStdString();
         EXPECT_TRUE(t.lastErrorText.contains("CLastName")) << t.lastErrorText.toStdString();
         // A refused file is not shown as client data.
         EXPECT_EQ(t.listener.shown.size(), 1u);
       }},
      {"characters count, not their bytes",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(31), "CTown=" + QByteArray(60, '\xE4'),
                                                  "CZip=" + QByteArray(21, '1')})}},
       false,
       TH_BadClientData,
       {"01.tdx"},
       [](ThedexImportTest& t) {
         // The town is 60 characters long but takes 120 bytes in UTF-8, and that is no reason to
         // refuse it. The file stops at CZip, whose 21 characters are too many.
         EXPECT_EQ(t.count("Persons"), 0);
         EXPECT_TRUE(t.lastErrorText.contains("CZip")) << t.lastErrorText.toStdString();
       }},
      {"a malformed birth date stops the import",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(20), "CLastName=Bad", "CBirthday=15.3.70"})}},
       false,
       TH_BadClientData,
       {"01.tdx"},
       [](ThedexImportTest& t) { EXPECT_EQ(t.count("Persons"), 0); }},
      {"a carriage return inside a value stops the import",
       {{"01.tdx",
         ClientMessage("ClientCreate", {Number(27), "CLastName=Roe\rCSenderInternalIdentification=1"})}},
       false,
       TH_BadClientData,
       {"01.tdx"},
       [](ThedexImportTest& t) { EXPECT_EQ(t.count("Persons"), 0); }},
      {"an empty birth date is unknown",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(21), "CLastName=NoDate", "CBirthday="})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) { EXPECT_EQ(t.readPerson(t.personOfClient(21)).DateOfBirth, 0); }},
      {"a Windows-1252 umlaut arrives as itself",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(22), "CLastName=J\xE4ger", "CTown=\x80-Stadt"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the
         // town tells the two encodings apart; the umlaut has the same byte in both.
         const QELDB::PersonInfo person = t.readPerson(t.personOfClient(22));
         EXPECT_EQ(person.LastName, QString::fromUtf8("J\u00e4ger"));
         EXPECT_EQ(person.Town, QString::fromUtf8("\u20ac-Stadt"));
       }},
      {"only \"W\" is a woman",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(23), "CLastName=Lower", "CSex=w"})},
        {"02.tdx", ClientMessage("ClientCreate", {Number(24), "CLastName=Upper", "CSex=W"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // The comparison heeds letter case: "w" is stored as "M" just like a missing value would
         // not be "W".
         EXPECT_EQ(t.readPerson(t.personOfClient(23)).Sex, "M");
         EXPECT_EQ(t.readPerson(t.personOfClient(24)).Sex, "F");
       }},
      {"the first line of a repeated key counts",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(25), "CLastName=First", "clastname=Second"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) { EXPECT_EQ(t.readPerson(t.personOfClient(25)).LastName, "First"); }},
      {"a file written with LF, blanks, comments and names in other letter case",
       {{"01.tdx",
         RawFile({{"THEDEX", {"ThedexVersionNumber=1.6"}},
                  {"message", {"; written by hand", "messagetype = ClientCreate"}},
                  {"CLIENT", {"csenderinternalidentification = 26", "clastname= Loose ", "CFIRSTNAME=Al"}}},
                 "\n")}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // Section names and keys match in any letter case, the comment line is skipped, and
         // blanks around the key and value are cut off, so " Loose " becomes "Loose".
         const QELDB::PersonInfo person = t.readPerson(t.personOfClient(26));
         EXPECT_EQ(person.LastName, "Loose");
         EXPECT_EQ(person.FirstName, "Al");
       }},
      // Files from other writers: an editor's UTF-8 with its byte-order mark, UTF-16, old Macintosh line ends.
      {"a UTF-8 file with a byte-order mark is read as UTF-8",
       {{"01.tdx", "\xEF\xBB\xBF" + ClientMessage("ClientCreate", {Number(41), "CLastName=Gr\xC3\xB6\xC3\x9F" "er",
                                                                   "CFirstName=J\xC3\xBCrgen", "CTown=\xE2\x82\xAC-Stadt"})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // The mark decides the encoding, even though ClientMessage also writes
         // "MessageCodePageInformation=ANSI" into this file. Read as Windows-1252, the two bytes
         // of each umlaut would become two characters. The literal is split before "er" because
         // "e" would otherwise count as a digit of the hex escape.
         const QELDB::PersonInfo person = t.readPerson(t.personOfClient(41));
         EXPECT_EQ(person.LastName, QString::fromUtf8("Größer"));
         EXPECT_EQ(person.FirstName, QString::fromUtf8("Jürgen"));
         EXPECT_EQ(person.Town, QString::fromUtf8("€-Stadt"));
         EXPECT_EQ(t.storedClientData(41), QString::fromUtf8("CSenderInternalIdentification=41\r\nCLastName=Größer\r\n"
                                                             "CFirstName=Jürgen\r\nCTown=€-Stadt\r\n"));
       }},
      {"the byte-order mark directly before [Message]",
       {{"01.tdx", "\xEF\xBB\xBF" + RawFile({{"Message", {"MessageType=ClientCreate"}},
                                              {"Client", {Number(42), "CLastName=M\xC3\xBCller"}}})}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // Here the mark stands before the section that holds the message type. If it stayed in
         // the text, the line would not begin with "[", and the type would be lost; before
         // [Thedex] such a loss could go unnoticed.
         EXPECT_EQ(t.readPerson(t.personOfClient(42)).LastName, QString::fromUtf8("Müller"));
       }},
      {"a UTF-8 mark before text that is no UTF-8 stops the import at that file, which stays",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(43), "CLastName=Before"})},
        {"02.tdx", "\xEF\xBB\xBF" + ClientMessage("ClientCreate", {Number(44), "CLastName=J\xE4ger"})}},
       false,
       TH_BadClientData,
       {"02.tdx"},
       [](ThedexImportTest& t) {
         // Byte 0xE4 opens a three-byte sequence in UTF-8, and the "g" behind it cannot continue
         // one. The import has to refuse the file and not fall back to Windows-1252.
         EXPECT_EQ(t.count("Persons"), 1);
         EXPECT_TRUE(t.lastErrorText.contains("02.tdx")) << t.lastErrorText.toStdString();
         EXPECT_TRUE(t.lastErrorText.contains("UTF-8")) << t.lastErrorText.toStdString();
       }},
      {"a UTF-16 file stops the import at that file, which stays as it was",
       {{"01.tdx", [] {
           // utf16() gives the units in the machine's own byte order, which fits the mark FF FE on
           // little-endian machines. size() counts units of two bytes, hence the doubling.
           const QString text = QString::fromLatin1(ClientMessage("ClientCreate", {Number(45), "CLastName=Wide"}));
           QByteArray bytes("\xFF\xFE");
           bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
           return bytes;
         }()},
        {"02.tdx", ClientMessage("ClientCreate", {Number(46), "CLastName=After"})}},
       false,
       TH_BadClientData,
       {"01.tdx", "02.tdx"},
       [](ThedexImportTest& t) {
         // The first file is the refused one, so the valid second file is not reached either.
         EXPECT_EQ(t.count("Persons"), 0);
         EXPECT_TRUE(t.lastErrorText.contains("01.tdx")) << t.lastErrorText.toStdString();
         EXPECT_TRUE(t.lastErrorText.contains("UTF-16")) << t.lastErrorText.toStdString();
         // The length 5 is given because the literal contains a zero byte, at which a plain C
         // string would end.
         EXPECT_TRUE(t.readFile(t.importFolder() + "/01.tdx").startsWith(QByteArrayView("\xFF\xFE[\0T", 5)));
       }},
      {"a byte-order mark inside the file stops the import",
       {{"01.tdx", ClientMessage("ClientCreate", {Number(47), "CLastName=Joined"})
                       .replace("[Client]", "\xEF\xBB\xBF[Client]")}},
       false,
       TH_BadClientData,
       {"01.tdx"},
       [](ThedexImportTest& t) {
         EXPECT_EQ(t.count("Persons"), 0);
         EXPECT_TRUE(t.lastErrorText.contains("01.tdx")) << t.lastErrorText.toStdString();
         EXPECT_TRUE(t.lastErrorText.contains("line 14")) << t.lastErrorText.toStdString();
       }},
      {"a file whose lines end with CR alone",
       {{"01.tdx",
         RawFile({{"Thedex", {"ThedexVersionNumber=1.6"}},
                  {"Message", {"MessageType=ClientCreate"}},
                  {"Client", {Number(48), "CLastName=Mac", "CFirstName=Classic", "CBirthday=24011984"}}},
                 "\r")}},
       true,
       TH_NoError,
       {},
       [](ThedexImportTest& t) {
         // CR counts as a line end here because the file has no other. In a file with CRLF line
         // ends, a lone CR inside a value stops the import instead, as the case for client 27
         // shows.
         const QELDB::PersonInfo person = t.readPerson(t.personOfClient(48));
         EXPECT_EQ(person.LastName, "Mac");
         EXPECT_EQ(person.FirstName, "Classic");
         EXPECT_EQ(platform::toQDate(person.DateOfBirth), QDate(1984, 1, 24));
         // The stored record has CRLF line ends whatever the file used.
         EXPECT_EQ(t.storedClientData(48),
                   "CSenderInternalIdentification=48\r\nCLastName=Mac\r\nCFirstName=Classic\r\nCBirthday=24011984\r\n");
       }},
  };
  for (const ImportCase& c : cases) {
    // Adds the case's name to each failure below, also to those inside check, which could
    // otherwise not be told apart.
    SCOPED_TRACE(c.name);
    // All cases share one database and one folder. Without this clearing, the counts would include
    // earlier rows, and a file refused in one case would be imported again in the next.
    exec("DELETE FROM Persons");
    exec("DELETE FROM Groups");
    // TH_Data is made by the controller and not by the fixture, so it may not exist yet before the
    // first case, and a DELETE would fail.
    if (platform::findTable(db(), "TH_Data")) {
      exec("DELETE FROM TH_Data");
    }
    // Removes the folder itself too; putImportFile makes it again.
    QDir(importFolder()).removeRecursively();
    listener = {};
    for (const auto& [name, bytes] : c.files) {
      putImportFile(QLatin1String(name), bytes);
    }
    EXPECT_EQ(runImport(), c.result);
    EXPECT_EQ(lastError, c.code);
    // Compared before check runs, so the list shows the folder as the import left it.
    EXPECT_EQ(importFiles(), c.filesLeft);
    c.check(*this);
  }
}

TEST_P(ThedexImportTest, TheClientDataAreShownAsPlainLinesBeforeTheyAreStored) {
  putImportFile("01.tdx", ClientMessage("ClientCreate", {Number(30), "CLastName=<b>Roe</b>"}));
  // Without a listener the lines go to a message box, which the test support records in place of
  // showing it.
  THEDEX_ExchangeCtrl controller(dm()); // no listener: the default box
  ASSERT_TRUE(controller.ScanImportFiles());
  ASSERT_TRUE(controller.ImportFiles());
  ASSERT_EQ(testsupport::messages().shown.size(), 1u);
  const platform::MessageRequest& box = testsupport::messages().shown[0];
  // The lines are joined with LF, and the markup in the name has to arrive letter for letter, not
  // turned into bold text or escaped.
  EXPECT_EQ(box.text, "CSenderInternalIdentification=30\nCLastName=<b>Roe</b>");
  EXPECT_EQ(box.icon, platform::MsgIcon::None);
  EXPECT_EQ(box.buttons, platform::MbOk);
  EXPECT_EQ(box.caption, platform::applicationTitle());
}

TEST_P(ThedexImportTest, AGroupWhoseNameDiffersOnlyInLetterCaseIsNotTheImportGroup) {
  // A lookup that ignores letter case would put the new person into this group.
  dm().InsertGroup({.ID = "LOWERCAS", .Name = "theorg import"});
  putImportFile("01.tdx", ClientMessage("ClientCreate", {Number(31), "CLastName=Roe"}));
  ASSERT_TRUE(runImport());
  const QString group = importGroup();
  EXPECT_NE(group, "LOWERCAS");
  EXPECT_EQ(readPerson(personOfClient(31)).GroupID, group);
  EXPECT_EQ(count("Groups"), 2);
  // The listener hears of the group the import made, not of the similar one that was there.
  ASSERT_EQ(listener.groups.size(), 1u);
  EXPECT_EQ(listener.groups[0].ID, group);
}

TEST_P(ThedexImportTest, AnExistingImportGroupIsUsedAndTheSettingNamesIt) {
  // The setting is changed before the run, and the group is looked up by that name, not by the
  // default one.
  THEDEX_ImportNewPersonGroup = "From THEORG";
  dm().InsertGroup({.ID = "IMPORTED", .Name = "From THEORG"});
  putImportFile("01.tdx", ClientMessage("ClientCreate", {Number(32), "CLastName=Roe"}));
  ASSERT_TRUE(runImport());
  EXPECT_EQ(readPerson(personOfClient(32)).GroupID, "IMPORTED");
  // Only a group that the import makes itself is reported.
  EXPECT_TRUE(listener.groups.empty());
  EXPECT_EQ(count("Groups"), 1);
}

TEST_P(ThedexImportTest, TheImportGroupIsMadeBeforeTheFirstFileIsRead) {
  // The client number is no number, so the file is refused, but the group made before it stays: it
  // is not undone along with the file.
  putImportFile("01.tdx", ClientMessage("ClientCreate", {"CSenderInternalIdentification=x"}));
  EXPECT_FALSE(runImport());
  EXPECT_EQ(lastError, TH_NoClientNumber);
  EXPECT_FALSE(importGroup().isEmpty());
}

TEST_P(ThedexImportTest, AKnownClientUpdatesItsPersonWhereverItIsAndKeepsWhatTheClientDoesNotCarry) {
  const QString id = importKnownClient(40, "Old");
  dm().InsertGroup({.ID = "MOVEDTOO", .Name = "Elsewhere"});
  // The whole record is read, changed and written back, so the fields not named here keep their
  // values. The group, the e-mail address and the weight then differ from what an import would
  // set.
  QELDB::PersonInfo person = readPerson(id);
  person.GroupID = "MOVEDTOO";
  person.Email = "kim@example.org";
  person.Weight = 64000;
  dm().UpdatePerson(person);

  putImportFile("02.tdx", ClientMessage("ClientInfo", {Number(40), "CLastName=New"}));
  ASSERT_TRUE(runImport());
  const QELDB::PersonInfo updated = readPerson(id);
  EXPECT_EQ(updated.LastName, "New");
  // The first import stored "Kim". A field that THEDEX has a key for follows the message even when
  // the key is missing, while the e-mail address and the weight, which the import does not take
  // from it, stay as they were.
  EXPECT_EQ(updated.FirstName, "") << "a key the file lacks empties the field";
  EXPECT_EQ(updated.GroupID, "MOVEDTOO");
  EXPECT_EQ(updated.Email, "kim@example.org");
  EXPECT_EQ(updated.Weight, 64000);
  EXPECT_EQ(storedClientData(40), "CSenderInternalIdentification=40\r\nCLastName=New\r\n")
      << "the new record replaces the longer stored one whole";
  ASSERT_EQ(listener.persons.size(), 1u);
  EXPECT_FALSE(listener.persons[0].IsNew);
  // The listener gets the person's present group, not the import group.
  EXPECT_EQ(listener.persons[0].GroupID, "MOVEDTOO");
}

TEST_P(ThedexImportTest, ClientDeleteForAKnownClientUpdatesThePersonAndRemovesNobody) {
  const QString id = importKnownClient(41, "Kept");
  putImportFile("02.tdx", ClientMessage("ClientDelete", {Number(41), "CLastName=Deleted", "CFirstName=Kim"}));
  ASSERT_TRUE(runImport());
  // For a known client a delete works like any other update: the new name is stored, and the
  // person stays.
  EXPECT_EQ(readPerson(id).LastName, "Deleted");
  EXPECT_EQ(count("Persons"), 1);
  EXPECT_TRUE(importFiles().isEmpty());
}

TEST_P(ThedexImportTest, AClientWhosePersonWasRemovedComesBackUnderItsStoredID) {
  const QString id = importKnownClient(42, "Removed");
  // A second group that the returning person could land in by mistake; it has to go to the import
  // group.
  dm().InsertGroup({.ID = "OTHERGRP", .Name = "Other"});
  // Deletes the person but leaves the link row, which still maps client 42 to the old ID.
  dm().DeletePerson(id);
  putImportFile("02.tdx", ClientMessage("ClientChange", {Number(42), "CLastName=Back"}, "ClientNewData"));
  putImportFile("03.tdx", ClientMessage("ClientCreate", {Number(43), "CLastName=Behind"}));
  ASSERT_TRUE(runImport());
  const QELDB::PersonInfo person = readPerson(id);
  EXPECT_EQ(person.LastName, "Back");
  EXPECT_EQ(person.GroupID, importGroup());
  // The old link row is used again; a second one for the same client would make the lookup by
  // number ambiguous.
  EXPECT_EQ(count("TH_Data", "TH_ID = 42"), 1);
  EXPECT_EQ(readPerson(personOfClient(43)).LastName, "Behind") << "the file behind it is not blocked";
  ASSERT_EQ(listener.persons.size(), 2u);
  // IsNew speaks of the person and not of the client: the link row was known, but the person had
  // to be made again.
  EXPECT_TRUE(listener.persons[0].IsNew);
  EXPECT_EQ(listener.persons[0].PersonID, id);
}

TEST_P(ThedexImportTest, ClientDeleteForAClientWhosePersonWasRemovedMakesNoPerson) {
  const QString id = importKnownClient(44, "Removed");
  dm().DeletePerson(id);
  putImportFile("02.tdx", ClientMessage("ClientDelete", {Number(44), "CLastName=Deleted"}));
  ASSERT_TRUE(runImport());
  EXPECT_EQ(count("Persons"), 0);
  // The link row takes the new record even though no person is made for it.
  EXPECT_EQ(storedClientData(44), "CSenderInternalIdentification=44\r\nCLastName=Deleted\r\n");
  EXPECT_TRUE(listener.persons.empty());
}

TEST_P(ThedexImportTest, AClientRecognisedByItsNumberOnly) {
  const QString id = importKnownClient(45, "Known");
  // The file offers the known person's own ID and last name, but client number 46 is new. Neither
  // of the other two may link it to the existing person.
  putImportFile("02.tdx",
                ClientMessage("ClientCreate",
                              {Number(46), "CExternalIdentification=" + id.toLatin1(), "CLastName=Known"}));
  ASSERT_TRUE(runImport());
  EXPECT_EQ(count("Persons"), 2);
  EXPECT_NE(personOfClient(46), id);
}

// A database that refuses a person after the link row was written: the row and the person
// are one unit of work, and the file waits for the next import.
TEST_P(ThedexImportTest, AFailureAfterTheLinkRowLeavesNoRowNoPersonAndTheFile) {
  // PostgreSQL triggers call a function, so one is made first; in SQLite the statement stands in
  // the trigger itself. Both refuse an INSERT into Persons and leave the other tables alone.
  if (isPostgres()) {
    exec("CREATE FUNCTION refuse_person() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'person refused'; END "
         "$$ "
         "LANGUAGE plpgsql");
    exec("CREATE TRIGGER refuse_person BEFORE INSERT ON Persons FOR EACH ROW EXECUTE FUNCTION "
         "refuse_person()");
  } else {
    exec("CREATE TRIGGER refuse_person BEFORE INSERT ON Persons BEGIN SELECT RAISE(ABORT, 'person refused'); "
         "END");
  }
  putImportFile("01.tdx", ClientMessage("ClientCreate", {Number(50), "CLastName=Refused"}));
  // The import group goes in before the trigger matters.
  dm().InsertGroup({.ID = "IMPORTGR", .Name = "THEORG Import"});
  // The group already exists under the default name, so the import goes straight on to the client
  // and meets the trigger there.
  EXPECT_FALSE(runImport());
  EXPECT_EQ(lastError, TH_StoreFailed);
  // The error joins the file's name with the database's own text, so both the place and the cause
  // can be seen.
  EXPECT_TRUE(lastErrorText.contains("01.tdx")) << lastErrorText.toStdString();
  EXPECT_TRUE(lastErrorText.contains("person refused")) << lastErrorText.toStdString();
  EXPECT_EQ(count("TH_Data"), 0);
  EXPECT_EQ(count("Persons"), 0);
  // The file stays, so a later import can try it again once the database accepts the person.
  EXPECT_EQ(importFiles(), QStringList{"01.tdx"});
  EXPECT_TRUE(listener.persons.empty());
}

TEST_P(ThedexImportTest, AFailureWhileUpdatingAKnownClientKeepsItsStoredRecord) {
  const QString id = importKnownClient(51, "Before");
  // The trigger fires on UPDATE only, since this client's person already exists and is changed,
  // not inserted.
  if (isPostgres()) {
    exec("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'update refused'; END "
         "$$ "
         "LANGUAGE plpgsql");
    exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON Persons FOR EACH ROW EXECUTE FUNCTION "
         "refuse_update()");
  } else {
    exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON Persons BEGIN SELECT RAISE(ABORT, 'update refused'); "
         "END");
  }
  // Read before the failing run, so that the record can be compared whole afterwards.
  const QString before = storedClientData(51);
  putImportFile("02.tdx", ClientMessage("ClientInfo", {Number(51), "CLastName=After"}));
  EXPECT_FALSE(runImport());
  EXPECT_EQ(lastError, TH_StoreFailed);
  EXPECT_TRUE(lastErrorText.contains("02.tdx")) << lastErrorText.toStdString();
  EXPECT_TRUE(lastErrorText.contains("update refused")) << lastErrorText.toStdString();
  // Neither half of the refused message remains: the stored record is still the old one, and so is
  // the person.
  EXPECT_EQ(storedClientData(51), before);
  EXPECT_EQ(readPerson(id).LastName, "Before");
  EXPECT_EQ(importFiles(), QStringList{"02.tdx"});
}

// Runs each test on SQLite and PostgreSQL, because transactions, triggers and column lengths
// behave differently there, and the import has to give the same result on both.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(ThedexImportTest);

} // namespace
