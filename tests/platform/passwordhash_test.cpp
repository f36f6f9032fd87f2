/*
 * Tests the making and checking of password verifiers, texts of four parts joined by '$': a tag,
 * an iteration count, a salt and a key. makeVerifier takes the count from a current setting, which
 * ScopedIterations lowers for one scope to keep the tests quick. Malformed texts mostly come from
 * replacing one part of a real verifier, and both isVerifier and verify have to turn them down.
 */
#include <gtest/gtest.h>

#include "platform/passwordhash.h"

namespace ph = platform::PasswordHash;

namespace {

constexpr int kFastIterations = 1000;

class PasswordHashTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so the lowered count lasts exactly as
  // long as the test.
  ph::ScopedIterations fast_{kFastIterations};
};

TEST_F(PasswordHashTest, VerifierMatchesOnlyItsOwnPassword) {
  const QString verifier = ph::makeVerifier(QStringLiteral("Secret-1"));
  EXPECT_TRUE(ph::isVerifier(verifier));
  EXPECT_TRUE(ph::verify(QStringLiteral("Secret-1"), verifier));
  EXPECT_FALSE(ph::verify(QStringLiteral("secret-1"), verifier));
  EXPECT_FALSE(ph::verify(QStringLiteral("Secret-1 "), verifier));
  EXPECT_FALSE(ph::verify(QString(), verifier));
}

TEST_F(PasswordHashTest, EmptyAndNonAsciiPasswordsHaveVerifiers) {
  for (const QString& password : {QString(), QStringLiteral("Pässwörd€")}) {
    const QString verifier = ph::makeVerifier(password);
    EXPECT_TRUE(ph::verify(password, verifier)) << password.toStdString();
    EXPECT_FALSE(ph::verify(QStringLiteral("x"), verifier)) << password.toStdString();
  }
}

TEST_F(PasswordHashTest, EveryVerifierHasAFreshSalt) {
  const QString first = ph::makeVerifier(QStringLiteral("same"));
  const QString second = ph::makeVerifier(QStringLiteral("same"));
  // Password and count are the same, so only the salt can make the two texts differ.
  EXPECT_NE(first, second);
  EXPECT_TRUE(ph::verify(QStringLiteral("same"), first));
  EXPECT_TRUE(ph::verify(QStringLiteral("same"), second));
}

TEST_F(PasswordHashTest, VerifierTextCarriesTagCountSaltAndKey) {
  const QStringList parts = ph::makeVerifier(QStringLiteral("pw")).split(QLatin1Char('$'));
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
  EXPECT_EQ(parts[1].toInt(), kFastIterations);
  EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), ph::SaltBytes);
  EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), ph::KeyBytes);
}

// A plain TEST, because the fixture's lowered count would hide the default.
TEST(PasswordHashDefaults, NewVerifiersUseAtLeast600000Iterations) {
  EXPECT_GE(ph::iterations(), 600'000);
  {
    ph::ScopedIterations lowered(5);
    EXPECT_EQ(ph::iterations(), 5);
  }
  // The inner object is out of scope here, so the default must be back.
  EXPECT_EQ(ph::iterations(), ph::DefaultIterations);
}

struct MalformedCase {
  const char* name;
  QString text;
};

// GoogleTest finds PrintTo by the parameter's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// Puts another count into a verifier whose key was derived with kFastIterations. It lowers the
// count itself because the parameter list below is built outside the fixture.
QString withCount(const QString& count) {
  ph::ScopedIterations fast(kFastIterations);
  QStringList parts = ph::makeVerifier(QStringLiteral("pw")).split(QLatin1Char('$'));
  parts[1] = count;
  return parts.join(QLatin1Char('$'));
}

QString withPart(int index, const QString& value) {
  ph::ScopedIterations fast(kFastIterations);
  QStringList parts = ph::makeVerifier(QStringLiteral("pw")).split(QLatin1Char('$'));
  parts[index] = value;
  return parts.join(QLatin1Char('$'));
}

class MalformedVerifierTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedVerifierTest, IsNotAVerifierAndVerifiesNothing) {
  EXPECT_FALSE(ph::isVerifier(GetParam().text));
  EXPECT_FALSE(ph::verify(QStringLiteral("pw"), GetParam().text));
}

// The count 01000 would parse to 1000 and fit its key, so it is refused for its form alone. "AAAA"
// decodes to three bytes, too few for a salt or a key, and "a$b" turns four parts into five.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedVerifierTest,
    ::testing::Values(MalformedCase{"empty", QString()},
                      MalformedCase{"clear_legacy_value", QStringLiteral("pw")},
                      MalformedCase{"wrong_tag", withPart(0, QStringLiteral("pbkdf2-sha1"))},
                      MalformedCase{"absurd_count", withCount(QStringLiteral("99999999"))},
                      MalformedCase{"count_above_limit", withCount(QStringLiteral("10000001"))},
                      MalformedCase{"zero_count", withCount(QStringLiteral("0"))},
                      MalformedCase{"negative_count", withCount(QStringLiteral("-5"))},
                      MalformedCase{"count_with_letters", withCount(QStringLiteral("12a"))},
                      MalformedCase{"leading_zero_count", withCount(QStringLiteral("01000"))},
                      MalformedCase{"short_salt", withPart(2, QStringLiteral("AAAA"))},
                      MalformedCase{"salt_not_base64",
                                    withPart(2, QStringLiteral("!!!!!!!!!!!!!!!!!!!!!!!!"))},
                      MalformedCase{"short_key", withPart(3, QStringLiteral("AAAA"))},
                      MalformedCase{"missing_part", QStringLiteral("pbkdf2-sha256$1000$AAAA")},
                      MalformedCase{"extra_part", withPart(3, QStringLiteral("a$b"))}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(PasswordHashLimits, LongestVerifierFitsTheStoredWidth) {
  const QString longest = withCount(QString::number(ph::MaxIterations));
  ASSERT_TRUE(ph::isVerifier(longest));
  // Salt and key have fixed sizes, so only the digits of the count change the length, and the
  // largest count gives the longest text.
  EXPECT_EQ(longest.size(), ph::MaxVerifierLength);
  EXPECT_LE(longest.size(), 96);
  EXPECT_GT(withCount(QStringLiteral("1")).size(), 20); // never taken for an earlier version's clear value
}

TEST(PasswordHashLimits, CountAtTheLimitIsStillAVerifier) {
  EXPECT_TRUE(ph::isVerifier(withCount(QString::number(ph::MaxIterations))));
  EXPECT_TRUE(ph::isVerifier(withCount(QStringLiteral("1"))));
}

} // namespace
