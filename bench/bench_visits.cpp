// Visit storage, history, statistics and person search on a gym of realistic size, on SQLite and
// PostgreSQL in the same run. Every figure is reported beside its floor, the plain keyed read (or
// write) of the rows the operation must return, measured in the same run on the same data.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/data/dmform.h"
#include "support/bench_run.h"
#include "support/doubles/recording_messageboxes.h"

namespace {

using benchgym::Clock;
using benchgym::ConnectTo;
using benchgym::Drain;
using benchgym::Engine;
using benchgym::GymSize;
using benchgym::SecondsSince;

GymSize g_size;

// Runs the operation timed, then its floor, and reports both and their ratio.
template <class Operation, class Floor>
void measure(benchmark::State& state, Operation operation, Floor floor) {
  double opTotal = 0, floorTotal = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    operation();
    const double opSeconds = SecondsSince(started);
    state.SetIterationTime(opSeconds);
    opTotal += opSeconds;
    const auto floorStarted = Clock::now();
    floor();
    floorTotal += SecondsSince(floorStarted);
  }
  const double n = double(state.iterations());
  state.counters["op_ms"] = 1000 * opTotal / n;
  state.counters["floor_ms"] = 1000 * floorTotal / n;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
}

Qel_Training_Exercise plannedExercise(int e) {
  Qel_Training_Exercise exercise;
  exercise.name = QStringLiteral("Bench Exercise %1").arg(e);
  exercise.machineID = qint16(e + 1);
  exercise.index = qint16(e);
  exercise.numberOfSets = 3;
  exercise.active = 1;
  for (int s = 0; s < 3; ++s)
    exercise.sets[s] = {40, 12, 120};
  return exercise;
}

Qel_Performed_Exercise performedExercise(int e) {
  Qel_Performed_Exercise exercise;
  exercise.name = QStringLiteral("Bench Exercise %1").arg(e);
  exercise.machineID = qint16(e + 1);
  exercise.index = qint16(e);
  exercise.numberOfSets = 3;
  exercise.active = 1;
  for (int s = 0; s < 3; ++s)
    exercise.sets[s] = {42, 11, 160, 130, QStringLiteral("01:30")};
  return exercise;
}

void StoreVisit(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  MemberCard card;
  card.PersonID = benchgym::PersonID(5);
  card.CardID = benchgym::CardIDOf(5);
  std::vector<Qel_Training_Exercise> planned;
  std::vector<Qel_Performed_Exercise> performed;
  for (int e = 0; e < 6; ++e) {
    planned.push_back(plannedExercise(e));
    performed.push_back(performedExercise(e));
  }
  std::vector<Monark_Training_Exercise> bikes(1);
  bikes[0].name = QStringLiteral("Bike Intervals");
  bikes[0].numberOfSets = 3;
  std::vector<Monark_Performed_Exercise> bikesDone(1);
  bikesDone[0].name = QStringLiteral("Bike Intervals");
  bikesDone[0].numberOfSets = 3;
  std::vector<int> stored;
  const QSqlDatabase db = dm.QELDatabase();
  // Keys far above the generated ones, for the floor's rows, stored under another member: among this
  // member's visits they would lie above the ones the program stores next, which no desk's keys do.
  const int floorCardID = benchgym::CardIDOf(6);
  const QString floorPersonID = benchgym::PersonID(6);
  int floorVisitKey = 1000000000;
  int floorExerciseKey = 1500000000;
  // A run cut short (a failure, an interrupt) left its visits behind, all at the gym's "now": they go
  // first, so that the cached gym stays as generated and the floor's keys are free again.
  {
    std::vector<int> leftBehind;
    platform::DbQuery query(db);
    query.prepare("SELECT VisitID FROM Visits WHERE Login = :Now AND CardID IN (:Card, :FloorCard)")
        .bind(":Now", platform::toSqlDate(benchgym::GymNow()))
        .bind(":Card", card.CardID)
        .bind(":FloorCard", floorCardID)
        .exec();
    while (query.next())
      leftBehind.push_back(query.integer(0));
    query.finish();
    for (int visitID : leftBehind)
      dm.DeleteVisit(visitID);
  }

  measure(
      state,
      [&] {
        VisitData visit;
        visit.Card = &card;
        visit.PersonID = card.PersonID;
        visit.Login = benchgym::GymNow();
        dm.SaveVisit(visit, true);
        visit.Logout = visit.Login + 0.05;
        visit.Comments = QStringLiteral("0");
        dm.SaveVisit(visit, false);
        dm.SaveVisitExercises(visit.VisitID, card, bikes, bikesDone, planned, performed);
        stored.push_back(visit.VisitID);
      },
      [&] {
        // The same rows written with keys at hand and statements kept prepared on the connection (as
        // the program keeps its own), in one transaction.
        const int visitID = ++floorVisitKey;
        platform::Transaction transaction(db);
        platform::keptQuery(
            db, "INSERT INTO Visits (VisitID, CardID, Login, Logout, Card_StartHour, Card_EndHour, Comments) "
                "VALUES (:v, :c, :i, :o, 6, 22, '0')")
            .bind(":v", visitID)
            .bind(":c", floorCardID)
            .bind(":i", platform::toSqlDate(benchgym::GymNow()))
            .bind(":o", platform::toSqlDate(benchgym::GymNow() + 0.05))
            .exec();
        platform::DbQuery& exercise =
            platform::keptQuery(db, "INSERT INTO ExercC VALUES (:k, :v, :m, :n, 3, :i)");
        platform::DbQuery& sets =
            platform::keptQuery(db, "INSERT INTO ExercCSets VALUES (:k, :s, 40, 12, 120)");
        platform::DbQuery& done =
            platform::keptQuery(db, "INSERT INTO ExercP VALUES (:k, :v, :m, :n, 3, :i)");
        platform::DbQuery& doneSets =
            platform::keptQuery(db, "INSERT INTO ExercPSets VALUES (:k, :s, 42, 11, 130, 160, '01:30')");
        // PostgreSQL takes the performed sets of the visit in one statement, as the program gives them.
        const bool pg = platform::engineOf(db) == platform::DbEngine::PostgreSQL;
        const int firstKey = floorExerciseKey + 1;
        for (int e = 0; e < 6; ++e) {
          const int key = ++floorExerciseKey;
          for (platform::DbQuery* q : {&exercise, &done})
            q->bind(":k", key)
                .bind(":v", visitID)
                .bind(":m", e + 1)
                .bind(":n", planned[e].name)
                .bind(":i", e)
                .exec();
          for (int s = 0; s < 3; ++s) {
            sets.bind(":k", key).bind(":s", s).exec();
            if (!pg)
              doneSets.bind(":k", key).bind(":s", s).exec();
          }
        }
        if (pg)
          platform::keptQuery(db,
                              "INSERT INTO ExercPSets SELECT K, S, 42, 11, 130, 160, '01:30' FROM "
                              "generate_series(CAST(:first AS INTEGER), CAST(:last AS INTEGER)) K CROSS JOIN "
                              "generate_series(0, 2) S")
              .bind(":first", firstKey)
              .bind(":last", floorExerciseKey)
              .exec();
        platform::keptQuery(
            db, "INSERT INTO ExercCM (VisitID, StoreIndex, PersonID, ExerciseName, MachineID, NOfSets, Sets) "
                "VALUES (:v, 6, :p, 'Bike Intervals', 28, 3, :s)")
            .bind(":v", visitID)
            .bind(":p", floorPersonID)
            .bind(":s", QByteArray(12, 1))
            .exec();
        platform::keptQuery(db,
                            "INSERT INTO ExercPM (VisitID, PerformedIndex, ExerciseName, MachineID, NOfSets, "
                            "Sets) VALUES (:v, 6, 'Bike Intervals', 28, 3, :s)")
            .bind(":v", visitID)
            .bind(":s", QByteArray(24, 1))
            .exec();
        transaction.commit();
        stored.push_back(visitID);
      });
  // The benchmark leaves the cached gym as it found it.
  for (int visitID : stored)
    dm.DeleteVisit(visitID);
}

MemberCard memberCard(int person) {
  MemberCard card;
  card.PersonID = benchgym::PersonID(person);
  card.CardID = benchgym::CardIDOf(person);
  return card;
}

void LoadCardVisits(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  MemberCard card = memberCard(std::min(123, g_size.persons - 1));
  const QSqlDatabase db = dm.QELDatabase();
  // The same member's rows of the visit tables, as the history read them before the summary.
  double tablesSeconds = 0;
  for (int run = 0; run < 3; ++run) {
    const auto started = Clock::now();
    benchgym::ReadMemberTableRows(db, card.CardID);
    if (run > 0)
      tablesSeconds += SecondsSince(started) / 2;
  }
  std::size_t loadedVisits = 0, loadedExercises = 0;
  measure(
      state,
      [&] {
        std::list<VisitData> visits;
        std::list<ExercisePerformed> performed;
        std::vector<ExerciseOnCard> planned;
        dm.LoadCardVisits(card, visits, performed, planned);
        loadedVisits = visits.size();
        loadedExercises = planned.size();
      },
      [&] { benchgym::ReadMemberSummaryRows(db, card.CardID); });
  state.counters["visits"] = double(loadedVisits);
  state.counters["exercises"] = double(loadedExercises);
  state.counters["tables_ms"] = 1000 * tablesSeconds;
}

// A member not read before in the run, on a new connection (the program's page cache empty; the
// operating system's file cache is not dropped). The floor reads another such member's summary rows.
void LoadCardVisitsFirstLoad(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  static int nextMember = 200;
  double opTotal = 0, floorTotal = 0;
  std::size_t loadedVisits = 0;
  for (auto _ : state) {
    MemberCard card = memberCard(nextMember++ % g_size.persons);
    const int floorCard = benchgym::CardIDOf(nextMember++ % g_size.persons);
    ConnectTo(engine, true);
    const auto started = Clock::now();
    std::list<VisitData> visits;
    std::list<ExercisePerformed> performed;
    std::vector<ExerciseOnCard> planned;
    dm.LoadCardVisits(card, visits, performed, planned);
    const double opSeconds = SecondsSince(started);
    state.SetIterationTime(opSeconds);
    opTotal += opSeconds;
    loadedVisits = visits.size();
    ConnectTo(engine, true);
    const auto floorStarted = Clock::now();
    benchgym::ReadMemberSummaryRows(dm.QELDatabase(), floorCard);
    floorTotal += SecondsSince(floorStarted);
  }
  const double n = double(state.iterations());
  state.counters["op_ms"] = 1000 * opTotal / n;
  state.counters["floor_ms"] = 1000 * floorTotal / n;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
  state.counters["visits"] = double(loadedVisits);
}

void VisitLoginsOfAYearAndGroup(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  const int group = 3;
  const platform::TDateTime from = platform::EncodeDate(2025, 1, 1);
  const platform::TDateTime to = platform::EncodeDate(2025, 12, 31) + platform::EncodeTime(23, 59, 59, 999);
  std::vector<int> cards;
  for (int p = 0; p < g_size.persons; ++p)
    if (benchgym::GroupOf(p) == group)
      cards.push_back(benchgym::CardIDOf(p));
  long long rows = 0;
  measure(
      state,
      [&] {
        platform::DbQuery query = dm.QueryVisitLogins(benchgym::GroupID(group), from, to);
        rows = Drain(query);
      },
      [&] {
        platform::DbQuery query(db);
        query.prepare("SELECT Login FROM Visits WHERE CardID = :c AND Login >= :f AND Login <= :t");
        for (int card : cards) {
          query.bind(":c", card)
              .bind(":f", platform::toSqlDate(from))
              .bind(":t", platform::toSqlDate(to))
              .exec();
          benchmark::DoNotOptimize(Drain(query));
        }
      });
  state.counters["logins"] = double(rows);
}

void MachineUsage(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  std::size_t machines = 0;
  measure(
      state,
      [&] {
        ::MachineStatistics statistics;
        dm.LoadMachineStatistics(statistics);
        machines = statistics.size();
      },
      [&] {
        // The rows the statistics are made of: the summary's, as they stand.
        platform::DbQuery query(db);
        query.run("SELECT * FROM MachUsage");
        benchmark::DoNotOptimize(Drain(query));
      });
  state.counters["machines"] = double(machines);
}

struct SearchCase {
  const char* name;
  int flags;
  const char* lastName;
  const char* groupName;
  bool firstLogin;
};

const SearchCase kSearches[] = {
    {"no condition", 0, "", "", false},
    {"supervised by the user", FP_SupervisedByUser, "", "", false},
    {"card expires within 30 days", FP_CardExpiresWithin, "", "", false},
    {"program update due", FP_ProgramUpdateDue, "", "", false},
    {"visited since the last login", FP_VisitedSinceLogin, "", "", false},
    {"visited since a first login", FP_VisitedSinceLogin, "", "", true},
    {"last name contains", 0, "mäk", "", false},
    {"last name begins, exact case", FP_NameBeginsValue | FP_CaseSensitive, "Mä", "", false},
    {"group name contains", 0, "", "kunto", false},
};

void FindPersons(benchmark::State& state, const Engine& engine, const SearchCase& search) {
  TDMForm& dm = ConnectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  platform::ScopedFixedClock clock(platform::toQDateTime(benchgym::GymNow()));
  User user;
  user.ID = benchgym::SupervisorID(3);
  user.LastLogin = search.firstLogin ? 0 : benchgym::GymNow() - 7;
  std::size_t found = 0;
  measure(
      state,
      [&] {
        dm.FindPersons(user, QString(), QString::fromUtf8(search.lastName),
                       QString::fromUtf8(search.groupName), 30, search.flags);
        found = dm.FoundPersonsResult()->size();
      },
      [&] {
        // Every person/program row with the columns the search shows, joined by key, unfiltered and
        // unordered.
        platform::DbQuery query(db);
        query.run(
            "SELECT G.Name, P.FirstName, P.LastName, P.Phone, P.Email, C.PersonID, C.CardType, "
            "C.CardExpiries, "
            "C.Comments, Tr.ID, Tr.Name, Tr.UpdateTo, Tr.LastUpdated, Tr.Comments, CTr.TrProgramID "
            "FROM TrProgs Tr INNER JOIN Persons P ON (P.ID = Tr.PersonID) "
            "INNER JOIN Groups G ON (G.ID = P.GroupID) INNER JOIN Cards C ON (C.PersonID = Tr.PersonID) "
            "LEFT OUTER JOIN CurTrPrs CTr ON (CTr.TrProgramID = Tr.ID)");
        benchmark::DoNotOptimize(Drain(query));
      });
  state.counters["rows"] = double(found);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;

  g_size = benchgym::GymSizeFromEnvironment();
  const std::unique_ptr<benchgym::BenchEngines> prepared = benchgym::PrepareBenchEngines({g_size});
  if (!prepared)
    return 1;
  const std::vector<Engine>& engines = prepared->engines();

  for (const Engine& engine : engines) {
    const std::string suffix = "/" + engine.name;
    benchmark::RegisterBenchmark(("StoreVisit" + suffix).c_str(), StoreVisit, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadCardVisits" + suffix).c_str(), LoadCardVisits, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadCardVisitsFirstLoad" + suffix).c_str(), LoadCardVisitsFirstLoad,
                                 engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);
    benchmark::RegisterBenchmark(("VisitLoginsOfAYearAndGroup" + suffix).c_str(), VisitLoginsOfAYearAndGroup,
                                 engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadMachineStatistics" + suffix).c_str(), MachineUsage, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const SearchCase& search : kSearches)
      benchmark::RegisterBenchmark(("FindPersons/" + std::string(search.name) + suffix).c_str(), FindPersons,
                                   engine, search)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
