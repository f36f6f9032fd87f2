// The statistics window and its data on the generated gym, on SQLite and PostgreSQL in the same run:
// opening the window (61 days, all groups) until it is painted, and collecting a whole year for all
// groups and for one group. Each figure stands beside its floor, a plain read of the visit logins that
// the operation counts, measured in the same run on the same data.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/data/dmform.h"
#include "core/training/statistics_data.h"
#include "support/bench_run.h"
#include "support/doubles/recording_messageboxes.h"
#include "ui/history/statistics_frm.h"

namespace {

using benchgym::Clock;
using benchgym::ConnectTo;
using benchgym::Engine;
using benchgym::GymSize;
using benchgym::SecondsSince;

GymSize g_size;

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

const platform::TDateTime kYearFrom = platform::EncodeDate(2025, 1, 1);
const platform::TDateTime kYearTo =
    platform::EncodeDate(2025, 12, 31) + platform::EncodeTime(23, 59, 59, 999);

void OpenStatisticsWindow(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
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
  TDMForm& dm = ConnectTo(engine);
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

  g_size = benchgym::GymSizeFromEnvironment();
  const std::unique_ptr<benchgym::BenchEngines> prepared = benchgym::PrepareBenchEngines({g_size});
  if (!prepared)
    return 1;
  const std::vector<Engine>& engines = prepared->engines();

  // A gym generated before the statistics' covering index gets it here, as a database made now has it.
  for (const Engine& engine : engines) {
    const QSqlDatabase db = ConnectTo(engine).QELDatabase();
    platform::DbQuery(db).run(
        "CREATE INDEX IF NOT EXISTS IX_Visits_Login_CardID_Logout ON Visits (Login, CardID, Logout)");
    platform::DbQuery(db).run(engine.alias.engine == platform::DbEngine::PostgreSQL ? "VACUUM ANALYZE Visits"
                                                                                    : "ANALYZE Visits");
  }

  for (const Engine& engine : engines) {
    const std::string suffix = "/" + engine.name;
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
  return 0;
}
