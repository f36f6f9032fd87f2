/*
 * Finds numbered texts by binary search in a constant table built from an included list. LoadStr
 * and HasStr share one search, which needs the numbers in ascending order.
 */
#include "core/config/strtable.h"

#include <algorithm>
#include <iterator>

namespace {

struct NumberedText {
  int id;
  const char* text; // UTF-8
};

// Kept sorted by number (checked by the tests).
constexpr NumberedText kTexts[] = {
#include "core/config/strtable_texts.inc"
};

const NumberedText* find(int id) {
  const auto* end = std::end(kTexts);
  // lower_bound stops at the first number not below `id`, so the equality test below is what tells
  // a hit from a gap.
  const auto* it = std::lower_bound(std::begin(kTexts), end, id,
                                    [](const NumberedText& entry, int key) { return entry.id < key; });
  return (it != end && it->id == id) ? it : nullptr;
}

} // namespace

QString LoadStr(int id) {
  const NumberedText* entry = find(id);
  return entry ? QString::fromUtf8(entry->text) : QString();
}

bool HasStr(int id) { return find(id) != nullptr; }

// Exposed for the table's own consistency test.
bool StrTableIsSorted() {
  // is_sorted accepts equal neighbours, so adjacent_find is needed to rule out a number used
  // twice.
  return std::is_sorted(std::begin(kTexts), std::end(kTexts),
                        [](const NumberedText& a, const NumberedText& b) { return a.id < b.id; }) &&
         std::adjacent_find(std::begin(kTexts), std::end(kTexts),
                            [](const NumberedText& a, const NumberedText& b) { return a.id == b.id; }) ==
             std::end(kTexts);
}
