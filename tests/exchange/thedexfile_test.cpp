/*
 * Checks the exchange file code from single entries up to whole files, mostly with tables of cases
 * whose name is printed when a check fails. In-memory tests cover looking up and overlaying
 * "key=value" lines, the stored text form, client numbers, birthdays and the message header. File
 * tests go through a scratch folder: raw bytes are written there and read through the INI reader,
 * or a message is written and its bytes are compared exactly. Encoding matters throughout, so
 * expected file contents are spelled as bytes and expected values as Unicode text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "exchange/thedexfile.h"
#include "exchange_support.h"
#include "platform/inifile.h"
#include "support/test_env.h"

namespace {

using namespace THEDEX;

QString scratchFile(const QString& name) { return QDir(testsupport::folders().scratch).filePath(name); }

// Opening with WriteOnly truncates, so a name can be reused from case to case. The bytes are
// flushed when the file object is destroyed on return. A failed ASSERT leaves only this helper,
// and the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that can't be opened gives an empty array, so a missing file shows up as a mismatch in
// the caller's comparison.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct OverlayCase {
  const char* name;
  QStringList before;
  const char* key;
  const char* value;
  QStringList after;
};

// The key is matched without regard to letter case, but the whole line is rewritten: setting CTown
// on "ctown=Old" leaves "CTown=New" at the same position. An empty value means removal, so this
// call can't store "CStreet=".
TEST(ThedexOverlay, SetsReplacesAppendsAndRemovesByTheFirstLineOfAKey) {
  const OverlayCase cases[] = {
      {"replaces in place, in the key's spelling",
       {"A=1", "ctown=Old", "B=2"},
       "CTown",
       "New",
       {"A=1", "CTown=New", "B=2"}},
      {"appends a missing key", {"A=1"}, "CZip", "80331", {"A=1", "CZip=80331"}},
      {"an empty value removes the line", {"A=1", "CStreet=Main", "B=2"}, "CStreet", "", {"A=1", "B=2"}},
      {"an empty value for a missing key adds nothing", {"A=1"}, "CStreet", "", {"A=1"}},
      {"only the first of two lines changes", {"CZip=1", "CZip=2"}, "CZip", "3", {"CZip=3", "CZip=2"}},
      {"a value may hold '='", {}, "CTown", "a=b", {"CTown=a=b"}},
  };
  for (const OverlayCase& c : cases) {
    // Works on a copy because SetValue changes the list in place and the table is const.
    ClientList client = c.before;
    SetValue(client, QLatin1String(c.key), QLatin1String(c.value));
    EXPECT_EQ(client, c.after) << c.name;
  }
}

// A key that is present with no value differs from a key that is absent: "Empty=" and a line
// without "=" both give an empty string, while a missing key gives no value at all. Comparing with
// QString() accepts null and empty strings alike, but not an absent value.
TEST(ThedexOverlay, TheFirstValueOfARepeatedKeyCounts) {
  const ClientList client = {"CLastName=First", "clastname=Second", "Empty=", "NoValue"};
  EXPECT_EQ(ValueOf(client, "CLASTNAME"), QStringLiteral("First"));
  EXPECT_EQ(ValueOf(client, "Empty"), QString());
  EXPECT_EQ(ValueOf(client, "NoValue"), QString());
  EXPECT_FALSE(ValueOf(client, "Missing").has_value());
}

TEST(ThedexClientText, StoredTextHasOneCrLfLineEachAndReadsBackAnyLineEnd) {
  const ClientList client = {"CSenderInternalIdentification=12", "CLastName=M\u00fcller", "CFax="};
  // The last line gets its CR LF too, and "CFax=" keeps its line although its value is empty.
  EXPECT_EQ(ClientListToText(client),
            "CSenderInternalIdentification=12\r\nCLastName=M\u00fcller\r\nCFax=\r\n");
  EXPECT_EQ(ClientListFromText(ClientListToText(client)), client);
  // A lone LF or a lone CR ends a line, and the last line needs no end.
  EXPECT_EQ(ClientListFromText("A=1\nB=2\rC=3"), (ClientList{"A=1", "B=2", "C=3"}));
  // Empty text must give no lines, not one empty line.
  EXPECT_TRUE(ClientListFromText("").isEmpty());
}

TEST(ThedexClientNumber, OnlyADecimalNumberIsAClientNumber) {
  const struct {
    const char* name;
    ClientList client;
    // An empty optional keeps "no number" apart from every int, 0 included. 12345678901 belongs
    // there because it exceeds the largest 32-bit int, 2147483647.
    std::optional<int> number;
  } cases[] = {
      {"digits", {"CSenderInternalIdentification=4711"}, 4711},
      {"leading zeros", {"CSenderInternalIdentification=007"}, 7},
      {"first of two lines", {"CSenderInternalIdentification=5", "CSenderInternalIdentification=6"}, 5},
      {"key in other letter case", {"csenderinternalidentification=8"}, 8},
      {"letters", {"CSenderInternalIdentification=abc"}, std::nullopt},
      {"digits then letters", {"CSenderInternalIdentification=12a"}, std::nullopt},
      {"sign", {"CSenderInternalIdentification=-3"}, std::nullopt},
      {"too long for a number", {"CSenderInternalIdentification=12345678901"}, std::nullopt},
      {"empty", {"CSenderInternalIdentification="}, std::nullopt},
      {"missing", {"CLastName=X"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClientNumber(c.client), c.number) << c.name;
  }
}

// The day must exist in the calendar: 2000 is a leap year as it divides by 400, 1900 is not, and
// QDate has no year 0. Length alone doesn't decide, since "15.03.70" and " 1503197" also have
// eight characters. Empty text is Unknown rather than Invalid, so a birthday left blank can be
// told from a wrong one.
TEST(ThedexBirthday, StrictDdMmYyyyWithARealDay) {
  using Kind = Birthday::Kind;
  const struct {
    const char* text;
    Kind kind;
    QDate date;
  } cases[] = {
      {"15031970", Kind::Valid, QDate(1970, 3, 15)},
      {"29022000", Kind::Valid, QDate(2000, 2, 29)},
      {"", Kind::Unknown, QDate()},
      {"29021900", Kind::Invalid, QDate()},
      {"31022000", Kind::Invalid, QDate()},
      {"00011990", Kind::Invalid, QDate()},
      {"01131990", Kind::Invalid, QDate()},
      {"01010000", Kind::Invalid, QDate()},
      {"1503197", Kind::Invalid, QDate()},
      {"150319700", Kind::Invalid, QDate()},
      {"15.03.70", Kind::Invalid, QDate()},
      {" 1503197", Kind::Invalid, QDate()},
      {"abcdefgh", Kind::Invalid, QDate()},
  };
  for (const auto& c : cases) {
    const Birthday birthday = ParseBirthday(QLatin1String(c.text));
    EXPECT_EQ(birthday.kind, c.kind) << c.text;
    // For Unknown and Invalid the date must stay null, so no half-parsed date leaks out.
    EXPECT_EQ(birthday.date, c.date) << c.text;
  }
  EXPECT_EQ(FormatBirthday(QDate(1970, 3, 5)), QStringLiteral("05031970"));
}

// An entry is refused when reading it back would give something else. "Main\n[Message]" would end
// its line and open a new section, a key with "=" would be split too early, and a key starting
// with ";" would read as a comment. Brackets and "=" do no harm inside a value. The euro sign
// passes because Windows-1252 has it at 0x80; U+0141 has no place there.
TEST(ThedexEntries, OnlyAnEntryThatArrivesAsItStandsIsWritable) {
  const struct {
    const char* name;
    QString key;
    QString value;
    bool writable;
  } cases[] = {
      {"plain", "CTown", "M\u00fcnchen", true},
      {"value with '=' and brackets", "UserDefined", "a=[b];c", true},
      {"value with LF", "CStreet", "Main\n[Message]", false},
      {"value with CR", "CStreet", "Main\rX=1", false},
      {"key with '='", "A=B", "1", false},
      {"key starting with '['", "[Message]", "", false},
      {"key starting with ';'", ";comment", "1", false},
      {"key with a line break", "A\nB", "1", false},
      {"empty key", "", "1", false},
      {"euro sign and guillemets of the code page", "UserDefined", "\u20ac \u00ab\u00bb", true},
      {"letter beyond the code page", "CLastName", "\u0141ukasiewicz", false},
      {"key beyond the code page", "C\u0141", "1", false},
  };
  for (const auto& c : cases) {
    // EntryProblem returns a description of the problem, so empty text means writable.
    EXPECT_EQ(EntryProblem(c.key, c.value).isEmpty(), c.writable) << c.name;
  }
}

// The bad entry sits in the second section, after a good first one, so this shows that a refusal
// leaves no partly written file behind.
TEST(ThedexWrite, AFileWithAnUnsafeEntryIsNotWrittenAtAll) {
  const QString path = scratchFile("refused.tdx");
  const QString problem =
      WriteMessage(path, {{"Client", {"CLastName=Ok"}}, {"ClientNewData", {"CStreet=Main\r\n[Message]"}}});
  EXPECT_FALSE(problem.isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

TEST(ThedexWrite, SectionsAndKeysInOrderInWindows1252WithCrLf) {
  const QString path = scratchFile("written.tdx");
  ASSERT_EQ(
      WriteMessage(path, {{"Client", {"B=2", "CTown=M\u00fcnchen \u20ac", "b=3", "A="}}, {"Next", {"X=1"}}}),
      QString());
  // "b=3" is gone because it repeats the key of "B=2" in another letter case and the first one
  // wins. "A=" stays with its empty value. A blank line separates the sections, but none follows
  // the last.
  EXPECT_EQ(readBytes(path),
            QByteArray("[Client]\r\nB=2\r\nCTown=M\xFCnchen \x80\r\nA=\r\n\r\n[Next]\r\nX=1\r\n"));
}

// ClientChange takes its lines from ClientNewData and ignores Client, while the other types here,
// and a file with no message type, use Client. Blanks around names and values are trimmed, so
// "CLastName = Roe" arrives as "CLastName=Roe", and empty lines are dropped.
TEST(ThedexRead, TheClientSectionOfTheMessageTypeInFileOrder) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* messageType;
    QStringList client;
  } cases[] = {
      {"ClientInfo reads Client",
       exchangetest::ClientMessage("ClientInfo", {"CSenderInternalIdentification=3", "CLastName=J\xE4ger"}),
       "ClientInfo",
       {"CSenderInternalIdentification=3", "CLastName=J\u00e4ger"}},
      {"ClientChange reads ClientNewData only",
       exchangetest::RawFile({{"Message", {"MessageType=ClientChange"}},
                              {"Client", {"CLastName=Old"}},
                              {"ClientNewData", {"CLastName=New"}}}),
       "ClientChange",
       {"CLastName=New"}},
      {"LF line ends, blanks and comments, names in other letter case",
       exchangetest::RawFile({{"message", {"; from THEORG", "messagetype = ClientCreate "}},
                              {" client ", {"CLastName = Roe", "", "CFirstName=Jo"}}},
                             "\n"),
       "ClientCreate",
       {"CLastName=Roe", "CFirstName=Jo"}},
      {"no message section", exchangetest::RawFile({{"Client", {"CLastName=X"}}}), "", {"CLastName=X"}},
      {"a repeated key is kept twice",
       exchangetest::RawFile(
           {{"Message", {"MessageType=ClientInfo"}}, {"Client", {"CLastName=A", "CLastName=B"}}}),
       "ClientInfo",
       {"CLastName=A", "CLastName=B"}},
  };
  for (const auto& c : cases) {
    const QString path = scratchFile("read.tdx");
    // Must come before the IniFile is built, as every case replaces the same file.
    writeBytes(path, c.bytes);
    const platform::IniFile file(path, platform::IniEncoding::Windows1252,
                                 platform::IniFile::SaveMode::OnUpdate);
    const ImportMessage message = ReadImportMessage(file);
    EXPECT_EQ(message.MessageType, QLatin1String(c.messageType)) << c.name;
    EXPECT_EQ(message.Client, c.client) << c.name;
  }
}

TEST(ThedexHeader, VersionSenderAndMessageWithTheDateAndTimeGiven) {
  const std::vector<Section> header =
      MessageHeader("ClientInfo", "7040", QDateTime(QDate(2026, 3, 5), QTime(7, 4, 59)));
  // Stops the test here on a wrong count, since the indexing below would run past the end.
  ASSERT_EQ(header.size(), 3u);
  EXPECT_EQ(header[0].Name, "Thedex");
  EXPECT_EQ(header[0].Lines, QStringList{"ThedexVersionNumber=1.6"});
  EXPECT_EQ(header[1].Name, "Sender");
  EXPECT_EQ(header[1].Lines, (QStringList{"SenderIdentification=QEL", "SenderVerification=7040",
                                          "SenderDescription=Qel Trevola", "SenderLanIdentification=QEL"}));
  EXPECT_EQ(header[2].Name, "Message");
  // Seconds are cut, not rounded: 07:04:59 gives 07:04. The country line is written even though it
  // is empty.
  EXPECT_EQ(header[2].Lines, (QStringList{"MessageType=ClientInfo",
                                          "MessageCountryInformation=", "MessageCodePageInformation=ANSI",
                                          "MessageDate=05032026", "MessageTime=07:04"}));
}

TEST(ThedexHeader, MessageTimeUsesTheRegionalTimeSeparator) {
  const std::vector<Section> header =
      MessageHeader("ClientInfo", "7040", QDateTime(QDate(2026, 3, 5), QTime(17, 4, 59)), QLatin1Char('.'));
  ASSERT_EQ(header.size(), 3u);
  // Relies on MessageTime being the last line of the section. Without the separator argument the
  // time is written with ":", as the test above expects.
  EXPECT_EQ(header[2].Lines.last(), QStringLiteral("MessageTime=17.04"));
}

} // namespace

namespace {

TEST(ThedexImportEncoding, AByteOrderMarkDecidesHowAFileIsRead) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool utf8;
    const char* problem; // a part of the problem's text; null when the file can be read
  };
  const Case cases[] = {
      {"Windows-1252 text", "[Message]\r\nMessageType=ClientCreate\r\nCLastName=J\xE4ger\r\n", false,
       nullptr},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Message]\r\nCLastName=J\xC3\xA4ger\r\n", true, nullptr},
      {"an empty UTF-8 file with its mark", "\xEF\xBB\xBF", true, nullptr},
      {"a UTF-8 mark before Windows-1252 text", "\xEF\xBB\xBF[Message]\r\nCLastName=J\xE4ger\r\n", false,
       "no UTF-8"},
      {"UTF-16 little endian", QByteArray("\xFF\xFE[\0M\0", 6), false, "UTF-16"},
      {"UTF-16 big endian", QByteArray("\xFE\xFF\0[\0M", 6), false, "UTF-16"},
      {"a mark at the start of the third line", "[Thedex]\r\nX=1\r\n\xEF\xBB\xBF[Message]\r\n", false,
       "line 3"},
      {"a mark after a CR alone", "[Thedex]\r\xEF\xBB\xBF[Message]\r", false, "line 2"},
      {"the mark's bytes inside a value", "[Client]\r\nCNote=a\xEF\xBB\xBF\r\n", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const THEDEX::ImportEncoding encoding = THEDEX::ImportEncodingOf(c.bytes);
    // The utf8 column is compared only for files that can be read.
    if (c.problem) {
      EXPECT_TRUE(encoding.problem.contains(QLatin1String(c.problem))) << encoding.problem.toStdString();
    } else {
      EXPECT_TRUE(encoding.problem.isEmpty()) << encoding.problem.toStdString();
      EXPECT_EQ(encoding.utf8, c.utf8);
    }
  }
}

} // namespace
