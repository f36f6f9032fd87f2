/*
 * Checks what ExportPerson writes for a person: the bytes, the file name, the error code, and the
 * cases in which no file may appear. Most tests take Mueller(), change a field, a setting or the
 * stored link row, and export through exportOne, which finds the new file by comparing the export
 * folder before and after. The bytes are then compared with a golden file or searched for single
 * lines. SetUp fixes the clock, because the message carries the time and the golden files could
 * not match otherwise.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/config/dateformat.h"
#include "core/config/settings.h"
#include "exchange_support.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "support/test_env.h"

namespace {

using exchangetest::ExchangeFixture;
using namespace THEDEX;

// The hour and minute have one digit each, so missing padding would show: the message has to say
// 09 and 05.
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 5, 33));

QELDB::PersonInfo Mueller() {
  // The umlauts and the sharp s all exist in Windows-1252, so this person can be exported as it
  // stands. Designated initialisers must follow the order in which PersonInfo declares its
  // members.
  return {.ID = "MUELLERJ",
          .GroupID = "GROUPAAA",
          .FirstName = QString::fromUtf8("J\u00fcrgen"),
          .LastName = QString::fromUtf8("M\u00fcller"),
          .StreetAddress = QString::fromUtf8("Hauptstra\u00dfe 5"),
          .PostCode = "80331",
          .Town = QString::fromUtf8("M\u00fcnchen"),
          .Country = "Germany",
          .Phone = "089 1234",
          .AdditionalInfo = "not exported",
          .Email = "j@example.org",
          .DateOfBirth = platform::EncodeDate(1970, 3, 15),
          .Weight = 82000,
          .Height = 181,
          .Sex = "M"};
}

class ThedexExportTest : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    platform::Clock::setFixed(kNow);
  }

  // Exports with a fresh controller, as the callers do, and returns the one new file's bytes.
  QByteArray exportOne(const QELDB::PersonInfo& person, TH_ExportOption kind) {
    // Files of earlier exports in the same test stay in the folder, so the new one is found as the
    // difference: the names afterwards minus these.
    const QStringList before = exportFiles();
    THEDEX_ExchangeCtrl controller(dm());
    EXPECT_TRUE(controller.ExportPerson(&person, kind)) << controller.LastErrorText().toStdString();
    EXPECT_EQ(controller.LastError(), TH_NoError);
    QStringList added = exportFiles();
    for (const QString& name : before) {
      added.removeAll(name);
    }
    // Without this return, added[0] below would read past the end of an empty list. The caller
    // gets empty bytes and goes on, with the failure recorded.
    if (added.size() != 1) {
      ADD_FAILURE() << "expected one new file, found " << added.join(", ").toStdString();
      return {};
    }
    // The pattern covers the whole name, so a file left under a temporary name does not pass as an
    // export.
    EXPECT_TRUE(QRegularExpression("^QEL_[A-Z]{4}\\.tdx$").match(added[0]).hasMatch())
        << added[0].toStdString();
    return readFile(QDir(exportFolder()).filePath(added[0]));
  }

  // Sets up the link row that an import would have left. The record is "key=value" lines that each
  // end in CRLF, the form in which the import stores them.
  void storeClient(const QString& personId, int clientNumber, const QString& record) {
    THEDEX_ExchangeCtrl controller(dm()); // makes TH_Data
    exec("INSERT INTO TH_Data (QEL_ID, TH_ID, LAST_CLIENT_DATA) VALUES (:P, :N, :D)",
         {{"P", personId}, {"N", clientNumber}, {"D", record}});
  }

  // Compares with a file of tests/exchange/golden byte for byte; a difference leaves the
  // bytes written beside the build's screenshots for a look.
  void expectGolden(const QByteArray& actual, const QString& name) {
    // The path starts at the source tree, so it does not depend on the directory the test runs in.
    // If the golden file is missing, readFile reports it and returns empty bytes, and the
    // comparison then saves the actual ones.
    const QByteArray expected = readFile(QStringLiteral(QELDB_SOURCE_DIR "/tests/exchange/golden/") + name);
    if (actual != expected) {
      const QString dir = QDir::current().absoluteFilePath("golden-actual");
      QDir().mkpath(dir);
      QFile out(QDir(dir).filePath(name));
      if (out.open(QIODevice::WriteOnly)) {
        out.write(actual);
      }
      ADD_FAILURE() << name.toStdString() << " differs; the bytes written are in " << dir.toStdString();
    }
  }

  static QStringList sectionsOf(const QByteArray& bytes) {
    QStringList names;
    // Splitting at LF leaves the CR of a CRLF line end on each piece; trimmed() removes it before
    // the name is kept.
    for (const QByteArray& line : bytes.split('\n')) {
      if (line.startsWith('[')) {
        names.append(QString::fromLatin1(line.trimmed()));
      }
    }
    return names;
  }
};

TEST_P(ThedexExportTest, ANeverImportedPersonGoesOutAsAFreshRecord) {
  expectGolden(exportOne(Mueller(), ClientInfo), "never_imported.tdx");
}

TEST_P(ThedexExportTest, EmptyFieldsAreLeftOutOfTheOverlay) {
  QELDB::PersonInfo person = Mueller();
  person.StreetAddress.clear();
  person.Phone.clear();
  expectGolden(exportOne(person, ClientInfo), "empty_street_and_phone.tdx");
}

TEST_P(ThedexExportTest, AChangeOfAPersonWithoutLinkRowIsSentAsCreate) {
  // The permission goes by the kind asked for: ClientCreate stays off here, and the change still
  // has to go out although it is sent as a create.
  THEDEX_AutomaticExportOptions = ClientChange;
  expectGolden(exportOne(Mueller(), ClientChange), "change_without_link_row.tdx");
}

TEST_P(ThedexExportTest, AChangeOfAnImportedPersonRepeatsTheStoredRecordAndOverlaysTheNewOne) {
  THEDEX_AutomaticExportOptions = ClientCreate | ClientChange;
  // The stored record mixes keys that the person also fills, such as CLastName=Mueller against the
  // new umlaut form, with keys that PersonInfo has no field for, such as InsuranceID. "ctelephone"
  // is in lower case, so the overlay also meets a key in other letter case.
  storeClient("MUELLERJ", 4711,
              "CSenderInternalIdentification=4711\r\nCLastName=Mueller\r\nCFirstName=Juergen\r\n"
              "CBirthday=15031970\r\nCSex=M\r\nInsuranceID=AOK 12\r\nCCountry=Deutschland\r\n"
              "ctelephone=089 999\r\nUserDefined1=VIP\r\n");
  expectGolden(exportOne(Mueller(), ClientChange), "change_of_imported.tdx");
}

TEST_P(ThedexExportTest, AChangeOfAPersonWithAnEmptyStoredRecordIsACreateOfTheOverlayOnly) {
  THEDEX_AutomaticExportOptions = ClientChange;
  // The row exists but holds no lines, which is a different state from having no row at all.
  storeClient("MUELLERJ", 4712, "");
  expectGolden(exportOne(Mueller(), ClientChange), "change_with_empty_record.tdx");
}

TEST_P(ThedexExportTest, AutomaticExportsThatTheSettingsDoNotEnableWriteNothingAndSucceed) {
  const QELDB::PersonInfo person = Mueller();
  // The options are a bit mask, and an automatic kind is written only if its own bit is set:
  // ClientChange alone does not let ClientCreate through. ClientInfo needs no bit and is written
  // even with options 0.
  const struct {
    int options;
    TH_ExportOption kind;
    bool writes;
  } cases[] = {
      {0, ClientCreate, false},
      {0, ClientChange, false},
      {ClientChange, ClientCreate, false},
      {ClientCreate, ClientChange, false},
      {ClientDelete, ClientDelete, true},
      {0, ClientInfo, true},
      {ClientCreate, ClientCreate, true},
  };
  for (const auto& c : cases) {
    THEDEX_AutomaticExportOptions = c.options;
    const qsizetype before = exportFiles().size();
    THEDEX_ExchangeCtrl controller(dm());
    // A disabled export returns true like a written one; only LastError tells the two apart.
    EXPECT_TRUE(controller.ExportPerson(&person, c.kind)) << c.options << "/" << int(c.kind);
    EXPECT_EQ(controller.LastError(), c.writes ? TH_NoError : TH_ExportDisabled)
        << c.options << "/" << int(c.kind);
    EXPECT_EQ(exportFiles().size(), before + (c.writes ? 1 : 0)) << c.options << "/" << int(c.kind);
  }
}

TEST_P(ThedexExportTest, NoPersonNoExport) {
  THEDEX_ExchangeCtrl controller(dm());
  // A null person gives false with TH_NoError, so a caller that looks only at the error code would
  // miss it.
  EXPECT_FALSE(controller.ExportPerson(nullptr, ClientInfo));
  EXPECT_EQ(controller.LastError(), TH_NoError);
  EXPECT_TRUE(exportFiles().isEmpty());
}

TEST_P(ThedexExportTest, AKindThatIsNoMessageKindExportsNothing) {
  const QELDB::PersonInfo person = Mueller();
  THEDEX_ExchangeCtrl controller(dm());
  // Two flags joined make a value that is none of the message kinds. It has to end as a failed
  // export, not as a disabled one.
  EXPECT_FALSE(controller.ExportPerson(&person, static_cast<TH_ExportOption>(ClientInfo | ClientChange)));
  EXPECT_EQ(controller.LastError(), TH_ExportFileFailed);
  EXPECT_TRUE(exportFiles().isEmpty());
}

TEST_P(ThedexExportTest, SexAndBirthDateInTheirTHEDEXForm) {
  // Only an exact "F" becomes "W"; an empty or lower-case value goes out as "M". Dates are written
  // as day, month and year without separators, so 31 December 1999 is 31121999. A birth date of 0
  // means unknown and leaves the line out.
  const struct {
    const char* sex;
    platform::TDateTime birth;
    const char* csex;
    const char* cbirthday; // nullptr: no line
  } cases[] = {
      {"F", platform::EncodeDate(1999, 12, 31), "W", "31121999"},
      {"M", platform::EncodeDate(2000, 2, 29), "M", "29022000"},
      {"", 0, "M", nullptr},
      {"f", 0, "M", nullptr},
  };
  for (const auto& c : cases) {
    QELDB::PersonInfo person = Mueller();
    person.Sex = QLatin1String(c.sex);
    person.DateOfBirth = c.birth;
    const QByteArray bytes = exportOne(person, ClientInfo);
    // The CRLF on both sides makes this match a whole line, not a part of a longer key or value.
    EXPECT_TRUE(bytes.contains("\r\nCSex=" + QByteArray(c.csex) + "\r\n")) << c.sex;
    if (c.cbirthday) {
      EXPECT_TRUE(bytes.contains("\r\nCBirthday=" + QByteArray(c.cbirthday) + "\r\n")) << c.cbirthday;
    } else {
      EXPECT_FALSE(bytes.contains("CBirthday")) << "an unknown birth date is not sent as 1899";
    }
  }
}

TEST_P(ThedexExportTest, AValueThatWouldChangeTheFileOrArriveChangedStopsTheExport) {
  // Written as it stands, the first address would open a second [Message] section and turn the
  // message into a ClientDelete. Stored lines are checked as well as the person's fields, since a
  // change of either would end up in the same file.
  const struct {
    const char* name;
    std::function<void(QELDB::PersonInfo&)> person;
    const char* stored; // nullptr: no link row
  } cases[] = {
      {"line break in a person's field",
       [](QELDB::PersonInfo& p) { p.StreetAddress = "Main 1\r\n[Message]\r\nMessageType=ClientDelete"; },
       nullptr},
      {"bare LF in a name", [](QELDB::PersonInfo& p) { p.LastName = "Roe\nCSenderInternalIdentification=1"; },
       nullptr},
      {"stored key opening a section", [](QELDB::PersonInfo&) {}, "CLastName=X\r\n[Sender]\r\n"},
      {"stored key starting a comment", [](QELDB::PersonInfo&) {},
       "CLastName=X\r\n;SenderVerification=1\r\n"},
      {"a name the file's code page cannot carry (it would arrive with '?')",
       [](QELDB::PersonInfo& p) { p.FirstName = QString::fromUtf8("Wac\u0142aw"); }, nullptr},
  };
  int client = 900;
  for (const auto& c : cases) {
    QELDB::PersonInfo person = Mueller();
    // Each case gets its own ID and client number, which keeps the link rows apart: 900 gives
    // PERSONA, padded to PERSONAX, and 901 gives PERSONBX.
    person.ID = QStringLiteral("PERSON%1").arg(QChar(u'A' + (client - 900))).leftJustified(8, u'X');
    c.person(person);
    if (c.stored) {
      storeClient(person.ID, client, QLatin1String(c.stored));
    }
    ++client;
    THEDEX_ExchangeCtrl controller(dm());
    EXPECT_FALSE(controller.ExportPerson(&person, ClientInfo)) << c.name;
    EXPECT_EQ(controller.LastError(), TH_ExportFileFailed) << c.name;
    EXPECT_FALSE(controller.LastErrorText().isEmpty()) << c.name;
    EXPECT_TRUE(exportFiles().isEmpty()) << c.name << ": nothing, not even a partial file, stays behind";
  }
}

TEST_P(ThedexExportTest, TwoExportsWithinOneSecondGetTwoNamesAndNoPartialFileStays) {
  // The clock stands still, so both exports see the same second and the time alone cannot make the
  // names differ. An overwritten first file would already fail in exportOne, which would find no
  // new name.
  const QELDB::PersonInfo person = Mueller();
  exportOne(person, ClientInfo);
  exportOne(person, ClientInfo);
  const QStringList files = exportFiles();
  ASSERT_EQ(files.size(), 2);
  EXPECT_NE(files[0], files[1]);
}

TEST_P(ThedexExportTest, AnExportedFileReadsBackAsTheRecordItCarries) {
  const QByteArray bytes = exportOne(Mueller(), ClientInfo);
  EXPECT_EQ(sectionsOf(bytes), (QStringList{"[Thedex]", "[Sender]", "[Message]", "[Client]"}));
  const QString path = QDir(testsupport::folders().scratch).filePath("back.tdx");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  // QFile buffers its writes; closing puts the bytes on disk before IniFile reads them.
  file.close();
  const platform::IniFile ini(path, platform::IniEncoding::Windows1252,
                              platform::IniFile::SaveMode::OnUpdate);
  const ImportMessage message = ReadImportMessage(ini);
  EXPECT_EQ(message.MessageType, "ClientInfo");
  EXPECT_EQ(ValueOf(message.Client, "CLastName"), QString::fromUtf8("M\u00fcller"));
  EXPECT_EQ(ValueOf(message.Client, "CExternalIdentification"), "MUELLERJ");
}

TEST_P(ThedexExportTest, TheMessageTimeIsWrittenWithTheRegionalTimeSeparator) {
  SetTimeSeparator(QLatin1Char('.'));
  const QByteArray bytes = exportOne(Mueller(), ClientInfo);
  // The separator is global, so the dot is taken back at once and does not reach later tests.
  SetTimeSeparator(QChar());
  EXPECT_TRUE(bytes.contains("MessageTime=09.05")) << bytes.toStdString();
}

// The golden files hold no engine-specific byte; one engine is enough for them and the rest.
INSTANTIATE_TEST_SUITE_P(SQLite, ThedexExportTest, ::testing::Values(platform::DbEngine::SQLite),
                         testsupport::engineName);

} // namespace
