#include "core/data/summaryrecords.h"

#include <algorithm>
#include <cmath>

int SummaryRecordNumber(QStringView digits) {
  const bool negative = digits.startsWith(u'-');
  const QStringView magnitude = negative ? digits.mid(1) : digits;
  if (!magnitude.isEmpty() && magnitude.size() <= 9 &&
      std::all_of(magnitude.begin(), magnitude.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    int value = 0;
    for (const QChar c : magnitude)
      value = value * 10 + (c.unicode() - u'0');
    return negative ? -value : value;
  }
  bool isNumber = false;
  const double value = digits.toDouble(&isNumber);
  return isNumber ? static_cast<int>(std::trunc(value)) : 0;
}

bool SummaryRecords::text(QStringView& value) {
  const char16_t* const begin = all_.utf16();
  const qsizetype size = all_.size();
  // The length: plain digits nearly always; anything else is read as a number text is.
  qsizetype colon = at_;
  qlonglong length = 0;
  while (colon < size && colon - at_ < 18 && char16_t(begin[colon] - u'0') < 10)
    length = length * 10 + (begin[colon++] - u'0');
  if (colon == at_ || colon >= size || begin[colon] != u':') {
    colon = all_.indexOf(u':', at_);
    if (colon < 0)
      return false;
    bool isLength = false;
    length = all_.mid(at_, colon - at_).toLongLong(&isLength);
    if (!isLength || length < 0)
      return false;
  }
  const qsizetype first = colon + 1;
  qsizetype end = first;
  // Without surrogates, each character is one code unit.
  const bool plain =
      length <= size - first &&
      std::none_of(begin + first, begin + first + length, [](char16_t c) { return (c & 0xF800) == 0xD800; });
  if (plain) {
    end = first + qsizetype(length);
  } else {
    for (qlonglong n = 0; n < length; ++n) {
      if (end >= size)
        return false;
      end += (all_[end].isHighSurrogate() && end + 1 < size && all_[end + 1].isLowSurrogate()) ? 2 : 1;
    }
  }
  value = all_.mid(first, end - first);
  at_ = end;
  return true;
}
