#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

// A whole number of a record text, read as platform::DbQuery::integer reads a column: truncated, 0 when
// it is not a number.
int SummaryRecordNumber(QStringView digits);

// Whether the bytes are UTF-8 as the standard has it (no overlong forms, no surrogates, nothing above
// U+10FFFF): such bytes read as the same characters whichever program decodes them.
bool IsValidUtf8(std::string_view bytes);

// Reads the records of a column of the visit history summary (see Schema::kVisitHistoryTable):
// "E<key>,<numbers...>,<length>:<name>;" for an exercise and "S<key>,<numbers...>[,<length>:<text>];"
// for a set, a text's length counted in characters (a surrogate pair is one). walk() calls
// onExercise(key, numbers, name) and onSet(key, numbers, text) in the order of the records. A record
// that does not read ends the walk; the records read before it are kept.
//
// Over UTF-16 text (QStringView), or over UTF-8 bytes (std::string_view) that IsValidUtf8 accepts,
// which read as their decoded text does.
template <class Text> class BasicSummaryRecords {
  using Unit = std::conditional_t<std::is_same_v<Text, QStringView>, char16_t, char>;

public:
  explicit BasicSummaryRecords(Text column)
      : all_(reinterpret_cast<const Unit*>(column.data())), size_(qsizetype(column.size())) {}

  template <std::size_t NE, std::size_t NS, class OnExercise, class OnSet>
  void walk(bool setText, OnExercise onExercise, OnSet onSet) {
    while (at_ < size_) {
      const Unit tag = all_[at_++];
      int key = 0;
      if (!number(key, ','))
        return;
      if (tag == 'E') {
        std::array<int, NE> numbers{};
        Text name;
        if (!numbers_(numbers, true) || !text(name) || !end())
          return;
        onExercise(key, numbers, name);
      } else if (tag == 'S') {
        std::array<int, NS> numbers{};
        Text time;
        if (!numbers_(numbers, setText) || (setText && !text(time)) || !end())
          return;
        onSet(key, numbers, time);
      } else {
        return;
      }
    }
  }

private:
  static bool isDigit(Unit c) { return static_cast<unsigned>(c) - '0' < 10u; }
  Text slice(qsizetype from, qsizetype to) const {
    if constexpr (std::is_same_v<Text, QStringView>)
      return QStringView(all_ + from, to - from);
    else
      return Text(all_ + from, std::size_t(to - from));
  }
  static int numberOf(Text digits) {
    if constexpr (std::is_same_v<Text, QStringView>)
      return SummaryRecordNumber(digits);
    else
      return SummaryRecordNumber(QString::fromUtf8(digits.data(), qsizetype(digits.size())));
  }

  // A number ending at `separator`: "," is taken, ";" is left for end(). Read in one pass when it is up
  // to nine digits, as nearly every number is.
  bool number(int& value, char separator) {
    qsizetype p = at_;
    const bool negative = p < size_ && all_[p] == '-';
    p += negative ? 1 : 0;
    const qsizetype digits = p;
    int read = 0;
    while (p < size_ && p - digits < 9 && isDigit(all_[p]))
      read = read * 10 + (all_[p++] - '0');
    if (p > digits && p < size_ && (all_[p] == ',' || all_[p] == ';')) {
      value = negative ? -read : read;
    } else {
      while (p < size_ && all_[p] != ',' && all_[p] != ';')
        ++p;
      if (p == size_)
        return false;
      value = numberOf(slice(at_, p));
    }
    if (all_[p] != separator)
      return false;
    at_ = p + (separator == ',' ? 1 : 0);
    return true;
  }
  // The numbers of a record; the last one ends the record unless a text follows.
  template <std::size_t N> bool numbers_(std::array<int, N>& values, bool textFollows) {
    for (std::size_t i = 0; i < N; ++i)
      if (!number(values[i], i + 1 < N || textFollows ? ',' : ';'))
        return false;
    return true;
  }
  // "<length in characters>:<text>"
  bool text(Text& value) {
    // The length: plain digits nearly always; anything else is read as a number text is.
    qsizetype colon = at_;
    qlonglong length = 0;
    while (colon < size_ && colon - at_ < 18 && isDigit(all_[colon]))
      length = length * 10 + (all_[colon++] - '0');
    if (colon == at_ || colon >= size_ || all_[colon] != ':') {
      colon = at_;
      while (colon < size_ && all_[colon] != ':')
        ++colon;
      if (colon >= size_)
        return false;
      bool isLength = false;
      if constexpr (std::is_same_v<Text, QStringView>)
        length = slice(at_, colon).toLongLong(&isLength);
      else
        length = QString::fromUtf8(all_ + at_, colon - at_).toLongLong(&isLength);
      if (!isLength || length < 0)
        return false;
    }
    const qsizetype first = colon + 1;
    qsizetype end = first;
    for (qlonglong n = 0; n < length; ++n) {
      if (end >= size_)
        return false;
      end += unitsOfCharacterAt(end);
    }
    value = slice(first, end);
    at_ = end;
    return true;
  }
  // How many code units the character at `at` takes: a surrogate pair or a UTF-8 sequence is one.
  qsizetype unitsOfCharacterAt(qsizetype at) const {
    const Unit c = all_[at];
    if constexpr (std::is_same_v<Text, QStringView>) {
      return QChar::isHighSurrogate(c) && at + 1 < size_ && QChar::isLowSurrogate(all_[at + 1]) ? 2 : 1;
    } else {
      const auto lead = static_cast<unsigned char>(c);
      const qsizetype units = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      return std::min(units, size_ - at); // bytes that IsValidUtf8 accepts never end within a sequence
    }
  }
  bool end() {
    if (at_ >= size_ || all_[at_] != ';')
      return false;
    ++at_;
    return true;
  }

  const Unit* all_;
  qsizetype size_;
  qsizetype at_ = 0;
};

using SummaryRecords = BasicSummaryRecords<QStringView>;
using Utf8SummaryRecords = BasicSummaryRecords<std::string_view>;
