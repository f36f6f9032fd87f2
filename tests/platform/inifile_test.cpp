/*
 * Exercises an INI reader and writer against real files in a scratch folder, often comparing the
 * exact bytes left after a change. A typical test puts bytes on disk, opens an IniFile on them,
 * then reads values or writes some and looks at the file again. By default a write reaches the
 * disk at once, while in OnUpdate mode it waits for updateFile(). The encoding given to the
 * constructor decides how text and bytes are converted, but a file opened as UTF-8 may also hold
 * lines in the Windows code page, and those must survive a rewrite.
 */
#include "platform/cp1252.h"
#include "platform/inifile.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace platform;

namespace {

// Only builds the path and creates nothing, so tests of a missing file can use it too.
QString scratchFile(const QString& name) { return testsupport::folders().scratch + QLatin1Char('/') + name; }

// Replaces what the file held. A failed ASSERT leaves only this helper, not the calling test,
// which then goes on with whatever is on disk. The bytes are flushed when the QFile is destroyed
// on return.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file, so existence has to
// be checked separately where it matters.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shared by the read tests. It mixes blanks around keys and values, a comment between keys, a
// value with its own equals sign, and numbers that are hexadecimal, negative, malformed or too
// large for an int. A change here can shift the expected results of several tests.
const QByteArray kSettings = "; settings of the desk PC\n"
                             "[R/W Device]\n"
                             "Reader = ACS ACR38U 00 00  \n"
                             "Timeout=5000\n"
                             "\n"
                             "[Training Program]\n"
                             "LoadStep=abc\n"
                             "Formula=a=b+c\n"
                             "; how many days\n"
                             "UpdateDays= 42 \n"
                             "Hex=$1F\n"
                             "CHex=0x10\n"
                             "Negative=-7\n"
                             "Huge=99999999999\n"
                             "Empty=\n"
                             "Flag=1\n"
                             "Zero=0\n";

struct ReadCase {
  const char* name;
  const char* section;
  const char* key;
  const char* expected; // readString with the default "<none>"
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, FindsValue) {
  const ReadCase& c = GetParam();
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, kSettings);
  const IniFile ini(path);
  EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<none>")),
            QString::fromUtf8(c.expected));
}

// A line splits at its first equals sign, so "Formula=a=b+c" gives the key "Formula" and the value
// "a=b+c". Names match in any case, and blanks around a value are dropped: "UpdateDays= 42 " reads
// as "42".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileRead,
    ::testing::Values(ReadCase{"SectionWithSlashAndBlank", "R/W Device", "Reader", "ACS ACR38U 00 00"},
                      ReadCase{"SectionCaseIgnored", "r/w DEVICE", "reader", "ACS ACR38U 00 00"},
                      ReadCase{"KeyCaseIgnored", "Training Program", "UPDATEDAYS", "42"},
                      ReadCase{"EqualsInsideValue", "Training Program", "Formula", "a=b+c"},
                      ReadCase{"EmptyValueIsNotDefault", "Training Program", "Empty", ""},
                      ReadCase{"MissingKeyGivesDefault", "Training Program", "Nothing", "<none>"},
                      ReadCase{"MissingSectionGivesDefault", "Card", "Reader", "<none>"},
                      ReadCase{"CommentIsNoKey", "Training Program", "; how many days", "<none>"},
                      ReadCase{"KeyOfOtherSectionNotFound", "R/W Device", "Formula", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntegerCase {
  const char* name;
  const char* key;
  // No number in the sample is -1, so that result always means the default was used.
  int expected; // read with the default -1
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IniFileInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniFileInteger, ParsesOrGivesDefault) {
  const IntegerCase& c = GetParam();
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, kSettings);
  const IniFile ini(path);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Training Program"), QString::fromUtf8(c.key), -1), c.expected);
}

// Hexadecimal needs a prefix: "$1F" is 1 * 16 + 15 = 31 and "0x10" is 16, while "abc" has none and
// counts as malformed. 99999999999 exceeds the largest 32-bit int, 2147483647, and gives the
// default instead of a wrapped number.
INSTANTIATE_TEST_SUITE_P(Cases, IniFileInteger,
                         ::testing::Values(IntegerCase{"Decimal", "UpdateDays", 42},
                                           IntegerCase{"Negative", "Negative", -7},
                                           IntegerCase{"DollarHex", "Hex", 31},
                                           IntegerCase{"CHex", "CHex", 16},
                                           IntegerCase{"MalformedGivesDefault", "LoadStep", -1},
                                           IntegerCase{"TextWithEqualsGivesDefault", "Formula", -1},
                                           IntegerCase{"OutOfRangeGivesDefault", "Huge", -1},
                                           IntegerCase{"EmptyGivesDefault", "Empty", -1},
                                           IntegerCase{"MissingGivesDefault", "Nothing", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, BoolIsAnInteger) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, kSettings);
  IniFile ini(path);
  const QString section = QStringLiteral("Training Program");
  EXPECT_TRUE(ini.readBool(section, QStringLiteral("Flag"), false));
  EXPECT_FALSE(ini.readBool(section, QStringLiteral("Zero"), true));
  // UpdateDays is 42: a number other than zero counts as true, not just 1.
  EXPECT_TRUE(ini.readBool(section, QStringLiteral("UpdateDays"), false));
  EXPECT_TRUE(ini.readBool(section, QStringLiteral("LoadStep"), true));   // malformed: default
  EXPECT_FALSE(ini.readBool(section, QStringLiteral("LoadStep"), false)); // malformed: default
  // Booleans are stored as the digits 1 and 0, which readBool takes back through the integer
  // rules.
  ini.writeBool(section, QStringLiteral("Stored"), true);
  EXPECT_EQ(ini.readString(section, QStringLiteral("Stored"), QString()), QStringLiteral("1"));
  ini.writeBool(section, QStringLiteral("Stored"), false);
  EXPECT_EQ(ini.readString(section, QStringLiteral("Stored"), QString()), QStringLiteral("0"));
}

TEST(IniFile, ListsSectionsKeysAndValuesInFileOrder) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, kSettings);
  const IniFile ini(path);
  EXPECT_EQ(ini.readSections(),
            (QStringList{QStringLiteral("R/W Device"), QStringLiteral("Training Program")}));
  EXPECT_EQ(ini.readSection(QStringLiteral("r/w device")),
            (QStringList{QStringLiteral("Reader"), QStringLiteral("Timeout")}));
  // Entries are rebuilt as key, equals sign and value without the blanks of the file: "Reader =
  // ACS ACR38U 00 00  " becomes "Reader=ACS ACR38U 00 00". Code that splits them can rely on that
  // form.
  EXPECT_EQ(ini.readSectionValues(QStringLiteral("R/W Device")),
            (QStringList{QStringLiteral("Reader=ACS ACR38U 00 00"), QStringLiteral("Timeout=5000")}));
  EXPECT_TRUE(ini.readSection(QStringLiteral("Card")).isEmpty());
}

TEST(IniFile, ExistenceOfValuesAndSections) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // The Login section holds nothing but a comment. A section counts as existing only when it has
  // at least one key, so its header alone is not enough.
  writeBytes(path, "[Card]\nType=1\n[Login]\n; nothing yet\n");
  const IniFile ini(path);
  EXPECT_TRUE(ini.valueExists(QStringLiteral("card"), QStringLiteral("TYPE")));
  EXPECT_FALSE(ini.valueExists(QStringLiteral("Card"), QStringLiteral("Other")));
  EXPECT_TRUE(ini.sectionExists(QStringLiteral("CARD")));
  EXPECT_FALSE(ini.sectionExists(QStringLiteral("Login"))); // a section without keys
  EXPECT_FALSE(ini.sectionExists(QStringLiteral("Company")));
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedByAWrite) {
  const QString path = scratchFile(QStringLiteral("new.ini"));
  IniFile ini(path);
  EXPECT_TRUE(ini.readSections().isEmpty());
  EXPECT_EQ(ini.readString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("d")),
            QStringLiteral("d"));
  // Neither opening nor reading may create the file; only the write below does. That new UTF-8
  // file gets plain LF line ends.
  EXPECT_FALSE(QFile::exists(path));
  ini.writeInteger(QStringLiteral("Card"), QStringLiteral("Type"), 1);
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=1\n"));
}

// A rewrite changes the written lines only: comments, blank lines, other
// sections, the order and the line ends stay.
TEST(IniFile, RewriteKeepsEverythingElse) {
  const QByteArray original = "; top comment\r\n"
                              "[Company]\r\n"
                              "Name=Gym = Fit\r\n"
                              "  Phone = 123  \r\n"
                              "; closing comment\r\n"
                              "\r\n"
                              "[R/W Device]\r\n"
                              "Reader=ACR\r\n"
                              "[Training Program]\r\n"
                              "LoadStep=5\r\n";
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, original);
  IniFile ini(path);
  // The lookup ignores case, but only the value is replaced, so the file keeps "Company" and
  // "Name" as they were spelled.
  ini.writeString(QStringLiteral("company"), QStringLiteral("NAME"), QStringLiteral("Gym B"));
  // A new key goes after the last key of its section, here Phone, and not at the end of the
  // section, where it would land behind the closing comment and the blank line.
  ini.writeString(QStringLiteral("Company"), QStringLiteral("Town"), QStringLiteral("Oulu"));
  // A new section is appended at the end with a blank line before it. That is the blank line which
  // follows the Training Program header in the result, once LoadStep has been deleted.
  ini.writeString(QStringLiteral("Login"), QStringLiteral("AutoLoginUserName"), QStringLiteral("admin"));
  // Removing the last key leaves the section header in place; only eraseSection removes headers.
  ini.deleteKey(QStringLiteral("Training Program"), QStringLiteral("LoadStep"));
  EXPECT_EQ(readBytes(path), QByteArray("; top comment\r\n"
                                        "[Company]\r\n"
                                        "Name=Gym B\r\n" // the stored spelling of the key stays
                                        "  Phone = 123  \r\n"
                                        "Town=Oulu\r\n"
                                        "; closing comment\r\n"
                                        "\r\n"
                                        "[R/W Device]\r\n"
                                        "Reader=ACR\r\n"
                                        "[Training Program]\r\n"
                                        "\r\n"
                                        "[Login]\r\n"
                                        "AutoLoginUserName=admin\r\n"));
}

TEST(IniFile, EraseSectionRemovesItsLinesOnly) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // The name occurs twice, once on each side of another section, and both blocks must go. A block
  // runs from its header to the next one, so the comment after Left=3 goes with it.
  writeBytes(path, "[ToolBar1]\nLeft=3\n; its comment\n[toolbar2]\nLeft=4\n[ToolBar1]\nTop=9\n");
  IniFile ini(path);
  ini.eraseSection(QStringLiteral("TOOLBAR1"));
  EXPECT_EQ(readBytes(path), QByteArray("[toolbar2]\nLeft=4\n"));
  // Erasing a section that is not there changes nothing and raises no error.
  ini.eraseSection(QStringLiteral("Missing"));
  EXPECT_EQ(readBytes(path), QByteArray("[toolbar2]\nLeft=4\n"));
}

TEST(IniFile, FirstOfDuplicateKeysIsReadAndWritten) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // The keys differ only in case, so they count as duplicates. The second stays in the file as an
  // ordinary line, but reads and writes stop at the first.
  writeBytes(path, "[Card]\nType=1\ntype=2\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Card"), QStringLiteral("Type"), 0), 1);
  ini.writeInteger(QStringLiteral("Card"), QStringLiteral("TYPE"), 3);
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=3\ntype=2\n"));
}

TEST(IniFile, OnUpdateModeWritesOnlyOnUpdateFile) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, "[Card]\nType=1\n");
  IniFile ini(path, IniEncoding::Utf8, IniFile::SaveMode::OnUpdate);
  ini.writeInteger(QStringLiteral("Card"), QStringLiteral("Type"), 0);
  // The object reads its own pending value while the disk still holds the old one. The default of
  // 5 differs from both 0 and 1, so a lost entry would show.
  EXPECT_EQ(ini.readInteger(QStringLiteral("Card"), QStringLiteral("Type"), 5), 0);
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=1\n"));
  ini.updateFile();
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=0\n"));
}

// Both objects are opened before the file exists. The second must take in what is on disk before
// it writes, or its rewrite would drop the Card section that the first has just stored.
TEST(IniFile, ImmediateModeSeesWritesOfAnotherObject) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  IniFile first(path);
  IniFile second(path);
  first.writeString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("1"));
  second.writeString(QStringLiteral("Login"), QStringLiteral("User"), QStringLiteral("x"));
  EXPECT_EQ(second.readString(QStringLiteral("Card"), QStringLiteral("Type"), QString()),
            QStringLiteral("1"));
  EXPECT_EQ(IniFile(path).readSections(), (QStringList{QStringLiteral("Card"), QStringLiteral("Login")}));
}

TEST(IniFile, AtomicWriteLeavesNoOtherFile) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  IniFile ini(path);
  for (int i = 0; i < 5; ++i) {
    ini.writeInteger(QStringLiteral("Card"), QStringLiteral("Type"), i);
  }
  // Hidden files are listed as well, so a temporary file left by one of the five rewrites would
  // show even with a leading dot. The comparison needs a scratch folder that was empty at the
  // start.
  EXPECT_EQ(QDir(testsupport::folders().scratch).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("plintor.ini")});
}

// Written as it is, this value would come back as a Login section with a key of its own. Each line
// break becomes one blank, and CR LF counts as a single break: "Gym\n[Login]\r\nUser=x" is stored
// as "Gym [Login] User=x".
TEST(IniFile, LineBreakInValueStaysOnOneLine) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  IniFile ini(path);
  ini.writeString(QStringLiteral("Company"), QStringLiteral("Name"),
                  QStringLiteral("Gym\n[Login]\r\nUser=x"));
  EXPECT_FALSE(IniFile(path).valueExists(QStringLiteral("Login"), QStringLiteral("User")));
  EXPECT_EQ(IniFile(path).readString(QStringLiteral("Company"), QStringLiteral("Name"), QString()),
            QStringLiteral("Gym [Login] User=x"));
}

struct BadNameCase {
  const char* name;
  const char* section;
  const char* key;
};

void PrintTo(const BadNameCase& c, std::ostream* os) { *os << c.name; }

// These names could not be read back as written: "a=b" would split into key "a" and value "b",
// ";x" would be a comment and "[Login]" a section header. They are refused with an exception, not
// altered the way line breaks in values are.
class IniFileBadName : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(IniFileBadName, IsRefusedAndFileUntouched) {
  const BadNameCase& c = GetParam();
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, "[Card]\nType=1\n");
  IniFile ini(path);
  EXPECT_THROW(ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("v")),
               IniFileError);
  // The refusal must come before anything is written, so the bytes are compared after the
  // exception.
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=1\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileBadName,
                         ::testing::Values(BadNameCase{"EmptyKey", "Card", ""},
                                           BadNameCase{"KeyWithEquals", "Card", "a=b"},
                                           BadNameCase{"KeyWithLineBreak", "Card", "a\nb"},
                                           BadNameCase{"KeyLikeSection", "Card", "[Login]"},
                                           BadNameCase{"KeyLikeComment", "Card", ";x"},
                                           BadNameCase{"EmptySection", "", "Type"},
                                           BadNameCase{"SectionWithBracket", "Ca]rd", "Type"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, UnreadableFileIsNeverOverwritten) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  writeBytes(path, "[Card]\nType=1\n");
  // Replaces the reader used by IniFile with one that reports failure. The destructor sets an
  // empty function to end that, even if the test is left by an exception, so later tests read
  // files normally. It is declared before the IniFile so that reads made by its constructor fail
  // too.
  struct FailingReads {
    FailingReads() {
      platform::setIniFileReader([](const QString&, QByteArray&) { return false; });
    }
    ~FailingReads() { platform::setIniFileReader({}); }
  } failingReads;
  IniFile ini(path);
  // A failed read looks like a missing key to readers, which get their default. Writers must tell
  // the two apart: a rewrite based on the empty content would wipe out the lines already in the
  // file.
  EXPECT_EQ(ini.readString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("none")),
            QStringLiteral("none"));
  EXPECT_THROW(ini.writeString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("2")),
               IniFileError);
  EXPECT_EQ(readBytes(path), QByteArray("[Card]\nType=1\n"));
}

// A folder where the file should be cannot be read either; nothing replaces it.
TEST(IniFile, FolderInPlaceOfFileIsNeverReplaced) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // Makes a folder named plintor.ini with a subfolder in it. The subfolder is checked at the end
  // to show that the tree was neither removed nor replaced.
  ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/kept")));
  IniFile ini(path);
  EXPECT_TRUE(ini.readSections().isEmpty());
  EXPECT_THROW(ini.writeString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("2")),
               IniFileError);
  EXPECT_TRUE(QFileInfo(path + QStringLiteral("/kept")).isDir());
}

TEST(IniFile, UnwritableFolderThrowsAndKeepsNothingUnwritten) {
  // The parent folders do not exist, and a write does not make them.
  IniFile ini(testsupport::folders().scratch + QStringLiteral("/missing/folder/plintor.ini"));
  EXPECT_THROW(ini.writeString(QStringLiteral("Card"), QStringLiteral("Type"), QStringLiteral("2")),
               IniFileError);
  // A value that could not be saved is not kept in memory either, so reads never show something
  // the disk lacks.
  EXPECT_FALSE(ini.valueExists(QStringLiteral("Card"), QStringLiteral("Type")));
}

TEST(IniFile, Utf8BomIsSkippedAndKept) {
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // The three leading bytes are the UTF-8 byte order mark. Unless they are skipped, the first line
  // does not begin with a bracket and the Company section is not found.
  writeBytes(path, "\xEF\xBB\xBF[Company]\nName=K\xC3\xA4rkk\xC3\xA4\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readString(QStringLiteral("Company"), QStringLiteral("Name"), QString()),
            QStringLiteral("Kärkkä"));
  ini.writeString(QStringLiteral("Company"), QStringLiteral("Town"), QStringLiteral("Åbo"));
  // The letter b is written as \x62 because a hexadecimal escape takes in all hex digits that
  // follow, and "\x85bo" would swallow it.
  EXPECT_EQ(readBytes(path),
            QByteArray("\xEF\xBB\xBF[Company]\nName=K\xC3\xA4rkk\xC3\xA4\nTown=\xC3\x85\x62o\n"));
}

TEST(IniFile, Windows1252FileRoundTrip) {
  const QString path = scratchFile(QStringLiteral("message.tdx"));
  // In Windows-1252 the byte 0x80 is the euro sign, 0x96 an en dash, and 0x84 and 0x93 the low and
  // high quotation marks. Latin-1 has control codes there, so decoding as Latin-1 would pass the
  // Name check but fail the Note check.
  const QByteArray original = "[Client]\r\nName=J\xF6rg M\xFCller\r\nNote=\x80 5 \x96 \x84quoted\x93\r\n";
  writeBytes(path, original);
  IniFile ini(path, IniEncoding::Windows1252);
  EXPECT_EQ(ini.readString(QStringLiteral("Client"), QStringLiteral("Name"), QString()),
            QStringLiteral("Jörg Müller"));
  EXPECT_EQ(ini.readString(QStringLiteral("Client"), QStringLiteral("Note"), QString()),
            QStringLiteral("€ 5 – „quoted“"));
  // The summation sign has no place in Windows-1252 and is stored as a question mark. This holds
  // when the encoding is asked for explicitly; a file opened as UTF-8 that turns out to use the
  // code page refuses such text instead.
  ini.writeString(QStringLiteral("Client"), QStringLiteral("Town"), QStringLiteral("Köln ∑"));
  EXPECT_EQ(readBytes(path), original + QByteArray("Town=K\xF6ln ?\r\n"));
}

// Lines that end with CR alone, as old Macintosh programs write them, in either encoding; a rewrite
// keeps that line end. In a file with LFs a lone CR stays inside its line.
TEST(IniFile, LinesEndingWithCrAloneAreLines) {
  for (const IniEncoding encoding : {IniEncoding::Windows1252, IniEncoding::Utf8}) {
    SCOPED_TRACE(encoding == IniEncoding::Utf8 ? "UTF-8" : "Windows-1252");
    const QString path = scratchFile(QStringLiteral("mac.ini"));
    // The two CRs in a row are a blank line between the sections, and the file has no LF at all.
    // That absence is what makes a lone CR count as a line end.
    const QByteArray original = "[Message]\rMessageType=ClientCreate\r\r[Client]\rCLastName=Mac\r";
    writeBytes(path, original);
    IniFile ini(path, encoding);
    EXPECT_EQ(ini.readSections(), QStringList({"Message", "Client"}));
    EXPECT_EQ(ini.readString(QStringLiteral("Message"), QStringLiteral("MessageType"), QString()),
              QStringLiteral("ClientCreate"));
    EXPECT_EQ(ini.readSectionValues(QStringLiteral("Client")), QStringList({"CLastName=Mac"}));
    ini.writeString(QStringLiteral("Client"), QStringLiteral("CTown"), QStringLiteral("Cupertino"));
    EXPECT_EQ(readBytes(path), original + QByteArray("CTown=Cupertino\r"));
  }
  const QString path = scratchFile(QStringLiteral("mixed.ini"));
  writeBytes(path, "[Client]\r\nCLastName=Roe\rCFirstName=Ann\r\n");
  const IniFile mixed(path, IniEncoding::Windows1252);
  // The LFs in this file make the CR part of the value, so the section has one key, CLastName, and
  // CFirstName is not found as a key.
  EXPECT_EQ(mixed.readSectionValues(QStringLiteral("Client")),
            QStringList({"CLastName=Roe\rCFirstName=Ann"}));
}

// The encoding also chooses the line ends of a new file: CR LF here, LF for UTF-8. An existing
// file keeps the ones it has.
TEST(IniFile, NewWindows1252FileUsesCrLf) {
  const QString path = scratchFile(QStringLiteral("message.tdx"));
  IniFile ini(path, IniEncoding::Windows1252);
  ini.writeString(QStringLiteral("Header"), QStringLiteral("Version"), QStringLiteral("1.6"));
  EXPECT_EQ(readBytes(path), QByteArray("[Header]\r\nVersion=1.6\r\n"));
}

} // namespace

namespace {

TEST(IniFile, Utf8FileWrittenInTheWindowsCodePageKeepsItsBytes) {
  // "plintor.ini" as an earlier Windows version left it: ANSI text, CRLF.
  const QString path = scratchFile(QStringLiteral("plintor.ini"));
  // The bytes 0xFC and 0xE4 followed by plain letters are not valid UTF-8, so these lines are read
  // in the Windows code page although the object was opened as UTF-8.
  const QByteArray before = "[Company]\r\nName=Kuntosali M\xfcller\r\nAddress=H\xe4meentie 5\r\n";
  writeBytes(path, before);
  platform::IniFile ini(path, platform::IniEncoding::Utf8, platform::IniFile::SaveMode::OnUpdate);
  EXPECT_EQ(ini.readString(QStringLiteral("Company"), QStringLiteral("Name"), QString()),
            QStringLiteral("Kuntosali M\u00fcller"));
  ini.writeInteger(QStringLiteral("TB_Visits_ToolBar"), QStringLiteral("Visible"), 0);
  ini.updateFile();
  const QByteArray after = readBytes(path);
  // The added section must follow the old bytes unchanged. Converting the file to UTF-8 on the way
  // would turn 0xFC into two bytes and break this prefix.
  EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
  EXPECT_TRUE(after.contains("[TB_Visits_ToolBar]\r\nVisible=0\r\n"));
}

TEST(IniFile, Utf8FileStaysUtf8) {
  const QString path = scratchFile(QStringLiteral("utf8.ini"));
  platform::IniFile ini(path);
  ini.writeString(QStringLiteral("Company"), QStringLiteral("Name"), QStringLiteral("Kuntosali M\u00fcller"));
  // A new file has no older text to match, so the u with diaeresis is stored as the two UTF-8
  // bytes C3 BC.
  EXPECT_TRUE(readBytes(path).contains("M\xc3\xbcller"));
}

// "QelDBAliases.ini" in UTF-8 with one line whose bytes are no UTF-8 (a path an old tool wrote
// in the Windows code page): writing another alias changes no other line and loses no character.
TEST(IniFile, OneLineInAnotherEncodingGarblesNoOtherLine) {
  const QString path = scratchFile(QStringLiteral("QelDBAliases.ini"));
  const QByteArray before = "[Lodz]\nDriver=SQLite\nPath=/srv/\xc5\x81\xc3\xb3\x64\xc5\xba.sqlite\n\n"
                            "[Old]\nDriver=SQLite\nPath=/srv/M\xfcller.sqlite\n";
  // Both modes must end with the same bytes. The updateFile() call is what saves the change in
  // OnUpdate mode, and in Immediate mode it must not alter the result.
  for (const auto mode : {platform::IniFile::SaveMode::Immediate, platform::IniFile::SaveMode::OnUpdate}) {
    writeBytes(path, before);
    platform::IniFile ini(path, platform::IniEncoding::Utf8, mode);
    EXPECT_EQ(ini.readString(QStringLiteral("Old"), QStringLiteral("Path"), QString()),
              QStringLiteral("/srv/M\u00fcller.sqlite"));
    ini.writeString(QStringLiteral("Krak\u00f3w"), QStringLiteral("Path"),
                    QStringLiteral("/srv/\u017c\u00f3\u0142w.sqlite"));
    ini.updateFile();
    // The Lodz line holds valid UTF-8 beyond ASCII, so the file counts as UTF-8 and the new
    // section is written that way. The 0xFC of the Old section still goes back as the single byte
    // it was.
    EXPECT_EQ(readBytes(path), before + "\n[Krak\xc3\xb3w]\nPath=/srv/\xc5\xbc\xc3\xb3\xc5\x82w.sqlite\n");
    platform::IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("Lodz"), QStringLiteral("Path"), QString()),
              QStringLiteral("/srv/\u0141\u00f3d\u017a.sqlite"));
  }
}

// A file all in the Windows code page (an earlier Windows version's) keeps that code page; a
// value it cannot hold is refused and the file stays as it was.
TEST(IniFile, ValueTheFileCannotHoldIsRefused) {
  const QString path = scratchFile(QStringLiteral("QelDBAliases.ini"));
  // The 0xFC is the only byte beyond ASCII, so nothing marks the file as UTF-8 and new text has to
  // fit the Windows code page.
  const QByteArray before = "[Old]\r\nDriver=SQLite\r\nPath=C:\\Kuntosali M\xfcller\\gym.sqlite\r\n";
  writeBytes(path, before);
  platform::IniFile ini(path);
  for (const QString& value :
       {QStringLiteral("/srv/\u0141\u00f3d\u017a.sqlite"), QStringLiteral("\U0001F600")}) {
    EXPECT_THROW(ini.writeString(QStringLiteral("New"), QStringLiteral("Path"), value),
                 platform::IniFileError);
    EXPECT_EQ(readBytes(path), before);
  }
  // Section names go through the same check as values.
  EXPECT_THROW(
      ini.writeString(QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("Path"), QStringLiteral("x")),
      platform::IniFileError);
  EXPECT_EQ(readBytes(path), before);
  // The o with diaeresis is 0xF6 in the code page, so this write succeeds. The exact result also
  // shows that the refused sections left nothing behind in the object.
  ini.writeString(QStringLiteral("New"), QStringLiteral("Path"), QStringLiteral("/srv/J\u00f6rg.sqlite"));
  EXPECT_EQ(readBytes(path), before + "\r\n[New]\r\nPath=/srv/J\xf6rg.sqlite\r\n");
}

} // namespace
