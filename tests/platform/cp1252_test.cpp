/*
 * Checks that Windows-1252 bytes and QString text convert into each other in both directions. A
 * parameterised test runs each table row through fromCp1252 and toCp1252, and two plain tests
 * cover all 256 bytes and characters the code page lacks. The five bytes without a character, such
 * as 0x81, map to the code point of the same number, which keeps decoding lossless.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct CodecCase {
  const char* name;
  QByteArray bytes;
  QString text;
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class Cp1252Codec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Cp1252Codec, DecodesAndEncodes) {
  const CodecCase& c = GetParam();
  EXPECT_EQ(fromCp1252(c.bytes), c.text);
  EXPECT_EQ(toCp1252(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1252Codec,
    ::testing::Values(CodecCase{"Ascii", QByteArray("Name=Smith"), QStringLiteral("Name=Smith")},
                      CodecCase{"Latin1Letters", QByteArray("\xC4\xD6\xE5\xFF"), QStringLiteral("ÄÖåÿ")},
                      CodecCase{"EuroAndQuotes", QByteArray("\x80\x84\x93\x96\x99"), QStringLiteral("€„“–™")},
                      CodecCase{"ScaronAndYdiaeresis", QByteArray("\x8A\x9F"), QStringLiteral("ŠŸ")},
                      CodecCase{"UndefinedBytesRoundTrip", QByteArray("\x81\x8D\x8F\x90\x9D"),
                                QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) +
                                    QChar(0x9D)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1252Codec, EveryByteRoundTrips) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) {
    all.append(static_cast<char>(i));
  }
  EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

TEST(Cp1252Codec, UnmappedCharactersBecomeQuestionMarks) {
  EXPECT_EQ(toCp1252(QStringLiteral("a∑b")), QByteArray("a?b"));
  EXPECT_EQ(toCp1252(QStringLiteral("x😀y")), QByteArray("x?y")); // one character, one mark
  EXPECT_EQ(toCp1252(QStringLiteral("Ω")), QByteArray("?"));
}

} // namespace
