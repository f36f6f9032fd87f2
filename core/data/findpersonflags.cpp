/*
 * Turns a found row into the text of one list column and tests a text against a LIKE pattern. Both
 * modes of matching end in one matcher over code points, so '_' takes a whole character even where
 * QString stores it as two units.
 */
#include "core/data/findpersonflags.h"

#include "core/config/dateformat.h"

namespace {

QString dateText(platform::TDateTime value) {
  if (value == 0)
    return QString();
  return DateToStr(value);
}

// '%' matches any run (also empty), '_' exactly one character; greedy with one backtrack point,
// which is enough for patterns made only of '%' runs.
bool likeMatch(const QList<uint>& value, const QList<uint>& pattern) {
  qsizetype v = 0, p = 0;
  qsizetype starP = -1, starV = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = ++p;
      starV = v;
    } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == value[v])) {
      ++p;
      ++v;
    } else if (starP >= 0) {
      // The last '%' takes one more character and the rest is tried again. For "%ab" on "aab", 'b'
      // fails at the second 'a', so the match restarts there and succeeds.
      p = starP;
      v = ++starV;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%')
    ++p;
  return p == pattern.size();
}

} // namespace

bool MatchesNamePattern(const QString& value, const QString& pattern, bool caseSensitive) {
  if (caseSensitive)
    return likeMatch(value.toUcs4(), pattern.toUcs4());
  // Upper-casing comes first because it can lengthen a text ("ß" becomes "SS"); '_' then counts
  // the upper-cased characters.
  return likeMatch(value.toUpper().toUcs4(), pattern.toUpper().toUcs4());
}

QString FindPersonColumnText(const FoundPersonRow& row, int tag) {
  switch (tag) {
  case FPC_Name:
    return row.P_LastName.trimmed() + QLatin1Char(' ') + row.P_FirstName.trimmed();
  case FPC_Phone:
    return row.P_Phone.trimmed();
  case FPC_Email:
    return row.P_Email.trimmed();
  case FPC_Group:
    return row.G_Name.trimmed();
  case FPC_CardExpires:
    // Only a private card shows an expiry date.
    return row.Card_Type == QLatin1String("0") ? dateText(row.Card_Expires) : QString();
  case FPC_MemberComments:
    return row.Member_Comments.trimmed();
  case FPC_ProgramName:
    return row.Tr_Name;
  case FPC_ProgramUpdateTo:
    return dateText(row.Tr_Update_To);
  case FPC_ProgramLastUpdated:
    return dateText(row.Tr_Last_Updated);
  case FPC_ProgramComments:
    return row.Tr_Program_Comments.trimmed();
  default:
    return QString();
  }
}
