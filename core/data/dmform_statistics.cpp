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

platform::DbQuery TDMForm::QueryVisitLogins(const QString& groupID, platform::TDateTime fromDate,
                                            platform::TDateTime toDate) {
  QString sql = QStringLiteral("SELECT Login FROM Visits WHERE (Logout IS NOT NULL) ");
  if (fromDate != 0)
    sql += QStringLiteral("AND (Login >= :FromDate) ");
  if (toDate != 0)
    sql += QStringLiteral("AND (Login <= :ToDate) ");
  if (!groupID.isEmpty())
    sql += QStringLiteral("AND\t(Visits.CardID IN\t(SELECT Cards.CardID FROM Cards, Persons \t"
                          "WHERE (Cards.PersonID = Persons.ID) \tAND (Persons.GroupID = :GroupID) \t)) ");
  DbQuery query(QELDatabase());
  query.prepare(sql);
  if (fromDate != 0)
    query.bind(QStringLiteral(":FromDate"), platform::toSqlDate(fromDate));
  if (toDate != 0)
    query.bind(QStringLiteral(":ToDate"), platform::toSqlDate(toDate));
  if (!groupID.isEmpty())
    query.bind(QStringLiteral(":GroupID"), groupID);
  query.exec();
  return query;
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

} // namespace

bool TDMForm::LoadPersonHistory(const QString& personID, MonarkHistory& history) {
  DbQuery query(QELDatabase());
  query
      .prepare(QStringLiteral(
          "SELECT C.VisitID, C.StoreIndex, C.ExerciseName, C.MachineID, C.NOfSets AS C_NOfSets, "
          "C.Sets AS C_Sets, P.PerformedIndex, P.NOfSets AS P_NOfSets, P.Sets AS P_Sets "
          "FROM ExercCM C LEFT JOIN ExercPM P ON (C.VisitID = P.VisitID) AND (C.ExerciseName = "
          "P.ExerciseName) "
          "WHERE (C.PersonID = :PersonID) ORDER BY C.VisitID, C.StoreIndex, P.PerformedIndex"))
      .bind(QStringLiteral(":PersonID"), personID)
      .exec();

  // Sets past the counts are left from the element before, as readers use only the counted sets.
  Monark_History_Exercise working;
  int currentVisit = -1;
  std::vector<Monark_History_Exercise>* visitExercises = nullptr;
  const QueryColumns column(query);
  const int cVisit = column["VisitID"], cName = column["ExerciseName"], cPlannedCount = column["C_NOfSets"],
            cPlannedSets = column["C_Sets"], cStoreIndex = column["StoreIndex"],
            cPerformedCount = column["P_NOfSets"], cPerformedIndex = column["PerformedIndex"],
            cPerformedSets = column["P_Sets"];
  while (query.next()) {
    const int visitID = query.integer(cVisit);
    if (!visitExercises || visitID != currentVisit) {
      currentVisit = visitID;
      visitExercises = &history[visitID];
      visitExercises->clear();
    }
    working.ExerciseName = query.text(cName);
    working.NOfSets = static_cast<int16_t>(HeldSetCount(query.integer(cPlannedCount)));
    copySetRecords<4>(query.value(cPlannedSets).toByteArray(), working.NOfSets, working.Sets, 4);
    working.StoreIndex = static_cast<int16_t>(query.integer(cStoreIndex));
    working.NOfPerformedSets = static_cast<int16_t>(HeldSetCount(query.integer(cPerformedCount)));
    if (working.NOfPerformedSets != 0) {
      working.PerformedIndex = static_cast<int16_t>(query.integer(cPerformedIndex));
      copySetRecords<8>(query.value(cPerformedSets).toByteArray(), working.NOfPerformedSets,
                        working.PerformedSets, 5);
    } else {
      working.PerformedIndex = -1;
    }
    visitExercises->push_back(working);
  }
  return true;
}
