// The statistics window and its data on the generated gym, on SQLite and PostgreSQL in the same run:
// opening the window (61 days, all groups) until it is painted, and collecting a whole year for all
// groups and for one group. Each figure stands beside its floor, a plain read of the visit logins that
// the operation counts, as the engine gives them (their texts, no conversion to date-times), measured
// in the same run on the same data. The warmed figures run each operation and floor once untimed
// first; the window's first opening of a session is timed too, in a fresh process per opening
// (this program started with --child=...), beside the floor's first read in a fresh process of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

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
QString g_program;

// Reads the login of every row as the engine gives it: the text of a date-time, without converting it.
long long drainLogins(platform::DbQuery& query) {
  long long rows = 0;
  while (query.next()) {
    benchmark::DoNotOptimize(query.value(0));
    ++rows;
  }
  return rows;
}

// The finished visits' logins of the period, all groups: the rows the statistics count, read plainly,
// as a plain statement on PostgreSQL (its rows sent as the server makes them, not gathered first as for
// the execution of a prepared statement).
long long readLogins(const QSqlDatabase& db, platform::TDateTime from, platform::TDateTime to) {
  platform::DbQuery query(db);
  query
      .prepareDirect(
          "SELECT CAST(Login AS TEXT) FROM Visits WHERE Logout IS NOT NULL AND Login >= :f AND Login <= :t")
      .bind(":f", platform::toSqlDate(from))
      .bind(":t", platform::toSqlDate(to))
      .exec();
  return drainLogins(query);
}

// The same for the cards of one group, read by key card by card: a few rows each, for which a statement
// prepared once is the quicker way.
long long readGroupLogins(const QSqlDatabase& db, const std::vector<int>& cards, platform::TDateTime from,
                          platform::TDateTime to) {
  platform::DbQuery query(db);
  query.prepare(
      "SELECT CAST(Login AS TEXT) FROM Visits WHERE CardID = :c AND Login >= :f AND Login <= :t AND "
      "Logout IS NOT NULL");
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

// The window's period: the 61 days up to the gym's last day.
platform::TDateTime windowFrom() { return platform::Date() - 60; }
platform::TDateTime windowTo() { return platform::Date() + platform::EncodeTime(23, 59, 59, 999); }

// The statistics window opened in an MDI area, shown and painted, the area and its chart included;
// then freed. Gives the visits it counted.
class WindowOpener {
public:
  WindowOpener() : picture_(1024, 768, QImage::Format_ARGB32_Premultiplied) {
    area_.resize(1024, 768);
    area_.show();
  }
  int open() {
    auto* form = new TStatisticsForm(nullptr);
    area_.addSubWindow(form);
    form->show();
    QApplication::processEvents();
    QPainter painter(&picture_);
    area_.render(&painter);
    painter.end();
    const int visits = form->Data().Total();
    delete form;
    return visits;
  }

private:
  QMdiArea area_;
  QImage picture_;
};

void OpenStatisticsWindow(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine);
  const QSqlDatabase db = dm.QELDatabase();
  platform::ScopedFixedClock clock(platform::toQDateTime(benchgym::GymNow()));
  WindowOpener opener;
  int visits = 0;
  measure(
      state, [&] { visits = opener.open(); },
      [&] { benchmark::DoNotOptimize(readLogins(db, windowFrom(), windowTo())); });
  state.counters["visits"] = visits;
}

// A child process of this program: connects the alias, then times the window's first opening
// ("window") or the floor's first read of the same logins ("floor") and writes "ms <milliseconds>".
int RunFirstOpenChild(int argc, char** argv, const QString& mode, const QString& aliasName) {
  QApplication app(argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;
  const std::optional<platform::DbAlias> alias = platform::readAlias(aliasName);
  if (!alias) {
    std::fprintf(stderr, "no alias %s\n", qPrintable(aliasName));
    return 1;
  }
  TDMForm& dm = ConnectTo(Engine{"", *alias, g_size});
  platform::ScopedFixedClock clock(platform::toQDateTime(benchgym::GymNow()));
  WindowOpener opener;
  const auto started = Clock::now();
  const long long counted = mode == QLatin1String("window")
                                ? opener.open()
                                : readLogins(dm.QELDatabase(), windowFrom(), windowTo());
  const double ms = 1000 * SecondsSince(started);
  std::printf("ms %.3f rows %lld\n", ms, counted);
  std::fflush(stdout);
  benchgym::ReleaseDataModule();
  return 0;
}

// One fresh child's figure in milliseconds; negative when it failed.
double timeFirstOpenChild(const char* mode, const Engine& engine) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(g_program, {QStringLiteral("--child=%1").arg(QLatin1String(mode)), engine.alias.name});
  if (!child.waitForFinished(120000) || child.exitCode() != 0)
    return -1;
  const QByteArray output = child.readAllStandardOutput();
  const qsizetype at = output.indexOf("ms ");
  return at < 0 ? -1 : output.mid(at + 3).split(' ').front().toDouble();
}

// The window's first opening in a session, each in a fresh process (its connection made, nothing of
// the window's read yet), alternating with fresh processes of the floor's first read.
void OpenStatisticsWindowFirst(benchmark::State& state, const Engine& engine) {
  std::vector<double> ops, floors;
  for (auto _ : state) {
    const double op = timeFirstOpenChild("window", engine);
    const double floor = timeFirstOpenChild("floor", engine);
    if (op < 0 || floor < 0) {
      state.SkipWithError("a child failed");
      return;
    }
    state.SetIterationTime(op / 1000);
    ops.push_back(op);
    floors.push_back(floor);
  }
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (double value : values)
      sum += value;
    return values.empty() ? 0 : sum / double(values.size());
  };
  state.counters["op_ms"] = mean(ops);
  state.counters["op_max_ms"] = *std::max_element(ops.begin(), ops.end());
  state.counters["floor_ms"] = mean(floors);
  state.counters["ratio"] = mean(floors) > 0 ? mean(ops) / mean(floors) : 0;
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
  g_size = benchgym::GymSizeFromEnvironment();
  for (int i = 1; i + 1 < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("--child=window") || argument == QLatin1String("--child=floor"))
      return RunFirstOpenChild(argc, argv, argument.mid(8), QString::fromLocal8Bit(argv[i + 1]));
  }
  QApplication app(argc, argv);
  g_program = QCoreApplication::applicationFilePath();
  benchmark::Initialize(&argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;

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
    benchmark::RegisterBenchmark(("OpenStatisticsWindowFirst" + suffix).c_str(), OpenStatisticsWindowFirst,
                                 engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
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
