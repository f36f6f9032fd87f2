#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/datetime.h"

// What the Find Person window asks of a search, one bit each.
enum FindPersonFlags : int {
  FP_FirstRowOfPerson = 1,   // only the first row of each person (its current program first); list filling
  FP_SupervisedByUser = 2,   // only members whose card's supervisor is the given user
  FP_CardExpiresWithin = 4,  // only cards that expire within the given number of days from now
  FP_ProgramUpdateDue = 8,   // only programs whose next-update date is now or earlier
  FP_VisitedSinceLogin = 16, // only members with a visit that logged in after the user's previous login
  FP_CaseSensitive = 32,     // case-sensitive name matching
  FP_NameBeginsValue = 64,   // the name texts must begin the value; otherwise they may occur anywhere
};

// One (person, training program) row of a person search.
struct FoundPersonRow {
  QString G_Name;
  QString P_FirstName;
  QString P_LastName;
  QString P_Phone;
  QString P_Email;
  QString Person_ID;
  QString Card_Type; // "0" private, "1" public
  platform::TDateTime Card_Expires = 0;
  QString Member_Comments;
  int Tr_Program_ID = 0;
  QString Tr_Name;
  platform::TDateTime Tr_Update_To = 0;
  platform::TDateTime Tr_Last_Updated = 0;
  QString Tr_Program_Comments;
  QString TrProgramID; // the current-program link; empty when this program is not the current one
};
using FoundPersons = std::vector<FoundPersonRow>;

// The list column Tags of the Find Person window.
enum FindPersonColumnTag : int {
  FPC_Name = 1,
  FPC_Phone = 2,
  FPC_Email = 4,
  FPC_Group = 8,
  FPC_CardExpires = 16,
  FPC_MemberComments = 32,
  FPC_ProgramName = 64,
  FPC_ProgramUpdateTo = 128,
  FPC_ProgramLastUpdated = 256,
  FPC_ProgramComments = 512,
};

// The text of one list column for a found row.
QString FindPersonColumnText(const FoundPersonRow& row, int tag);

// LIKE matching as the search uses it: '%' any run, '_' one character, every other character
// itself; without caseSensitive both sides are compared upper-cased, letters of every alphabet.
bool MatchesNamePattern(const QString& value, const QString& pattern, bool caseSensitive);
