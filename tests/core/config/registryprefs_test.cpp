/*
 * Checks how DBTools moves preferences and connection settings between the registry and global
 * variables, and how the date and time functions format through those globals. The table-driven
 * registry tests first store values through a Registry of their own in an inner block, then call
 * the function under test and compare its result, the global it fills, the messages shown and, for
 * the country and the units, what is stored afterwards. The user scope receives defaults when a
 * value is missing, while the machine scope is expected to be read without being written. The
 * globals and the date separator outlive a single test, so the shared fixture resets them.
 */
#include "core/config/dateformat.h"
#include "core/config/registryprefs.h"

#include "platform/protect.h"
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <optional>

using platform::Registry;
using platform::RegistryScope;

namespace {

// These variables belong to the process, so a value left by one test would decide the next. The
// empty g_DateFormat matters most: formatting then uses yyyy/MM/dd, which several tests expect
// before they set a format.
void ResetGlobals() {
  g_PreferredAlias.clear();
  g_PreferredCountry.clear();
  g_DateFormat.clear();
  g_TimeFormat.clear();
  g_DBUser.clear();
  g_DBPassword.clear();
  g_SIUnits = false;
}

// Opens the key for writing and creates it if needed, so a case that stores nothing still leaves
// an existing but empty key. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value.
Registry OpenForSetup(RegistryScope scope) {
  Registry registry(scope);
  EXPECT_TRUE(registry.openKey(DatabaseRegistryKey, true));
  return registry;
}

// Looks at the registry through a fresh read-only handle, so the answer comes from what was stored
// and not from the globals. A key that cannot be opened gives nullopt and is not created by the
// look.
std::optional<platform::RegistryValue> Stored(RegistryScope scope, const QString& name) {
  Registry registry(scope);
  return registry.openKeyReadOnly(DatabaseRegistryKey) ? registry.value(name) : std::nullopt;
}

// A user registry file that can be read but never rewritten: every write fails.
void DamageUserRegistry(const QByteArray& readableLines) {
  // The file is written directly, because Registry itself would not produce a line it cannot
  // parse.
  QFile file(Registry::fileName(RegistryScope::User));
  // A failed ASSERT leaves only this helper; the calling test goes on with whatever file is there.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The caller's lines must each end with a newline, as the broken line is appended straight after
  // them. They stand under the key that DBTools opens, and "zz" is no hexadecimal number, so the
  // damage lies in the last line while those before it stay readable.
  file.write("[\\SOFTWARE\\Qel Labs\\QelDB\\2.0]\n" + readableLines + "\"Broken\"=dword:zz\n");
}

class DBToolsTest : public ::testing::Test {
protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override {
    ResetGlobals();
    // ResetGlobals does not cover the separator, which many tests set, so it is put back to a null
    // character here.
    SetDateSeparator(QChar());
  }
  // Gives the texts in the order shown. Tests compare the whole list, so an extra, missing or
  // reordered message fails.
  static QStringList Messages() { return testsupport::messages().texts(); }
};

// With nothing stored, both readers return their defaults and also save them in the user scope.
// The units must be saved as the integer 1, not as text. The last check shows that writing
// defaults back does not touch the machine scope.
TEST_F(DBToolsTest, FreshUserGetsDefaultsWrittenBack) {
  EXPECT_EQ(DBTools::ReadPreferredCountry(), QStringLiteral("Finland"));
  EXPECT_TRUE(DBTools::SIPreferred());
  EXPECT_EQ(g_PreferredCountry, QStringLiteral("Finland"));
  EXPECT_TRUE(g_SIUnits);
  const auto country = Stored(RegistryScope::User, QStringLiteral("PreferredCountry"));
  ASSERT_TRUE(country.has_value());
  EXPECT_EQ(country->type, platform::RegDataType::String);
  EXPECT_EQ(country->text, QStringLiteral("Finland"));
  const auto units = Stored(RegistryScope::User, QStringLiteral("SI_Units"));
  ASSERT_TRUE(units.has_value());
  EXPECT_EQ(units->type, platform::RegDataType::Integer);
  EXPECT_EQ(units->integer, 1);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::Machine)));
}

// One stored state and what reading it must give. storedAfter counts only if the value is a string
// after the call; the wrong-type case leaves it empty because its integer is expected to stay.
struct CountryCase {
  const char* name;
  std::function<void(Registry&)> store;
  QString expected;
  QString storedAfter;
  QStringList messages;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const CountryCase& c, std::ostream* os) { *os << c.name; }

class ReadPreferredCountry : public DBToolsTest, public ::testing::WithParamInterface<CountryCase> {};

TEST_P(ReadPreferredCountry, ReadsOrWritesTheDefault) {
  const CountryCase& c = GetParam();
  {
    // The block ends the setup handle's life before DBTools opens the key itself.
    Registry registry = OpenForSetup(RegistryScope::User);
    c.store(registry);
  }
  EXPECT_EQ(DBTools::ReadPreferredCountry(), c.expected);
  EXPECT_EQ(g_PreferredCountry, c.expected);
  const auto stored = Stored(RegistryScope::User, QStringLiteral("PreferredCountry"));
  ASSERT_TRUE(stored.has_value());
  // An integer left in place skips this comparison. Had the reader replaced the 4 with "Finland",
  // the type would be String and the text would differ from the empty storedAfter, so the case
  // still notices an overwrite.
  if (stored->type == platform::RegDataType::String) {
    EXPECT_EQ(stored->text, c.storedAfter);
  }
  EXPECT_EQ(Messages(), c.messages);
}

// An empty string counts as missing and is replaced by the default without a message. A value of
// the wrong type is an error instead: the result is empty, and two messages follow, first the one
// about the value, then the one naming the function.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPreferredCountry,
    ::testing::Values(CountryCase{"Present",
                                  [](Registry& r) {
                                    r.writeString(QStringLiteral("PreferredCountry"),
                                                  QStringLiteral("Sweden"));
                                  },
                                  QStringLiteral("Sweden"),
                                  QStringLiteral("Sweden"),
                                  {}},
                      CountryCase{
                          "EmptyIsReplaced",
                          [](Registry& r) { r.writeString(QStringLiteral("PreferredCountry"), QString()); },
                          QStringLiteral("Finland"),
                          QStringLiteral("Finland"),
                          {}},
                      CountryCase{"WrongTypeShowsTwoMessages",
                                  [](Registry& r) { r.writeInteger(QStringLiteral("PreferredCountry"), 4); },
                                  QString(),
                                  QString(),
                                  {QStringLiteral("Invalid data type for 'PreferredCountry'"),
                                   QStringLiteral("Unexpected Error in: DBTools::ReadPreferredCountry")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is present needs no write-back, so a registry that refuses writes goes unnoticed.
TEST_F(DBToolsTest, PreferredCountryFromReadOnlyUserKey) {
  DamageUserRegistry("\"PreferredCountry\"=\"Norway\"\n");
  EXPECT_EQ(DBTools::ReadPreferredCountry(), QStringLiteral("Norway"));
  EXPECT_TRUE(Messages().isEmpty());
}

// The empty value calls for the default, but storing it fails, and then the country is empty
// rather than "Finland". The global must agree with the returned value. SIPreferred differs here:
// it keeps its default when the write fails.
TEST_F(DBToolsTest, FailedDefaultWriteGivesEmptyCountry) {
  DamageUserRegistry("\"PreferredCountry\"=\"\"\n");
  EXPECT_EQ(DBTools::ReadPreferredCountry(), QString());
  EXPECT_EQ(g_PreferredCountry, QString());
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Failed to set data for 'PreferredCountry'"),
                                     QStringLiteral("Unexpected Error in: DBTools::ReadPreferredCountry")}));
}

// storedAfter is a number and not a bool, because a stored 7 must be seen to stay 7.
struct UnitsCase {
  const char* name;
  std::function<void(Registry&)> store;
  bool expected;
  int storedAfter;
};

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

class SIPreferred : public DBToolsTest, public ::testing::WithParamInterface<UnitsCase> {};

// Whatever the case started with, the value must be an integer afterwards, and no message may
// appear, even where a string or binary value was replaced.
TEST_P(SIPreferred, ReadsOrWritesTrue) {
  const UnitsCase& c = GetParam();
  {
    Registry registry = OpenForSetup(RegistryScope::User);
    c.store(registry);
  }
  EXPECT_EQ(DBTools::SIPreferred(), c.expected);
  EXPECT_EQ(g_SIUnits, c.expected);
  const auto stored = Stored(RegistryScope::User, QStringLiteral("SI_Units"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, platform::RegDataType::Integer);
  EXPECT_EQ(stored->integer, c.storedAfter);
  EXPECT_TRUE(Messages().isEmpty());
}

// A readable integer is left as it is: 7 means true and is not rewritten as 1. A string or binary
// value is not converted but replaced, so the text "0" ends as true with 1 stored, although its
// digit would suggest false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SIPreferred,
    ::testing::Values(
        UnitsCase{"StoredFalse", [](Registry& r) { r.writeBool(QStringLiteral("SI_Units"), false); }, false,
                  0},
        UnitsCase{"StoredTrue", [](Registry& r) { r.writeBool(QStringLiteral("SI_Units"), true); }, true, 1},
        UnitsCase{"AnyNonZeroIsTrue", [](Registry& r) { r.writeInteger(QStringLiteral("SI_Units"), 7); },
                  true, 7},
        UnitsCase{"MissingWritesTrue", [](Registry&) {}, true, 1},
        UnitsCase{"StoredAsStringIsReplacedByTrue",
                  [](Registry& r) { r.writeString(QStringLiteral("SI_Units"), QStringLiteral("0")); }, true,
                  1},
        UnitsCase{"StoredAsBinaryIsReplacedByTrue",
                  [](Registry& r) { r.writeBinaryData(QStringLiteral("SI_Units"), QByteArray(1, '\0')); },
                  true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The text "no" is not an integer, so the reader tries to store true and fails. It reports the
// failure and still answers true, which keeps the result the same as for a new user.
TEST_F(DBToolsTest, UnitsThatCanBeNeitherReadNorWrittenAreMetric) {
  DamageUserRegistry("\"SI_Units\"=\"no\"\n");
  EXPECT_TRUE(DBTools::SIPreferred());
  EXPECT_TRUE(g_SIUnits);
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Failed to set data for 'SI_Units'"),
                                     QStringLiteral("Unexpected Error in: DBTools::SIPreferred")}));
}

TEST_F(DBToolsTest, SettersStoreForTheNextRead) {
  DBTools::SetPreferredCountry(QStringLiteral("Estonia"));
  DBTools::SetSIPreferred(false);
  EXPECT_EQ(g_PreferredCountry, QStringLiteral("Estonia"));
  EXPECT_FALSE(g_SIUnits);
  // Without this reset the country could come from the global set a moment ago. The units need the
  // stored 0 too, since a missing value would be written and returned as true.
  ResetGlobals();
  EXPECT_EQ(DBTools::ReadPreferredCountry(), QStringLiteral("Estonia"));
  EXPECT_FALSE(DBTools::SIPreferred());
  EXPECT_TRUE(Messages().isEmpty());
}

// A setter changes its global even when storing fails, so the choice holds for the running program
// but not for the next read. Each setter shows two messages of its own. Their second text ends
// with a full stop, unlike that of the readers, and the comparison is exact.
TEST_F(DBToolsTest, FailedSettersKeepTheGlobalAndShowTheirMessages) {
  // No readable lines are needed: the setters only have to meet a file that refuses writes.
  DamageUserRegistry("");
  DBTools::SetPreferredCountry(QStringLiteral("Estonia"));
  DBTools::SetSIPreferred(false);
  EXPECT_EQ(g_PreferredCountry, QStringLiteral("Estonia"));
  EXPECT_FALSE(g_SIUnits);
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Failed to set data for 'PreferredCountry'"),
                                     QStringLiteral("Unexpected Error in: DBTools::SetPreferredCountry."),
                                     QStringLiteral("Failed to set data for 'SI_Units'"),
                                     QStringLiteral("Unexpected Error in: DBTools::SetSIPreferred.")}));
  for (const auto& shown : testsupport::messages().shown) {
    EXPECT_EQ(shown.icon, platform::MsgIcon::Error);
  }
}

// An empty store means that the key is not created at all; a store that does nothing means that
// the key exists without the value.
struct AliasCase {
  const char* name;
  std::function<void(Registry&)> store;
  QString expected;
  QStringList messages;
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class ReadPreferredDB : public DBToolsTest, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(ReadPreferredDB, ReadsTheMachineAlias) {
  const AliasCase& c = GetParam();
  // A std::function made from nullptr tests false, which skips OpenForSetup and with it the
  // creation of the key.
  if (c.store) {
    Registry registry = OpenForSetup(RegistryScope::Machine);
    c.store(registry);
  }
  // The old alias shows that a missing or unreadable value clears the global instead of leaving it
  // alone.
  g_PreferredAlias = QStringLiteral("before");
  EXPECT_EQ(DBTools::ReadPreferredDB(), c.expected);
  EXPECT_EQ(g_PreferredAlias, c.expected);
  EXPECT_EQ(Messages(), c.messages);
}

// No alias is a normal state, so a missing key and a missing value both give an empty result
// silently. Only the wrong type brings messages, again the value's first and the function's
// second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPreferredDB,
    ::testing::Values(AliasCase{"NoKey", nullptr, QString(), {}},
                      AliasCase{"MissingValue", [](Registry&) {}, QString(), {}},
                      AliasCase{"Present",
                                [](Registry& r) {
                                  r.writeString(QStringLiteral("OptionalAlias"), QStringLiteral("QELDB24"));
                                },
                                QStringLiteral("QELDB24"),
                                {}},
                      AliasCase{"WrongTypeShowsTwoMessages",
                                [](Registry& r) { r.writeInteger(QStringLiteral("OptionalAlias"), 1); },
                                QString(),
                                {QStringLiteral("Invalid data type for 'OptionalAlias'"),
                                 QStringLiteral("Unexpected Error in: DBTools::ReadPreferredDB")}}),
    [](const auto& info) { return std::string(info.param.name); });

// No machine key is stored beforehand, so a file found here could only come from the read itself.
TEST_F(DBToolsTest, ReadPreferredDBNeverWritesTheMachineScope) {
  DBTools::ReadPreferredDB();
  EXPECT_FALSE(QFile::exists(Registry::fileName(RegistryScope::Machine)));
}

// The four strings are the globals after the call, for failed reads as well, because a failure
// resets some of them and keeps others.
struct ConnectionCase {
  const char* name;
  std::function<void(Registry&)> store; // nullptr: no key at all
  bool result;
  QString dateFormat;
  QString timeFormat;
  QString user;
  QString password;
};

void PrintTo(const ConnectionCase& c, std::ostream* os) { *os << c.name; }

class ReadConnectionSettings : public DBToolsTest, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(ReadConnectionSettings, FillsTheGlobals) {
  const ConnectionCase& c = GetParam();
  if (c.store) {
    Registry registry = OpenForSetup(RegistryScope::Machine);
    c.store(registry);
  }
  // These values differ from every expected result except where a case names the previous user or
  // password. They separate a global that was written, even with an empty string, from one the
  // failed read never reached.
  g_DateFormat = QStringLiteral("d.m.yyyy");
  g_DBUser = QStringLiteral("previous user");
  g_DBPassword = QStringLiteral("previous password");
  EXPECT_EQ(DBTools::ReadConnectionSettings(), c.result);
  EXPECT_EQ(g_DateFormat, c.dateFormat);
  // ShortDateFormat must give the same format as the global, since the date functions follow it.
  EXPECT_EQ(ShortDateFormat(), c.dateFormat);
  EXPECT_EQ(g_TimeFormat, c.timeFormat);
  EXPECT_EQ(g_DBUser, c.user);
  EXPECT_EQ(g_DBPassword, c.password);
  // Failed reads are silent as well; only the false result tells the caller.
  EXPECT_TRUE(Messages().isEmpty());
}

// Stores everything but the password, which each case adds in its own form. A case may also
// overwrite one of these values afterwards.
void StoreAll(Registry& r) {
  r.writeString(QStringLiteral("DateFormat"), QStringLiteral("dd.MM.yyyy"));
  r.writeString(QStringLiteral("TimeFormat"), QStringLiteral("hh:nn"));
  r.writeString(QStringLiteral("User"), QStringLiteral("sysdba"));
}

// Values are taken in order, and a failure stops the read. A date format of the wrong type leaves
// both the user and the password as they were; a password that cannot be unprotected comes later,
// so "sysdba" has already been taken and only the password keeps its old value. Either failure
// puts both formats back to their defaults, even formats that were stored correctly. A password
// stored as plain text is taken as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadConnectionSettings,
    ::testing::Values(ConnectionCase{"NoKeyGivesDefaults", nullptr, true, QStringLiteral("yyyy/MM/dd"),
                                     QStringLiteral("HH:mm:ss"), QString(), QString()},
                      ConnectionCase{"EmptyKeyGivesDefaults", [](Registry&) {}, true,
                                     QStringLiteral("yyyy/MM/dd"), QStringLiteral("HH:mm:ss"), QString(),
                                     QString()},
                      ConnectionCase{"ProtectedPassword",
                                     [](Registry& r) {
                                       StoreAll(r);
                                       platform::writeProtectedValue(r, QStringLiteral("Password"),
                                                                     QStringLiteral("masterkey"));
                                     },
                                     true, QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:nn"),
                                     QStringLiteral("sysdba"), QStringLiteral("masterkey")},
                      ConnectionCase{"LegacyClearPassword",
                                     [](Registry& r) {
                                       StoreAll(r);
                                       r.writeString(QStringLiteral("Password"), QStringLiteral("clear one"));
                                     },
                                     true, QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:nn"),
                                     QStringLiteral("sysdba"), QStringLiteral("clear one")},
                      ConnectionCase{"EmptyPassword",
                                     [](Registry& r) {
                                       StoreAll(r);
                                       r.writeString(QStringLiteral("Password"), QString());
                                     },
                                     true, QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:nn"),
                                     QStringLiteral("sysdba"), QString()},
                      ConnectionCase{"WrongTypeDateFormatResetsFormats",
                                     [](Registry& r) {
                                       StoreAll(r);
                                       // Replaces the string just stored by StoreAll, so the same
                                       // name now holds an integer.
                                       r.writeInteger(QStringLiteral("DateFormat"), 1);
                                     },
                                     false, QStringLiteral("yyyy/MM/dd"), QStringLiteral("HH:mm:ss"),
                                     QStringLiteral("previous user"), QStringLiteral("previous password")},
                      ConnectionCase{"TamperedPasswordKeepsThePreviousOne",
                                     [](Registry& r) {
                                       StoreAll(r);
                                       // Forty equal bytes have the binary type but were not made
                                       // by writeProtectedValue, so unprotecting them fails.
                                       r.writeBinaryData(QStringLiteral("Password"), QByteArray(40, '\x01'));
                                     },
                                     false, QStringLiteral("yyyy/MM/dd"), QStringLiteral("HH:mm:ss"),
                                     QStringLiteral("sysdba"), QStringLiteral("previous password")}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
  const char* name;
  const char* pattern;
  QChar separator;
  QDateTime value;
  const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class DateTimePattern : public DBToolsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DateTimePattern, FormatsAsTheClassLibrary) {
  const FormatCase& c = GetParam();
  // The separator is set before formatting because a slash in the pattern stands for it.
  SetDateSeparator(c.separator);
  EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected));
}

// Day, month, minute and second have one digit, so padded and unpadded tokens give different text:
// dd is 07 and d is 7. The two hours, 18 and 6, show the same clock face in the evening and in the
// morning.
const QDateTime kEvening(QDate(2026, 3, 7), QTime(18, 5, 9));
const QDateTime kMorning(QDate(2026, 3, 7), QTime(6, 5, 9));

// The meaning of m depends on what precedes it: in dd.mm.yyyy it is the month, 03, but after an
// hour, as in hh:mm:ss, it is the minute, 05. An n is the minute in either place. A slash becomes
// the separator, while dots and dashes stay as written. An am/pm token turns 18 into 6 and sets
// the case of the suffix. Either kind of quote encloses literal text and may contain the other
// kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimePattern,
    ::testing::Values(
        FormatCase{"DefaultDate", "yyyy/MM/dd", '/', kEvening, "2026/03/07"},
        FormatCase{"SlashIsTheSeparator", "yyyy/MM/dd", '.', kEvening, "2026.03.07"},
        FormatCase{"DayMonthShortYear", "d/m/yy", '-', kEvening, "7-3-26"},
        FormatCase{"LowerCaseMonthIsMonth", "dd.mm.yyyy", '/', kEvening, "07.03.2026"},
        FormatCase{"MinutesAfterHour", "hh:mm:ss", '/', kEvening, "18:05:09"},
        FormatCase{"NMeansMinutes", "h:n", '/', kEvening, "18:5"},
        FormatCase{"TwelveHourClock", "h:nn am/pm", '/', kEvening, "6:05 pm"},
        FormatCase{"TwelveHourMorning", "hh:nn AM/PM", '/', kMorning, "06:05 AM"},
        FormatCase{"QuotedTextIsLiteral", "'Day' d \"of\" mmmm", '/', kEvening, "Day 7 of March"},
        FormatCase{"LettersWithoutMeaningStayLiteral", "yyyy-MM-dd ! x", '/', kEvening, "2026-03-07 ! x"},
        FormatCase{"ShortMonthAndDayNames", "ddd d mmm", '/', kEvening, "Sat 7 Mar"},
        FormatCase{"QuoteInsideQtOutput", "yyyy\"'\"", '/', kEvening, "2026'"},
        FormatCase{"QuoteInsideLiteral", "\"It's\" yyyy", '/', kEvening, "It's 2026"},
        FormatCase{"LongTimeToken", "tt", '/', kEvening, "18:05:09"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DBToolsTest, DatesFollowTheRegistryDateFormat) {
  SetDateSeparator(QLatin1Char('/'));
  const platform::TDateTime midnight = platform::EncodeDate(2026, 12, 17);
  // A date is a whole number of days and a time a fraction of one, so they can be added. 18:30:05
  // is 66605 of 86400 seconds, about 0.771.
  const platform::TDateTime evening = midnight + platform::EncodeTime(18, 30, 5);
  EXPECT_EQ(DateToStr(midnight), QStringLiteral("2026/12/17")); // before the registry is read
  {
    Registry registry = OpenForSetup(RegistryScope::Machine);
    registry.writeString(QStringLiteral("DateFormat"), QStringLiteral("dd/MM/yyyy"));
  }
  // The new format takes effect only when this call copies it from the registry into g_DateFormat.
  ASSERT_TRUE(DBTools::ReadConnectionSettings());
  EXPECT_EQ(DateToStr(midnight), QStringLiteral("17/12/2026"));
  EXPECT_EQ(DateToStr(QDate(2027, 1, 2)), QStringLiteral("02/01/2027"));
  // At midnight the fraction is zero, and the time is left out of the text.
  EXPECT_EQ(DateTimeToStr(midnight), QStringLiteral("17/12/2026"));
  EXPECT_EQ(DateTimeToStr(evening), QStringLiteral("17/12/2026 18:30:05"));
  EXPECT_EQ(TimeToStr(evening), QStringLiteral("18:30:05"));
}

// Formats the same moment several times while the separator or the format changes in between. A
// translated pattern that was kept and reused without regard to both would give the earlier text
// again.
TEST_F(DBToolsTest, ASeparatorOrFormatChangedBetweenTwoDatesIsSeenByTheNextOne) {
  const platform::TDateTime evening = platform::EncodeDate(2026, 12, 17) + platform::EncodeTime(18, 30, 5);
  SetDateSeparator(QLatin1Char('/'));
  EXPECT_EQ(DateTimeToStr(evening), QStringLiteral("2026/12/17 18:30:05"));
  EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), platform::toQDateTime(evening)),
            QStringLiteral("2026/12/17"));
  SetDateSeparator(QLatin1Char('.'));
  EXPECT_EQ(DateTimeToStr(evening), QStringLiteral("2026.12.17 18:30:05"));
  // Only the format changes here; the dot set above still replaces its slashes, giving 17.12.26.
  g_DateFormat = QStringLiteral("d/M/yy");
  EXPECT_EQ(DateTimeToStr(evening), QStringLiteral("17.12.26 18:30:05"));
  // The short date format nested in another pattern follows it too.
  EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), platform::toQDateTime(evening)),
            QStringLiteral("17.12.26"));
  SetDateSeparator(QChar());
}

// In a Qt pattern two single quotes in a row mean a quote character. If the nested format's r and
// the following y were each quoted separately, they would meet as 'r''y' and print r'y, so
// neighbouring literals must be joined into one.
TEST_F(DBToolsTest, QuotedTextOfANestedFormatMeetsTheTextAroundItWithoutAStrayQuote) {
  SetDateSeparator(QLatin1Char('/'));
  g_DateFormat = QStringLiteral("yyyy/mm/dd\"r\"");
  const QDateTime noon(QDate(2024, 1, 2), QTime(12, 0, 0));
  EXPECT_EQ(FormatDateTime(QStringLiteral("'x'ddddd'y'"), noon), QStringLiteral("x2024/01/02ry"));
  EXPECT_EQ(FormatDateTime(QStringLiteral("c"), noon), QStringLiteral("2024/01/02r 12:00:00"));
  // The opposite case: this quote is part of the text and must survive next to the nested literal.
  EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd\"'\""), noon), QStringLiteral("2024/01/02r'"));
  EXPECT_EQ(DateTimeToStr(platform::EncodeDate(2024, 1, 2) + platform::EncodeTime(12, 0, 0)),
            QStringLiteral("2024/01/02r 12:00:00"));
  SetDateSeparator(QChar());
}

} // namespace
