// The visit history summary: one row per visit, keyed by card and visit, with the visit's columns and
// its strength exercises and sets as record texts, kept exact by triggers on the visit tables.
#include "core/data/schema.h"
#include "core/data/schematriggers.h"

#include "platform/db.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Schema {

namespace {

using platform::DbEngine;

QString L(const char* text) { return QLatin1String(text); }

// A number column as a record field: NULL as 0 and, on SQLite, whatever another program stored taken as
// a whole number, so that a field never holds a separator.
QString number(DbEngine engine, const QString& column) {
  if (engine == DbEngine::PostgreSQL)
    return QStringLiteral("CAST(COALESCE(%1, 0) AS TEXT)").arg(column);
  return QStringLiteral("CAST(CAST(COALESCE(%1, 0) AS INTEGER) AS TEXT)").arg(column);
}

// A text column as a record field: its length in characters, ":" and the text (NULL as empty).
QString text(const QString& column) {
  return QStringLiteral("CAST(length(COALESCE(%1, '')) AS TEXT) || ':' || COALESCE(%1, '')").arg(column);
}

// The record texts joined without separator; PostgreSQL joins them in `order`, SQLite in the order of
// the index it reads (the reader orders what needs it).
QString joined(DbEngine engine, const QString& records, const QString& order) {
  if (engine == DbEngine::PostgreSQL)
    return QStringLiteral("string_agg(%1, '' ORDER BY %2)").arg(records, order);
  return QStringLiteral("group_concat(%1, '')").arg(records);
}

// One kind of exercise: the planned ones (ExercC) or the performed ones (ExercP), the summary column
// that holds them and the fields of their records.
struct Kind {
  const char* column;   // of the summary
  const char* table;    // the exercises
  const char* setTable; // their sets
  const char* key;
  std::vector<const char*> exerciseNumbers; // after the key
  const char* exerciseText;
  std::vector<const char*> setNumbers; // after the key
  const char* setText;                 // or none
  const char* tag;                     // trigger name part
};

const Kind& Planned() {
  static const Kind kind{"Planned",
                         "ExercC",
                         "ExercCSets",
                         "ExercCID",
                         {"MachineID", "NOfSets", "StoreIndex"},
                         "ExercName",
                         {"SetIndex", "Load", "NOfReps", "TargetHR"},
                         nullptr,
                         "Planned"};
  return kind;
}

const Kind& Performed() {
  static const Kind kind{"Performed",
                         "ExercP",
                         "ExercPSets",
                         "ExercPID",
                         {"NOfSets", "PerformedIndex"},
                         "ExercName",
                         {"SetIndex", "Load", "NOfReps", "AverageHR", "MaxHR"},
                         "SetTime",
                         "Performed"};
  return kind;
}

// "E<key>,<numbers...>,<name>;" of the exercise row `row` (an alias, NEW or OLD).
QString exerciseRecord(DbEngine engine, const Kind& kind, const QString& row) {
  QString record = QStringLiteral("'E' || %1").arg(number(engine, row + u'.' + L(kind.key)));
  for (const char* field : kind.exerciseNumbers)
    record += QStringLiteral(" || ',' || ") + number(engine, row + u'.' + L(field));
  record += QStringLiteral(" || ',' || ") + text(row + u'.' + L(kind.exerciseText));
  return record + QStringLiteral(" || ';'");
}

// "S<key>,<numbers...>[,<text>];" of the set row `row`.
QString setRecord(DbEngine engine, const Kind& kind, const QString& row) {
  QString record = QStringLiteral("'S' || %1").arg(number(engine, row + u'.' + L(kind.key)));
  for (const char* field : kind.setNumbers)
    record += QStringLiteral(" || ',' || ") + number(engine, row + u'.' + L(field));
  if (kind.setText)
    record += QStringLiteral(" || ',' || ") + text(row + u'.' + L(kind.setText));
  return record + QStringLiteral(" || ';'");
}

// The exercise row `row` with every set stored under its key.
QString exerciseWithSets(DbEngine engine, const Kind& kind, const QString& row) {
  return QStringLiteral("%1 || COALESCE((SELECT %2 FROM %3 S WHERE S.%4 = %5.%4), '')")
      .arg(exerciseRecord(engine, kind, row),
           joined(engine, setRecord(engine, kind, QStringLiteral("S")), QStringLiteral("S.SetIndex")),
           L(kind.setTable), L(kind.key), row);
}

// The whole column of the visit `visitID` (an expression), made from the stored rows.
QString columnOf(DbEngine engine, const Kind& kind, const QString& visitID) {
  return QStringLiteral("COALESCE((SELECT %1 FROM %2 E WHERE E.VisitID = %3), '')")
      .arg(joined(engine, exerciseWithSets(engine, kind, QStringLiteral("E")),
                  QStringLiteral("E.") + L(kind.key)),
           L(kind.table), visitID);
}

const QString kTable = QLatin1String(kVisitHistoryTable);
// PostgreSQL keeps a table's rows in the order they were stored, so a member's summary rows lie one to a
// page among everyone else's. Runs of consecutive visits of a card are kept together as packs, arrays of
// summary rows stored compressed: a first read of a member reads a few packs instead of a page per visit.
// Every summary row of a card at or below its PackedTo is in exactly one pack, with its current values;
// the packs of a card divide the keys up to PackedTo among them by their FirstVisit, the first one taking
// everything below its own. Rows above PackedTo are read from the summary, and Above counts them.
const QString kPackTable = QStringLiteral("VisitHistPack");
const QString kPackedTable = QStringLiteral("VisitHistPacked");
constexpr const char* kVisitColumns = "Login, Logout, Card_StartHour, Card_EndHour, Comments";

QString allColumns(DbEngine engine) {
  return QStringLiteral("%1CardID, VisitID, Login, Logout, Card_StartHour, Card_EndHour, Comments, Planned, "
                        "Performed")
      .arg(engine == DbEngine::SQLite ? QStringLiteral("HistKey, ") : QString());
}

// SQLite: the rowid of the summary row of the visit row `row`, and whether the visit has one (see
// Schema::VisitHistoryKeys). The condition goes first wherever a key is compared, since the key of a
// visit without a row may equal another visit's key.
QString sqliteKey(const QString& row) {
  return QStringLiteral("(%1.CardID * %2 + %1.VisitID)").arg(row).arg(kVisitHistoryCardSpan);
}
QString sqliteHasRow(const QString& row) {
  return QStringLiteral("(typeof(%1.CardID) = 'integer' AND %1.CardID BETWEEN %2 AND %3 AND %1.VisitID "
                        "BETWEEN 0 AND %4)")
      .arg(row)
      .arg(std::numeric_limits<qint32>::min())
      .arg(std::numeric_limits<qint32>::max())
      .arg(kVisitHistoryCardSpan - 1);
}

// The summary row of the visit row `row`, made whole.
QString summaryRowOf(DbEngine engine, const QString& row) {
  QStringList values;
  if (engine == DbEngine::SQLite)
    values << sqliteKey(row);
  values << row + QStringLiteral(".CardID") << row + QStringLiteral(".VisitID");
  for (const QString& column : QString::fromLatin1(kVisitColumns).split(QStringLiteral(", ")))
    values << row + u'.' + column;
  values << columnOf(engine, Planned(), row + QStringLiteral(".VisitID"))
         << columnOf(engine, Performed(), row + QStringLiteral(".VisitID"));
  return values.join(QStringLiteral(", "));
}

QString visitColumnsFrom(const QString& row) {
  QStringList assignments;
  for (const QString& column : QString::fromLatin1(kVisitColumns).split(QStringLiteral(", ")))
    assignments << QStringLiteral("%1 = %2.%1").arg(column, row);
  return assignments.join(QStringLiteral(", "));
}

struct Trigger {
  QString name;
  QString table;
  QString event;
  QString when;        // the row's condition; empty for none
  QStringList body;    // statements
  QString referencing; // PostgreSQL: the transition tables of a statement trigger; empty for a row trigger
};

// --- Row triggers: SQLite's, and PostgreSQL's for inserts and for the visits ----------------

// Whether the visit row `row` has a summary row.
QString hasRow(DbEngine engine, const QString& row) {
  return engine == DbEngine::SQLite ? sqliteHasRow(row) : QStringLiteral("%1.CardID IS NOT NULL").arg(row);
}

// The summary row of the visit row `row` (its condition first, see sqliteHasRow).
QString rowIs(DbEngine engine, const QString& row) {
  if (engine == DbEngine::SQLite)
    return QStringLiteral("%1 AND HistKey = %2").arg(sqliteHasRow(row), sqliteKey(row));
  return QStringLiteral("CardID = %1.CardID AND VisitID = %1.VisitID").arg(row);
}

// The summary row of the visit `visitID` (an expression), found by its key.
QString rowOfVisit(DbEngine engine, const QString& visitID) {
  if (engine == DbEngine::SQLite)
    return QStringLiteral("HistKey = (SELECT CASE WHEN %1 THEN %2 END FROM Visits V WHERE V.VisitID = %3)")
        .arg(sqliteHasRow(QStringLiteral("V")), sqliteKey(QStringLiteral("V")), visitID);
  return QStringLiteral("CardID = (SELECT V.CardID FROM Visits V WHERE V.VisitID = %1) AND VisitID = %1")
      .arg(visitID);
}

QString sqliteRebuild(const Kind& kind, const QString& visitID) {
  return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
      .arg(kTable, L(kind.column), columnOf(DbEngine::SQLite, kind, kTable + QStringLiteral(".VisitID")),
           rowOfVisit(DbEngine::SQLite, visitID));
}

// The visit's own columns and the exercises' keys of a row, same or not.
QString sameKey(DbEngine engine, bool same) {
  if (engine == DbEngine::SQLite)
    return same ? QStringLiteral("OLD.CardID IS NEW.CardID AND OLD.VisitID IS NEW.VisitID")
                : QStringLiteral("OLD.CardID IS NOT NEW.CardID OR OLD.VisitID IS NOT NEW.VisitID");
  return same ? QStringLiteral(
                    "OLD.CardID IS NOT DISTINCT FROM NEW.CardID AND OLD.VisitID IS NOT DISTINCT FROM "
                    "NEW.VisitID")
              : QStringLiteral(
                    "OLD.CardID IS DISTINCT FROM NEW.CardID OR OLD.VisitID IS DISTINCT FROM NEW.VisitID");
}

// The triggers that act on one row. Both engines run them for inserts of exercises and sets (a desk
// stores a visit one row at a time, and a row trigger costs less than a statement trigger with its
// transition table) and for the visits; SQLite, which has no statement triggers, for every change.
std::vector<Trigger> rowTriggers(DbEngine e) {
  const bool pg = e == DbEngine::PostgreSQL;
  std::vector<Trigger> triggers;
  QString insertRow = QStringLiteral("INSERT %1INTO %2 (%3) SELECT %4 WHERE %5")
                          .arg(pg ? QString() : QStringLiteral("OR REPLACE "), kTable, allColumns(e),
                               summaryRowOf(e, QStringLiteral("NEW")), hasRow(e, QStringLiteral("NEW")));
  if (pg) {
    QStringList replaced;
    for (const QString& column : QString::fromLatin1(kVisitColumns).split(QStringLiteral(", ")) +
                                     QStringList{QStringLiteral("Planned"), QStringLiteral("Performed")})
      replaced << QStringLiteral("%1 = excluded.%1").arg(column);
    insertRow +=
        QStringLiteral(" ON CONFLICT (CardID, VisitID) DO UPDATE SET ") + replaced.join(QStringLiteral(", "));
  }
  const QString deleteOld =
      QStringLiteral("DELETE FROM %1 WHERE %2").arg(kTable, rowIs(e, QStringLiteral("OLD")));
  triggers.push_back({QStringLiteral("VisitsInsert"),
                      QStringLiteral("Visits"),
                      QStringLiteral("INSERT"),
                      {},
                      {insertRow},
                      {}});
  triggers.push_back({QStringLiteral("VisitsDelete"),
                      QStringLiteral("Visits"),
                      QStringLiteral("DELETE"),
                      {},
                      {deleteOld},
                      {}});
  // A logout or a comment changes the visit's own columns; its exercises stay under the same key.
  triggers.push_back(
      {QStringLiteral("VisitsUpdate"),
       QStringLiteral("Visits"),
       QStringLiteral("UPDATE"),
       sameKey(e, true),
       {QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(kTable, visitColumnsFrom(QStringLiteral("NEW")), rowIs(e, QStringLiteral("NEW")))},
       {}});
  triggers.push_back({QStringLiteral("VisitsRekey"),
                      QStringLiteral("Visits"),
                      QStringLiteral("UPDATE"),
                      sameKey(e, false),
                      {deleteOld, insertRow},
                      {}});
  for (const Kind* kind : {&Planned(), &Performed()}) {
    const QString tag = L(kind->tag);
    const auto visitOfSet = [kind](const char* row) {
      return QStringLiteral("(SELECT E.VisitID FROM %1 E WHERE E.%2 = %3.%2)")
          .arg(L(kind->table), L(kind->key), L(row));
    };
    // A new exercise or set is added to the end of its visit's column: the reader places the sets by
    // their keys, so the column need not be made again. Sets stored before their exercise come with it.
    triggers.push_back({tag + QStringLiteral("ExercisesInsert"),
                        L(kind->table),
                        QStringLiteral("INSERT"),
                        {},
                        {QStringLiteral("UPDATE %1 SET %2 = %2 || %3 WHERE %4")
                             .arg(kTable, L(kind->column), exerciseWithSets(e, *kind, QStringLiteral("NEW")),
                                  rowOfVisit(e, QStringLiteral("NEW.VisitID")))},
                        {}});
    triggers.push_back({tag + QStringLiteral("SetsInsert"),
                        L(kind->setTable),
                        QStringLiteral("INSERT"),
                        {},
                        {QStringLiteral("UPDATE %1 SET %2 = %2 || %3 WHERE %4")
                             .arg(kTable, L(kind->column), setRecord(e, *kind, QStringLiteral("NEW")),
                                  rowOfVisit(e, visitOfSet("NEW")))},
                        {}});
    if (pg)
      continue;
    triggers.push_back({tag + QStringLiteral("ExercisesDelete"),
                        L(kind->table),
                        QStringLiteral("DELETE"),
                        {},
                        {sqliteRebuild(*kind, QStringLiteral("OLD.VisitID"))},
                        {}});
    triggers.push_back({tag + QStringLiteral("ExercisesUpdate"),
                        L(kind->table),
                        QStringLiteral("UPDATE"),
                        {},
                        {sqliteRebuild(*kind, QStringLiteral("OLD.VisitID")),
                         sqliteRebuild(*kind, QStringLiteral("NEW.VisitID"))},
                        {}});
    triggers.push_back({tag + QStringLiteral("SetsDelete"),
                        L(kind->setTable),
                        QStringLiteral("DELETE"),
                        {},
                        {sqliteRebuild(*kind, visitOfSet("OLD"))},
                        {}});
    triggers.push_back({tag + QStringLiteral("SetsUpdate"),
                        L(kind->setTable),
                        QStringLiteral("UPDATE"),
                        {},
                        {sqliteRebuild(*kind, visitOfSet("OLD")), sqliteRebuild(*kind, visitOfSet("NEW"))},
                        {}});
  }
  return triggers;
}

// --- PostgreSQL: statement triggers over the changed rows, for updates and deletes of exercises and sets
// ----------------------------

// Makes the column again for the summary rows of the visits `visits` (a query of CardID, VisitID).
QString pgRebuild(const Kind& kind, const QString& visits) {
  return QStringLiteral(
             "UPDATE %1 H SET %2 = %3 FROM (%4) A WHERE H.CardID = A.CardID AND H.VisitID = A.VisitID")
      .arg(kTable, L(kind.column), columnOf(DbEngine::PostgreSQL, kind, QStringLiteral("H.VisitID")), visits);
}

// The distinct visits (CardID, VisitID) of the exercise rows in `exercises`.
QString visitsOfExercises(const QString& exercises) {
  return QStringLiteral(
             "SELECT DISTINCT V.CardID, V.VisitID FROM %1 X INNER JOIN Visits V ON (V.VisitID = X.VisitID)")
      .arg(exercises);
}

// The distinct visits of the set rows in `sets`.
QString visitsOfSets(const Kind& kind, const QString& sets) {
  return QStringLiteral("SELECT DISTINCT V.CardID, V.VisitID FROM %1 X INNER JOIN %2 E ON (E.%3 = X.%3) "
                        "INNER JOIN Visits V ON (V.VisitID = E.VisitID)")
      .arg(sets, L(kind.table), L(kind.key));
}

std::vector<Trigger> pgTriggers() {
  std::vector<Trigger> triggers = rowTriggers(DbEngine::PostgreSQL);
  // Deleting visits removes their summary rows in one statement, so that the packs of a member whose
  // visits go all at once are each made again once, not once per visit.
  for (Trigger& trigger : triggers)
    if (trigger.name == QLatin1String("VisitsDelete")) {
      trigger.body = {QStringLiteral("DELETE FROM %1 H USING OldRows O WHERE H.CardID = O.CardID AND "
                                     "H.VisitID = O.VisitID")
                          .arg(kTable)};
      trigger.referencing = QStringLiteral("OLD TABLE AS OldRows");
    }
  for (const Kind* kind : {&Planned(), &Performed()}) {
    const QString tag = L(kind->tag);
    triggers.push_back({tag + QStringLiteral("ExercisesDelete"),
                        L(kind->table),
                        QStringLiteral("DELETE"),
                        {},
                        {pgRebuild(*kind, visitsOfExercises(QStringLiteral("OldRows")))},
                        QStringLiteral("OLD TABLE AS OldRows")});
    triggers.push_back(
        {tag + QStringLiteral("ExercisesUpdate"),
         L(kind->table),
         QStringLiteral("UPDATE"),
         {},
         {pgRebuild(*kind, visitsOfExercises(QStringLiteral("OldRows")) + QStringLiteral(" UNION ") +
                               visitsOfExercises(QStringLiteral("NewRows")))},
         QStringLiteral("OLD TABLE AS OldRows NEW TABLE AS NewRows")});
    triggers.push_back({tag + QStringLiteral("SetsDelete"),
                        L(kind->setTable),
                        QStringLiteral("DELETE"),
                        {},
                        {pgRebuild(*kind, visitsOfSets(*kind, QStringLiteral("OldRows")))},
                        QStringLiteral("OLD TABLE AS OldRows")});
    triggers.push_back(
        {tag + QStringLiteral("SetsUpdate"),
         L(kind->setTable),
         QStringLiteral("UPDATE"),
         {},
         {pgRebuild(*kind, visitsOfSets(*kind, QStringLiteral("OldRows")) + QStringLiteral(" UNION ") +
                               visitsOfSets(*kind, QStringLiteral("NewRows")))},
         QStringLiteral("OLD TABLE AS OldRows NEW TABLE AS NewRows")});
  }
  return triggers;
}

// Emptying a table: Visits empties the summary, an exercise or set table makes its column again.
struct Truncation {
  const char* table;
  const char* tag;
};
constexpr Truncation kPgTruncations[] = {{"Visits", "Visits"},
                                         {"ExercC", "Planned"},
                                         {"ExercCSets", "Planned"},
                                         {"ExercP", "Performed"},
                                         {"ExercPSets", "Performed"}};

QString pgTruncateBody(const char* tag) {
  // The packs go first, so that deleting the rows has no pack left to make again.
  if (QLatin1String(tag) == QLatin1String("Visits"))
    return QStringLiteral("DELETE FROM %1; DELETE FROM %2; DELETE FROM %3")
        .arg(kPackTable, kPackedTable, kTable);
  const Kind& kind = QLatin1String(tag) == QLatin1String("Planned") ? Planned() : Performed();
  return QStringLiteral("UPDATE %1 H SET %2 = %3")
      .arg(kTable, L(kind.column), columnOf(DbEngine::PostgreSQL, kind, QStringLiteral("H.VisitID")));
}

QString functionName(const QString& trigger) { return QStringLiteral("%1_%2").arg(kTable, trigger); }

// --- PostgreSQL: the packs, kept exact by statement triggers on the summary -----------------------

constexpr const char* kLowestKey = "CAST(-2147483648 AS INTEGER)";
// The rows of a card above its PackedTo: one index range of the summary's key (with PackedTo NULL, a
// number below every key).
QString abovePackedTo(const QString& row, const QString& packed) {
  return QStringLiteral("%1.VisitID > COALESCE(%2.PackedTo, -2147483649)").arg(row, packed);
}

// The changed keys of a statement on the summary, as (CardID, VisitID, D): D = 1 for a row that is there
// now and -1 for one that was, so that an update of a row's values counts as nothing.
QString changedKeys(bool oldRows, bool newRows) {
  QStringList parts;
  if (newRows)
    parts << QStringLiteral("SELECT CardID, VisitID, 1 AS D FROM NewRows");
  if (oldRows)
    parts << QStringLiteral("SELECT CardID, VisitID, -1 AS D FROM OldRows");
  return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(" UNION ALL ")));
}

// Makes packs of the summary rows `H` of `from` (joins and conditions after the summary): each card's
// rows in groups of `packSize` in key order, the first `packs` (an expression) groups of the card.
QString packFill(const QString& from, const QString& packs, int packSize) {
  return QStringLiteral(
             "INSERT INTO %1 (CardID, FirstVisit, LastVisit, Rows) SELECT R.CardID, MIN(R.VisitID), "
             "MAX(R.VisitID), array_agg(R.Hist ORDER BY R.VisitID) FROM (SELECT H.CardID, H.VisitID, "
             "H AS Hist, (row_number() OVER (PARTITION BY H.CardID ORDER BY H.VisitID) - 1) / %2 AS G, "
             "%3 AS Packs FROM %4 H %5) R WHERE R.G < R.Packs GROUP BY R.CardID, R.G")
      .arg(kPackTable)
      .arg(packSize)
      .arg(packs, kTable, from);
}

// The statements that bring the packs and counts of the changed cards up to date; `oldRows` and
// `newRows` say which transition tables the trigger has.
QStringList packUpkeep(bool oldRows, bool newRows, int packSize) {
  const QString changed = changedKeys(oldRows, newRows);
  QStringList statements;
  if (newRows)
    statements << QStringLiteral("INSERT INTO %1 (CardID, PackedTo, Above) SELECT DISTINCT CardID, "
                                 "CAST(NULL AS INTEGER), 0 FROM NewRows ON CONFLICT (CardID) DO NOTHING")
                      .arg(kPackedTable);
  // The changed cards are made up to date one transaction at a time: each statement below reads what
  // the one before it committed, so two desks changing one member's packs never build them from rows
  // the other is changing.
  statements << QStringLiteral("PERFORM 1 FROM %1 P WHERE P.CardID IN (SELECT CardID FROM %2 X) ORDER BY "
                               "P.CardID FOR UPDATE")
                    .arg(kPackedTable, changed);
  statements << QStringLiteral("UPDATE %1 C SET Above = C.Above + K.N FROM (SELECT X.CardID, SUM(X.D) AS N "
                               "FROM %2 X INNER JOIN %1 P ON (P.CardID = X.CardID) WHERE P.PackedTo IS NULL "
                               "OR X.VisitID > P.PackedTo GROUP BY X.CardID HAVING SUM(X.D) <> 0) K WHERE "
                               "C.CardID = K.CardID")
                    .arg(kPackedTable, changed);
  // Each changed key at or below PackedTo makes again the pack that holds it, or should: the one of the
  // greatest FirstVisit not above the key, else the card's first; with no pack left, one for all keys up
  // to PackedTo. A pack's keys reach up to the next pack's FirstVisit, the last one's up to PackedTo.
  statements << QStringLiteral(
                    "SELECT array_agg(S.CardID), array_agg(CASE WHEN S.Slot IS NULL OR S.Slot = S.First THEN "
                    "%3 ELSE S.Slot END), array_agg(COALESCE((SELECT MIN(N.FirstVisit) - 1 FROM %2 N WHERE "
                    "N.CardID = S.CardID AND N.FirstVisit > S.Slot), S.PackedTo)) INTO cards, lows, highs "
                    "FROM (SELECT DISTINCT X.CardID, P.PackedTo, F.First, COALESCE((SELECT MAX(K.FirstVisit) "
                    "FROM %2 K WHERE K.CardID = X.CardID AND K.FirstVisit <= X.VisitID), F.First) AS Slot "
                    "FROM %4 X INNER JOIN %1 P ON (P.CardID = X.CardID AND X.VisitID <= P.PackedTo) CROSS "
                    "JOIN LATERAL (SELECT MIN(K.FirstVisit) AS First FROM %2 K WHERE K.CardID = X.CardID) F) "
                    "S")
                    .arg(kPackedTable, kPackTable, QLatin1String(kLowestKey), changed);
  statements
      << QStringLiteral(
             "IF cards IS NOT NULL THEN DELETE FROM %1 D USING unnest(cards, lows, highs) AS R(CardID, "
             "Low, High) WHERE D.CardID = R.CardID AND D.FirstVisit BETWEEN R.Low AND R.High; INSERT "
             "INTO %1 (CardID, FirstVisit, LastVisit, Rows) SELECT R.CardID, MIN(H.VisitID), "
             "MAX(H.VisitID), array_agg(H ORDER BY H.VisitID) FROM unnest(cards, lows, highs) AS "
             "R(CardID, Low, High) INNER JOIN %2 H ON (H.CardID = R.CardID AND H.VisitID BETWEEN R.Low "
             "AND R.High) GROUP BY R.CardID, R.Low; END IF")
             .arg(kPackTable, kTable);
  // Rows gone from the top of the packs take PackedTo down to the last packed row (none: no packs), so
  // that a card whose newest packed visits were deleted has its next visits above it again. No row lies
  // between the two, so the count stays.
  if (oldRows)
    statements << QStringLiteral("IF cards IS NOT NULL THEN UPDATE %1 P SET PackedTo = L.Last FROM (SELECT "
                                 "C.CardID, (SELECT MAX(K.LastVisit) FROM %2 K WHERE K.CardID = C.CardID) AS "
                                 "Last FROM unnest(cards) AS C(CardID)) L WHERE P.CardID = L.CardID AND "
                                 "P.PackedTo IS DISTINCT FROM L.Last; END IF")
                      .arg(kPackedTable, kPackTable);
  if (newRows) {
    const QString full =
        QStringLiteral("P.Above >= %1 AND P.CardID IN (SELECT CardID FROM NewRows)").arg(packSize);
    // The rows to pack are locked first: a change to one of them that another transaction has not yet
    // committed (one above PackedTo changes no pack) is waited for, and is in the pack.
    const QString toPack =
        QStringLiteral("%1 H INNER JOIN %2 P ON (P.CardID = H.CardID) WHERE %3 AND %4")
            .arg(kTable, kPackedTable, full, abovePackedTo(QStringLiteral("H"), QStringLiteral("P")));
    statements << QStringLiteral(
                      "IF EXISTS (SELECT 1 FROM %1 P WHERE %2) THEN PERFORM 1 FROM %3 FOR SHARE OF "
                      "H; %4; %5; END IF")
                      .arg(kPackedTable, full, toPack,
                           packFill(QStringLiteral("INNER JOIN %1 P ON (P.CardID = H.CardID) WHERE %2 AND %3")
                                        .arg(kPackedTable, full,
                                             abovePackedTo(QStringLiteral("H"), QStringLiteral("P"))),
                                    QStringLiteral("P.Above / %1").arg(packSize), packSize),
                           QStringLiteral("UPDATE %1 P SET PackedTo = (SELECT MAX(K.LastVisit) FROM %2 K "
                                          "WHERE K.CardID = P.CardID), Above = mod(P.Above, %3) WHERE %4")
                               .arg(kPackedTable, kPackTable)
                               .arg(packSize)
                               .arg(full));
  }
  if (oldRows)
    statements << QStringLiteral(
                      "DELETE FROM %1 P WHERE P.CardID IN (SELECT CardID FROM OldRows) AND P.Above "
                      "= 0 AND P.PackedTo IS NULL")
                      .arg(kPackedTable);
  return statements;
}

struct PackTrigger {
  const char* event;
  const char* name;
  bool oldRows, newRows;
};
constexpr PackTrigger kPackTriggers[] = {{"INSERT", "PackInsert", false, true},
                                         {"UPDATE", "PackUpdate", true, true},
                                         {"DELETE", "PackDelete", true, false}};

QString packFunctionName(const PackTrigger& trigger) { return functionName(L(trigger.name)); }

QStringList packStatements(int packSize) {
  QStringList statements;
  statements << QStringLiteral("CREATE TABLE %1 (CardID INTEGER NOT NULL, FirstVisit INTEGER NOT NULL, "
                               "LastVisit INTEGER NOT NULL, Rows %2[] NOT NULL, PRIMARY KEY (CardID, "
                               "FirstVisit))")
                    .arg(kPackTable, kTable)
             << QStringLiteral("CREATE TABLE %1 (CardID INTEGER PRIMARY KEY, PackedTo INTEGER, Above INTEGER "
                               "NOT NULL)")
                    .arg(kPackedTable)
             << packFill(QString(),
                         QStringLiteral("COUNT(*) OVER (PARTITION BY H.CardID) / %1").arg(packSize), packSize)
             << QStringLiteral(
                    "INSERT INTO %1 (CardID, PackedTo, Above) SELECT H.CardID, (SELECT "
                    "MAX(K.LastVisit) FROM %2 K WHERE K.CardID = H.CardID), mod(COUNT(*), %3) FROM "
                    "%4 H GROUP BY H.CardID")
                    .arg(kPackedTable, kPackTable)
                    .arg(packSize)
                    .arg(kTable);
  for (const PackTrigger& trigger : kPackTriggers) {
    QStringList body = packUpkeep(trigger.oldRows, trigger.newRows, packSize);
    QString referencing;
    if (trigger.oldRows)
      referencing += QStringLiteral("OLD TABLE AS OldRows ");
    if (trigger.newRows)
      referencing += QStringLiteral("NEW TABLE AS NewRows ");
    // An update that neither touches a packed row nor changes a key (a desk adding the exercises of
    // today's visit) leaves packs and counts as they are.
    if (trigger.oldRows && trigger.newRows)
      body = QStringList{
          QStringLiteral(
              "IF EXISTS (SELECT 1 FROM (SELECT CardID, VisitID FROM OldRows UNION ALL SELECT CardID, "
              "VisitID FROM NewRows) X INNER JOIN %1 P ON (P.CardID = X.CardID) WHERE X.VisitID <= "
              "P.PackedTo) OR EXISTS (SELECT CardID, VisitID FROM OldRows EXCEPT SELECT CardID, "
              "VisitID FROM NewRows) THEN %2; END IF")
              .arg(kPackedTable, body.join(QStringLiteral("; ")))};
    const QString name = packFunctionName(trigger);
    statements << QStringLiteral(
                      "CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ DECLARE "
                      "cards INTEGER[]; lows INTEGER[]; highs INTEGER[]; BEGIN %2; RETURN NULL; END "
                      "$body$")
                      .arg(name, body.join(QStringLiteral("; ")))
               << PgTrigger(name, name, QLatin1String(trigger.event), kTable, referencing.trimmed());
  }
  const QString truncate = functionName(QStringLiteral("PackTruncate"));
  statements << PgTriggerFunction(
                    truncate,
                    {QStringLiteral("DELETE FROM %1; DELETE FROM %2").arg(kPackTable, kPackedTable)})
             << PgTrigger(truncate, truncate, QStringLiteral("TRUNCATE"), kTable, QString());
  return statements;
}

QStringList dropStatements(DbEngine engine) {
  QStringList statements;
  if (engine == DbEngine::PostgreSQL) {
    statements << QStringLiteral("SET LOCAL client_min_messages = warning");
    // Dropping the functions drops the triggers that call them.
    for (const Trigger& trigger : pgTriggers())
      statements << DropPgTriggerFunction(functionName(trigger.name));
    for (const Truncation& truncation : kPgTruncations)
      statements << DropPgTriggerFunction(
          functionName(QStringLiteral("Truncate%1").arg(L(truncation.table))));
    for (const PackTrigger& trigger : kPackTriggers)
      statements << DropPgTriggerFunction(packFunctionName(trigger));
    statements << DropPgTriggerFunction(functionName(QStringLiteral("PackTruncate")))
               << QStringLiteral("DROP TABLE IF EXISTS %1").arg(kPackTable)
               << QStringLiteral("DROP TABLE IF EXISTS %1").arg(kPackedTable);
  } else {
    for (const Trigger& trigger : rowTriggers(DbEngine::SQLite))
      statements << DropSqliteTrigger(functionName(trigger.name));
  }
  statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(kTable);
  return statements;
}

} // namespace

QStringList VisitHistoryStatements(const QSqlDatabase& db, int packSize) {
  const DbEngine engine = platform::engineOf(db);
  const bool pg = engine == DbEngine::PostgreSQL;
  QStringList statements;
  // Keyed by card first, so that a member's whole history is one range of the key. On SQLite the key
  // is the rowid, so that the rows themselves lie in that order and a visit of a few kilobytes still
  // lies in its own page (a table keyed otherwise keeps only a quarter page of a row in place).
  const QString columns = QStringLiteral("CardID INTEGER NOT NULL, VisitID INTEGER NOT NULL, Login %1, "
                                         "Logout %1, Card_StartHour SMALLINT, Card_EndHour SMALLINT, "
                                         "Comments TEXT, Planned TEXT NOT NULL, Performed TEXT NOT NULL")
                              .arg(pg ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("TIMESTAMP"));
  if (pg)
    statements << QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (CardID, VisitID))").arg(kTable, columns);
  else
    statements << QStringLiteral("CREATE TABLE %1 (HistKey INTEGER PRIMARY KEY, %2)").arg(kTable, columns);
  // The triggers come before the filling: on PostgreSQL creating them locks out writers of the tables
  // until the summary is committed, so no change is missed or made twice.
  if (pg) {
    for (const Trigger& trigger : pgTriggers()) {
      const QString name = functionName(trigger.name);
      statements << PgTriggerFunction(name, trigger.body)
                 << PgTrigger(name, name, trigger.event, trigger.table, trigger.referencing, trigger.when);
    }
    for (const Truncation& truncation : kPgTruncations) {
      const QString name = functionName(QStringLiteral("Truncate%1").arg(L(truncation.table)));
      statements << PgTriggerFunction(name, {pgTruncateBody(truncation.tag)})
                 << PgTrigger(name, name, QStringLiteral("TRUNCATE"), L(truncation.table), QString());
    }
  } else {
    for (const Trigger& trigger : rowTriggers(DbEngine::SQLite))
      statements << SqliteTrigger(functionName(trigger.name), trigger.event, trigger.table, trigger.body,
                                  trigger.when);
  }
  // SQLite fills the rows in key order, so that they fill their pages.
  statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM Visits V WHERE %4")
                    .arg(kTable, allColumns(engine), summaryRowOf(engine, QStringLiteral("V")),
                         pg ? QStringLiteral("V.CardID IS NOT NULL")
                            : sqliteHasRow(QStringLiteral("V")) +
                                  QStringLiteral(" ORDER BY V.CardID, V.VisitID"));
  // The packs are made from the filled summary, and keep up with it from then on.
  if (pg)
    statements << packStatements(std::max(packSize, 1));
  return statements;
}

void InstallVisitHistory(const QSqlDatabase& db, int packSize) {
  RunInOneTransaction(db, dropStatements(platform::engineOf(db)) + VisitHistoryStatements(db, packSize));
}

void DropVisitHistory(const QSqlDatabase& db) {
  RunInOneTransaction(db, dropStatements(platform::engineOf(db)));
}

VisitHistoryLayout VisitHistoryLayoutOf(const QSqlDatabase& db) {
  platform::DbQuery query(db);
  const bool pg = platform::engineOf(db) == DbEngine::PostgreSQL;
  if (pg)
    query.run(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL, to_regclass('%2') IS NOT NULL AND "
                             "to_regclass('%3') IS NOT NULL")
                  .arg(kTable.toLower(), kPackTable.toLower(), kPackedTable.toLower()));
  else
    query.run(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1' "
                             "COLLATE NOCASE")
                  .arg(kTable));
  if (!query.next() || !query.value(0).toBool())
    return VisitHistoryLayout::None;
  return pg && query.value(1).toBool() ? VisitHistoryLayout::Packed : VisitHistoryLayout::Rows;
}

bool HasVisitHistory(const QSqlDatabase& db) {
  // On PostgreSQL a summary made before the packs is made again.
  const VisitHistoryLayout layout = VisitHistoryLayoutOf(db);
  return platform::engineOf(db) == DbEngine::PostgreSQL ? layout == VisitHistoryLayout::Packed
                                                        : layout == VisitHistoryLayout::Rows;
}

QString VisitHistoryPackedRows(const QString& cardParameter) {
  // One statement, so the packs and the rows above them are read in one snapshot. The rows are unnested
  // in FROM: unnest in the select list would unnest the array once per column.
  return QStringLiteral("(SELECT R.* FROM %1 P CROSS JOIN LATERAL (SELECT U.* FROM %2 K CROSS JOIN LATERAL "
                        "unnest(K.Rows) U WHERE K.CardID = P.CardID UNION ALL SELECT H.* FROM %3 H WHERE "
                        "H.CardID = P.CardID AND %4) R WHERE P.CardID = %5) PackedRows")
      .arg(kPackedTable, kPackTable, kTable, abovePackedTo(QStringLiteral("H"), QStringLiteral("P")),
           cardParameter);
}

} // namespace Schema
