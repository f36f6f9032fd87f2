/*
 * Checks the 40-byte card header byte by byte, in both directions between the raw bytes and the
 * fields of Card. Two headers written out by hand are the reference: tests decode them, encode
 * them again, or change single bytes to reach one rule at a time. Parameterised suites hold the
 * value tables for weight, card ID, record counts and member data. Where a test checks an age, it
 * fixes the clock first, as the age follows from the current date. The last tests cover the record
 * areas of the card and the lock around the shared card image.
 */
#include "core/card/cardimage.h"

#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <string>
#include <thread>

namespace {

// A private card written by the system: welcome "ANNA", card 1234, a woman of
// 33 years, 170 cm, 72.35 kg, maximum heart rate 187, two program records.
constexpr CardHeader AnnaHeader{
    0x00,                                                          // private card
    'A',  'N',  'N',  'A',  0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, // welcome name
    0,    0,    0,    12,   34,                                    // card ID 0000001234
    0,    0,                                                       // reserved word
    33,                                                            // age, not male
    170,                                                           // height
    72,   35,                                                      // weight 72.35
    0,    0,                                                       // second value
    187,                                                           // maximum heart rate
    0x77, 0x77, 0x77, 0x77, 0x77, 0x77,                            // format marker
    0x00, 0xF8,                                                    // used length 248
    0x00,                                                          // flags
    2,                                                             // program records
};

// A public card after a workout: a male member of 45, a 15-character welcome
// name without terminator, flags 3, and the machines' used length.
constexpr CardHeader BorisHeader{
    0x01,                                                                                 // public card
    'B',       'O',  'R',  'I',  'S',  '-',  'T', 'H', 'E', '-', 'G', 'R', 'E', 'A', 'T', // welcome
    98,        76,   54,   32,   10,                                                      // 9876543210
    0,         0,                                                                         // reserved word
    0x80 | 45,                                                                            // age 45, male
    188,                                                                                  // height
    101,       5,                                                                         // weight 101.05
    3,         50,                                                                        // second value 3.50
    175,                                                                                  // heart rate
    0x77,      0x77, 0x77, 0x77, 0x77, 0x77,                                              // format marker
    0x03,      0x48,                                                                      // used length 840
    0x03,                                                                                 // flags
    3,                                                                                    // program records
};

// A raw header with the field values it must decode to. sex is the bit as stored, 0x80 or 0, and
// each flag keeps its place in the byte, so flags 3 give 1 and 2. The card ID is compared as text,
// which keeps its leading zeros in view. performedRecords has no byte of its own in the header; it
// is derived from usedLength and programRecords.
struct HeaderCase {
  const char* name;
  CardHeader bytes;
  std::uint8_t cardType;
  const char* cardID;
  const char* welcomeName;
  std::uint8_t age;
  std::uint8_t sex;
  std::uint8_t height;
  float weight;
  float secondValue;
  std::uint8_t maxHeartRate;
  std::uint16_t usedLength;
  std::uint8_t flagBit0;
  std::uint8_t flagBit1;
  std::uint8_t programRecords;
  std::uint8_t performedRecords;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class CardHeaderCodec : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CardHeaderCodec, DecodesEveryField) {
  const HeaderCase& c = GetParam();
  Card card;
  ASSERT_TRUE(card.DecodeHeader(c.bytes));
  EXPECT_EQ(card.cardType, c.cardType);
  EXPECT_EQ(card.CardIDText(), QString::fromLatin1(c.cardID));
  EXPECT_EQ(card.WelcomeNameText(), QString::fromLatin1(c.welcomeName));
  EXPECT_EQ(card.age, c.age);
  EXPECT_EQ(card.sex, c.sex);
  EXPECT_EQ(card.height, c.height);
  EXPECT_FLOAT_EQ(card.weight, c.weight);
  EXPECT_FLOAT_EQ(card.secondValue, c.secondValue);
  EXPECT_EQ(card.maxHeartRate, c.maxHeartRate);
  EXPECT_EQ(card.usedLength, c.usedLength);
  EXPECT_EQ(card.headerFlagBit0, c.flagBit0);
  EXPECT_EQ(card.headerFlagBit1, c.flagBit1);
  EXPECT_EQ(card.programRecordCount, c.programRecords);
  EXPECT_TRUE(card.HasFormatMarker());
  // Works on the fields just decoded. For the public card (840 - 48 - 3 * 104) / 168 is 480 / 168,
  // cut to 2 whole records. The private card's 248 lies below 48 + 2 * 104 = 256, so it has none.
  card.CountPerformedRecords();
  EXPECT_EQ(card.performedRecordCount, c.performedRecords);
}

// Encoding does not write back the used length it read, but 40 plus 104 for each program record,
// leaving performed records out. The public card so goes from 840 to 352, bytes 0x01 and 0x60,
// high byte first; the private card's 248 already agrees. The other 38 bytes must come back
// unchanged.
TEST_P(CardHeaderCodec, EncodesTheDecodedImageBackToTheSameBytesWithTheSystemsUsedLength) {
  const HeaderCase& c = GetParam();
  Card card;
  ASSERT_TRUE(card.DecodeHeader(c.bytes));
  CardHeader expected = c.bytes;
  const std::uint16_t written = static_cast<std::uint16_t>(40 + 104 * c.programRecords);
  expected[36] = static_cast<std::uint8_t>(written >> 8);
  expected[37] = static_cast<std::uint8_t>(written & 0xFF);
  EXPECT_EQ(card.EncodeHeader(), expected);
  // EncodeHeader also stores the new length in the card, so the decoded length is gone after the
  // first encode.
  EXPECT_EQ(card.usedLength, written);
}

// The lambda's result becomes part of the test name, so case names must be unique within a suite
// and free of blanks and punctuation, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CardHeaderCodec,
    ::testing::Values(HeaderCase{"PrivateCardAsWritten", AnnaHeader, PrivateCard, "0000001234", "ANNA", 33, 0,
                                 170, 72.35f, 0.0f, 187, 248, 0, 0, 2, 0},
                      HeaderCase{"PublicCardAfterWorkout", BorisHeader, PublicCard, "9876543210",
                                 "BORIS-THE-GREAT", 45, 0x80, 188, 101.05f, 3.5f, 175, 840, 1, 2, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The birthday falls one day after the fixed date, so the age is still 33 and the maximum heart
// rate 220 - 33 = 187. 72350 g split into 72 and 35.
TEST(CardHeader, FillFromMemberEncodesToTheHandWrittenBytes) {
  platform::ScopedFixedClock clock(QDateTime(QDate(2004, 6, 30), QTime(10, 0)));
  Card card;
  card.Clear();
  // Set after Clear, which puts the count back to 0. FillHeader leaves it alone, and EncodeHeader
  // derives the used length from it: 40 + 2 * 104 = 248.
  card.programRecordCount = 2;
  CardHeaderSource anna;
  anna.cardType = PrivateCard;
  anna.cardID = 1234;
  anna.welcomeName = QStringLiteral("ANNA");
  anna.birthDate = QDate(1970, 7, 1);
  anna.sex = QStringLiteral("F");
  anna.heightCm = 170;
  anna.weightGrams = 72350;
  ASSERT_TRUE(card.FillHeader(anna));
  EXPECT_EQ(card.EncodeHeader(), AnnaHeader);
}

// Unlike the used length, this word goes out low byte first. Reading takes byte 21 alone, so a
// value above 255 does not survive a round trip: 0x1234 comes back as 0x34.
TEST(CardHeader, ReservedWordIsWrittenLittleEndianButOnlyItsLowByteIsReadBack) {
  Card card;
  card.reservedWord = 0x1234;
  const CardHeader header = card.EncodeHeader();
  EXPECT_EQ(header[21], 0x34);
  EXPECT_EQ(header[22], 0x12);
  Card decoded;
  decoded.DecodeHeader(header);
  EXPECT_EQ(decoded.reservedWord, 0x34);
}

TEST(CardHeader, ClearedImageWritesFlagsThreeAndType2) {
  Card card;
  // The card is filled first, so the empty texts and zero counts below show that Clear erases old
  // data.
  card.DecodeHeader(BorisHeader);
  card.Clear();
  const CardHeader header = card.EncodeHeader();
  EXPECT_EQ(header[0], ClearedCard);
  EXPECT_EQ(header[38], 3);
  EXPECT_EQ(header[39], 0);
  // With no program records the used length is 40 + 0 * 104, the header alone.
  EXPECT_EQ(card.usedLength, 40);
  EXPECT_FALSE(card.HasFormatMarker());
  EXPECT_EQ(card.CardIDText(), QString());
  EXPECT_EQ(card.WelcomeNameText(), QString());
  EXPECT_EQ(card.performedRecordCount, 0);
}

// Byte 33 is the fourth of the six marker bytes at 30 to 35. Only the return value reports the
// mismatch: the fields are stored all the same, the wrong marker byte included, so filled fields
// are no sign that a decode succeeded.
TEST(CardHeader, WrongMarkerFailsButLeavesEveryDecodedField) {
  CardHeader bytes = AnnaHeader;
  bytes[33] = 0x76;
  Card card;
  EXPECT_FALSE(card.DecodeHeader(bytes));
  EXPECT_EQ(card.CardIDText(), QStringLiteral("0000001234"));
  EXPECT_EQ(card.WelcomeNameText(), QStringLiteral("ANNA"));
  EXPECT_EQ(card.age, 33);
  EXPECT_EQ(card.maxHeartRate, 187);
  EXPECT_EQ(card.programRecordCount, 2);
  EXPECT_EQ(card.formatMarker[3], 0x76);
}

// An ID byte holds two decimal digits, and the text comes from adding the tens and the units to
// '0'. 123 has 12 tens, and '0' + 12 is '<', followed by '3'. The decode still succeeds and the
// byte itself is kept, so encoding returns 123.
TEST(CardHeader, IDByteAboveNinetyNineDecodesToANonDigit) {
  CardHeader bytes = AnnaHeader;
  bytes[16] = 123;
  Card card;
  ASSERT_TRUE(card.DecodeHeader(bytes));
  EXPECT_EQ(card.CardIDText(), QStringLiteral("<300001234"));
  EXPECT_EQ(card.EncodeHeader()[16], 123);
}

// kept is the count the card holds after the decode. A refused count is stored as 0, neither as it
// was read nor cut to the limit.
struct ProgramCountCase {
  const char* name;
  std::uint8_t announced;
  bool accepted;
  std::uint8_t kept;
};

void PrintTo(const ProgramCountCase& c, std::ostream* os) { *os << c.name; }

class AnnouncedProgramRecords : public ::testing::TestWithParam<ProgramCountCase> {};

// Only byte 39 changes in an otherwise valid header, so the result depends on the count alone. 78
// is accepted because it equals MaxProgramRecords; 79 is the first to fail.
TEST_P(AnnouncedProgramRecords, MoreThanTheImageHoldsFailTheRead) {
  const ProgramCountCase& c = GetParam();
  CardHeader bytes = AnnaHeader;
  bytes[39] = c.announced;
  Card card;
  EXPECT_EQ(card.DecodeHeader(bytes), c.accepted);
  EXPECT_EQ(card.programRecordCount, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Bounds, AnnouncedProgramRecords,
                         ::testing::Values(ProgramCountCase{"None", 0, true, 0},
                                           ProgramCountCase{"AllTheImageHolds", 78, true, 78},
                                           ProgramCountCase{"OneTooMany", 79, false, 0},
                                           ProgramCountCase{"LargestByte", 255, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WeightCase {
  const char* name;
  float value;
  std::uint8_t whole;
  std::uint8_t hundredths;
};

void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class WeightSplit : public ::testing::TestWithParam<WeightCase> {};

// The same value goes into both fields, so each case checks the split at bytes 25 and 26 and again
// at 27 and 28. The fraction is rounded after the whole part has been taken off, without a carry:
// 70.996 leaves 99.6 hundredths, which become 100 beside 70, not 71 and 0.
TEST_P(WeightSplit, WholeKilogramsAndHundredthsRoundHalfUpInSinglePrecision) {
  const WeightCase& c = GetParam();
  Card card;
  card.weight = c.value;
  card.secondValue = c.value;
  const CardHeader header = card.EncodeHeader();
  EXPECT_EQ(header[25], c.whole);
  EXPECT_EQ(header[26], c.hundredths);
  EXPECT_EQ(header[27], c.whole);
  EXPECT_EQ(header[28], c.hundredths);
}

// 72.35f is held as slightly less than 72.35, so cutting instead of rounding would give 34
// hundredths. 300.25 saturates to 255 with hundredths 0, not 25. NaN needs its own case because
// ordered comparisons with it are false and converting it to an integer is undefined in C++.
INSTANTIATE_TEST_SUITE_P(Values, WeightSplit,
                         ::testing::Values(WeightCase{"Zero", 0.0f, 0, 0}, WeightCase{"Whole", 80.0f, 80, 0},
                                           WeightCase{"Half", 70.5f, 70, 50},
                                           WeightCase{"JustBelowAHundredth", 72.35f, 72, 35},
                                           WeightCase{"RoundsUpToAHundred", 70.996f, 70, 100},
                                           WeightCase{"HalfAHundredthRoundsUp", 70.995f, 70, 100},
                                           WeightCase{"BelowHalfAHundredth", 70.994f, 70, 99},
                                           WeightCase{"Largest", 255.0f, 255, 0},
                                           WeightCase{"SaturatesAbove255", 300.25f, 255, 0},
                                           WeightCase{"NegativeIsZero", -3.5f, 0, 0},
                                           WeightCase{"NotANumberIsZero", std::nanf(""), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeightSplit, HundredThsDecodeAsTheNextKilogram) {
  CardHeader bytes = AnnaHeader;
  bytes[25] = 70;
  bytes[26] = 100;
  Card card;
  card.DecodeHeader(bytes);
  EXPECT_FLOAT_EQ(card.weight, 71.0f);
}

// A float holds most hundredths only approximately, so the encoder has to round back to the very
// pair that was decoded. The range includes 255 with hundredths up to 99, which must pass without
// being saturated to 255 and 0.
TEST(WeightSplit, EveryEncodedPairBelowAHundredSurvivesARoundTrip) {
  for (int whole : {0, 1, 70, 128, 254, 255}) {
    for (int hundredths = 0; hundredths < 100; ++hundredths) {
      CardHeader bytes = AnnaHeader;
      bytes[25] = static_cast<std::uint8_t>(whole);
      bytes[26] = static_cast<std::uint8_t>(hundredths);
      Card card;
      card.DecodeHeader(bytes);
      const CardHeader again = card.EncodeHeader();
      EXPECT_EQ(again[25], whole) << whole << "." << hundredths;
      EXPECT_EQ(again[26], hundredths) << whole << "." << hundredths;
    }
  }
}

struct CardIDCase {
  const char* name;
  int cardID;
  const char* text;
};

void PrintTo(const CardIDCase& c, std::ostream* os) { *os << c.name; }

class CardIDFormat : public ::testing::TestWithParam<CardIDCase> {};

// The largest int already has ten digits, so padding with zeros to ten gives the same width for
// every case, and that width fills the five header bytes at two digits each.
TEST_P(CardIDFormat, TenDigitsWithLeadingZeros) {
  EXPECT_EQ(FormatCardID(GetParam().cardID), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Numbers, CardIDFormat,
                         ::testing::Values(CardIDCase{"Zero", 0, "0000000000"},
                                           CardIDCase{"Small", 1234, "0000001234"},
                                           CardIDCase{"NineDigits", 123456789, "0123456789"},
                                           CardIDCase{"Largest", 2147483647, "2147483647"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PerformedCountCase {
  const char* name;
  std::uint8_t programRecords;
  std::uint16_t usedLength;
  std::uint8_t expected;
};

void PrintTo(const PerformedCountCase& c, std::ostream* os) { *os << c.name; }

class PerformedRecordCount : public ::testing::TestWithParam<PerformedCountCase> {};

// Checked twice: through the static function, and through the method that works from the card's
// own fields and stores the result. Both must agree.
TEST_P(PerformedRecordCount, FollowsFromProgramRecordsAndUsedLength) {
  const PerformedCountCase& c = GetParam();
  EXPECT_EQ(Card::PerformedRecordCount(c.programRecords, c.usedLength), c.expected);
  Card card;
  card.programRecordCount = c.programRecords;
  card.usedLength = c.usedLength;
  card.CountPerformedRecords();
  EXPECT_EQ(card.performedRecordCount, c.expected);
}

// The count is (usedLength - 48 - 104 * programRecords) / 168, rounded down. With 3 program
// records the first 360 bytes do not count: 352 and 359 must give 0, not a wrapped difference, and
// 360 + 167 is one byte short of a record. The largest length gives 65487 / 168 = 389, cut to the
// 48 records the image holds.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PerformedRecordCount,
    ::testing::Values(PerformedCountCase{"AsWrittenBySystem", 3, 40 + 104 * 3, 0},
                      PerformedCountCase{"BelowTheFirstRecord", 3, 48 + 104 * 3 - 1, 0},
                      PerformedCountCase{"OneByteShortOfARecord", 3, 48 + 104 * 3 + 167, 0},
                      PerformedCountCase{"OneRecord", 3, 48 + 104 * 3 + 168, 1},
                      PerformedCountCase{"NoProgram", 0, 48 + 168 * 2, 2},
                      PerformedCountCase{"AllTheImageHolds", 3, 48 + 104 * 3 + 168 * 48, 48},
                      PerformedCountCase{"MoreThanTheImageHoldsIsCut", 3, 48 + 104 * 3 + 168 * 49, 48},
                      PerformedCountCase{"LargestUsedLength", 0, 65535, 48},
                      PerformedCountCase{"FullProgramArea", 78, 48 + 104 * 78 + 168 * 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// One member as entered, the date on which the card is written, and the header bytes expected from
// them. Weight goes in as grams and comes out as whole kilograms and hundredths, so 82500 becomes
// 82 and 50.
struct MemberCase {
  const char* name;
  QDate today;
  QDate birthDate;
  const char* sex;
  int heightCm;
  int weightGrams;
  std::uint8_t headerAgeByte; // age with the sex bit
  std::uint8_t maxHeartRate;
  std::uint8_t height;
  std::uint8_t weightWhole;
  std::uint8_t weightHundredths;
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class HeaderFillFromMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(HeaderFillFromMember, AgeSexHeartRateHeightAndWeight) {
  const MemberCase& c = GetParam();
  // Must live until FillHeader has run, because the age is taken from the current date; with the
  // real clock the expected ages would go stale.
  platform::ScopedFixedClock clock(QDateTime(c.today, QTime(9, 30)));
  CardHeaderSource member;
  member.cardType = PublicCard;
  member.cardID = 77;
  member.birthDate = c.birthDate;
  member.sex = QString::fromLatin1(c.sex);
  member.heightCm = c.heightCm;
  member.weightGrams = c.weightGrams;
  Card card;
  ASSERT_TRUE(card.FillHeader(member));
  const CardHeader header = card.EncodeHeader();
  EXPECT_EQ(header[23], c.headerAgeByte);
  EXPECT_EQ(header[29], c.maxHeartRate);
  EXPECT_EQ(header[24], c.height);
  EXPECT_EQ(header[25], c.weightWhole);
  EXPECT_EQ(header[26], c.weightHundredths);
}

// The maximum heart rate is 220 minus the age, so 34 gives 186. The age shares its byte with the
// sex bit 0x80, which leaves it seven bits: 130 is clamped to 127, since 130 is 0x82 and would
// read as a male of 2. The heart rate uses the clamped age, 220 - 127 = 93. Only a capital M sets
// the bit. Weight saturates from 256 kg on: 255.99 keeps its hundredths, 256 becomes 255 and 0.
INSTANTIATE_TEST_SUITE_P(
    Members, HeaderFillFromMember,
    ::testing::Values(MemberCase{"DayBeforeBirthday", QDate(2004, 6, 30), QDate(1970, 7, 1), "F", 165, 60000,
                                 33, 187, 165, 60, 0},
                      MemberCase{"OnBirthday", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 165, 60000, 34, 186,
                                 165, 60, 0},
                      MemberCase{"Male", QDate(2004, 7, 1), QDate(1970, 7, 1), "M", 180, 82500, 0x80 | 34,
                                 186, 180, 82, 50},
                      MemberCase{"LowerCaseMIsNotMale", QDate(2004, 7, 1), QDate(1970, 7, 1), "m", 180, 82500,
                                 34, 186, 180, 82, 50},
                      MemberCase{"WeightRoundsToAHundred", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 170,
                                 70995, 34, 186, 170, 70, 100},
                      MemberCase{"HeightSaturates", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 300, 60000, 34,
                                 186, 255, 60, 0},
                      MemberCase{"NegativeHeightIsZero", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", -5, 60000,
                                 34, 186, 0, 60, 0},
                      MemberCase{"WeightSaturates", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 170, 300000,
                                 34, 186, 170, 255, 0},
                      MemberCase{"WeightJustBelow256IsSplit", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 170,
                                 255990, 34, 186, 170, 255, 99},
                      MemberCase{"WeightAbove255IsSplit", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 170,
                                 255500, 34, 186, 170, 255, 50},
                      MemberCase{"Weight256IsHeld", QDate(2004, 7, 1), QDate(1970, 7, 1), "F", 170, 256000,
                                 34, 186, 170, 255, 0},
                      MemberCase{"AgeAbove127IsClampedAndStaysFemale", QDate(2004, 7, 1), QDate(1874, 7, 1),
                                 "F", 170, 60000, 127, 93, 170, 60, 0},
                      MemberCase{"AgeAbove127StaysMale", QDate(2004, 7, 1), QDate(1874, 7, 1), "M", 170,
                                 60000, 0x80 | 127, 93, 170, 60, 0},
                      MemberCase{"MissingBirthDateIsClamped", QDate(2040, 1, 1), QDate(), "F", 170, 60000,
                                 127, 93, 170, 60, 0},
                      MemberCase{"BirthInTheFutureIsAgeZero", QDate(2004, 7, 1), QDate(2010, 1, 1), "F", 50,
                                 3500, 0, 220, 50, 3, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderFillFromMember, SetsIdentityAndResetsTheHeaderButKeepsTheProgramCount) {
  Card card;
  // Starts from a used card with flags 3, used length 840, second value 3.5 and 2 performed
  // records, so that each reset below has something to remove.
  card.DecodeHeader(BorisHeader);
  card.CountPerformedRecords();
  CardHeaderSource member;
  member.cardType = PrivateCard;
  member.cardID = 1234;
  member.welcomeName = QStringLiteral("A WELCOME NAME LONGER THAN FIFTEEN");
  member.birthDate = QDate(1980, 1, 1);
  ASSERT_TRUE(card.FillHeader(member));
  EXPECT_EQ(card.cardType, PrivateCard);
  EXPECT_EQ(card.CardIDText(), QStringLiteral("0000001234"));
  // Cut after 15 characters; the last one is the blank behind NAME, which is kept.
  EXPECT_EQ(card.WelcomeNameText(), QStringLiteral("A WELCOME NAME "));
  EXPECT_EQ(card.headerFlagBit0, 0);
  EXPECT_EQ(card.headerFlagBit1, 0);
  // Has to be checked before the EncodeHeader below, which sets the length again, here to 40 + 3 *
  // 104 = 352.
  EXPECT_EQ(card.usedLength, 0);
  EXPECT_EQ(card.performedRecordCount, 0);
  EXPECT_EQ(card.secondValue, 0.0f);
  EXPECT_TRUE(card.HasFormatMarker());
  // Still the count from the decoded card: it describes the program area, not the member, so
  // filling the header leaves it.
  EXPECT_EQ(card.programRecordCount, 3);
  const CardHeader header = card.EncodeHeader();
  // The ten digits 0000001234 are stored in pairs as plain numbers, 0, 0, 0, 12 and 34, not as
  // characters or BCD.
  EXPECT_EQ(header[16], 0);
  EXPECT_EQ(header[19], 12);
  EXPECT_EQ(header[20], 34);
}

// The previous name fills all 15 bytes, so zeros from byte 5 on show that its tail is wiped and
// not left behind the shorter name. The accented letter must take one byte; in UTF-8 it would take
// two and reach byte 5.
TEST(HeaderFillFromMember, ShortWelcomeNameIsFollowedByZeros) {
  Card card;
  card.DecodeHeader(BorisHeader);
  CardHeaderSource member;
  member.welcomeName = QStringLiteral("Jos\u00e9");
  ASSERT_TRUE(card.FillHeader(member));
  const CardHeader header = card.EncodeHeader();
  EXPECT_EQ(header[4], 0xE9); // single-byte card text
  for (int i = 5; i <= 15; ++i)
    EXPECT_EQ(header[i], 0) << i;
  EXPECT_EQ(card.WelcomeNameText(), QStringLiteral("Jos\u00e9"));
}

// Each case breaks one rule: the first two have a card type that cannot be filled, the last a
// negative ID.
struct RefusedMemberCase {
  const char* name;
  std::uint8_t cardType;
  int cardID;
};

void PrintTo(const RefusedMemberCase& c, std::ostream* os) { *os << c.name; }

class HeaderFillRefused : public ::testing::TestWithParam<RefusedMemberCase> {};

// The member has to be checked before the first field is written, or a refusal would leave a
// header mixed from two members. The differing welcome name makes such a partial fill show up in
// the encoded bytes.
TEST_P(HeaderFillRefused, LeavesTheImageUntouched) {
  Card card;
  card.DecodeHeader(AnnaHeader);
  const CardHeader before = card.EncodeHeader();
  CardHeaderSource member;
  member.cardType = GetParam().cardType;
  member.cardID = GetParam().cardID;
  member.welcomeName = QStringLiteral("OTHER");
  EXPECT_FALSE(card.FillHeader(member));
  EXPECT_EQ(card.EncodeHeader(), before);
}

INSTANTIATE_TEST_SUITE_P(Members, HeaderFillRefused,
                         ::testing::Values(RefusedMemberCase{"ClearedType", ClearedCard, 5},
                                           RefusedMemberCase{"UnknownType", 7, 5},
                                           RefusedMemberCase{"NegativeCardID", PublicCard, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records lie back to back, 104 bytes each in the program area and 168 in the performed area, and
// indexes start at 0. PerformedRecord(2)[167] is therefore the last byte of the third record, 2 *
// 168 + 167 = 503. The index equal to the maximum is the first to throw, and -1 must throw as well
// instead of pointing before the area.
TEST(CardRecords, RecordsLieAtTheirOffsetsAndStopAtTheAreaEnd) {
  Card card;
  card.ProgramRecord(1)[0] = 0x53;
  card.PerformedRecord(2)[167] = 0x4D;
  EXPECT_EQ(card.programArea[104], 0x53);
  EXPECT_EQ(card.performedArea[2 * 168 + 167], 0x4D);
  EXPECT_NO_THROW(card.ProgramRecord(MaxProgramRecords - 1));
  EXPECT_NO_THROW(card.PerformedRecord(MaxPerformedRecords - 1));
  EXPECT_THROW(card.ProgramRecord(MaxProgramRecords), std::out_of_range);
  EXPECT_THROW(card.PerformedRecord(MaxPerformedRecords), std::out_of_range);
  EXPECT_THROW(card.ProgramRecord(-1), std::out_of_range);
  EXPECT_EQ(MaxProgramRecords, 78);
  EXPECT_EQ(MaxPerformedRecords, 48);
}

// Code that holds the lock may call card methods that take it again, as Clear does here; with a
// plain mutex the thread would block itself.
TEST(CardMutex, IsReentrantAndExcludesOtherThreads) {
  MutexLock outer(CardMutex);
  {
    MutexLock inner(CardMutex); // the same thread takes it again
    CardImage.Clear();          // which takes it once more
  }
  // Starts as the opposite of the expected result, so the test cannot pass unless the thread has
  // really written it.
  bool otherThreadGotIt = true;
  // The attempt needs a second thread, since try_lock on the thread that owns a recursive mutex
  // would succeed. A lock obtained here must also be released here, by its owner.
  std::thread other([&] {
    otherThreadGotIt = CardMutex.try_lock();
    if (otherThreadGotIt)
      CardMutex.unlock();
  });
  // Joined before the flag is read: the lambda writes it by reference, and destroying a joinable
  // std::thread ends the program.
  other.join();
  EXPECT_FALSE(otherThreadGotIt);
}

// A recursive mutex becomes free only after as many unlocks as locks. If one of the two guards did
// not give its level back, the other thread would still be shut out after the block.
TEST(CardMutex, IsFreeAgainAfterEveryGuardEnds) {
  {
    MutexLock first(CardMutex);
    MutexLock second(CardMutex);
  }
  bool otherThreadGotIt = false;
  std::thread other([&] {
    otherThreadGotIt = CardMutex.try_lock();
    if (otherThreadGotIt)
      CardMutex.unlock();
  });
  other.join();
  EXPECT_TRUE(otherThreadGotIt);
}

} // namespace
