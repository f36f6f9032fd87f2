#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// A whole number of a record text, read as platform::DbQuery::integer reads a column: truncated, 0 when
// it is not a number.
int SummaryRecordNumber(QStringView digits);

// Reads the records of a column of the visit history summary (see Schema::kVisitHistoryTable):
// "E<key>,<numbers...>,<length>:<name>;" for an exercise and "S<key>,<numbers...>[,<length>:<text>];"
// for a set, a text's length counted in characters (a surrogate pair is one). walk() calls
// onExercise(key, numbers, name) and onSet(key, numbers, text) in the order of the records. A record
// that does not read ends the walk; the records read before it are kept.
class SummaryRecords {
public:
  explicit SummaryRecords(QStringView column) : all_(column) {}

  template <std::size_t NE, std::size_t NS, class OnExercise, class OnSet>
  void walk(bool setText, OnExercise onExercise, OnSet onSet) {
    while (at_ < all_.size()) {
      const QChar tag = all_[at_++];
      int key = 0;
      if (!number(key, u','))
        return;
      if (tag == u'E') {
        std::array<int, NE> numbers{};
        QStringView name;
        if (!numbers_(numbers, true) || !text(name) || !end())
          return;
        onExercise(key, numbers, name);
      } else if (tag == u'S') {
        std::array<int, NS> numbers{};
        QStringView time;
        if (!numbers_(numbers, setText) || (setText && !text(time)) || !end())
          return;
        onSet(key, numbers, time);
      } else {
        return;
      }
    }
  }

private:
  // A number ending at `separator`: "," is taken, ";" is left for end(). Read in one pass when it is up
  // to nine digits, as nearly every number is.
  bool number(int& value, char16_t separator) {
    const char16_t* const begin = all_.utf16();
    const char16_t* const last = begin + all_.size();
    const char16_t* const start = begin + at_;
    const char16_t* p = start;
    const bool negative = p < last && *p == u'-';
    p += negative ? 1 : 0;
    const char16_t* const digits = p;
    int read = 0;
    while (p < last && p - digits < 9 && char16_t(*p - u'0') < 10)
      read = read * 10 + (*p++ - u'0');
    if (p > digits && p < last && (*p == u',' || *p == u';')) {
      value = negative ? -read : read;
    } else {
      while (p < last && *p != u',' && *p != u';')
        ++p;
      if (p == last)
        return false;
      value = SummaryRecordNumber(QStringView(start, p - start));
    }
    if (*p != separator)
      return false;
    at_ = (p - begin) + (separator == u',' ? 1 : 0);
    return true;
  }
  // The numbers of a record; the last one ends the record unless a text follows.
  template <std::size_t N> bool numbers_(std::array<int, N>& values, bool textFollows) {
    for (std::size_t i = 0; i < N; ++i)
      if (!number(values[i], i + 1 < N || textFollows ? u',' : u';'))
        return false;
    return true;
  }
  // "<length in characters>:<text>"
  bool text(QStringView& value);
  bool end() {
    if (at_ >= all_.size() || all_[at_] != u';')
      return false;
    ++at_;
    return true;
  }

  QStringView all_;
  qsizetype at_ = 0;
};
