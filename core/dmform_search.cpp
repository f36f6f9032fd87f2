// The person search of the data module.
#include "core/dmform.h"

#include <QSqlRecord>

#include "platform/db.h"

using platform::DbQuery;

namespace {

// Builds the wildcard pattern for one search text. With FP_NameBeginsValue set, "An" becomes "An%"
// and has to stand at the start of the name; without it "%An%" finds the text anywhere in the
// name.
QString namePattern(const QString& text, int flags) {
  return (flags & FP_NameBeginsValue) ? text + QLatin1Char('%') : QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

// Searches in two stages: the database narrows the rows by the flag conditions, then the name and
// group texts are matched here row by row. A result row stands for one training program, so a
// person with three programs can appear three times, and a person without a group, card or program
// drops out through the inner joins. days counts only with FP_CardExpiresWithin.
bool TDMForm::FindPersons(const User& user, const QString& firstName, const QString& lastName,
                          const QString& groupName, int days, int flags) {
  // Dropped before the query runs, so a search that ends in an exception does not leave the rows
  // of the previous one behind.
  SearchResult.reset();

  // Written with explicit joins only, and ordered so that a person's current program comes first on
  // every engine (NULLs sort first on one engine and last on the other).
  QString sql = QStringLiteral(
      "SELECT G.Name AS G_Name, P.FirstName AS P_FirstName, P.LastName AS P_LastName, P.Phone AS P_Phone, "
      "P.Email AS P_Email, C.PersonID AS Person_ID, C.CardType AS Card_Type, C.CardExpiries AS Card_Expires, "
      "C.Comments AS Member_Comments, Tr.ID AS Tr_Program_ID, Tr.Name AS Tr_Name, Tr.UpdateTo AS "
      "Tr_Update_To, "
      "Tr.LastUpdated AS Tr_Last_Updated, Tr.Comments AS Tr_Program_Comments, CTr.TrProgramID AS TrProgramID "
      "FROM Persons P "
      "INNER JOIN Groups G ON (G.ID = P.GroupID) "
      "INNER JOIN TrProgs Tr ON (Tr.PersonID = P.ID) "
      "INNER JOIN Cards C ON (C.PersonID = Tr.PersonID) "
      "LEFT OUTER JOIN CurTrPrs CTr ON (CTr.TrProgramID = Tr.ID) "
      "WHERE (1 = 1) ");
  // Each condition added here has its bind under the same flag after prepare; change the two
  // together, or a placeholder is left without a value.
  if (flags & FP_SupervisedByUser)
    sql += QStringLiteral("AND (C.SupervisorID = :SupervisorID) ");
  if (flags & FP_CardExpiresWithin)
    sql += QStringLiteral("AND (C.CardExpiries <= :CardExpires) ");
  if (flags & FP_ProgramUpdateDue)
    sql += QStringLiteral("AND (Tr.UpdateTo <= :TrUpdateTo) ");
  if (flags & FP_VisitedSinceLogin)
    sql += QStringLiteral(
        "AND EXISTS (SELECT 1 FROM Visits V WHERE (V.CardID = C.CardID) AND (V.Login > :SupLogin)) ");
  // Example: for a person with programs 4, 7 and 9, of which 7 is current, the rows come as 7, 4,
  // 9.
  sql += QStringLiteral("ORDER BY C.PersonID, CASE WHEN CTr.TrProgramID IS NULL THEN 1 ELSE 0 END, Tr.ID");

  DbQuery query(QELDatabase());
  query.prepare(sql);
  if (flags & FP_SupervisedByUser)
    query.bind(QStringLiteral(":SupervisorID"), user.ID);
  // With days = 30 the bound is now plus 30 days. There is no lower bound, so cards that have
  // already expired match too.
  if (flags & FP_CardExpiresWithin)
    query.bind(QStringLiteral(":CardExpires"), platform::toSqlDate(platform::Now() + days));
  // UpdateTo is a date column, so the bound is today without a time and a program due today
  // matches.
  if (flags & FP_ProgramUpdateDue)
    query.bind(QStringLiteral(":TrUpdateTo"),
               platform::toSqlDate(platform::Now(), platform::SqlDateKind::Date));
  if (flags & FP_VisitedSinceLogin) // a first login (0) is a real bound, so every member with visits matches
    query.bind(QStringLiteral(":SupLogin"),
               platform::toSqlDate(user.LastLogin, platform::SqlDateKind::DateTime, platform::ZeroIs::Value));
  query.exec();

  // Names are matched here, the same way on every engine: the engines' own LIKE and UPPER disagree on
  // letter case and fold only ASCII letters on some installations.
  const bool caseSensitive = flags & FP_CaseSensitive;
  struct NameFilter {
    QString pattern;
    const char* column;
  };
  // An empty search text adds no filter; with all three empty, every row of the query is kept.
  std::vector<NameFilter> filters;
  if (!firstName.isEmpty())
    filters.push_back({namePattern(firstName, flags), "P_FirstName"});
  if (!lastName.isEmpty())
    filters.push_back({namePattern(lastName, flags), "P_LastName"});
  if (!groupName.isEmpty())
    filters.push_back({namePattern(groupName, flags), "G_Name"});

  FoundPersons rows;
  while (query.next()) {
    bool matches = true;
    for (const NameFilter& filter : filters) {
      if (!MatchesNamePattern(query.text(QLatin1String(filter.column)), filter.pattern, caseSensitive)) {
        matches = false;
        break;
      }
    }
    if (!matches)
      continue;
    FoundPersonRow row;
    row.G_Name = query.text(QStringLiteral("G_Name"));
    row.P_FirstName = query.text(QStringLiteral("P_FirstName"));
    row.P_LastName = query.text(QStringLiteral("P_LastName"));
    row.P_Phone = query.text(QStringLiteral("P_Phone"));
    row.P_Email = query.text(QStringLiteral("P_Email"));
    row.Person_ID = query.text(QStringLiteral("Person_ID"));
    row.Card_Type = query.text(QStringLiteral("Card_Type"));
    row.Card_Expires = query.dateTime(QStringLiteral("Card_Expires"));
    row.Member_Comments = query.text(QStringLiteral("Member_Comments"));
    row.Tr_Program_ID = query.integer(QStringLiteral("Tr_Program_ID"));
    row.Tr_Name = query.text(QStringLiteral("Tr_Name"));
    row.Tr_Update_To = query.dateTime(QStringLiteral("Tr_Update_To"));
    row.Tr_Last_Updated = query.dateTime(QStringLiteral("Tr_Last_Updated"));
    row.Tr_Program_Comments = query.text(QStringLiteral("Tr_Program_Comments"));
    // The outer join leaves this column NULL for a program that is not the person's current one.
    row.TrProgramID = query.text(QStringLiteral("TrProgramID"));
    rows.push_back(std::move(row));
  }
  SearchResult = std::move(rows);
  // An empty list is stored as well, so after a search without hits FoundPersonsResult gives an
  // empty list, not null.
  return !SearchResult->empty();
}

// The pointer leads into SearchResult, so it must not be kept across another FindPersons call.
const FoundPersons* TDMForm::FoundPersonsResult() const { return SearchResult ? &*SearchResult : nullptr; }
