// The record texts of the visit history summary read back: numbers at their limits and numbers that are
// none, texts by their length in characters (surrogate pairs, separators inside), and damaged records,
// which end the walk and keep what came before them.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string_view>

#include "core/data/summaryrecords.h"

namespace {

struct NumberCase {
  const char* name;
  const char* text;
  int expected;
};

class SummaryRecordNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SummaryRecordNumberTest, ReadsAsAColumnNumberIsRead) {
  const NumberCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(SummaryRecordNumber(text), c.expected);
  // The same number inside a set record, read by the walk.
  int walked = -12345;
  // Builds a column such as "S1,007;", a set record with key 1 and one number. The start value of
  // `walked` is not among the expected ones, so a walk that reports no set fails the check. With
  // empty text the record is "S1,;" and must still be read, giving 0.
  SummaryRecords(QStringLiteral("S1,") + text + u';')
      .walk<1, 1>(
          false, [](int, const std::array<int, 1>&, QStringView) {},
          [&](int, const std::array<int, 1>& numbers, QStringView) { walked = numbers[0]; });
  EXPECT_EQ(walked, c.expected);
}

// Text that is no number as a whole reads as 0, so "12ab" gives 0 and not 12. Fractions are cut
// towards zero, 2.9 to 2 and -2.9 to -2. The lowest value is written as -2147483647 - 1 because
// the literal 2147483648 does not fit an int. The last case is a digit outside ASCII, which does
// not count as a number either.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryRecordNumberTest,
    ::testing::Values(NumberCase{"Zero", "0", 0}, NumberCase{"NegativeZero", "-0", 0},
                      NumberCase{"LeadingZeros", "007", 7}, NumberCase{"NineDigits", "999999999", 999999999},
                      NumberCase{"NegativeNineDigits", "-999999999", -999999999},
                      NumberCase{"LargestNumber", "2147483647", 2147483647},
                      NumberCase{"LowestNumber", "-2147483648", -2147483647 - 1},
                      NumberCase{"TenDigitsWithLeadingZero", "0123456789", 123456789},
                      NumberCase{"Fraction", "2.9", 2}, NumberCase{"NegativeFraction", "-2.9", -2},
                      NumberCase{"Exponent", "1e3", 1000}, NumberCase{"PlusSign", "+5", 5},
                      NumberCase{"Empty", "", 0}, NumberCase{"MinusOnly", "-", 0},
                      NumberCase{"Word", "abc", 0}, NumberCase{"DigitsThenLetters", "12ab", 0},
                      NumberCase{"DoubleMinus", "--3", 0}, NumberCase{"NonLatinDigits", "\xD9\xA3", 0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// The two overloads let walkOf work with both readers, one of which hands out UTF-16 views and the
// other UTF-8 bytes. Both end up as QString, so their lines can be compared.
QString textOf(QStringView text) { return text.toString(); }
QString textOf(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// What a walk reads, one line per record: "E<key> <numbers> '<name>'" and "S<key> <numbers> '<text>'".
template <class Records, class Text> QStringList walkOf(Text column, bool setText) {
  QStringList read;
  const auto numbersOf = [](const auto& numbers) {
    QStringList parts;
    for (const int number : numbers)
      parts << QString::number(number);
    return parts.join(u' ');
  };
  // The arguments 2 and 3 say how many numbers follow the key in an exercise and in a set record.
  // The word `template` is needed because Records is itself a template parameter.
  Records(column).template walk<2, 3>(
      setText,
      [&](int key, const std::array<int, 2>& numbers, Text name) {
        // The two texts are filled in by one call of arg(), which replaces both places in a single
        // pass. A name that contains something like "%3" is then left as it is.
        read << QStringLiteral("E%1 %2 '%3'").arg(key).arg(numbersOf(numbers), textOf(name));
      },
      [&](int key, const std::array<int, 3>& numbers, Text text) {
        read << QStringLiteral("S%1 %2 '%3'").arg(key).arg(numbersOf(numbers), textOf(text));
      });
  return read;
}

QStringList walk(const QString& column, bool setText) {
  return walkOf<SummaryRecords>(QStringView(column), setText);
}

// The same column read from its UTF-8 bytes, when they are UTF-8.
QStringList walkUtf8(const QByteArray& column, bool setText) {
  return walkOf<Utf8SummaryRecords>(std::string_view(column.constData(), std::size_t(column.size())),
                                    setText);
}

struct WalkCase {
  const char* name;
  const char* column;
  // Says whether set records carry a text after their numbers. With true, "S5,0,40,10,5:01:30;"
  // has the three numbers 0, 40 and 10 and then a text of five characters; with false, a set ends
  // after its third number.
  bool setText;
  std::vector<const char*> expected;
};

class SummaryRecordsWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SummaryRecordsWalkTest, ReadsTheRecordsUpToTheFirstDamagedOne) {
  const WalkCase& c = GetParam();
  QStringList expected;
  for (const char* line : c.expected)
    expected << QString::fromUtf8(line);
  EXPECT_EQ(walk(QString::fromUtf8(c.column), c.setText), expected);
  const QByteArray bytes(c.column);
  // The byte reader is meant for columns that are UTF-8, so a case with other bytes stops here and
  // is not compared.
  ASSERT_TRUE(IsValidUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
  EXPECT_EQ(walkUtf8(bytes, c.setText), expected) << "read from its UTF-8 bytes";
}

// A text is preceded by its length in characters, which is why it may contain separators: in
// "7:a;b,c:d;" only the semicolon after seven characters ends the record. The text of the first
// surrogate pair case has four characters, although it takes six UTF-16 units or eleven UTF-8
// bytes. A bad number and a bad length are treated differently: "abc" as a number reads as 0 and
// the walk goes on, while "x" or "-1" as a length ends it. Sound records after a damaged one are
// not reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryRecordsWalkTest,
    ::testing::Values(
        WalkCase{"AnExerciseWithItsSets",
                 "E5,3,0,9:Leg Press;S5,0,40,10;S5,1,45,8;",
                 false,
                 {"E5 3 0 'Leg Press'", "S5 0 40 10 ''", "S5 1 45 8 ''"}},
        WalkCase{"SetsWithTimes",
                 "E5,3,0,3:Row;S5,0,40,10,5:01:30;S5,1,45,8,0:;",
                 true,
                 {"E5 3 0 'Row'", "S5 0 40 10 '01:30'", "S5 1 45 8 ''"}},
        WalkCase{"AnEmptyColumn", "", false, {}},
        WalkCase{"SeparatorsInsideTexts",
                 "E1,1,0,7:a;b,c:d;S1,0,1,2,4:;;,:;",
                 true,
                 {"E1 1 0 'a;b,c:d'", "S1 0 1 2 ';;,:'"}},
        WalkCase{"SurrogatePairsCountAsOneCharacter",
                 "E1,1,0,4:\xF0\x9F\x98\x80\xC3\xA4\xF0\x9F\x98\x80x;S1,0,1,2,2:\xF0\x9F\x98\x80;;",
                 true,
                 {"E1 1 0 '\xF0\x9F\x98\x80\xC3\xA4\xF0\x9F\x98\x80x'", "S1 0 1 2 '\xF0\x9F\x98\x80;'"}},
        WalkCase{"ALengthWithLeadingZeros", "E1,1,0,003:Row;", false, {"E1 1 0 'Row'"}},
        WalkCase{"NumbersAtTheirLimits",
                 "E2147483647,-2147483648,999999999,1:x;S-1,2147483647,-999999999,0;",
                 false,
                 {"E2147483647 -2147483648 999999999 'x'", "S-1 2147483647 -999999999 0 ''"}},
        WalkCase{"NumbersThatAreNone", "E,abc,-,1:x;S1,2.9,1e2,+4;", false, {"E0 0 0 'x'", "S1 2 100 4 ''"}},
        WalkCase{"AnUnknownTagEndsTheWalk", "E1,1,0,1:x;X1,0;S1,0,1,2;", false, {"E1 1 0 'x'"}},
        WalkCase{"TooFewNumbersEndTheWalk", "E1,1,0,1:x;S1,0,9;S1,1,1,1;", false, {"E1 1 0 'x'"}},
        WalkCase{"TooManyNumbersEndTheWalk", "S1,0,1,2;S1,0,1,2,3;S1,1,1,1;", false, {"S1 0 1 2 ''"}},
        WalkCase{"ARecordCutShortKeepsWhatCameBefore",
                 "E1,1,0,3:Row;S1,0,5,5,5:00:01;S1,0,9",
                 true,
                 {"E1 1 0 'Row'", "S1 0 5 5 '00:01'"}},
        WalkCase{"ATextLongerThanTheColumnEndsTheWalk", "S1,0,1,2;E1,1,0,9:Row;", false, {"S1 0 1 2 ''"}},
        WalkCase{"ATextWithoutItsLengthEndsTheWalk", "S1,0,1,2;E1,1,0,Row;", false, {"S1 0 1 2 ''"}},
        WalkCase{"ANegativeLengthEndsTheWalk", "S1,0,1,2;E1,1,0,-1:Row;", false, {"S1 0 1 2 ''"}},
        WalkCase{"ALengthThatIsNoNumberEndsTheWalk", "S1,0,1,2;E1,1,0,x:Row;", false, {"S1 0 1 2 ''"}},
        WalkCase{"ATextNotEndedBySemicolonEndsTheWalk", "S1,0,1,2;E1,1,0,2:Row;", false, {"S1 0 1 2 ''"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A surrogate without its other half, as a damaged text may hold, is one character.
TEST(SummaryRecordsWalk, ASurrogateWithoutItsPairIsOneCharacter) {
  // The name is high, x, low, high. No high half is directly followed by a low one, so nothing
  // pairs up and the length is 4. The second record proves that the walk went on at the right
  // place. Only the text reader is tried, since a lone surrogate has no valid UTF-8 form.
  const QChar high(char16_t(0xD800)), low(char16_t(0xDC00));
  const QString name = QString(high) + u'x' + low + high;
  EXPECT_EQ(walk(QStringLiteral("E1,1,0,4:") + name + QStringLiteral(";E2,1,1,1:y;"), false),
            (QStringList{QStringLiteral("E1 1 0 '") + name + u'\'', QStringLiteral("E2 1 1 'y'")}));
  // A high surrogate closing the text does not take the separator after it.
  EXPECT_EQ(walk(QStringLiteral("E1,1,0,1:") + high + QStringLiteral(";"), false),
            (QStringList{QStringLiteral("E1 1 0 '") + high + u'\''}));
}

// Texts beyond the basic plane and numbers beyond plain digits read from UTF-8 bytes as from their text.
TEST(SummaryRecordsWalk, Utf8BytesReadAsTheirText) {
  // The cases cover a text of two-, three- and four-byte characters, numbers with a no-break space
  // or a digit outside ASCII, a length that is no number, one with leading zeros, and a text that
  // ends too early. The first literal is split after \xA0 because a hex escape takes in all the
  // hex digits that follow, and the 12 would become part of it.
  const char* const columns[] = {
      "E1,1,0,3:\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80;S1,\xC2\xA0"
      "12,\xD9\xA3,7;",
      "E1,1,0,2:\xC3\xA4;E2,1,1,x:\xC3\xA4;",
      "E1,1,0,0003:\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC;S1,0,0,0;",
      "E1,1,0,2:\xF0\x9F\x98\x80",
  };
  for (const char* column : columns) {
    SCOPED_TRACE(column);
    // No expected lines are written out: the reading of the decoded text is the measure, and the
    // bytes have to give the same.
    EXPECT_EQ(walkUtf8(QByteArray(column), false), walk(QString::fromUtf8(column), false));
  }
}

struct Utf8Case {
  const char* name;
  const char* bytes;
  bool valid;
};

class IsValidUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(IsValidUtf8Test, AcceptsOnlyUtf8AsTheStandardHasIt) {
  EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// Several cases sit right at a limit. F4 8F BF BF is U+10FFFF, the highest character, and F4 90 80
// 80 would be the one after it. ED A0 80 would encode the surrogate U+D800. The overlong cases
// spell the slash, which needs one byte, in two, three and four bytes. In the last case E9
// announces a three-byte character, but a semicolon follows where a continuation byte must stand.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidUtf8Test,
    ::testing::Values(
        Utf8Case{"Empty", "", true}, Utf8Case{"Plain", "Leg press;S1,0,2:ab;", true},
        Utf8Case{"LongPlain", "0123456789abcdefghijklmnopqrstuvwxyz", true},
        Utf8Case{"TwoBytes", "\xC3\xA4", true}, Utf8Case{"ThreeBytes", "\xE2\x82\xAC", true},
        Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
        Utf8Case{"HighestCharacter", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"AfterEightPlain", "abcdefgh\xC3\xA4", true}, Utf8Case{"LoneContinuation", "a\x80", false},
        Utf8Case{"OverlongSlash", "\xC0\xAF", false}, Utf8Case{"OverlongThree", "\xE0\x80\xAF", false},
        Utf8Case{"OverlongFour", "\xF0\x80\x80\xAF", false}, Utf8Case{"Surrogate", "\xED\xA0\x80", false},
        Utf8Case{"AboveTheHighest", "\xF4\x90\x80\x80", false}, Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false},
        Utf8Case{"CutShort", "abc\xE2\x82", false}, Utf8Case{"MissingContinuation", "\xE2\x41\x41", false},
        Utf8Case{"LatinOne", "caf\xE9;", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

} // namespace
