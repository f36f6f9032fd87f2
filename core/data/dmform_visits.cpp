// Visit storage of the data module: visit rows, the exercises stored with a visit, reading them back
// and deleting a visit.
#include "core/data/dmform.h"
#include "core/data/querycolumns.h"
#include "core/data/schema.h"
#include "core/data/summaryrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <list>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/db.h"

using platform::DbQuery;
using platform::keptQuery;
using platform::SqlDateKind;
using platform::toSqlDate;
using platform::ZeroIs;

namespace {

// Runs `work`, a whole transaction of its own, again while the server gives it up because another
// user changed the same data at the same moment (two desks storing at once); the server has undone
// all of it, so each run starts afresh and takes keys of its own (the failed run's keys stay unused).
// Between runs a short pause of random length, so that two desks that met once do not meet again at
// once. Inside a transaction of the caller's, the server has undone the caller's work too: the
// failure goes up unchanged, for the caller to start over.
template <class Work>
auto runAgainOnConflict(const QSqlDatabase& db, int attempts, Work work) -> decltype(work()) {
  const bool ownTransaction = !platform::inTransaction(db);
  for (int attempt = 1;; ++attempt) {
    try {
      return work();
    } catch (const platform::DbError& error) {
      if (!ownTransaction || !error.isConflict())
        throw;
      if (attempt >= attempts)
        throw platform::DbError(
            QStringLiteral("Other users of the database were changing the same data at the same moment, "
                           "and the database server gave this operation up %1. It was not completed, and "
                           "nothing of it was stored.\n(%2)")
                .arg(attempts == 1 ? QStringLiteral("once")
                                   : QStringLiteral("%1 times in a row").arg(attempts),
                     error.serverText()),
            error.serverCode(), error.serverText());
      QThread::msleep(QRandomGenerator::global()->bounded(5u, 5u + 20u * unsigned(attempt)));
    }
  }
}

} // namespace

bool TDMForm::SaveVisit(VisitData& visit, bool insert) {
  const int cardID = visit.Card ? visit.Card->CardID : 0;
  const QSqlDatabase db = QELDatabase();
  if (insert) {
    return runAgainOnConflict(db, conflictAttempts_, [&] {
      // The key and the row in one commit: on SQLite each commit waits for the disk.
      platform::Transaction transaction(db);
      visit.VisitID = NextKey(QStringLiteral("Visits"));
      keptQuery(
          db,
          QStringLiteral(
              "INSERT INTO Visits (VisitID, CardID, Login, Logout, Card_StartHour, Card_EndHour, Comments) "
              "VALUES (:VisitID, :CardID, :Login, :Logout, :CardStartHour, :CardEndHour, :Comments)"))
          .bind(QStringLiteral(":VisitID"), visit.VisitID)
          .bind(QStringLiteral(":CardID"), cardID)
          .bind(QStringLiteral(":Login"), toSqlDate(visit.Login))
          .bind(QStringLiteral(":Logout"), toSqlDate(visit.Logout, SqlDateKind::DateTime, ZeroIs::Null))
          .bind(QStringLiteral(":CardStartHour"), visit.StartHour)
          .bind(QStringLiteral(":CardEndHour"), visit.EndHour)
          .bind(QStringLiteral(":Comments"), visit.Comments)
          .exec();
      transaction.commit();
      return true;
    });
  }
  return runAgainOnConflict(db, conflictAttempts_, [&] {
    // The visit is found by its key: a login time that went through a conversion may no longer
    // compare equal, and a logout that updates no row must not pass for stored.
    DbQuery& query = keptQuery(
        db,
        QStringLiteral("UPDATE Visits SET Logout = :Logout, Comments = :Comments WHERE VisitID = :VisitID"));
    query.bind(QStringLiteral(":Logout"), toSqlDate(visit.Logout, SqlDateKind::DateTime, ZeroIs::Null))
        .bind(QStringLiteral(":Comments"), visit.Comments)
        .bind(QStringLiteral(":VisitID"), visit.VisitID)
        .exec();
    if (query.rowsAffected() != 1)
      throw platform::DbError(
          QStringLiteral("The visit %1 is not in the database; its logout was not stored.")
              .arg(visit.VisitID));
    return true;
  });
}

bool TDMForm::GetLastVisitID(int cardID, int& visitID) {
  DbQuery query(QELDatabase());
  query.prepare(QStringLiteral("SELECT MAX(VisitID) AS LastVisitID FROM Visits WHERE CardID = :CardID"))
      .bind(QStringLiteral(":CardID"), cardID)
      .exec();
  if (!query.next())
    return false;
  visitID = query.integer(QStringLiteral("LastVisitID"));
  return true;
}

bool TDMForm::ReadVisit(VisitData& visit) {
  DbQuery query(QELDatabase());
  query
      .prepare(QStringLiteral("SELECT VisitID, Login, Logout, Comments, Card_StartHour, Card_EndHour "
                              "FROM Visits WHERE VisitID = :VisitID"))
      .bind(QStringLiteral(":VisitID"), visit.VisitID)
      .exec();
  if (!query.next())
    return false;
  visit.VisitID = query.integer(QStringLiteral("VisitID"));
  visit.Login = query.dateTime(QStringLiteral("Login"));
  visit.Logout = query.dateTime(QStringLiteral("Logout"));
  visit.Comments = query.text(QStringLiteral("Comments"));
  visit.StartHour = static_cast<int16_t>(query.integer(QStringLiteral("Card_StartHour")));
  visit.EndHour = static_cast<int16_t>(query.integer(QStringLiteral("Card_EndHour")));
  return true;
}

namespace {

// The statements that store a planned or a performed exercise with its sets, kept prepared with the
// connection: on SQLite each preparation compiles the summaries' triggers along with the statement,
// which costs more than the rows of a visit.
struct ExerciseStatements {
  DbQuery& exercise;
  DbQuery& sets;
};

ExerciseStatements plannedStatements(const QSqlDatabase& db) {
  return {
      keptQuery(db, QStringLiteral("INSERT INTO ExercC (ExercCID, VisitID, MachineID, ExercName, NOfSets, "
                                   "StoreIndex) VALUES (:ExercCID, :VisitID, :MachineID, :ExercName, "
                                   ":NOfSets, :StoreIndex)")),
      keptQuery(db, QStringLiteral("INSERT INTO ExercCSets (ExercCID, SetIndex, Load, NOfReps, TargetHR) "
                                   "VALUES (:ExercCID, :SetIndex, :Load, :NOfReps, :TargetHR)"))};
}

ExerciseStatements performedStatements(const QSqlDatabase& db) {
  return {
      keptQuery(db, QStringLiteral("INSERT INTO ExercP (ExercPID, VisitID, MachineID, ExercName, NOfSets, "
                                   "PerformedIndex) VALUES (:ExercPID, :VisitID, :MachineID, :ExercName, "
                                   ":NOfSets, :PerformedIndex)")),
      keptQuery(db, QStringLiteral("INSERT INTO ExercPSets (ExercPID, SetIndex, Load, NOfReps, AverageHR, "
                                   "MaxHR, SetTime) VALUES (:ExercPID, :SetIndex, :Load, :NOfReps, "
                                   ":AverageHR, :MaxHR, :SetTime)"))};
}

void insertPlanned(ExerciseStatements& statements, int key, int visitID,
                   const Qel_Training_Exercise& exercise) {
  statements.exercise.bind(QStringLiteral(":ExercCID"), key)
      .bind(QStringLiteral(":VisitID"), visitID)
      .bind(QStringLiteral(":MachineID"), exercise.machineID)
      .bind(QStringLiteral(":ExercName"), exercise.name)
      .bind(QStringLiteral(":NOfSets"), exercise.numberOfSets)
      .bind(QStringLiteral(":StoreIndex"), exercise.index)
      .exec();
  for (int k = 0; k < HeldSetCount(exercise.numberOfSets); ++k) {
    const QelSet& set = exercise.sets[k];
    statements.sets.bind(QStringLiteral(":ExercCID"), key)
        .bind(QStringLiteral(":SetIndex"), k)
        .bind(QStringLiteral(":Load"), set.load)
        .bind(QStringLiteral(":NOfReps"), set.repetitions)
        .bind(QStringLiteral(":TargetHR"), set.targetHeartRate)
        .exec();
  }
}

// The performed exercise's own row, without its sets.
void insertPerformedRow(DbQuery& statement, int key, int visitID, const Qel_Performed_Exercise& exercise) {
  statement.bind(QStringLiteral(":ExercPID"), key)
      .bind(QStringLiteral(":VisitID"), visitID)
      .bind(QStringLiteral(":MachineID"), exercise.machineID)
      .bind(QStringLiteral(":ExercName"), exercise.name)
      .bind(QStringLiteral(":NOfSets"), exercise.numberOfSets)
      .bind(QStringLiteral(":PerformedIndex"), exercise.index)
      .exec();
}

void insertPerformed(ExerciseStatements& statements, int key, int visitID,
                     const Qel_Performed_Exercise& exercise) {
  insertPerformedRow(statements.exercise, key, visitID, exercise);
  for (int k = 0; k < HeldSetCount(exercise.numberOfSets); ++k) {
    const Qel_Performed_Exercise_Set& set = exercise.sets[k];
    statements.sets.bind(QStringLiteral(":ExercPID"), key)
        .bind(QStringLiteral(":SetIndex"), k)
        .bind(QStringLiteral(":Load"), static_cast<int>(set.load))
        .bind(QStringLiteral(":NOfReps"), static_cast<int>(set.repetitions))
        .bind(QStringLiteral(":AverageHR"), static_cast<int>(set.avgHeartRate))
        .bind(QStringLiteral(":MaxHR"), static_cast<int>(set.maxHeartRate))
        .bind(QStringLiteral(":SetTime"), set.setTime)
        .exec();
  }
}

// The performed exercises of a visit with their sets, under the keys from `firstKey` on. On
// PostgreSQL every set goes in with one statement, after the exercises: each statement that stores
// sets adds them to the machine usage summary, locking the row of each machine it names in the
// machines' order until the visit is committed. Sets stored a statement at a time would lock the
// machines in the order of the card's exercises, and two desks storing the same machines in opposite
// orders would each wait for the other. On SQLite a writer has the database to itself.
void insertPerformedExercises(const QSqlDatabase& db, int firstKey, int visitID,
                              const std::vector<Qel_Performed_Exercise>& performed) {
  int key = firstKey;
  if (platform::engineOf(db) != platform::DbEngine::PostgreSQL) {
    ExerciseStatements statements = performedStatements(db);
    for (const Qel_Performed_Exercise& exercise : performed)
      insertPerformed(statements, key++, visitID, exercise);
    return;
  }
  DbQuery& exercises = performedStatements(db).exercise;
  QJsonArray sets;
  for (const Qel_Performed_Exercise& exercise : performed) {
    insertPerformedRow(exercises, key, visitID, exercise);
    for (int k = 0; k < HeldSetCount(exercise.numberOfSets); ++k) {
      const Qel_Performed_Exercise_Set& set = exercise.sets[k];
      sets.append(QJsonObject{{QStringLiteral("k"), key},
                              {QStringLiteral("i"), k},
                              {QStringLiteral("l"), static_cast<int>(set.load)},
                              {QStringLiteral("r"), static_cast<int>(set.repetitions)},
                              {QStringLiteral("a"), static_cast<int>(set.avgHeartRate)},
                              {QStringLiteral("m"), static_cast<int>(set.maxHeartRate)},
                              {QStringLiteral("t"), set.setTime}});
    }
    ++key;
  }
  if (sets.isEmpty())
    return;
  // The rows come out of the list in its order, so set rows of one key keep the order they had.
  keptQuery(db,
            QStringLiteral("INSERT INTO ExercPSets (ExercPID, SetIndex, Load, NOfReps, AverageHR, MaxHR, "
                           "SetTime) SELECT S.k, S.i, S.l, S.r, S.a, S.m, S.t FROM "
                           "json_to_recordset(CAST(:Sets AS JSON)) AS S(k INTEGER, i SMALLINT, l SMALLINT, "
                           "r SMALLINT, a SMALLINT, m SMALLINT, t TEXT)"))
      .bind(QStringLiteral(":Sets"), QString::fromUtf8(QJsonDocument(sets).toJson(QJsonDocument::Compact)))
      .exec();
}

} // namespace

bool TDMForm::SaveExerciseOnCard(int visitID, Qel_Training_Exercise& exercise) {
  const int key = NextKey(QStringLiteral("ExercC"));
  ExerciseStatements statements = plannedStatements(QELDatabase());
  insertPlanned(statements, key, visitID, exercise);
  return true;
}

bool TDMForm::SavePerformedExercise(int visitID, Qel_Performed_Exercise& exercise) {
  const int key = NextKey(QStringLiteral("ExercP"));
  ExerciseStatements statements = performedStatements(QELDatabase());
  insertPerformed(statements, key, visitID, exercise);
  return true;
}

namespace {

QByteArray PackMonarkPlannedSets(const Monark_Training_Exercise& exercise) {
  QByteArray packed;
  for (int k = 0; k < HeldSetCount(exercise.numberOfSets); ++k) {
    const MonarkSet& set = exercise.sets[k];
    for (const std::uint8_t byte : {set.resistance, set.pedallingRate, set.time, set.targetHeartRate})
      packed.append(static_cast<char>(byte));
  }
  return packed;
}

QByteArray PackMonarkPerformedSets(const Monark_Performed_Exercise& exercise) {
  QByteArray packed;
  for (int k = 0; k < HeldSetCount(exercise.numberOfSets); ++k) {
    const Monark_Performed_Exercise_Set& set = exercise.sets[k];
    for (const std::uint8_t byte : {set.resistance, set.averageRPM, set.time, set.maxHeartRate,
                                    set.avgHeartRate, std::uint8_t(0), std::uint8_t(0), std::uint8_t(0)})
      packed.append(static_cast<char>(byte));
  }
  return packed;
}

// What a bike insert does with the server giving up its transaction for another user's change.
enum class BikeConflict { False, Throw };

// Runs one bike insert; any failure of it, its preparation's among them, gives false, which stops the
// caller's storing; with BikeConflict::Throw such a conflict goes up instead, for the visit's whole
// store to run again.
template <class Bind>
bool runBikeInsert(const QSqlDatabase& db, const QString& sql, Bind bind,
                   BikeConflict conflict = BikeConflict::False) {
  DbQuery* query = nullptr;
  try {
    query = &keptQuery(db, sql);
    bind(*query);
    query->exec();
    query->finish();
    return true;
  } catch (const platform::DbError& error) {
    if (query)
      query->finish();
    if (conflict == BikeConflict::Throw && error.isConflict())
      throw;
    return false;
  }
}

bool insertPlannedBike(const QSqlDatabase& db, int visitID, const MemberCard& card,
                       const Monark_Training_Exercise& exercise, BikeConflict conflict) {
  return runBikeInsert(
      db,
      QStringLiteral(
          "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, MachineID, NOfSets, Sets) "
          "VALUES (:VisitID, :StoreIndex, :PersonID, :ExerciseName, :MachineID, :NOfSets, :Sets)"),
      [&](DbQuery& query) {
        query.bind(QStringLiteral(":VisitID"), visitID)
            .bind(QStringLiteral(":StoreIndex"), exercise.index)
            .bind(QStringLiteral(":PersonID"), card.PersonID)
            .bind(QStringLiteral(":ExerciseName"), exercise.name)
            .bind(QStringLiteral(":MachineID"), exercise.machineID)
            .bind(QStringLiteral(":NOfSets"), exercise.numberOfSets)
            .bind(QStringLiteral(":Sets"), PackMonarkPlannedSets(exercise));
      },
      conflict);
}

bool insertPerformedBike(const QSqlDatabase& db, int visitID, const Monark_Performed_Exercise& exercise,
                         BikeConflict conflict) {
  return runBikeInsert(
      db,
      QStringLiteral("INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, Sets) "
                     "VALUES (:VisitID, :PerformedIndex, :ExerciseName, :MachineID, :NOfSets, :Sets)"),
      [&](DbQuery& query) {
        query.bind(QStringLiteral(":VisitID"), visitID)
            .bind(QStringLiteral(":PerformedIndex"), exercise.index)
            .bind(QStringLiteral(":ExerciseName"), exercise.name)
            .bind(QStringLiteral(":MachineID"), exercise.machineID)
            .bind(QStringLiteral(":NOfSets"), exercise.numberOfSets)
            .bind(QStringLiteral(":Sets"), PackMonarkPerformedSets(exercise));
      },
      conflict);
}

} // namespace

bool TDMForm::SaveMonarkExerciseOnCard(int visitID, MemberCard& card, Monark_Training_Exercise& exercise) {
  return insertPlannedBike(QELDatabase(), visitID, card, exercise, BikeConflict::False);
}

bool TDMForm::SaveMonarkPerformedExercise(int visitID, Monark_Performed_Exercise& exercise) {
  return insertPerformedBike(QELDatabase(), visitID, exercise, BikeConflict::False);
}

bool TDMForm::SaveVisitExercises(int visitID, MemberCard& card,
                                 std::vector<Monark_Training_Exercise>& plannedBikes,
                                 std::vector<Monark_Performed_Exercise>& performedBikes,
                                 std::vector<Qel_Training_Exercise>& planned,
                                 std::vector<Qel_Performed_Exercise>& performed) {
  const QSqlDatabase db = QELDatabase();
  return runAgainOnConflict(db, conflictAttempts_, [&] {
    // All of a visit's exercises or none: a failure part way leaves nothing of them behind.
    platform::Transaction transaction(db);
    for (const Monark_Training_Exercise& exercise : plannedBikes)
      if (!insertPlannedBike(db, visitID, card, exercise, BikeConflict::Throw))
        return false;
    for (const Monark_Performed_Exercise& exercise : performedBikes)
      if (!insertPerformedBike(db, visitID, exercise, BikeConflict::Throw))
        return false;
    // The keys of each table in one take: the ones that many single takes would give, in the same order.
    if (!planned.empty()) {
      int key = NextKeys(QStringLiteral("ExercC"), static_cast<int>(planned.size()));
      ExerciseStatements statements = plannedStatements(db);
      for (const Qel_Training_Exercise& exercise : planned)
        insertPlanned(statements, key++, visitID, exercise);
    }
    // The performed sets last: on PostgreSQL the visit locks the machines' usage rows there.
    if (!performed.empty())
      insertPerformedExercises(db, NextKeys(QStringLiteral("ExercP"), static_cast<int>(performed.size())),
                               visitID, performed);
    transaction.commit();
    return true;
  });
}

bool TDMForm::ReadVisitExercises(int visitID, std::vector<Qel_Training_Exercise>& planned,
                                 std::vector<Qel_Performed_Exercise>& performed) {
  DbQuery query(QELDatabase());
  query
      .prepare(
          QStringLiteral("SELECT EC.ExercCID, EC.MachineID, EC.ExercName, EC.NOfSets, EC.StoreIndex, "
                         "ECS.SetIndex, ECS.Load, ECS.NOfReps, ECS.TargetHR "
                         "FROM ExercC EC INNER JOIN ExercCSets ECS ON (EC.ExercCID = ECS.ExercCID) "
                         "WHERE EC.VisitID = :VisitID ORDER BY EC.StoreIndex, EC.ExercCID, ECS.SetIndex"))
      .bind(QStringLiteral(":VisitID"), visitID)
      .exec();
  // Walked by the keys: a set row belongs to the exercise of its own key, whatever the stored counts say.
  bool any = false;
  int exerciseKey = 0;
  while (query.next()) {
    const int key = query.integer(QStringLiteral("ExercCID"));
    if (!any || exerciseKey != key) {
      any = true;
      exerciseKey = key;
      Qel_Training_Exercise exercise;
      exercise.machineID = static_cast<qint16>(query.integer(QStringLiteral("MachineID")));
      exercise.name = query.text(QStringLiteral("ExercName"));
      exercise.numberOfSets = static_cast<qint16>(HeldSetCount(query.integer(QStringLiteral("NOfSets"))));
      exercise.index = static_cast<qint16>(query.integer(QStringLiteral("StoreIndex")));
      exercise.active = 0;
      exercise.timeBetweenSets = 0;
      planned.push_back(exercise);
    }
    Qel_Training_Exercise& exercise = planned.back();
    const int k = query.integer(QStringLiteral("SetIndex"));
    if (k >= 0 && k < exercise.numberOfSets)
      exercise.sets[k] = {static_cast<qint16>(query.integer(QStringLiteral("Load"))),
                          static_cast<qint16>(query.integer(QStringLiteral("NOfReps"))),
                          static_cast<qint16>(query.integer(QStringLiteral("TargetHR")))};
  }
  if (!any)
    return false;

  query
      .prepare(
          QStringLiteral("SELECT EP.ExercPID, EP.MachineID, EP.ExercName, EP.NOfSets, EP.PerformedIndex, "
                         "EPS.SetIndex, EPS.Load, EPS.NOfReps, EPS.AverageHR, EPS.MaxHR, EPS.SetTime "
                         "FROM ExercP EP INNER JOIN ExercPSets EPS ON (EP.ExercPID = EPS.ExercPID) "
                         "WHERE EP.VisitID = :VisitID ORDER BY EP.PerformedIndex, EP.ExercPID, EPS.SetIndex"))
      .bind(QStringLiteral(":VisitID"), visitID)
      .exec();
  bool anyPerformed = false;
  while (query.next()) {
    const int key = query.integer(QStringLiteral("ExercPID"));
    if (!anyPerformed || exerciseKey != key) {
      anyPerformed = true;
      exerciseKey = key;
      Qel_Performed_Exercise exercise;
      exercise.machineID = static_cast<qint16>(query.integer(QStringLiteral("MachineID")));
      exercise.name = query.text(QStringLiteral("ExercName"));
      exercise.numberOfSets = static_cast<qint16>(HeldSetCount(query.integer(QStringLiteral("NOfSets"))));
      exercise.index = static_cast<qint16>(query.integer(QStringLiteral("PerformedIndex")));
      exercise.active = 1;
      performed.push_back(exercise);
    }
    Qel_Performed_Exercise& exercise = performed.back();
    const int k = query.integer(QStringLiteral("SetIndex"));
    if (k >= 0 && k < exercise.numberOfSets)
      exercise.sets[k] = {static_cast<std::uint8_t>(query.integer(QStringLiteral("Load"))),
                          static_cast<std::uint8_t>(query.integer(QStringLiteral("NOfReps"))),
                          static_cast<std::uint8_t>(query.integer(QStringLiteral("MaxHR"))),
                          static_cast<std::uint8_t>(query.integer(QStringLiteral("AverageHR"))),
                          NormalizeSetTime(query.text(QStringLiteral("SetTime")))};
  }
  return true;
}

bool TDMForm::ReadVisitMonarkExercises(int visitID, std::vector<Monark_Training_Exercise>& planned,
                                       std::vector<Monark_Performed_Exercise>& performed) {
  DbQuery query(QELDatabase());
  query
      .prepare(QStringLiteral("SELECT MachineID, ExerciseName, NOfSets, StoreIndex, Sets FROM ExercCM "
                              "WHERE VisitID = :VisitID ORDER BY StoreIndex"))
      .bind(QStringLiteral(":VisitID"), visitID)
      .exec();
  bool any = false;
  while (query.next()) {
    any = true;
    Monark_Training_Exercise exercise;
    exercise.active = 1;
    exercise.machineID = static_cast<qint16>(query.integer(QStringLiteral("MachineID")));
    exercise.name = query.text(QStringLiteral("ExerciseName"));
    exercise.index = static_cast<qint16>(query.integer(QStringLiteral("StoreIndex")));
    const QByteArray sets = query.value(QStringLiteral("Sets")).toByteArray();
    // A BLOB shorter than its count holds only the sets it has room for.
    const int held = std::min(HeldSetCount(query.integer(QStringLiteral("NOfSets"))), int(sets.size() / 4));
    exercise.numberOfSets = static_cast<qint16>(held);
    for (int k = 0; k < held; ++k) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(sets.constData()) + 4 * k;
      exercise.sets[k] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    planned.push_back(exercise);
  }
  if (!any)
    return false;

  query
      .prepare(QStringLiteral("SELECT MachineID, ExerciseName, NOfSets, PerformedIndex, Sets FROM ExercPM "
                              "WHERE VisitID = :VisitID ORDER BY PerformedIndex"))
      .bind(QStringLiteral(":VisitID"), visitID)
      .exec();
  while (query.next()) {
    Monark_Performed_Exercise exercise;
    exercise.active = 1;
    exercise.machineID = static_cast<qint16>(query.integer(QStringLiteral("MachineID")));
    exercise.name = query.text(QStringLiteral("ExerciseName"));
    exercise.index = static_cast<qint16>(query.integer(QStringLiteral("PerformedIndex")));
    const QByteArray sets = query.value(QStringLiteral("Sets")).toByteArray();
    const int held = std::min(HeldSetCount(query.integer(QStringLiteral("NOfSets"))), int(sets.size() / 8));
    exercise.numberOfSets = static_cast<qint16>(held);
    for (int k = 0; k < held; ++k) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(sets.constData()) + 8 * k;
      exercise.sets[k].resistance = bytes[0];
      exercise.sets[k].averageRPM = bytes[1];
      exercise.sets[k].time = bytes[2];
      exercise.sets[k].maxHeartRate = bytes[3];
      exercise.sets[k].avgHeartRate = bytes[4];
    }
    performed.push_back(exercise);
  }
  return true;
}

namespace {

// One exercise of a visit with its set rows, as the history reads them back.
struct LoadedPlanned {
  int visitID = 0;
  int key = 0; // read from the summary only
  ExerciseOnCard exercise;
};
struct LoadedPerformed {
  int visitID = 0;
  int key = 0; // read from the summary only
  ExercisePerformed exercise;
};

// A PostgreSQL column that carries all set rows of an exercise (E) as one text: per set its numbers
// separated by "," (NULL as 0, as the readers take it), then, with a text column, the text's length in
// characters, ":" and the text; ";" between sets, in no particular order.
QString setRecordsColumn(const char* setsTable, const char* key, std::initializer_list<const char*> numbers,
                         const char* text = nullptr) {
  QStringList parts;
  for (const char* number : numbers)
    parts << QStringLiteral("COALESCE(S.%1, 0)").arg(QLatin1String(number));
  if (text)
    parts
        << QStringLiteral("length(COALESCE(S.%1, '')) || ':' || COALESCE(S.%1, '')").arg(QLatin1String(text));
  // Every part is non-NULL: concat_ws leaves NULLs out, which would shift the numbers.
  return QStringLiteral("(SELECT string_agg(concat_ws(',', %1), ';') FROM %2 S WHERE S.%3 = E.%3)")
      .arg(parts.join(QStringLiteral(", ")), QLatin1String(setsTable), QLatin1String(key));
}

// Calls onSet(numbers, text) for each set record of a setRecordsColumn value. A record that does not
// read ends the walk; the sets read before it are kept.
template <std::size_t N, class OnSet>
void forEachSetRecord(const QString& records, bool withText, OnSet onSet) {
  const QStringView all(records);
  qsizetype at = 0;
  while (at < all.size()) {
    std::array<int, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
      qsizetype end = at;
      while (end < all.size() && all[end] != u',' && all[end] != u';')
        ++end;
      numbers[i] = SummaryRecordNumber(all.mid(at, end - at));
      at = end;
      if (i + 1 < N || withText) {
        if (at >= all.size() || all[at] != u',')
          return;
        ++at;
      }
    }
    QString text;
    if (withText) {
      const qsizetype colon = all.indexOf(u':', at);
      if (colon < 0)
        return;
      bool isLength = false;
      const qlonglong length = all.mid(at, colon - at).toLongLong(&isLength);
      if (!isLength || length < 0)
        return;
      qsizetype end = colon + 1;
      for (qlonglong n = 0; n < length; ++n) {
        if (end >= all.size())
          return;
        end += (all[end].isHighSurrogate() && end + 1 < all.size() && all[end + 1].isLowSurrogate()) ? 2 : 1;
      }
      text = all.mid(colon + 1, end - colon - 1).toString();
      at = end;
    }
    onSet(numbers, text);
    if (at < all.size()) {
      if (all[at] != u';')
        return;
      ++at;
    }
  }
}

// Sets of a planned exercise placed by their own set index, within its held count.
void placePlannedSet(ExerciseOnCard& exercise, int setIndex, int load, int repetitions, int targetHR) {
  if (setIndex >= 0 && setIndex < exercise.NOfSets)
    exercise.Sets[setIndex] = {static_cast<int16_t>(load), static_cast<int16_t>(repetitions),
                               static_cast<int16_t>(targetHR)};
}

// `setTime` as the history shows it (NormalizeSetTime).
void placePerformedSet(ExercisePerformed& exercise, int setIndex, int load, int repetitions, int averageHR,
                       int maxHR, const QString& setTime) {
  if (setIndex < 0 || setIndex >= exercise.NOfSets)
    return;
  ExercisePerformed::Set& set = exercise.Sets[setIndex];
  set.Load = static_cast<int16_t>(load);
  set.NOfReps = static_cast<int16_t>(repetitions);
  set.AverageHR = static_cast<int16_t>(averageHR);
  set.MaxHR = static_cast<int16_t>(maxHR);
  set.SetTime = setTime;
  set.Rating = 0;
}

// A member's planned strength exercises with their sets, in visit and key order. On PostgreSQL each
// exercise brings its sets as one text column: there the driver's cost per row and value outweighs
// building the text. SQLite builds such texts slowly, so there the set rows come in a second read and
// find their exercise by its key.
std::vector<LoadedPlanned> loadPlannedExercises(const QSqlDatabase& db, int cardID) {
  const bool pg = platform::engineOf(db) == platform::DbEngine::PostgreSQL;
  std::vector<LoadedPlanned> exercises;
  std::unordered_map<int, std::size_t> byKey;
  DbQuery query(db);
  query
      .prepare(
          QStringLiteral("SELECT E.VisitID, E.ExercCID, E.MachineID, E.ExercName, E.NOfSets, E.StoreIndex%1 "
                         "FROM Visits V INNER JOIN ExercC E ON (E.VisitID = V.VisitID) "
                         "WHERE (V.CardID = :CARDID) ORDER BY E.VisitID, E.ExercCID")
              .arg(pg ? QStringLiteral(", ") +
                            setRecordsColumn("ExercCSets", "ExercCID",
                                             {"SetIndex", "Load", "NOfReps", "TargetHR"}) +
                            QStringLiteral(" AS SetRecords")
                      : QString()))
      .bind(QStringLiteral(":CARDID"), cardID)
      .exec();
  {
    const QueryColumns column(query);
    const int cVisit = column["VisitID"], cKey = column["ExercCID"], cMachine = column["MachineID"],
              cName = column["ExercName"], cCount = column["NOfSets"], cIndex = column["StoreIndex"],
              cSets = pg ? column["SetRecords"] : -1;
    while (query.next()) {
      const int nOfSets = query.integer(cCount);
      if (nOfSets <= 0)
        continue; // a planned exercise without sets is not loaded
      LoadedPlanned& loaded = exercises.emplace_back();
      loaded.visitID = query.integer(cVisit);
      ExerciseOnCard& exercise = loaded.exercise;
      exercise.MachineID = static_cast<int16_t>(query.integer(cMachine));
      exercise.Name = query.text(cName);
      exercise.NOfSets = static_cast<int16_t>(HeldSetCount(nOfSets));
      exercise.StoreIndex = static_cast<int16_t>(query.integer(cIndex));
      if (pg)
        forEachSetRecord<4>(query.text(cSets), false,
                            [&exercise](const std::array<int, 4>& set, const QString&) {
                              placePlannedSet(exercise, set[0], set[1], set[2], set[3]);
                            });
      else
        byKey.emplace(query.integer(cKey), exercises.size() - 1);
    }
  }
  if (pg)
    return exercises;
  query
      .prepare(
          QStringLiteral("SELECT S.ExercCID, S.SetIndex, S.Load, S.NOfReps, S.TargetHR "
                         "FROM Visits V INNER JOIN ExercC E ON (E.VisitID = V.VisitID) "
                         "INNER JOIN ExercCSets S ON (S.ExercCID = E.ExercCID) WHERE (V.CardID = :CARDID)"))
      .bind(QStringLiteral(":CARDID"), cardID)
      .exec();
  while (query.next()) {
    const auto owner = byKey.find(query.integer(0));
    if (owner != byKey.end())
      placePlannedSet(exercises[owner->second].exercise, query.integer(1), query.integer(2), query.integer(3),
                      query.integer(4));
  }
  return exercises;
}

// A member's performed strength exercises with their sets, in visit and key order, read as the planned
// ones are.
std::vector<LoadedPerformed> loadPerformedExercises(const QSqlDatabase& db, int cardID) {
  const bool pg = platform::engineOf(db) == platform::DbEngine::PostgreSQL;
  std::vector<LoadedPerformed> exercises;
  std::unordered_map<int, std::size_t> byKey;
  DbQuery query(db);
  query
      .prepare(QStringLiteral("SELECT E.VisitID, E.ExercPID, E.ExercName, E.NOfSets, E.PerformedIndex%1 "
                              "FROM Visits V INNER JOIN ExercP E ON (E.VisitID = V.VisitID) "
                              "WHERE (V.CardID = :CARDID) ORDER BY E.VisitID, E.ExercPID")
                   .arg(pg ? QStringLiteral(", ") +
                                 setRecordsColumn("ExercPSets", "ExercPID",
                                                  {"SetIndex", "Load", "NOfReps", "AverageHR", "MaxHR"},
                                                  "SetTime") +
                                 QStringLiteral(" AS SetRecords")
                           : QString()))
      .bind(QStringLiteral(":CARDID"), cardID)
      .exec();
  {
    const QueryColumns column(query);
    const int cVisit = column["VisitID"], cKey = column["ExercPID"], cName = column["ExercName"],
              cCount = column["NOfSets"], cIndex = column["PerformedIndex"],
              cSets = pg ? column["SetRecords"] : -1;
    while (query.next()) {
      LoadedPerformed& loaded = exercises.emplace_back();
      loaded.visitID = query.integer(cVisit);
      ExercisePerformed& exercise = loaded.exercise;
      exercise.Name = query.text(cName);
      exercise.NOfSets = static_cast<int16_t>(HeldSetCount(query.integer(cCount)));
      exercise.PerformedIndex = static_cast<int16_t>(query.integer(cIndex));
      exercise.Rating = 1;
      if (pg)
        forEachSetRecord<5>(
            query.text(cSets), true, [&exercise](const std::array<int, 5>& set, const QString& time) {
              placePerformedSet(exercise, set[0], set[1], set[2], set[3], set[4], NormalizeSetTime(time));
            });
      else
        byKey.emplace(query.integer(cKey), exercises.size() - 1);
    }
  }
  if (pg)
    return exercises;
  query
      .prepare(
          QStringLiteral("SELECT S.ExercPID, S.SetIndex, S.Load, S.NOfReps, S.AverageHR, S.MaxHR, S.SetTime "
                         "FROM Visits V INNER JOIN ExercP E ON (E.VisitID = V.VisitID) "
                         "INNER JOIN ExercPSets S ON (S.ExercPID = E.ExercPID) WHERE (V.CardID = :CARDID)"))
      .bind(QStringLiteral(":CARDID"), cardID)
      .exec();
  while (query.next()) {
    const auto owner = byKey.find(query.integer(0));
    if (owner != byKey.end())
      placePerformedSet(exercises[owner->second].exercise, query.integer(1), query.integer(2),
                        query.integer(3), query.integer(4), query.integer(5),
                        NormalizeSetTime(query.text(6)));
  }
  return exercises;
}

// Texts that repeat from record to record (exercise names, set times), made once and shared: a member's
// history holds thousands of them, and allocating each anew costs more than reading it. Read from UTF-16
// text (QStringView) or from UTF-8 bytes (std::string_view).
template <class Text> class SharedTexts {
  using Unit = std::conditional_t<std::is_same_v<Text, QStringView>, char16_t, char>;
  using Key = std::basic_string_view<Unit>;

public:
  // `shown(text)` is what is kept of a text (the text itself unless given).
  explicit SharedTexts(QString (*shown)(const QString&) = nullptr) : shown_(shown) {}

  // Valid until the next call.
  const QString& get(Text text) {
    const Key key = keyOf(text);
    // A slot picked by a few characters holds the text last seen there: the same names and set times
    // come back visit after visit, and comparing one text costs less than hashing every character.
    const Stored*& recent = recent_[slotOf(key)];
    if (recent && recent->read == key)
      return recent->shown;
    if (const auto found = index_.find(key); found != index_.end()) {
      recent = &texts_[found->second];
      return recent->shown;
    }
    if (texts_.size() >= kMostTexts) {
      spare_ = shownOf(key);
      return spare_;
    }
    const Stored& stored = texts_.emplace_back(Stored{std::basic_string<Unit>(key), shownOf(key)});
    index_.emplace(Key(stored.read), texts_.size() - 1);
    recent = &stored;
    return stored.shown;
  }

private:
  struct Stored {
    std::basic_string<Unit> read;
    QString shown;
  };
  static constexpr std::size_t kMostTexts = 1024;
  static constexpr std::size_t kSlots = 256;
  static std::size_t slotOf(Key text) {
    const std::size_t n = text.size();
    std::size_t slot = n;
    if (n > 0)
      for (const std::size_t at : {std::size_t(0), std::size_t(1), n / 2, n - 2, n - 1})
        slot = slot * 31 + static_cast<std::make_unsigned_t<Unit>>(text[std::min(at, n - 1)]);
    return slot % kSlots;
  }
  static Key keyOf(Text text) {
    return Key(reinterpret_cast<const Unit*>(text.data()), std::size_t(text.size()));
  }
  QString shownOf(Key key) const {
    QString read;
    if constexpr (std::is_same_v<Unit, char16_t>)
      read = QString(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()));
    else
      read = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return shown_ ? shown_(read) : read;
  }

  QString (*shown_)(const QString&);
  std::deque<Stored> texts_; // never moved, so the keys stay valid
  std::unordered_map<Key, std::size_t> index_;
  std::array<const Stored*, kSlots> recent_{};
  QString spare_;
};

template <class Text> using RecordsOf = BasicSummaryRecords<Text>;

// Puts the exercises of one visit in key order, as the keyed reads of the tables give them (the records
// of a summary column follow no order).
template <class Loaded> void sortByKey(std::vector<Loaded>& rows) {
  const auto byKey = [](const Loaded& a, const Loaded& b) { return a.key < b.key; };
  if (!std::is_sorted(rows.begin(), rows.end(), byKey))
    std::stable_sort(rows.begin(), rows.end(), byKey);
}

template <class Loaded> Loaded* exerciseOfKey(std::vector<Loaded>& rows, int key) {
  for (Loaded& loaded : rows)
    if (loaded.key == key)
      return &loaded;
  return nullptr;
}

// The planned exercises of one visit in key order, each with a copy of the first performed exercise
// of exactly the same name (performed ones that match no plan are not kept).
template <class PlannedIt, class PerformedIt>
void pairVisitExercises(VisitData* visit, PlannedIt plannedBegin, PlannedIt plannedEnd,
                        PerformedIt performedBegin, PerformedIt performedEnd,
                        std::list<ExercisePerformed>& performed, std::vector<ExerciseOnCard>& planned) {
  for (PlannedIt next = plannedBegin; next != plannedEnd; ++next) {
    ExerciseOnCard& exercise = planned.emplace_back(next->exercise);
    exercise.Visit = visit;
    for (PerformedIt match = performedBegin; match != performedEnd; ++match) {
      if (match->exercise.Name == exercise.Name) {
        ExercisePerformed& paired = performed.emplace_back(match->exercise);
        paired.Visit = visit;
        paired.MachineID = exercise.MachineID;
        exercise.Performed = &paired;
        break;
      }
    }
  }
}

// The exercises of one visit read from the summary, kept between visits so that their memory is used
// again. The performed ones are read into list nodes that move to the history whole when a plan takes
// them: an exercise of fifteen sets copied costs more than reading it.
struct VisitSummaryExercises {
  std::vector<LoadedPlanned> planned;
  std::list<ExercisePerformed> performed;
  // The key of each performed exercise and its node, in key order once sorted; `taken` once its node
  // has moved to the history.
  struct PerformedKey {
    int key = 0;
    std::list<ExercisePerformed>::iterator node;
    bool taken = false;
  };
  std::vector<PerformedKey> performedKeys;

  void clear() {
    planned.clear();
    performed.clear();
    performedKeys.clear();
  }
  ExercisePerformed* performedOfKey(int key) {
    for (const PerformedKey& entry : performedKeys)
      if (entry.key == key)
        return &*entry.node;
    return nullptr;
  }
  void sortPerformedByKey() {
    const auto byKey = [](const PerformedKey& a, const PerformedKey& b) { return a.key < b.key; };
    if (!std::is_sorted(performedKeys.begin(), performedKeys.end(), byKey))
      std::stable_sort(performedKeys.begin(), performedKeys.end(), byKey);
  }

  // As pairVisitExercises: the planned exercises in key order, each with the first performed exercise
  // of exactly the same name (moved to the history, or copied when an earlier plan of the same name
  // took it already).
  void pairInto(VisitData* visit, std::list<ExercisePerformed>& historyPerformed,
                std::deque<ExerciseOnCard>& historyPlanned) {
    for (LoadedPlanned& next : planned) {
      ExerciseOnCard& exercise = historyPlanned.emplace_back(std::move(next.exercise));
      exercise.Visit = visit;
      for (PerformedKey& match : performedKeys) {
        if (match.node->Name != exercise.Name)
          continue;
        ExercisePerformed* paired = nullptr;
        if (!match.taken) {
          historyPerformed.splice(historyPerformed.end(), performed, match.node);
          match.taken = true;
          paired = &*match.node;
        } else {
          paired = &historyPerformed.emplace_back(*match.node);
        }
        paired->Visit = visit;
        paired->MachineID = exercise.MachineID;
        exercise.Performed = paired;
        break;
      }
    }
  }
};

// A date-time of the summary. On PostgreSQL the row brings each date-time twice, as the driver's value
// and as text: the driver asks the zone for every value, the text is converted without (see
// platform::fromSqlDateText), and only a text in another form falls back to the driver's value.
platform::TDateTime summaryDateTime(const DbQuery& query, int column, int textColumn) {
  if (textColumn >= 0) {
    const QVariant text = query.value(textColumn);
    if (text.isNull())
      return 0;
    platform::TDateTime value = 0;
    if (platform::fromSqlDateText(text.toString(), value))
      return value;
  }
  return query.dateTime(column);
}

// Puts what was read after the first `visitsBefore` visits and `performedBefore` performed exercises in
// visit order, keeping the order within each visit. The list nodes move, not the visits and exercises,
// so every pointer between them stays valid.
void putInVisitOrder(std::list<VisitData>& visits, std::size_t visitsBefore,
                     std::list<ExercisePerformed>& performed, std::size_t performedBefore,
                     std::deque<ExerciseOnCard>& planned) {
  const auto sortTail = [](auto& list, std::size_t before, auto visitIDOf) {
    std::remove_reference_t<decltype(list)> tail;
    tail.splice(tail.end(), list, std::next(list.begin(), std::ptrdiff_t(before)), list.end());
    tail.sort([&](const auto& a, const auto& b) { return visitIDOf(a) < visitIDOf(b); });
    list.splice(list.end(), tail);
  };
  sortTail(visits, visitsBefore, [](const VisitData& visit) { return visit.VisitID; });
  sortTail(performed, performedBefore, [](const ExercisePerformed& e) { return e.Visit->VisitID; });
  std::stable_sort(planned.begin(), planned.end(), [](const ExerciseOnCard& a, const ExerciseOnCard& b) {
    return a.Visit->VisitID < b.Visit->VisitID;
  });
}

// Visits, exercises and sets of a member from the visit history summary: one range read of the key.
// False when the summary cannot give them all (on SQLite, a visit key out of the summary's range).
bool loadFromSummary(const QSqlDatabase& db, Schema::VisitHistoryLayout layout, MemberCard& card,
                     std::list<VisitData>& visits, std::list<ExercisePerformed>& performed,
                     std::vector<ExerciseOnCard>& planned,
                     const std::function<void(ExerciseOnCard&)>& eachPaired) {
  DbQuery query(db);
  // On PostgreSQL the packs hold most of a member's rows together; a summary made before them is read
  // by its rows.
  const bool packed = layout == Schema::VisitHistoryLayout::Packed;
  const bool pg = platform::engineOf(db) == platform::DbEngine::PostgreSQL;
  const bool utf8Records = !pg;
  const QString columns =
      QStringLiteral("SELECT VisitID, Login, Logout, Card_StartHour, Card_EndHour, Comments, %1 FROM %2 ")
          .arg(pg ? QStringLiteral("Planned, Performed, CAST(Login AS TEXT), CAST(Logout AS TEXT)")
                  : QStringLiteral("CAST(Planned AS BLOB), CAST(Performed AS BLOB)"),
               packed ? Schema::VisitHistoryPackedRows(QStringLiteral(":CARDID"))
                      : QLatin1String(Schema::kVisitHistoryTable));
  const int loginText = pg ? 8 : -1, logoutText = pg ? 9 : -1;
  if (pg) {
    // Without ORDER BY: PostgreSQL fetches the member's rows in the order they lie in the table (or in
    // the packs) and would sort them, wide as they are, before sending the first (most of the read's
    // time on the server). They come in visit order nearly always, so the reader sorts only when they
    // do not. A plain statement: the server would gather the rows of a prepared one before sending the
    // first, which took longer than reading them.
    query.prepareDirect(columns + (packed ? QString() : QStringLiteral("WHERE CardID = :CARDID")))
        .bind(QStringLiteral(":CARDID"), card.CardID)
        .exec();
  } else {
    query
        .prepare(QStringLiteral("SELECT COUNT(*) FROM Visits WHERE CardID = :CARDID AND (VisitID < 0 OR "
                                "VisitID >= :SPAN)"))
        .bind(QStringLiteral(":CARDID"), card.CardID)
        .bind(QStringLiteral(":SPAN"), Schema::kVisitHistoryCardSpan)
        .exec();
    if (!query.next() || query.integer(0) != 0)
      return false;
    const qint64 first = qint64(card.CardID) * Schema::kVisitHistoryCardSpan;
    query.prepare(columns + QStringLiteral("WHERE HistKey BETWEEN :FIRST AND :LAST ORDER BY HistKey"))
        .bind(QStringLiteral(":FIRST"), first)
        .bind(QStringLiteral(":LAST"), first + Schema::kVisitHistoryCardSpan - 1)
        .exec();
  }
  // Each row is taken apart as it comes, so the texts of one row at a time are held, not the member's
  // whole history in text as well.
  // The planned exercises wait in blocks until their number is known: a vector grown one visit at a
  // time would move the exercises read so far again and again.
  VisitSummaryExercises visitExercises;
  SharedTexts<QStringView> names, setTimes(&NormalizeSetTime);
  SharedTexts<std::string_view> utf8Names, utf8SetTimes(&NormalizeSetTime);
  QString plannedRecords, performedRecords;
  QByteArray plannedBytes, performedBytes;
  // Record columns whose bytes are not UTF-8, as the engine converts them to text.
  DbQuery convertedRecords(db);
  if (utf8Records)
    convertedRecords.prepare(QStringLiteral("SELECT Planned, Performed FROM %1 WHERE HistKey = :KEY")
                                 .arg(QLatin1String(Schema::kVisitHistoryTable)));
  // The planned and performed exercises of one visit from its two record columns.
  const auto readExercises = [&](VisitData* visit, auto plannedText, auto performedText, auto& sharedNames,
                                 auto& sharedSetTimes) {
    RecordsOf<decltype(plannedText)>(plannedText)
        .template walk<3, 4>(
            false,
            [&](int key, const std::array<int, 3>& numbers, auto name) {
              // numbers: MachineID, NOfSets, StoreIndex
              if (numbers[1] <= 0)
                return; // a planned exercise without sets is not loaded
              LoadedPlanned& loaded = visitExercises.planned.emplace_back();
              loaded.visitID = visit->VisitID;
              loaded.key = key;
              loaded.exercise.MachineID = static_cast<int16_t>(numbers[0]);
              loaded.exercise.Name = sharedNames.get(name);
              loaded.exercise.NOfSets = static_cast<int16_t>(HeldSetCount(numbers[1]));
              loaded.exercise.StoreIndex = static_cast<int16_t>(numbers[2]);
            },
            [&](int key, const std::array<int, 4>& set, auto) {
              if (LoadedPlanned* owner = exerciseOfKey(visitExercises.planned, key))
                placePlannedSet(owner->exercise, set[0], set[1], set[2], set[3]);
            });
    sortByKey(visitExercises.planned);

    RecordsOf<decltype(performedText)>(performedText)
        .template walk<2, 5>(
            true,
            [&](int key, const std::array<int, 2>& numbers, auto name) {
              // numbers: NOfSets, PerformedIndex
              ExercisePerformed& exercise = visitExercises.performed.emplace_back();
              visitExercises.performedKeys.push_back({key, std::prev(visitExercises.performed.end())});
              exercise.Name = sharedNames.get(name);
              exercise.NOfSets = static_cast<int16_t>(HeldSetCount(numbers[0]));
              exercise.PerformedIndex = static_cast<int16_t>(numbers[1]);
              exercise.Rating = 1;
            },
            [&](int key, const std::array<int, 5>& set, auto time) {
              if (ExercisePerformed* owner = visitExercises.performedOfKey(key))
                placePerformedSet(*owner, set[0], set[1], set[2], set[3], set[4], sharedSetTimes.get(time));
            });
    visitExercises.sortPerformedByKey();
  };
  std::deque<ExerciseOnCard> plannedRead;
  const std::size_t visitsBefore = visits.size(), performedBefore = performed.size();
  bool inVisitOrder = true;
  while (query.next()) {
    VisitData* visit = &visits.emplace_back();
    visit->Card = &card;
    visit->VisitID = query.integer(0);
    if (visits.size() > visitsBefore + 1 && std::prev(visits.end(), 2)->VisitID > visit->VisitID)
      inVisitOrder = false;
    visit->Login = summaryDateTime(query, 1, loginText);
    visit->Logout = summaryDateTime(query, 2, logoutText);
    visit->PersonID = card.PersonID;
    visit->StartHour = static_cast<int16_t>(query.integer(3));
    visit->EndHour = static_cast<int16_t>(query.integer(4));
    visit->Comments = query.text(5);
    visitExercises.clear();
    if (utf8Records) {
      // On SQLite the columns come as their stored bytes, which are UTF-8 nearly always: read so, they
      // are not converted to UTF-16 first. Other bytes are read as the engine converts them.
      plannedBytes = query.value(6).toByteArray();
      performedBytes = query.value(7).toByteArray();
      const std::string_view plannedUtf8(plannedBytes.constData(), std::size_t(plannedBytes.size()));
      const std::string_view performedUtf8(performedBytes.constData(), std::size_t(performedBytes.size()));
      if (IsValidUtf8(plannedUtf8) && IsValidUtf8(performedUtf8)) {
        readExercises(visit, plannedUtf8, performedUtf8, utf8Names, utf8SetTimes);
      } else {
        convertedRecords
            .bind(QStringLiteral(":KEY"),
                  qint64(card.CardID) * Schema::kVisitHistoryCardSpan + visit->VisitID)
            .exec();
        plannedRecords = convertedRecords.next() ? convertedRecords.text(0) : QString();
        performedRecords = convertedRecords.text(1);
        readExercises(visit, QStringView(plannedRecords), QStringView(performedRecords), names, setTimes);
      }
    } else {
      plannedRecords = query.text(6);
      performedRecords = query.text(7);
      readExercises(visit, QStringView(plannedRecords), QStringView(performedRecords), names, setTimes);
    }

    const std::size_t pairedBefore = plannedRead.size();
    visitExercises.pairInto(visit, performed, plannedRead);
    if (eachPaired)
      std::for_each(plannedRead.begin() + std::ptrdiff_t(pairedBefore), plannedRead.end(), eachPaired);
  }
  if (!inVisitOrder)
    putInVisitOrder(visits, visitsBefore, performed, performedBefore, plannedRead);
  planned.reserve(planned.size() + plannedRead.size());
  std::move(plannedRead.begin(), plannedRead.end(), std::back_inserter(planned));
  return true;
}

// Visits, exercises and sets of a member from the visit tables themselves, for a database without the
// summary: keyed reads of the visits and of the exercises with their sets instead of one join, since the
// join repeats every performed set once per planned set.
void loadFromTables(const QSqlDatabase& db, MemberCard& card, std::vector<VisitData>& loadedVisits,
                    std::vector<LoadedPlanned>& plannedRows, std::vector<LoadedPerformed>& performedRows) {
  // One snapshot for all reads, so that a visit stored or changed meanwhile at another desk is seen
  // whole or not at all. On PostgreSQL the exercise reads are estimated just costly enough for the
  // planner to compile them to machine code first, which takes longer than running them.
  platform::Transaction snapshot(db, platform::TransactionReads::OneSnapshot);
  if (platform::engineOf(db) == platform::DbEngine::PostgreSQL)
    DbQuery(db).run(QStringLiteral("SET LOCAL jit = off"));
  DbQuery query(db);
  query
      .prepare(
          QStringLiteral("SELECT VisitID, Login, Logout, Card_StartHour, Card_EndHour, Comments FROM Visits "
                         "WHERE CardID = :CARDID ORDER BY VisitID"))
      .bind(QStringLiteral(":CARDID"), card.CardID)
      .exec();
  {
    const QueryColumns column(query);
    const int cVisit = column["VisitID"], cLogin = column["Login"], cLogout = column["Logout"],
              cStart = column["Card_StartHour"], cEnd = column["Card_EndHour"],
              cComments = column["Comments"];
    while (query.next()) {
      VisitData visit;
      visit.Card = &card;
      visit.VisitID = query.integer(cVisit);
      visit.Login = query.dateTime(cLogin);
      visit.Logout = query.dateTime(cLogout);
      visit.PersonID = card.PersonID;
      visit.StartHour = static_cast<int16_t>(query.integer(cStart));
      visit.EndHour = static_cast<int16_t>(query.integer(cEnd));
      visit.Comments = query.text(cComments);
      loadedVisits.push_back(visit);
    }
  }
  if (loadedVisits.empty())
    return;
  plannedRows = loadPlannedExercises(db, card.CardID);
  performedRows = loadPerformedExercises(db, card.CardID);
  snapshot.commit();
}

} // namespace

bool TDMForm::LoadCardVisits(MemberCard& card, std::list<VisitData>& visits,
                             std::list<ExercisePerformed>& performed, std::vector<ExerciseOnCard>& planned,
                             const std::function<void(ExerciseOnCard&)>& eachPaired) {
  // Sets are placed by their own set index, never by the stored set counts, so a damaged exercise
  // (fewer set rows than its count, a count above 15, a set index out of range) never takes another
  // exercise's sets and never writes past 15 sets.
  const QSqlDatabase db = QELDatabase();
  // A member's rows in the visit tables lie spread over the whole database, one visit among those of
  // every other member of that day; the summary holds them in one range of its key.
  const std::size_t visitsBefore = visits.size();
  const Schema::VisitHistoryLayout layout = Schema::VisitHistoryLayoutOf(db);
  if (layout != Schema::VisitHistoryLayout::None &&
      loadFromSummary(db, layout, card, visits, performed, planned, eachPaired))
    return visits.size() > visitsBefore;

  std::vector<VisitData> loadedVisits;
  std::vector<LoadedPlanned> plannedRows;
  std::vector<LoadedPerformed> performedRows;
  loadFromTables(db, card, loadedVisits, plannedRows, performedRows);
  if (loadedVisits.empty())
    return false;
  // Visits in key order, the exercises of each found in rows that are in visit and key order.
  planned.reserve(planned.size() + plannedRows.size());
  auto nextPlanned = plannedRows.begin();
  auto nextPerformed = performedRows.begin();
  for (const VisitData& loaded : loadedVisits) {
    visits.push_back(loaded);
    const auto visitRows = [&loaded](auto& next, const auto end) {
      while (next != end && next->visitID < loaded.VisitID)
        ++next;
      auto visitEnd = next;
      while (visitEnd != end && visitEnd->visitID == loaded.VisitID)
        ++visitEnd;
      return visitEnd;
    };
    const auto plannedEnd = visitRows(nextPlanned, plannedRows.cend());
    const auto performedEnd = visitRows(nextPerformed, performedRows.cend());
    const std::size_t pairedBefore = planned.size();
    pairVisitExercises(&visits.back(), nextPlanned, plannedEnd, nextPerformed, performedEnd, performed,
                       planned);
    if (eachPaired)
      std::for_each(planned.begin() + std::ptrdiff_t(pairedBefore), planned.end(), eachPaired);
    nextPlanned = plannedEnd;
    nextPerformed = performedEnd;
  }
  return true;
}

bool TDMForm::DeleteVisit(int visitID) {
  // One transaction: a failure leaves the visit whole instead of half deleted.
  platform::Transaction transaction(QELDatabase());
  static const char* const statements[] = {
      "DELETE FROM ExercCSets WHERE ExercCID IN (SELECT ExercCID FROM ExercC WHERE VisitID = :VisitID)",
      "DELETE FROM ExercPSets WHERE ExercPID IN (SELECT ExercPID FROM ExercP WHERE VisitID = :VisitID)",
      "DELETE FROM ExercC WHERE VisitID = :VisitID",
      "DELETE FROM ExercP WHERE VisitID = :VisitID",
      "DELETE FROM Visits WHERE VisitID = :VisitID",
      "DELETE FROM ExercPM WHERE VisitID = :VisitID",
      "DELETE FROM ExercCM WHERE VisitID = :VisitID",
  };
  for (const char* statement : statements)
    DbQuery(QELDatabase()).prepare(QLatin1String(statement)).bind(QStringLiteral(":VisitID"), visitID).exec();
  transaction.commit();
  return true;
}
