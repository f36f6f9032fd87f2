// The statistics window and its data on the generated gym, on SQLite and PostgreSQL in the same run:
// opening the window (61 days, all groups) until it is painted, and collecting a whole year for all
// groups and for one group. Each figure stands beside its floor, a plain read of the visit logins that
// the operation counts, measured in the same run on the same data.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/data/dmform.h"
#include "core/training/statistics_data.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/gym_database.h"
#include "ui/history/statistics_frm.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchgym::GymSize;

struct Engine {
  const char* name;
  platform::DbAlias alias;
};

std::unique_ptr<TDMForm> g_dataModule;
GymSize g_size;
QString g_connectedAlias;

TDMForm& connectTo(const Engine& engine) {
  if (!g_dataModule) {
    g_dataModule = std::make_unique<TDMForm>();
    DMForm = g_dataModule.get();
  }
  if (g_connectedAlias != engine.alias.name) {
    g_dataModule->ConnectToAlias(engine.alias.name);
    g_connectedAlias = engine.alias.name;
  }
  return *g_dataModule;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the login of every row, as the statistics do.
long long drainLogins(platform::DbQuery& query) {
  long long rows = 0;
  while (query.next()) {
    benchmark::DoNotOptimize(query.dateTime(0));
    ++rows;
  }
  return rows;
}

// The finished visits' logins of the period, all groups: the rows the statistics count, read plainly.
long long readLogins(const QSqlDatabase& db, platform::TDateTime from, platform::TDateTime to) {
  platform::DbQuery query(db);
  query.prepare("SELECT Login FROM Visits WHERE Logout IS NOT NULL AND Login >= :f AND Login <= :t")
      .bind(":f", platform::toSqlDate(from))
      .bind(":t", platform::toSqlDate(to))
      .exec();
  return drainLogins(query);
}

// The same for the cards of one group, read by key card by card.
long long readGroupLogins(const QSqlDatabase& db, const std::vector<int>& cards, platform::TDateTime from,
                          platform::TDateTime to) {
  platform::DbQuery query(db);
  query.prepare(
      "SELECT Login FROM Visits WHERE CardID = :c AND Login >= :f AND Login <= :t AND Logout IS NOT NULL");
  long long rows = 0;
  for (int card : cards) {
    query.bind(":c", card).bind(":f", platform::toSqlDate(from)).bind(":t", platform::toSqlDate(to)).exec();
    rows += drainLogins(query);
  }
  return rows;
}

// Runs the operation and its floor once untimed, so neither is measured on a cold cache, then each
// timed in turn.
template <class Operation, class Floor>
void measure(benchmark::State& state, Operation operation, Floor floor) {
  operation();
  floor();
  double opTotal = 0, floorTotal = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    operation();
    const double opSeconds = secondsSince(started);
    state.SetIterationTime(opSeconds);
    opTotal += opSeconds;
    const auto floorStarted = Clock::now();
    floor();
    floorTotal += secondsSince(floorStarted);
  }
  const double n = double(state.iterations());
  state.counters["op_ms"] = 1000 * opTotal / n;
  state.counters["floor_ms"] = 1000 * floorTotal / n;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
}

const platform::TDateTime kYearFrom = platform::EncodeDate(2025, 1, 1);
const platform::TDateTime kYearTo =
    platform::EncodeDate(2025, 12, 31) + platform::EncodeTime(23, 59, 59, 999);

void OpenStatisticsWindow(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = connectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  platform::ScopedFixedClock clock(platform::toQDateTime(benchgym::GymNow()));
  const platform::TDateTime from = platform::Date() - 60;
  const platform::TDateTime to = platform::Date() + platform::EncodeTime(23, 59, 59, 999);
  QMdiArea area;
  area.resize(1024, 768);
  area.show();
  QImage picture(1024, 768, QImage::Format_ARGB32_Premultiplied);
  int visits = 0;
  measure(
      state,
      [&] {
        auto* form = new TStatisticsForm(nullptr);
        area.addSubWindow(form);
        form->show();
        QApplication::processEvents();
        // Painted: the whole area drawn once, the window and its chart included.
        QPainter painter(&picture);
        area.render(&painter);
        painter.end();
        visits = form->Data().Total();
        delete form;
      },
      [&] { benchmark::DoNotOptimize(readLogins(db, from, to)); });
  state.counters["visits"] = visits;
}

void CollectYear(benchmark::State& state, const Engine& engine, int group) {
  TDMForm& dm = connectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  std::vector<int> cards;
  for (int p = 0; p < g_size.persons; ++p)
    if (benchgym::GroupOf(p) == group)
      cards.push_back(benchgym::CardIDOf(p));
  Statistics statistics;
  const QString groupID = group < 0 ? QString() : benchgym::GroupID(group);
  measure(
      state, [&] { statistics.CollectVisits(kYearFrom, kYearTo, groupID); },
      [&] {
        benchmark::DoNotOptimize(group < 0 ? readLogins(db, kYearFrom, kYearTo)
                                           : readGroupLogins(db, cards, kYearFrom, kYearTo));
      });
  state.counters["visits"] = statistics.Total();
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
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

  // A gym generated before the statistics' covering index gets it here, as a database made now has it.
  for (const Engine& engine : engines) {
    const QSqlDatabase db = connectTo(engine).QELDatabase();
    platform::DbQuery(db).run(
        "CREATE INDEX IF NOT EXISTS IX_Visits_Login_CardID_Logout ON Visits (Login, CardID, Logout)");
    platform::DbQuery(db).run(engine.alias.engine == platform::DbEngine::PostgreSQL ? "VACUUM ANALYZE Visits"
                                                                                    : "ANALYZE Visits");
  }

  for (const Engine& engine : engines) {
    const std::string suffix = std::string("/") + engine.name;
    benchmark::RegisterBenchmark(("OpenStatisticsWindow" + suffix).c_str(), OpenStatisticsWindow, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CollectYear/AllGroups" + suffix).c_str(), CollectYear, engine, -1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CollectYear/OneGroup" + suffix).c_str(), CollectYear, engine, 3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_dataModule.reset();
  platform::closeDatabase();
  return 0;
}
