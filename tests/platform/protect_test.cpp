/*
 * Tests the encryption of stored secrets under a key file in the machine folder. protect creates
 * that file on first use and gives a version byte, a nonce, the ciphertext and a tag; unprotect
 * gives the clear bytes back, or nothing when a check fails. protectText and writeProtectedValue
 * build on the same scheme for texts and registry values, and their readers also accept values
 * stored in the clear. Several tests count on starting with no key file, so they need fresh
 * folders from the test environment.
 */
#include "platform/protect.h"
#include "platform/registry.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace platform;

namespace {

const QString kKey = QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0");

TEST(Protect, KeyFileIsCreatedOnFirstUseForItsOwnerOnly) {
  EXPECT_FALSE(QFile::exists(machineKeyFileName()));
  protect(QByteArray("secret"));
  const QFileInfo key(machineKeyFileName());
  ASSERT_TRUE(key.exists());
  EXPECT_EQ(key.absolutePath(), QDir(testsupport::folders().machineDir).absolutePath());
  EXPECT_EQ(key.size(), 32);
  // Qt reports the current user's rights as ReadUser and WriteUser besides the owner's, so those
  // are masked out. What is left must be read and write for the owner, with nothing for group or
  // others.
  EXPECT_EQ(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Hidden files are listed too, so a leftover temporary file would show.
  EXPECT_EQ(QDir(testsupport::folders().machineDir).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("protect.key")});
}

struct RoundTripCase {
  const char* name;
  QByteArray clear;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ProtectRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProtectRoundTrip, UnprotectGivesTheClearValue) {
  const QByteArray& clear = GetParam().clear;
  const QByteArray stored = protect(clear);
  // One version byte, 12 of nonce, a ciphertext as long as the clear value and a 16-byte tag: the
  // nine bytes of "masterkey" give 38, an empty value 29.
  EXPECT_EQ(stored.size(), 1 + 12 + clear.size() + 16);
  EXPECT_EQ(stored.at(0), '\x01');
  // Every byte array contains the empty one, so the check could not hold for the empty case.
  if (!clear.isEmpty()) {
    EXPECT_FALSE(stored.contains(clear));
  }
  const auto back = unprotect(stored);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, clear);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", QByteArray()},
                                           RoundTripCase{"Password", QByteArray("masterkey")},
                                           RoundTripCase{"Utf8", QStringLiteral("sälasana€").toUtf8()},
                                           RoundTripCase{"Binary", QByteArray("\x00\xff\x00", 3)},
                                           RoundTripCase{"Long", QByteArray(5000, 'x')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Protect, SameValueProtectsDifferentlyEachTime) {
  // Equal results would mean that one nonce was used twice under the same key.
  EXPECT_NE(protect(QByteArray("masterkey")), protect(QByteArray("masterkey")));
}

struct TamperCase {
  const char* name;
  std::function<QByteArray(QByteArray)> damage;
};

void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class ProtectTamper : public ::testing::TestWithParam<TamperCase> {};

TEST_P(ProtectTamper, IsDetected) {
  const QByteArray stored = protect(QByteArray("masterkey"));
  EXPECT_FALSE(unprotect(GetParam().damage(stored)).has_value());
}

// Works on a copy and flips the lowest bit, so the byte is certain to change: 0x01 becomes 0x00.
QByteArray flipAt(QByteArray value, qsizetype index) {
  value[index] = static_cast<char>(value.at(index) ^ 0x01);
  return value;
}

// Index 5 lies in the nonce (bytes 1 to 12), 13 is the first ciphertext byte, and the last byte
// belongs to the tag. TooShort has the right version byte but only six bytes, fewer than the 29 of
// an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectTamper,
    ::testing::Values(TamperCase{"VersionByte", [](QByteArray v) { return flipAt(v, 0); }},
                      TamperCase{"Nonce", [](QByteArray v) { return flipAt(v, 5); }},
                      TamperCase{"Ciphertext", [](QByteArray v) { return flipAt(v, 13); }},
                      TamperCase{"Tag", [](QByteArray v) { return flipAt(v, v.size() - 1); }},
                      TamperCase{"Truncated", [](QByteArray v) { return v.left(v.size() - 1); }},
                      TamperCase{"Extended", [](QByteArray v) { return v + QByteArray("x"); }},
                      TamperCase{"TooShort", [](QByteArray) { return QByteArray("\x01short"); }},
                      TamperCase{"Empty", [](QByteArray) { return QByteArray(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Protect, AnotherMachineKeyCannotUnprotect) {
  const QByteArray stored = protect(QByteArray("masterkey"));
  // With the file gone, the next protect makes a new key, under which the tag of the older value
  // no longer fits.
  ASSERT_TRUE(QFile::remove(machineKeyFileName()));
  protect(QByteArray("other")); // a new machine key
  EXPECT_FALSE(unprotect(stored).has_value());
}

TEST(Protect, DamagedKeyFileIsNeverReplaced) {
  QFile key(machineKeyFileName());
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("short");
  key.close();
  // Five bytes cannot be the key. A new key in their place would leave everything protected under
  // the old one unreadable, so protect throws and the file stays as it is.
  EXPECT_THROW(protect(QByteArray("x")), ProtectError);
  // Forty bytes starting with 0x01 have the form of a protected value (29 bytes and 11 of
  // ciphertext), so neither length nor version is the reason for the refusal.
  EXPECT_FALSE(unprotect(QByteArray(40, '\x01')).has_value());
  EXPECT_EQ(QFileInfo(machineKeyFileName()).size(), 5);
}

TEST(Protect, UnprotectWithoutKeyCreatesNone) {
  // Reading must not make a key, since a fresh one could open nothing that is already stored.
  EXPECT_FALSE(unprotect(QByteArray(40, '\x01')).has_value());
  EXPECT_FALSE(QFile::exists(machineKeyFileName()));
}

struct TextCase {
  const char* name;
  // A function, so that protectText runs in the test body and uses the key file of the running
  // test, not while the parameter list is built.
  std::function<QString()> stored;
  QString expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class UnprotectText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnprotectText, GivesTheClearText) {
  EXPECT_EQ(unprotectText(GetParam().stored()), GetParam().expected);
}

// Text without the $qelprot1$ mark is taken as clear and returned as it stands. With the mark, a
// failed check or bad base64 gives an empty text, the same result as for an empty secret.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnprotectText,
    ::testing::Values(
        TextCase{"Protected", [] { return protectText(QStringLiteral("pässi")); }, QStringLiteral("pässi")},
        TextCase{"LegacyClear", [] { return QStringLiteral("plain password"); },
                 QStringLiteral("plain password")},
        TextCase{"Empty", [] { return QString(); }, QString()},
        TextCase{"TamperedGivesEmpty",
                 [] {
                   QString text = protectText(QStringLiteral("pässi"));
                   // The last characters of base64 may be padding, so the change is made further
                   // in. Choosing between A and B makes sure that the character really changes.
                   text[text.size() - 3] =
                       text.at(text.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
                   return text;
                 },
                 QString()},
        TextCase{"BadBase64GivesEmpty", [] { return QStringLiteral("$qelprot1$***"); }, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Protect, TextFormHidesTheSecret) {
  const QString text = protectText(QStringLiteral("masterkey"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("$qelprot1$")));
  EXPECT_FALSE(text.contains(QStringLiteral("masterkey")));
}

struct StoredValueCase {
  const char* name;
  std::function<void(Registry&)> store;
  QString expected;
};

void PrintTo(const StoredValueCase& c, std::ostream* os) { *os << c.name; }

class ProtectedRegistryValue : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(ProtectedRegistryValue, ReadsTheClearText) {
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(kKey, true));
  GetParam().store(registry);
  EXPECT_EQ(readProtectedValue(registry, QStringLiteral("Password")), GetParam().expected);
}

// A string value is read as clear text and a binary one as protected; a value that is not there
// reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedRegistryValue,
    ::testing::Values(
        StoredValueCase{"ProtectedBinary",
                        [](Registry& r) {
                          writeProtectedValue(r, QStringLiteral("Password"), QStringLiteral("masterkey"));
                        },
                        QStringLiteral("masterkey")},
        StoredValueCase{
            "LegacyPlainString",
            [](Registry& r) { r.writeString(QStringLiteral("Password"), QStringLiteral("masterkey")); },
            QStringLiteral("masterkey")},
        StoredValueCase{"EmptyString",
                        [](Registry& r) { r.writeString(QStringLiteral("Password"), QString()); }, QString()},
        StoredValueCase{"Missing", [](Registry&) {}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Protect, UnreadableRegistryValueThrows) {
  Registry registry(RegistryScope::Machine);
  ASSERT_TRUE(registry.openKey(kKey, true));
  registry.writeBinaryData(QStringLiteral("Password"), QByteArray(40, '\x01'));
  // Here a failed check throws, unlike in unprotectText, so the caller does not take a damaged
  // password for an empty one.
  EXPECT_THROW(readProtectedValue(registry, QStringLiteral("Password")), ProtectError);
  // The same name now holds an integer, neither string nor binary, so the failure is one of type
  // and comes as a RegistryError.
  registry.writeInteger(QStringLiteral("Password"), 7);
  EXPECT_THROW(readProtectedValue(registry, QStringLiteral("Password")), RegistryError);
}

} // namespace
