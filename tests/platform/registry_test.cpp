/*
 * Tests a registry kept as text files in regedit's export format, one file for the machine scope
 * and one for the user scope. A Registry object opens a key, read-only or for writing, and each
 * write reaches the file at once, so a second object can read it back. Files made by other
 * programs must keep their comments, value types and bytes when another value is written. Where a
 * file cannot be read in full, opening for writing is refused, the file stays untouched and a
 * value that may be among the unread lines gives an error. The tests work on the folders of the
 * test environment and expect them to start empty.
 */
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace platform;

namespace {

// The leading backslash makes the path absolute; a path without one is taken from the open key.
const QString kKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

// Returns void because ASSERT_TRUE can only be used in such a function. The file is closed, and so
// flushed, when the QFile goes out of scope, before a Registry reads it.
void writeRegistryFile(RegistryScope scope, const QByteArray& bytes) {
  QFile file(Registry::fileName(scope));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The size of this process's address space (VmSize), in bytes.
unsigned long long currentAddressSpace() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmSize:")) {
        // The kernel gives the size in kB: "VmSize:   12345 kB" loses its first seven characters,
        // leaves "12345" as the first word and gives 12641280 bytes.
        return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
      }
    }
  }
  return 0;
}

// A file that does not exist gives the same empty array as an empty one, so tests that need the
// difference ask QFile::exists.
QByteArray readRegistryFile(RegistryScope scope) {
  QFile file(Registry::fileName(scope));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Registry, ScopesLieInTheirFolders) {
  EXPECT_EQ(Registry::fileName(RegistryScope::Machine),
            testsupport::folders().machineDir + QStringLiteral("/registry.reg"));
  EXPECT_EQ(Registry::fileName(RegistryScope::User),
            testsupport::folders().userDir + QStringLiteral("/registry.reg"));
}

TEST(Registry, WritesTheExportFormat) {
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(kKey, true));
  registry.writeString(QStringLiteral("OptionalAlias"), QStringLiteral("C:\\Data \"QELDB\""));
  registry.writeInteger(QStringLiteral("SI_Units"), 1);
  registry.writeInteger(QStringLiteral("Minus"), -2);
  registry.writeBinaryData(QStringLiteral("Password"), QByteArray("\x01\x02\xff", 3));
  // The registry is still open here, so the values must have been written without closeKey.
  // Backslashes and quotes in a text get a backslash in front, and -2 is stored as its 32-bit
  // two's complement, fffffffe.
  EXPECT_EQ(readRegistryFile(RegistryScope::Machine),
            QByteArray("[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                       "\"OptionalAlias\"=\"C:\\\\Data \\\"QELDB\\\"\"\n"
                       "\"SI_Units\"=dword:00000001\n"
                       "\"Minus\"=dword:fffffffe\n"
                       "\"Password\"=hex:01,02,ff\n"));
  // Writing in one scope must not create the file of the other.
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::User)));
}

// One value's way through the file: write runs on the first object and check on a second one,
// which knows only what the file holds.
struct ValueCase {
  const char* name;
  std::function<void(Registry&)> write;
  std::function<void(const Registry&)> check;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class RegistryValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

// Written by one object, read by another through the file.
TEST_P(RegistryValueRoundTrip, ReadsWhatWasWritten) {
  const ValueCase& c = GetParam();
  {
    // The block destroys the writer before the reader is made, so nothing can pass between them
    // except through the file.
    Registry writer(RegistryScope::User);
    ASSERT_TRUE(writer.openKey(kKey, true));
    c.write(writer);
  }
  Registry reader(RegistryScope::User);
  // The path is in lower case although the key was created in mixed case, because key names are
  // matched without regard to case.
  ASSERT_TRUE(reader.openKeyReadOnly(QStringLiteral("\\software\\qel labs\\qeldb\\2.0")));
  c.check(reader);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryValueRoundTrip,
    ::testing::Values(
        ValueCase{
            "PlainString",
            [](Registry& r) { r.writeString(QStringLiteral("PreferredCountry"), QStringLiteral("Finland")); },
            [](const Registry& r) {
              // Value names ignore case too.
              EXPECT_EQ(r.readString(QStringLiteral("preferredcountry")), QStringLiteral("Finland"));
              EXPECT_EQ(r.dataType(QStringLiteral("PreferredCountry")), RegDataType::String);
            }},
        ValueCase{
            "StringWithEscapesAndLineBreaks",
            [](Registry& r) { r.writeString(QStringLiteral("Path"), QStringLiteral("a\\b\"c\"\nd\r\n=e")); },
            [](const Registry& r) {
              // The file is read line by line, so a text with line breaks must be written in a
              // form that is not cut there. The part "=e" after the break would otherwise stand on
              // a line of its own.
              EXPECT_EQ(r.readString(QStringLiteral("Path")), QStringLiteral("a\\b\"c\"\nd\r\n=e"));
            }},
        ValueCase{"UnicodeString",
                  [](Registry& r) { r.writeString(QStringLiteral("Town"), QStringLiteral("Jyväskylä")); },
                  [](const Registry& r) {
                    EXPECT_EQ(r.readString(QStringLiteral("Town")), QStringLiteral("Jyväskylä"));
                  }},
        ValueCase{"EmptyString", [](Registry& r) { r.writeString(QStringLiteral("User"), QString()); },
                  [](const Registry& r) {
                    // readString alone could not show this, as it gives an empty text for a value
                    // that is not there as well.
                    EXPECT_TRUE(r.valueExists(QStringLiteral("User")));
                    EXPECT_EQ(r.readString(QStringLiteral("User")), QString());
                  }},
        ValueCase{"NegativeInteger", [](Registry& r) { r.writeInteger(QStringLiteral("N"), -123456); },
                  [](const Registry& r) { EXPECT_EQ(r.readInteger(QStringLiteral("N")), -123456); }},
        ValueCase{"BoolTrue", [](Registry& r) { r.writeBool(QStringLiteral("SI_Units"), true); },
                  [](const Registry& r) {
                    EXPECT_TRUE(r.readBool(QStringLiteral("SI_Units")));
                    // A bool has no type of its own in the file: true is stored as the integer 1.
                    EXPECT_EQ(r.readInteger(QStringLiteral("SI_Units")), 1);
                  }},
        ValueCase{"BoolFalse", [](Registry& r) { r.writeBool(QStringLiteral("SI_Units"), false); },
                  [](const Registry& r) { EXPECT_FALSE(r.readBool(QStringLiteral("SI_Units"))); }},
        ValueCase{
            "Binary",
            [](Registry& r) { r.writeBinaryData(QStringLiteral("B"), QByteArray("\x00\x10\x7f\x80", 4)); },
            [](const Registry& r) {
              // The length is given because the first byte is zero, where a plain C string would
              // end.
              EXPECT_EQ(r.readBinaryData(QStringLiteral("B")), QByteArray("\x00\x10\x7f\x80", 4));
            }},
        ValueCase{"EmptyBinary", [](Registry& r) { r.writeBinaryData(QStringLiteral("B"), QByteArray()); },
                  [](const Registry& r) { EXPECT_EQ(r.dataType(QStringLiteral("B")), RegDataType::Binary); }},
        ValueCase{"OverwriteChangesType",
                  [](Registry& r) {
                    r.writeString(QStringLiteral("SI_Units"), QStringLiteral("yes"));
                    // The name differs only in case, so this replaces the string instead of adding
                    // a second value. The type changes to integer, while the spelling of the first
                    // write stays.
                    r.writeBool(QStringLiteral("SI_UNITS"), true);
                  },
                  [](const Registry& r) {
                    EXPECT_EQ(r.valueNames(), QStringList{QStringLiteral("SI_Units")});
                    EXPECT_TRUE(r.readBool(QStringLiteral("SI_Units")));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

struct WrongTypeCase {
  const char* name;
  std::function<void(const Registry&)> read;
};

void PrintTo(const WrongTypeCase& c, std::ostream* os) { *os << c.name; }

class RegistryWrongType : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(RegistryWrongType, Throws) {
  // Written by hand so that each type is present whatever the write methods do. "Text" holds "1",
  // which shows that a string is not converted even when it looks like a number.
  writeRegistryFile(RegistryScope::Machine, "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                                            "\"Text\"=\"1\"\n"
                                            "\"Number\"=dword:00000001\n"
                                            "\"Blob\"=hex:01\n");
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  try {
    GetParam().read(registry);
    // Reached only when the read did not throw. FAIL throws nothing itself by default, so the
    // catch below does not swallow it.
    FAIL() << "no error";
  } catch (const RegistryError& error) {
    EXPECT_FALSE(error.message().isEmpty());
  }
}

// The last two cases have no value to read at all: readInteger and readBinaryData throw then,
// while readString gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryWrongType,
    ::testing::Values(
        WrongTypeCase{"IntegerAsString", [](const Registry& r) { r.readString(QStringLiteral("Number")); }},
        WrongTypeCase{"BinaryAsString", [](const Registry& r) { r.readString(QStringLiteral("Blob")); }},
        WrongTypeCase{"StringAsInteger", [](const Registry& r) { r.readInteger(QStringLiteral("Text")); }},
        WrongTypeCase{"StringAsBool", [](const Registry& r) { r.readBool(QStringLiteral("Text")); }},
        WrongTypeCase{"IntegerAsBinary",
                      [](const Registry& r) { r.readBinaryData(QStringLiteral("Number")); }},
        WrongTypeCase{"MissingInteger", [](const Registry& r) { r.readInteger(QStringLiteral("None")); }},
        WrongTypeCase{"MissingBinary", [](const Registry& r) { r.readBinaryData(QStringLiteral("None")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Registry, WrongTypeMessageNamesTheValue) {
  Registry registry(RegistryScope::User);
  ASSERT_TRUE(registry.openKey(kKey, true));
  registry.writeInteger(QStringLiteral("OptionalAlias"), 3);
  try {
    registry.readString(QStringLiteral("OptionalAlias"));
    FAIL() << "no error";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Invalid data type for 'OptionalAlias'"));
  }
}

// An empty value and an absent one both read as an empty text, so a caller who needs the
// difference has to use valueExists, dataType or value.
TEST(Registry, MissingValueIsTellableFromEmpty) {
  Registry registry(RegistryScope::User);
  ASSERT_TRUE(registry.openKey(kKey, true));
  registry.writeString(QStringLiteral("Empty"), QString());
  EXPECT_TRUE(registry.valueExists(QStringLiteral("Empty")));
  EXPECT_FALSE(registry.valueExists(QStringLiteral("Missing")));
  EXPECT_EQ(registry.dataType(QStringLiteral("Missing")), RegDataType::None);
  EXPECT_EQ(registry.readString(QStringLiteral("Missing")), QString()); // as the original: no error
  EXPECT_FALSE(registry.value(QStringLiteral("Missing")).has_value());
}

TEST(Registry, KeysOpenCreateAndDelete) {
  Registry registry(RegistryScope::Machine);
  EXPECT_FALSE(registry.openKeyReadOnly(kKey));
  // Without the create flag a failed open leaves no trace, neither a key nor a file.
  EXPECT_FALSE(registry.openKey(kKey, false));
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::Machine)));
  ASSERT_TRUE(registry.openKey(kKey, true));
  EXPECT_EQ(registry.currentPath(), kKey);
  EXPECT_TRUE(registry.keyExists(QStringLiteral("\\SOFTWARE\\Qel Labs"))); // a parent exists with its child
  ASSERT_TRUE(registry.openKey(QStringLiteral("2.3"), true));              // relative to the open key
  EXPECT_EQ(registry.currentPath(), kKey + QStringLiteral("\\2.3"));
  registry.writeString(QStringLiteral("OptionalAlias"), QStringLiteral("OLD"));
  registry.closeKey();
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  // keyNames gives the direct subkeys by their bare names, not by their full paths.
  EXPECT_EQ(registry.keyNames(), QStringList{QStringLiteral("2.3")});
  registry.closeKey();
  // Deleting a key takes its subkeys along: 2.0 and 2.0\2.3 both lie below QelDB and are gone
  // afterwards, so the second deleteKey has nothing to delete and gives false.
  EXPECT_TRUE(registry.deleteKey(QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB")));
  EXPECT_FALSE(registry.keyExists(kKey + QStringLiteral("\\2.3")));
  EXPECT_FALSE(registry.deleteKey(kKey));
}

TEST(Registry, ReadOnlyKeyRefusesWrites) {
  Registry setup(RegistryScope::Machine);
  ASSERT_TRUE(setup.openKey(kKey, true));
  setup.writeString(QStringLiteral("User"), QStringLiteral("sysdba"));
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  // The two refusals differ: writing a value throws, whereas deleteValue only gives false, so its
  // result has to be looked at.
  EXPECT_THROW(registry.writeString(QStringLiteral("User"), QStringLiteral("x")), RegistryError);
  EXPECT_FALSE(registry.deleteValue(QStringLiteral("User")));
  EXPECT_EQ(registry.readString(QStringLiteral("User")), QStringLiteral("sysdba"));
  // No key was ever opened on this object, so a write has no place to go and throws.
  Registry closed(RegistryScope::Machine);
  EXPECT_THROW(closed.writeInteger(QStringLiteral("User"), 1), RegistryError);
}

TEST(Registry, ForeignExportIsRead) {
  // Holds what this class does not write itself: Windows line ends, the default value "@", a hex
  // list continued with a backslash, and the typed form hex(2).
  writeRegistryFile(RegistryScope::Machine, "Windows Registry Editor Version 5.00\r\n"
                                            "\r\n"
                                            "; the installation\r\n"
                                            "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\r\n"
                                            "@=\"default\"\r\n"
                                            "\"Password\"=hex:01,02,\\\r\n"
                                            "  03,04\r\n"
                                            "\"Path\"=hex(2):25,00\r\n");
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  // The default value of a key goes by the empty name.
  EXPECT_EQ(registry.readString(QString()), QStringLiteral("default"));
  EXPECT_EQ(registry.readBinaryData(QStringLiteral("Password")), QByteArray("\x01\x02\x03\x04"));
  EXPECT_EQ(registry.dataType(QStringLiteral("Path")), RegDataType::Other);
  // The same object changes from read-only to writing by opening the key again.
  ASSERT_TRUE(registry.openKey(kKey, false));
  registry.writeInteger(QStringLiteral("SI_Units"), 0);
  Registry again(RegistryScope::Machine);
  ASSERT_TRUE(again.openKeyReadOnly(kKey));
  // The write below an existing key keeps the order of its values and adds the new one at the end.
  EXPECT_EQ(again.valueNames(), (QStringList{QString(), QStringLiteral("Password"), QStringLiteral("Path"),
                                             QStringLiteral("SI_Units")}));
  // A type the class has no method for is kept as its number and raw bytes, so a rewrite can give
  // it back: 25,00 is '%' and a zero byte.
  EXPECT_EQ(again.value(QStringLiteral("Path"))->otherType, 2);
  EXPECT_EQ(again.value(QStringLiteral("Path"))->bytes, QByteArray("%\0", 2));
}

TEST(Registry, DamagedFileIsReadButNeverRewritten) {
  const struct {
    const char* name;
    QByteArray damage; // follows a readable key with one readable value
  } cases[] = {
      {"value_that_cannot_be_read", "\"Broken\"=dword:xyz\n"},
      {"key_name_with_a_carriage_return", "[\\SOFTWARE\\Qel\rLabs]\n\"Broken\"=dword:00000001\n"},
      {"line_that_is_no_key_value_or_comment", "Broken\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray damaged = "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                               "\"OptionalAlias\"=\"QELDB\"\n" +
                               c.damage;
    writeRegistryFile(RegistryScope::User, damaged);
    Registry registry(RegistryScope::User);
    // The key is there, yet opening it for writing gives false, because a rewrite would have to
    // drop or guess the lines that could not be read. Reading the good part stays possible.
    EXPECT_FALSE(registry.openKey(kKey, true));
    ASSERT_TRUE(registry.openKeyReadOnly(kKey));
    EXPECT_EQ(registry.readString(QStringLiteral("OptionalAlias")), QStringLiteral("QELDB"));
    // What cannot be read may be the value asked for: the reader is told, not given a default.
    EXPECT_THROW(registry.valueExists(QStringLiteral("Broken")), RegistryError);
    EXPECT_EQ(readRegistryFile(RegistryScope::User), damaged);
  }
}

// A line before the first key belongs to no key, so a rewrite would have nowhere to put it.
// REGEDIT4 counts as a header only at the very start; after a comment it is a line like any other.
TEST(Registry, LinesBeforeTheFirstKeyAreNeverDropped) {
  const struct {
    const char* name;
    QByteArray before; // stands before the first key
  } cases[] = {
      {"value_before_the_first_key", "\"Broken\"=dword:00000001\n"},
      {"text_before_the_first_key", "Something else\n"},
      {"header_after_a_comment", "; note\nREGEDIT4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = c.before + "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n\"User\"=\"sysdba\"\n";
    writeRegistryFile(RegistryScope::User, file);
    Registry registry(RegistryScope::User);
    EXPECT_FALSE(registry.openKey(kKey, true));
    ASSERT_TRUE(registry.openKeyReadOnly(kKey));
    EXPECT_EQ(registry.readString(QStringLiteral("User")), QStringLiteral("sysdba"));
    // Such a line counts against the key that is asked about, since the value looked for might
    // have stood there.
    EXPECT_THROW(registry.valueExists(QStringLiteral("Broken")), RegistryError);
    EXPECT_EQ(readRegistryFile(RegistryScope::User), file);
  }
}

// A backslash at the end continues a hex list, but not a comment. If it did, the line with "User"
// would become part of the comment and the value would be lost.
TEST(Registry, CommentEndingInBackslashContinuesNothing) {
  const struct {
    const char* name;
    QByteArray comment;
  } cases[] = {
      {"backslash", "; the server's folder C:\\Data\\\n"},
      {"backslash_and_windows_line_end", "; continued?\\\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeRegistryFile(RegistryScope::Machine,
                      "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n" + c.comment + "\"User\"=\"sysdba\"\n");
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKeyReadOnly(kKey));
    EXPECT_EQ(registry.readString(QStringLiteral("User")), QStringLiteral("sysdba"));
  }
}

TEST(Registry, RewriteKeepsTheHeaderAndEveryComment) {
  writeRegistryFile(RegistryScope::Machine, "REGEDIT4\n"
                                            "\n"
                                            "; made by the installation\n"
                                            "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                                            "; the login of the desks\n"
                                            "\"User\"=\"sysdba\"\n"
                                            "; end of the key\n"
                                            "\n"
                                            "; another key\n"
                                            "[\\SOFTWARE\\Other]\n"
                                            "\"X\"=dword:00000001\n"
                                            "; end of the file\n");
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(kKey, false));
  registry.writeString(QStringLiteral("OptionalAlias"), QStringLiteral("QELDB"));
  // The new value goes right after the last value of its key. The comments that followed "User"
  // now come after it, ahead of the next key and in their old order, with the blank line moved in
  // front of them.
  EXPECT_EQ(readRegistryFile(RegistryScope::Machine), QByteArray("REGEDIT4\n"
                                                                 "\n"
                                                                 "; made by the installation\n"
                                                                 "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                                                                 "; the login of the desks\n"
                                                                 "\"User\"=\"sysdba\"\n"
                                                                 "\"OptionalAlias\"=\"QELDB\"\n"
                                                                 "\n"
                                                                 "; end of the key\n"
                                                                 "; another key\n"
                                                                 "[\\SOFTWARE\\Other]\n"
                                                                 "\"X\"=dword:00000001\n"
                                                                 "; end of the file\n"));
}

// Fills size bytes with a fixed pattern, of which the cast keeps the low eight bits: indexes 0, 1,
// 2 and 3 give 0, 16, 32 and 49. Every byte is set in the loop, so the array can start
// uninitialized.
QByteArray largeValue(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131) >> 3);
  }
  return bytes;
}

TEST(Registry, LargeBinaryValueRoundTrips) {
  const QByteArray value = largeValue(1 << 20);
  Registry writer(RegistryScope::User);
  ASSERT_TRUE(writer.openKey(kKey, true));
  writer.writeBinaryData(QStringLiteral("Picture"), value);
  // This second write has to give the large value back along with its own, and reading "After"
  // later shows that the end of the long list was found.
  writer.writeString(QStringLiteral("After"), QStringLiteral("kept"));
  Registry reader(RegistryScope::User);
  ASSERT_TRUE(reader.openKeyReadOnly(kKey));
  EXPECT_EQ(reader.readBinaryData(QStringLiteral("Picture")), value);
  EXPECT_EQ(reader.readString(QStringLiteral("After")), QStringLiteral("kept"));
}

// Reads a file with an 8 MiB value, continued over lines as exports write it,
// in a child whose address space may grow by 384 MiB only: the reader holds the
// file's text a few times over, never a list entry per byte.
TEST(RegistryDeathTest, LargeValueIsReadInBoundedMemory) {
  constexpr qsizetype kSize = 8 << 20;
  QByteArray file = "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n\"Picture\"=hex:";
  file.reserve(kSize * 3 + kSize / 8 + 64);
  for (qsizetype i = 0; i < kSize; ++i) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>((i * 131) >> 3);
    // Two digits a byte, the high half first: byte 16 is written as "10".
    file += kDigits[byte >> 4];
    file += kDigits[byte & 0x0F];
    if (i + 1 < kSize) {
      // The line is broken after every 25th byte, first after index 24. The last byte gets no
      // comma, which would announce another one.
      file += (i % 25 == 24) ? ",\\\n  " : ",";
    }
  }
  file += "\n";
  writeRegistryFile(RegistryScope::User, file);
  // The text is on disk now, so the child process need not start out with this copy in its memory.
  file = QByteArray();
  // The block runs in a child process, so the lowered limit ends with it and does not touch the
  // other tests. Exit code 0 means that the key opened and all 8388608 bytes came back; running
  // out of memory gives another outcome. GoogleTest runs suites named DeathTest first, and so
  // before the threads of ConcurrentWritersLoseNothing exist.
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = currentAddressSpace() + (384ull << 20);
        setrlimit(RLIMIT_AS, &limit);
        Registry reader(RegistryScope::User);
        const bool read =
            reader.openKeyReadOnly(kKey) && reader.readBinaryData(QStringLiteral("Picture")).size() == kSize;
        std::_Exit(read ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Registry, RewriteLeavesNoTemporaryFile) {
  Registry registry(RegistryScope::User);
  ASSERT_TRUE(registry.openKey(kKey, true));
  // Each write rewrites the file, so five of them give a leftover file five chances to show up in
  // the listing, which includes hidden ones.
  for (int i = 0; i < 5; ++i) {
    registry.writeInteger(QStringLiteral("SI_Units"), i);
  }
  EXPECT_EQ(QDir(testsupport::folders().userDir).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("registry.reg")});
}

TEST(Registry, UserFolderIsCreatedWithTheKey) {
  // The folder is changed before the Registry is made. Neither "new" nor "user" exists yet, so
  // both levels have to be created.
  qputenv("QELDB_USER_DIR", (testsupport::folders().scratch + QStringLiteral("/new/user")).toUtf8());
  Registry registry(RegistryScope::User);
  ASSERT_TRUE(registry.openKey(kKey, true));
  registry.writeString(QStringLiteral("PreferredCountry"), QStringLiteral("Finland"));
  EXPECT_TRUE(QFile::exists(testsupport::folders().scratch + QStringLiteral("/new/user/registry.reg")));
}

// A file of another program, in the Windows code page (regedit's REGEDIT4 exports are): its
// lines read in that code page, and a write of another value gives them back byte for byte.
TEST(Registry, LinesInTheWindowsCodePageSurviveAnotherWrite) {
  // Single bytes above 0x7f stand for letters here, 0xfc for ü and 0xc5 for Å. The b after 0xc5 is
  // written as \x62 because the compiler would otherwise read it as a further hex digit of the
  // escape.
  const QByteArray file = "REGEDIT4\r\n\r\n"
                          "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\r\n"
                          "; J\xf6rg's desk\r\n"
                          "\"Company\"=\"Kuntosali M\xfcller\"\r\n"
                          "\"Town\"=\"\xc5\x62o\"\r\n";
  writeRegistryFile(RegistryScope::Machine, file);
  {
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKey(kKey, false));
    EXPECT_EQ(registry.readString(QStringLiteral("Company")), QStringLiteral("Kuntosali M\u00fcller"));
    // The new text has letters that the Windows code page lacks, so it cannot be written in the
    // way the older lines are.
    registry.writeString(QStringLiteral("OptionalAlias"), QStringLiteral("\u0141\u00f3d\u017a"));
  }
  const QByteArray after = readRegistryFile(RegistryScope::Machine);
  // Splitting at \n leaves the \r on each line, so the comparison covers the Windows line ends
  // too.
  for (const QByteArray& line : file.split('\n')) {
    EXPECT_TRUE(after.contains(line)) << line.toStdString();
  }
  // The new line is UTF-8, where the first letter, U+0141, becomes c5 81. The file now mixes two
  // encodings, so each line has to be decoded by itself, as the reads below confirm.
  EXPECT_TRUE(after.contains("\"OptionalAlias\"=\"\xc5\x81\xc3\xb3\x64\xc5\xba\"")) << after.toStdString();
  Registry reader(RegistryScope::Machine);
  ASSERT_TRUE(reader.openKeyReadOnly(kKey));
  EXPECT_EQ(reader.readString(QStringLiteral("Company")), QStringLiteral("Kuntosali M\u00fcller"));
  EXPECT_EQ(reader.readString(QStringLiteral("Town")), QStringLiteral("\u00c5bo"));
  EXPECT_EQ(reader.readString(QStringLiteral("OptionalAlias")), QStringLiteral("\u0141\u00f3d\u017a"));
}

// regedit's own export ("Version 5.00") is UTF-16 with a byte order mark.
TEST(Registry, Utf16ExportIsReadAndNeverRewritten) {
  const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\r\n"
                                      "\"OptionalAlias\"=\"\u0141\u00f3d\u017a\"\r\n"
                                      "\"SI_Units\"=dword:00000001\r\n");
  for (const bool littleEndian : {true, false}) {
    SCOPED_TRACE(littleEndian ? "UTF-16LE" : "UTF-16BE");
    // The byte order mark comes first and is the only difference a reader can go by: ff fe
    // announces the low byte first, fe ff the high byte.
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar ch : text) {
      const char high = static_cast<char>(ch.unicode() >> 8);
      const char low = static_cast<char>(ch.unicode() & 0xff);
      // U+0141 has the high byte 01 and the low byte 41, so it is written as 41 01 in
      // little-endian order and as 01 41 in big-endian order.
      bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    writeRegistryFile(RegistryScope::Machine, bytes);
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKeyReadOnly(kKey));
    EXPECT_EQ(registry.readString(QStringLiteral("OptionalAlias")), QStringLiteral("\u0141\u00f3d\u017a"));
    EXPECT_EQ(registry.readInteger(QStringLiteral("SI_Units")), 1);
    // The whole file could be read, so an absent value is simply absent and no error is raised.
    EXPECT_FALSE(registry.valueExists(QStringLiteral("Missing")));
    // Opening for writing is refused although nothing is damaged, which keeps the export's bytes
    // as they are.
    EXPECT_FALSE(registry.openKey(kKey, true));
    EXPECT_EQ(readRegistryFile(RegistryScope::Machine), bytes);
  }
}

// A file cut off in the middle (a full disk, a copy stopped part way) never reads as a file
// without the lost values: what is read stays readable, the rest is an error naming the line.
TEST(Registry, CutFileTellsTheReader) {
  const QByteArray whole = "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n"
                           "\"OptionalAlias\"=\"QELDB\"\n"
                           "\"Password\"=hex:01,9a,7c,\\\n"
                           "  33,44\n"
                           "\"User\"=\"sysdba\"\n";
  // The cuts leave a hex list ending in its continuation backslash, the text "sys without a
  // closing quote, and the name "Us without one. The positions are searched for in the whole text,
  // so they follow when it is edited.
  const struct {
    const char* name;
    qsizetype cutAfter; // bytes kept
    const char* lost;   // a value the cut file lacks
  } cases[] = {
      {"in_a_continued_hex_list", whole.indexOf("  33"), "Password"},
      {"in_a_quoted_text", whole.indexOf("sysdba") + 3, "User"},
      {"in_a_value_name", whole.indexOf("\"User") + 3, "User"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray cut = whole.left(c.cutAfter);
    writeRegistryFile(RegistryScope::Machine, cut);
    Registry registry(RegistryScope::Machine);
    ASSERT_TRUE(registry.openKeyReadOnly(kKey));
    EXPECT_EQ(registry.readString(QStringLiteral("OptionalAlias")), QStringLiteral("QELDB"));
    try {
      // For an absent value readString gives an empty text, so here it must throw for the loss to
      // be noticed.
      registry.readString(QLatin1String(c.lost));
      // ADD_FAILURE lets the test go on, so the checks after the try block still run for this
      // case.
      ADD_FAILURE() << "a value lost by the cut read as missing";
    } catch (const RegistryError& error) {
      // File name and line have to be in the message. A mere type error for "Password", which is
      // binary, would not pass.
      EXPECT_TRUE(error.message().contains(Registry::fileName(RegistryScope::Machine))) << error.what();
      EXPECT_TRUE(error.message().contains(QStringLiteral("line"))) << error.what();
    }
    // The key is open read-only, so the write throws and the cut file keeps its bytes.
    EXPECT_THROW(registry.writeString(QStringLiteral("User"), QStringLiteral("x")), RegistryError);
    EXPECT_EQ(readRegistryFile(RegistryScope::Machine), cut);
  }
}

// A line that cannot be read in one key hides nothing of another: a value missing there is missing.
TEST(Registry, DamageInOneKeyLeavesTheOthersAsRead) {
  const QByteArray file = "[\\SOFTWARE\\Other]\n\"Broken\"=dword:xyz\n\n"
                          "[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n\"User\"=\"sysdba\"\n";
  writeRegistryFile(RegistryScope::Machine, file);
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKeyReadOnly(kKey));
  EXPECT_EQ(registry.readString(QStringLiteral("User")), QStringLiteral("sysdba"));
  EXPECT_FALSE(registry.valueExists(QStringLiteral("TimeFormat")));
  // A key that is nowhere in the file gives false in spite of the damage elsewhere.
  EXPECT_FALSE(registry.openKeyReadOnly(QStringLiteral("\\SOFTWARE\\Missing")));
  ASSERT_TRUE(registry.openKeyReadOnly(QStringLiteral("\\SOFTWARE\\Other")));
  // In the damaged key any name not found gives an error, as the line that could not be read may
  // have held it.
  EXPECT_THROW(registry.valueExists(QStringLiteral("Anything")), RegistryError);
}

TEST(Registry, UnreadableFileTellsTheReader) {
  // A folder in the file's place cannot be read as a file, even by root.
  ASSERT_TRUE(QDir().mkpath(Registry::fileName(RegistryScope::Machine)));
  Registry registry(RegistryScope::Machine);
  // An error, not false: false would tell the caller that the key does not exist, and defaults
  // might be used in place of settings that are there.
  EXPECT_THROW(registry.openKeyReadOnly(kKey), RegistryError);
}

// Writers in several threads (each its own open of the file, as separate programs have) lose
// none of each other's values.
TEST(Registry, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    // The number w is copied, since the loop changes it while the threads run. The counter is
    // shared by reference; it is atomic and outlives the threads, which are joined below.
    writers.emplace_back([w, &failures] {
      // An exception that leaves a thread's function ends the whole program, so errors are counted
      // here and checked after the join.
      try {
        Registry registry(RegistryScope::Machine);
        if (!registry.openKey(kKey, true)) {
          ++failures;
          return;
        }
        for (int i = 0; i < kValuesEach; ++i) {
          // Each thread has names of its own, W0_0 to W3_24, so no write replaces another. A write
          // must take up what the others have stored since the key was opened, or their values
          // would vanish.
          registry.writeInteger(QStringLiteral("W%1_%2").arg(w).arg(i), i);
        }
      } catch (const RegistryError&) {
        ++failures;
      }
    });
  }
  // All threads must be finished before the counter and the file are read.
  for (std::thread& writer : writers) {
    writer.join();
  }
  EXPECT_EQ(failures.load(), 0);
  Registry reader(RegistryScope::Machine);
  ASSERT_TRUE(reader.openKeyReadOnly(kKey));
  // Four writers with 25 values each make 100 names; a smaller number means that one rewrite undid
  // another.
  EXPECT_EQ(reader.valueNames().size(), kWriters * kValuesEach);
}

} // namespace
