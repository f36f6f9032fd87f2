// The person search of the data module.
#include "core/data/dmform.h"
#include "core/data/querycolumns.h"

#include "platform/db.h"

using platform::DbQuery;

namespace {

// Finds members by card, program and visit conditions in SQL and then by name in memory, and keeps
// the rows for later reading. The flags choose which conditions enter the statement, and the same
// flags choose which values are bound before it runs. Rows that pass the name filters are gathered
// in a local list that becomes SearchResult at the end. Callers run the search first and then
// fetch the rows through the accessor, which gives null while no result is held.
QString namePattern(const QString& text, int flags) {
  // For "Ann" this gives "Ann%" with the flag set and "%Ann%" without it.
  return (flags & FP_NameBeginsValue) ? text + QLatin1Char('%') : QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

bool TDMForm::FindPersons(const User& user, const QString& firstName, const QString& lastName,
                          const QString& groupName, int days, int flags) {
  // Dropped before the query runs, so a search that ends in an exception leaves no older result
  // behind.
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
  // Each condition added here needs its bind under the same flag below, or the placeholders and
  // the bound values no longer agree.
  if (flags & FP_SupervisedByUser)
    sql += QStringLiteral("AND (C.SupervisorID = :SupervisorID) ");
  // There is no lower bound, so cards that have already expired match too; with days = 7 the limit
  // is a week from now.
  if (flags & FP_CardExpiresWithin)
    sql += QStringLiteral("AND (C.CardExpiries <= :CardExpires) ");
  if (flags & FP_ProgramUpdateDue)
    sql += QStringLiteral("AND (Tr.UpdateTo <= :TrUpdateTo) ");
  // EXISTS keeps one row per program however many visits the card has; a join would repeat the row
  // for each visit.
  if (flags & FP_VisitedSinceLogin)
    sql += QStringLiteral(
        "AND EXISTS (SELECT 1 FROM Visits V WHERE (V.CardID = C.CardID) AND (V.Login > :SupLogin)) ");
  // If a person has programs 10 and 12 and 12 is the current one, the rows come as 12, 10.
  sql += QStringLiteral("ORDER BY C.PersonID, CASE WHEN CTr.TrProgramID IS NULL THEN 1 ELSE 0 END, Tr.ID");

  DbQuery query(QELDatabase());
  query.prepare(sql);
  if (flags & FP_SupervisedByUser)
    query.bind(QStringLiteral(":SupervisorID"), user.ID);
  if (flags & FP_CardExpiresWithin)
    query.bind(QStringLiteral(":CardExpires"), platform::toSqlDate(platform::Now() + days));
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
  // The column positions are looked up once after the statement has run and then used for every
  // row.
  const QueryColumns column(query);
  const int cGroup = column["G_Name"], cFirst = column["P_FirstName"], cLast = column["P_LastName"],
            cPhone = column["P_Phone"], cEmail = column["P_Email"], cPerson = column["Person_ID"],
            cCardType = column["Card_Type"], cExpires = column["Card_Expires"],
            cComments = column["Member_Comments"], cProgram = column["Tr_Program_ID"],
            cName = column["Tr_Name"], cUpdateTo = column["Tr_Update_To"],
            cLastUpdated = column["Tr_Last_Updated"], cProgramComments = column["Tr_Program_Comments"],
            cCurrent = column["TrProgramID"];
  // The two arrays run in parallel: entry i of one belongs to entry i of the other.
  int nameColumns[3] = {cFirst, cLast, cGroup};
  const QString* nameTexts[3] = {&firstName, &lastName, &groupName};
  std::vector<std::pair<int, QString>> filters; // column, pattern
  // An empty text adds no filter, and a row has to match all the filters that are added.
  for (int i = 0; i < 3; ++i)
    if (!nameTexts[i]->isEmpty())
      filters.emplace_back(nameColumns[i], namePattern(*nameTexts[i], flags));

  FoundPersons rows;
  while (query.next()) {
    bool matches = true;
    for (const auto& [filterColumn, pattern] : filters) {
      if (!MatchesNamePattern(query.text(filterColumn), pattern, caseSensitive)) {
        matches = false;
        break;
      }
    }
    if (!matches)
      continue;
    FoundPersonRow row;
    row.G_Name = query.text(cGroup);
    row.P_FirstName = query.text(cFirst);
    row.P_LastName = query.text(cLast);
    row.P_Phone = query.text(cPhone);
    row.P_Email = query.text(cEmail);
    row.Person_ID = query.text(cPerson);
    row.Card_Type = query.text(cCardType);
    row.Card_Expires = query.dateTime(cExpires);
    row.Member_Comments = query.text(cComments);
    row.Tr_Program_ID = query.integer(cProgram);
    row.Tr_Name = query.text(cName);
    row.Tr_Update_To = query.dateTime(cUpdateTo);
    row.Tr_Last_Updated = query.dateTime(cLastUpdated);
    row.Tr_Program_Comments = query.text(cProgramComments);
    // Comes from the outer join, so it is NULL in the database for a program without a CurTrPrs
    // row.
    row.TrProgramID = query.text(cCurrent);
    rows.push_back(std::move(row));
  }
  // Stored even when empty: a search without matches returns false, yet the accessor then gives an
  // empty list, not null.
  SearchResult = std::move(rows);
  return !SearchResult->empty();
}

// The pointer refers to the member itself, so the next search invalidates the rows reached through
// it.
const FoundPersons* TDMForm::FoundPersonsResult() const { return SearchResult ? &*SearchResult : nullptr; }
