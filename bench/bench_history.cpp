// Opening a member's training history window until it is painted, on the generated gym, on SQLite and
// PostgreSQL in the same run. Reported twice: the first load of a member (a new connection and a
// member not read before in this run, as a desk opens it in the morning) and repeated loads of the same
// member, each beside the floor of the member's plain keyed reads in the same state of the caches.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSqlRecord>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/data/dmform.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/gym_database.h"
#include "ui/history/trhistory_frm.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchgym::GymSize;

struct Engine {
  const char* name;
  platform::DbAlias alias;
};

std::unique_ptr<TDMForm> g_dataModule;
GymSize g_size;

TDMForm& reconnect(const Engine& engine) {
  if (!g_dataModule) {
    g_dataModule = std::make_unique<TDMForm>();
    DMForm = g_dataModule.get();
  }
  // A new connection starts with an empty page cache of its own.
  g_dataModule->ConnectToAlias(engine.alias.name);
  return *g_dataModule;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long long drain(platform::DbQuery& query) {
  long long values = 0;
  const int columns = query.raw().record().count();
  while (query.next())
    for (int c = 0; c < columns; ++c)
      values += query.value(c).isNull() ? 0 : 1;
  return values;
}

// The window of the member, built, shown and painted once; then freed.
int openAndPaint(const QString& personID) {
  auto window = std::make_unique<TTrainingHistoryForm>(nullptr, std::make_unique<PersonHistory>(personID));
  window->show();
  const QPixmap painted = window->grab();
  benchmark::DoNotOptimize(painted.cacheKey());
  return window->VisitsTreeView->topLevelItemCount();
}

// Every row the window shows, read by key: visits, strength exercises with their sets, bike exercises.
void keyedReads(const QSqlDatabase& db, const QString& personID, int cardID) {
  static const char* const byCard[] = {
      "SELECT * FROM Visits WHERE CardID = :c",
      "SELECT * FROM ExercC WHERE VisitID IN (SELECT VisitID FROM Visits WHERE CardID = :c)",
      "SELECT * FROM ExercCSets WHERE ExercCID IN (SELECT ExercCID FROM ExercC WHERE VisitID IN "
      "(SELECT VisitID FROM Visits WHERE CardID = :c))",
      "SELECT * FROM ExercP WHERE VisitID IN (SELECT VisitID FROM Visits WHERE CardID = :c)",
      "SELECT * FROM ExercPSets WHERE ExercPID IN (SELECT ExercPID FROM ExercP WHERE VisitID IN "
      "(SELECT VisitID FROM Visits WHERE CardID = :c))",
  };
  for (const char* statement : byCard) {
    platform::DbQuery query(db);
    query.prepare(statement).bind(":c", cardID).exec();
    benchmark::DoNotOptimize(drain(query));
  }
  platform::DbQuery bikes(db);
  bikes.prepare("SELECT * FROM ExercCM WHERE PersonID = :p").bind(":p", personID).exec();
  benchmark::DoNotOptimize(drain(bikes));
}

// The member of the gym with the most visits (the first of equals).
int busiestPerson(TDMForm& dm) {
  platform::DbQuery query(dm.QELDatabase());
  query.run("SELECT CardID, COUNT(*) AS N FROM Visits GROUP BY CardID ORDER BY N DESC, CardID");
  const int card = query.next() ? query.integer(0) : benchgym::CardIDOf(0);
  for (int person = 0; person < g_size.persons; ++person)
    if (benchgym::CardIDOf(person) == card)
      return person;
  return 0;
}

void report(benchmark::State& state, double opTotal, double floorTotal, int visits) {
  const double n = double(state.iterations());
  state.counters["op_ms"] = 1000 * opTotal / n;
  state.counters["floor_ms"] = 1000 * floorTotal / n;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
  state.counters["visits"] = visits;
}

void OpenHistoryRepeated(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = reconnect(engine);
  const int person = busiestPerson(dm);
  const QString personID = benchgym::PersonID(person);
  const int cardID = benchgym::CardIDOf(person);
  openAndPaint(personID); // the member's rows in the caches
  double opTotal = 0, floorTotal = 0;
  int visits = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    visits = openAndPaint(personID);
    const double seconds = secondsSince(started);
    state.SetIterationTime(seconds);
    opTotal += seconds;
    const auto floorStarted = Clock::now();
    keyedReads(dm.QELDatabase(), personID, cardID);
    floorTotal += secondsSince(floorStarted);
  }
  report(state, opTotal, floorTotal, visits);
}

void OpenHistoryFirstLoad(benchmark::State& state, const Engine& engine) {
  // Each iteration: a new connection, and two members not read before in this run (one for the
  // window, one for the floor, so neither warms the other's rows).
  static int nextPerson = 1;
  double opTotal = 0, floorTotal = 0;
  int visits = 0;
  for (auto _ : state) {
    TDMForm& dm = reconnect(engine);
    const int windowPerson = nextPerson++ % g_size.persons;
    const auto started = Clock::now();
    visits = openAndPaint(benchgym::PersonID(windowPerson));
    const double seconds = secondsSince(started);
    state.SetIterationTime(seconds);
    opTotal += seconds;
    reconnect(engine);
    const int floorPerson = nextPerson++ % g_size.persons;
    const auto floorStarted = Clock::now();
    keyedReads(dm.QELDatabase(), benchgym::PersonID(floorPerson), benchgym::CardIDOf(floorPerson));
    floorTotal += secondsSince(floorStarted);
  }
  report(state, opTotal, floorTotal, visits);
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;

  const QString folder = benchgym::BenchFolder();
  for (const char* name : {"QELDB_MACHINE_DIR", "QELDB_USER_DIR"}) {
    const QString dir = folder + QLatin1Char('/') + QString::fromLatin1(name).toLower();
    QDir().mkpath(dir);
    qputenv(name, QFile::encodeName(dir));
  }
  GymSize& size = g_size;
  if (const int persons = qEnvironmentVariableIntValue("QELDB_BENCH_PERSONS"); persons > 0)
    size.persons = persons;
  if (const int years = qEnvironmentVariableIntValue("QELDB_BENCH_YEARS"); years > 0)
    size.years = years;

  std::vector<Engine> engines;
  try {
    engines.push_back({"SQLite", benchgym::PrepareSqliteGym(size)});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "SQLite gym not available: %s\n", error.what());
    return 1;
  }
  std::unique_ptr<benchgym::ThrowawayPostgres> ownServer;
  std::optional<benchgym::PgServer> server = benchgym::PgServerFromEnvironment();
  try {
    if (!server) {
      ownServer = std::make_unique<benchgym::ThrowawayPostgres>(folder + QStringLiteral("/postgres"), 55499);
      server = ownServer->server();
    }
    engines.push_back({"PostgreSQL", benchgym::PreparePostgresGym(size, *server)});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "PostgreSQL gym not available, measuring SQLite only: %s\n", error.what());
  }

  for (const Engine& engine : engines) {
    const std::string suffix = std::string("/") + engine.name;
    benchmark::RegisterBenchmark(("OpenHistoryFirstLoad" + suffix).c_str(), OpenHistoryFirstLoad, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("OpenHistoryRepeated" + suffix).c_str(), OpenHistoryRepeated, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_dataModule.reset();
  platform::closeDatabase();
  return 0;
}
