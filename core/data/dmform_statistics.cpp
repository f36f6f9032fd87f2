// Statistics and history queries of the data module: machine usage, visit logins for the attendance
// statistics and a person's exercise-bike history.
#include "core/data/dmform.h"
#include "core/data/querycolumns.h"
#include "core/data/schema.h"

#include <QSqlDriver>

#include <algorithm>
#include <cstring>

#include "platform/db.h"

using platform::DbQuery;

namespace {

// The full aggregate over every performed set, for a database without the usage summary.
void aggregateEverySet(const QSqlDatabase& db, MachineStatistics& machines) {
  DbQuery query(db);
  query.run(QStringLiteral("SELECT P.MachineID AS MachID, COUNT(*) AS NOfSets, SUM(PS.NOfReps) AS NOfReps, "
                           "AVG(PS.Load) AS Avg_Load FROM ExercP P, ExercPSets PS "
                           "WHERE (P.ExercPID = PS.ExercPID) GROUP BY P.MachineID"));
  const QueryColumns column(query);
  const int cMachine = column["MachID"], cSets = column["NOfSets"], cReps = column["NOfReps"],
            cLoad = column["Avg_Load"];
  while (query.next()) {
    MachineStatData data;
    data.NOfSets = query.integer(cSets);
    data.NOfReps = query.integer(cReps);
    data.Avg_Load = static_cast<float>(query.value(cLoad).toDouble());
    machines[query.integer(cMachine)] = data;
  }
}

// The same figures from the summary the triggers keep. Exercises without a machine are read first, so
// that a real machine 0 (if any) is the one kept under 0.
void readUsageSummary(const QSqlDatabase& db, const QString& table, MachineStatistics& machines) {
  DbQuery query(db);
  query.run(QStringLiteral("SELECT MachineKey, NOfSets, NOfReps, LoadSum, LoadCount FROM %1 "
                           "WHERE NOfSets > 0 ORDER BY MachineKey")
                .arg(table));
  while (query.next()) {
    const int key = query.integer(0);
    const qlonglong loadCount = query.value(4).toLongLong();
    MachineStatData data;
    data.NOfSets = static_cast<int>(query.value(1).toLongLong());
    data.NOfReps = static_cast<int>(query.value(2).toLongLong());
    data.Avg_Load = loadCount > 0 ? static_cast<float>(query.value(3).toDouble() / double(loadCount)) : 0.0f;
    machines[key == Schema::kNoMachineKey ? 0 : key] = data;
  }
}

} // namespace

bool TDMForm::LoadMachineStatistics(MachineStatistics& machines) {
  machines.clear();
  const QSqlDatabase db = QELDatabase();
  if (const std::optional<QString> summary =
          platform::findTable(db, QLatin1String(Schema::kMachineUsageTable)))
    readUsageSummary(db, db.driver()->escapeIdentifier(*summary, QSqlDriver::TableName), machines);
  else
    aggregateEverySet(db, machines);
  return !machines.empty();
}

namespace {

// The statement of the finished visits' logins of a period (0: no bound), of the group's persons or of
// all (empty group ID), with its bound values.
struct VisitLoginsStatement {
  QString sql;
  QList<std::pair<QString, QVariant>> bound;
};

VisitLoginsStatement visitLoginsStatement(const QString& groupID, platform::TDateTime fromDate,
                                          platform::TDateTime toDate) {
  VisitLoginsStatement statement;
  statement.sql = QStringLiteral("SELECT Login FROM Visits WHERE (Logout IS NOT NULL) ");
  if (fromDate != 0) {
    statement.sql += QStringLiteral("AND (Login >= :FromDate) ");
    statement.bound.append({QStringLiteral(":FromDate"), platform::toSqlDate(fromDate)});
  }
  if (toDate != 0) {
    statement.sql += QStringLiteral("AND (Login <= :ToDate) ");
    statement.bound.append({QStringLiteral(":ToDate"), platform::toSqlDate(toDate)});
  }
  if (!groupID.isEmpty()) {
    statement.sql +=
        QStringLiteral("AND\t(Visits.CardID IN\t(SELECT Cards.CardID FROM Cards, Persons \t"
                       "WHERE (Cards.PersonID = Persons.ID) \tAND (Persons.GroupID = :GroupID) \t)) ");
    statement.bound.append({QStringLiteral(":GroupID"), groupID});
  }
  return statement;
}

} // namespace

platform::DbQuery TDMForm::QueryVisitLogins(const QString& groupID, platform::TDateTime fromDate,
                                            platform::TDateTime toDate) {
  const VisitLoginsStatement statement = visitLoginsStatement(groupID, fromDate, toDate);
  DbQuery query(QELDatabase());
  // A year's logins are many rows: a plain statement on PostgreSQL, as the visit summary is read.
  query.prepareDirect(statement.sql);
  for (const auto& [name, value] : statement.bound)
    query.bind(name, value);
  query.exec();
  return query;
}

std::vector<platform::TDateTime> TDMForm::VisitLogins(const QString& groupID, platform::TDateTime fromDate,
                                                      platform::TDateTime toDate) {
  const VisitLoginsStatement statement = visitLoginsStatement(groupID, fromDate, toDate);
  return platform::readDateTimes(QELDatabase(), statement.sql, statement.bound);
}

namespace {

// Copies the first `count` records of `recordSize` bytes of a stored set BLOB; a BLOB shorter than its
// count gives only the records it holds.
template <std::size_t RecordSize>
void copySetRecords(const QByteArray& blob, int count,
                    std::array<std::array<uint8_t, RecordSize>, Training_Exercise::MaxSets>& sets,
                    std::size_t usedBytes) {
  const int held = std::min<int>(count, static_cast<int>(blob.size() / RecordSize));
  for (int k = 0; k < held; ++k)
    std::memcpy(sets[k].data(), blob.constData() + k * RecordSize, usedBytes);
}

// One row of the bike history as the join of a planned bike exercise with the performed ones gives it:
// the planned exercise with one performed exercise of the same visit and name, or with none (a count
// of 0).
struct BikeRow {
  int visitID = 0;
  QString name;
  int plannedCount = 0;
  QByteArray plannedSets;
  int storeIndex = 0;
  int performedCount = 0;
  int performedIndex = 0;
  QByteArray performedSets;
};

// Makes the history from the rows in the join's order (visit, store index, performed index).
class BikeHistoryBuilder {
public:
  explicit BikeHistoryBuilder(MonarkHistory& history) : history_(history) {}

  void add(const BikeRow& row) {
    if (!visitExercises_ || row.visitID != currentVisit_) {
      currentVisit_ = row.visitID;
      visitExercises_ = &history_[row.visitID];
      visitExercises_->clear();
    }
    working_.ExerciseName = row.name;
    working_.NOfSets = static_cast<int16_t>(HeldSetCount(row.plannedCount));
    copySetRecords<4>(row.plannedSets, working_.NOfSets, working_.Sets, 4);
    working_.StoreIndex = static_cast<int16_t>(row.storeIndex);
    working_.NOfPerformedSets = static_cast<int16_t>(HeldSetCount(row.performedCount));
    if (working_.NOfPerformedSets != 0) {
      working_.PerformedIndex = static_cast<int16_t>(row.performedIndex);
      copySetRecords<8>(row.performedSets, working_.NOfPerformedSets, working_.PerformedSets, 5);
    } else {
      working_.PerformedIndex = -1;
    }
    visitExercises_->push_back(working_);
  }

private:
  MonarkHistory& history_;
  // Sets past the counts are left from the element before, as readers use only the counted sets.
  Monark_History_Exercise working_;
  int currentVisit_ = -1;
  std::vector<Monark_History_Exercise>* visitExercises_ = nullptr;
};

// The person's rows of ExercCM joined with ExercPM by visit and name.
void readBikesFromTables(const QSqlDatabase& db, const QString& personID, BikeHistoryBuilder& builder) {
  DbQuery query(db);
  query
      .prepare(QStringLiteral(
          "SELECT C.VisitID, C.StoreIndex, C.ExerciseName, C.MachineID, C.NOfSets AS C_NOfSets, "
          "C.Sets AS C_Sets, P.PerformedIndex, P.NOfSets AS P_NOfSets, P.Sets AS P_Sets "
          "FROM ExercCM C LEFT JOIN ExercPM P ON (C.VisitID = P.VisitID) AND (C.ExerciseName = "
          "P.ExerciseName) "
          "WHERE (C.PersonID = :PersonID) ORDER BY C.VisitID, C.StoreIndex, P.PerformedIndex"))
      .bind(QStringLiteral(":PersonID"), personID)
      .exec();
  const QueryColumns column(query);
  const int cVisit = column["VisitID"], cName = column["ExerciseName"], cPlannedCount = column["C_NOfSets"],
            cPlannedSets = column["C_Sets"], cStoreIndex = column["StoreIndex"],
            cPerformedCount = column["P_NOfSets"], cPerformedIndex = column["PerformedIndex"],
            cPerformedSets = column["P_Sets"];
  BikeRow row;
  while (query.next()) {
    row.visitID = query.integer(cVisit);
    row.name = query.text(cName);
    row.plannedCount = query.integer(cPlannedCount);
    row.plannedSets = query.value(cPlannedSets).toByteArray();
    row.storeIndex = query.integer(cStoreIndex);
    row.performedCount = query.integer(cPerformedCount);
    row.performedIndex = query.integer(cPerformedIndex);
    row.performedSets = query.value(cPerformedSets).toByteArray();
    builder.add(row);
  }
}

// A performed record of the bike summary (see Schema::kBikeHistoryTable).
struct PerformedRecord {
  bool hasIndex = false; // a NULL index comes first, as in the join's order on SQLite
  qint64 index = 0;
  qint64 count = 0;
  QByteArray sets;
};

// The records of a performed column, ordered by index (records of one index keep their order). A
// damaged record ends the column: what came before it is kept.
std::vector<PerformedRecord> performedRecords(QStringView column) {
  std::vector<PerformedRecord> records;
  while (!column.isEmpty()) {
    const qsizetype end = column.indexOf(u';');
    if (end < 0)
      break;
    const QStringView record = column.first(end);
    column = column.sliced(end + 1);
    const qsizetype first = record.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : record.indexOf(u',', first + 1);
    if (second < 0)
      break;
    PerformedRecord parsed;
    bool ok = true;
    const QStringView index = record.first(first);
    parsed.hasIndex = !index.isEmpty();
    if (parsed.hasIndex)
      parsed.index = index.toLongLong(&ok);
    if (!ok)
      break;
    parsed.count = record.sliced(first + 1, second - first - 1).toLongLong(&ok);
    const QStringView hex = record.sliced(second + 1);
    if (!ok || hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](QChar c) {
          return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        }))
      break;
    parsed.sets = QByteArray::fromHex(hex.toLatin1());
    records.push_back(std::move(parsed));
  }
  std::stable_sort(records.begin(), records.end(), [](const PerformedRecord& a, const PerformedRecord& b) {
    return a.hasIndex != b.hasIndex ? !a.hasIndex : a.index < b.index;
  });
  return records;
}

// Whether the person has a planned bike row the summary has no row for (SQLite only: a key column that
// holds NULL); such a person's history is read from the tables.
bool hasRowsWithoutKey(const QSqlDatabase& db, const QString& personID) {
  if (platform::engineOf(db) != platform::DbEngine::SQLite)
    return false;
  DbQuery query(db);
  query
      .prepare(QStringLiteral("SELECT 1 FROM ExercCM WHERE PersonID = :PersonID AND (VisitID IS NULL OR "
                              "StoreIndex IS NULL) LIMIT 1"))
      .bind(QStringLiteral(":PersonID"), personID)
      .exec();
  return query.next();
}

// The person's rows of the bike summary by key, each with its performed records in the join's order.
void readBikesFromSummary(const QSqlDatabase& db, const QString& personID, BikeHistoryBuilder& builder) {
  DbQuery query(db);
  // A plain statement on PostgreSQL, as the visit summary is read.
  query
      .prepareDirect(
          QStringLiteral("SELECT VisitID, StoreIndex, ExerciseName, NOfSets, Sets, Performed FROM %1 "
                         "WHERE PersonID = :PersonID ORDER BY VisitID, StoreIndex")
              .arg(QLatin1String(Schema::kBikeHistoryTable)))
      .bind(QStringLiteral(":PersonID"), personID)
      .exec();
  BikeRow row;
  while (query.next()) {
    row.visitID = query.integer(0);
    row.storeIndex = query.integer(1);
    row.name = query.text(2);
    row.plannedCount = query.integer(3);
    row.plannedSets = query.value(4).toByteArray();
    const std::vector<PerformedRecord> performed = performedRecords(query.text(5));
    if (performed.empty()) {
      row.performedCount = 0;
      row.performedIndex = 0;
      row.performedSets.clear();
      builder.add(row);
    }
    for (const PerformedRecord& record : performed) {
      row.performedCount = static_cast<int>(record.count);
      row.performedIndex = static_cast<int>(record.index);
      row.performedSets = record.sets;
      builder.add(row);
    }
  }
}

} // namespace

bool TDMForm::LoadPersonHistory(const QString& personID, MonarkHistory& history) {
  const QSqlDatabase db = QELDatabase();
  BikeHistoryBuilder builder(history);
  if (Schema::HasBikeHistory(db) && !hasRowsWithoutKey(db, personID))
    readBikesFromSummary(db, personID, builder);
  else
    readBikesFromTables(db, personID, builder);
  return true;
}
