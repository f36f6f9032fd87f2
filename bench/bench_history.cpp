// Opening a member's training history window until it is painted, on the generated gym, on SQLite and
// PostgreSQL in the same run. Reported twice: the first load of a member (a new connection and a
// member not read before in this run, as a desk opens it in the morning) and repeated loads of the same
// member, each beside the floor of what the window reads, the member's rows of the visit and bike
// summaries read plainly in the same state of the caches; the mean and the slowest opening. After each
// opening every other page is brought into view once and painted: its first view, each timed alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/data/dmform.h"
#include "core/data/schema.h"
#include "platform/memory.h"
#include "support/bench_run.h"
#include "support/doubles/recording_messageboxes.h"
#include "ui/history/trhistory_frm.h"

namespace {

using benchgym::Clock;
using benchgym::ConnectTo;
using benchgym::Drain;
using benchgym::Engine;
using benchgym::GymSize;
using benchgym::SecondsSince;

// The pages not in front when the window opens, in the order they are brought into view after it.
enum Page { StatisticsPage, CalendarPage, ExercisesDonePage, ProgressPage, MonarkPage, PageCount };
const std::array<const char*, PageCount> kPageNames{"statistics", "calendar", "exercises_done", "progress",
                                                    "monark"};

// Where the time of one opening goes, in seconds, and each other page's first view.
struct Opening {
  double read = 0;                       // the member's history read from the database
  double window = 0;                     // the window built and filled from it
  double paint = 0;                      // shown and painted once
  std::array<double, PageCount> pages{}; // brought into view and painted, each on its own
  double total() const { return read + window + paint; }
};

// The sums and the largest values of a benchmark's openings and floors.
struct Totals {
  Opening sum;
  double opMax = 0;
  std::array<double, PageCount> pageMax{};
  double floor = 0, floorMax = 0; // the summaries' rows
  double tables = 0;              // the visit tables' rows
  void add(const Opening& opening) {
    sum.read += opening.read;
    sum.window += opening.window;
    sum.paint += opening.paint;
    opMax = std::max(opMax, opening.total());
    for (int page = 0; page < PageCount; ++page) {
      sum.pages[page] += opening.pages[page];
      pageMax[page] = std::max(pageMax[page], opening.pages[page]);
    }
  }
  void addFloor(double seconds) {
    floor += seconds;
    floorMax = std::max(floorMax, seconds);
  }
};

// The surface the window is painted on, kept for the run as the main window's backing store is in
// the program. A new picture of the window's size for each opening would add the page faults of
// 2.8 MB of fresh memory whenever the allocator has given the last one back to the system (up to
// 11 ms on the bench machine, in some runs and not in others), which an opening in the program never
// pays. Never destroyed: pixmaps must not outlive the application object at exit.
QPixmap& paintSurface(const QSize& size) {
  static auto* const surface = new QPixmap;
  if (surface->size() != size)
    *surface = QPixmap(size);
  return *surface;
}

void paintWindow(QWidget& window) {
  QPixmap& painted = paintSurface(window.size());
  painted.fill(Qt::transparent);
  window.render(&painted, QPoint(), QRegion(),
                QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
  benchmark::DoNotOptimize(painted.cacheKey());
}

// Each page other than the one in front brought into view for the first time and the window painted,
// as a click on its tab does; a page the history hides (no exercises of its kind) costs nothing.
void viewPages(TTrainingHistoryForm& window, Opening& opening) {
  const std::array<QWidget*, PageCount> pages{window.StatisticsTabSheet, window.CalendarTabSheet,
                                              window.ExercisesDoneTabSheet, window.ProgressReportTabSheet,
                                              window.MonarkTabSheet};
  for (int page = 0; page < PageCount; ++page) {
    QTabWidget* tabs = page == MonarkPage ? window.MainPageControl : window.QelPageControl;
    const int index = tabs->indexOf(pages[page]);
    if (index < 0 || !tabs->isTabVisible(index))
      continue;
    if (page != MonarkPage)
      window.MainPageControl->setCurrentWidget(window.QelTabSheet);
    const auto started = Clock::now();
    tabs->setCurrentIndex(index);
    paintWindow(window);
    opening.pages[page] = SecondsSince(started);
  }
}

// The window of the member, built, shown and painted once (as QWidget::grab paints it), its other
// pages viewed; then freed.
Opening openAndPaint(const QString& personID, int& visits) {
  Opening opening;
  auto started = Clock::now();
  auto history = std::make_unique<PersonHistory>(personID);
  opening.read = SecondsSince(started);
  started = Clock::now();
  auto window = std::make_unique<TTrainingHistoryForm>(nullptr, std::move(history));
  opening.window = SecondsSince(started);
  started = Clock::now();
  window->show();
  paintWindow(*window);
  opening.paint = SecondsSince(started);
  visits = window->VisitsTreeView->topLevelItemCount();
  viewPages(*window, opening);
  return opening;
}

// The member's bike exercises, read by key: the window shows them beside the visits.
void bikeReads(const QSqlDatabase& db, const QString& personID) {
  platform::DbQuery bikes(db);
  bikes.prepare("SELECT * FROM ExercCM WHERE PersonID = :p").bind(":p", personID).exec();
  benchmark::DoNotOptimize(Drain(bikes));
}

// The same from the bike summary, by key, when the gym has it.
void bikeSummaryReads(const QSqlDatabase& db, const QString& personID) {
  if (!Schema::HasBikeHistory(db))
    return bikeReads(db, personID);
  platform::DbQuery bikes(db);
  bikes
      .prepareDirect(QStringLiteral("SELECT * FROM %1 WHERE PersonID = :p ORDER BY VisitID, StoreIndex")
                         .arg(QLatin1String(Schema::kBikeHistoryTable)))
      .bind(":p", personID)
      .exec();
  benchmark::DoNotOptimize(Drain(bikes));
}

// Every row the window shows, read by key from the visit tables (visits, strength exercises with their
// sets, bike exercises): what a history without the summaries read (tables_ms).
void keyedReads(const QSqlDatabase& db, const QString& personID, int cardID) {
  benchgym::ReadMemberTableRows(db, cardID);
  bikeReads(db, personID);
}

// The floor: the same rows as the history reads them now, the member's rows of the visit summary and
// of the bike summary.
void summaryReads(const QSqlDatabase& db, const QString& personID, int cardID) {
  benchgym::ReadMemberSummaryRows(db, cardID);
  bikeSummaryReads(db, personID);
}

// The member of the gym with the most visits (the first of equals).
int busiestPerson(TDMForm& dm, const GymSize& size) {
  platform::DbQuery query(dm.QELDatabase());
  query.run("SELECT CardID, COUNT(*) AS N FROM Visits GROUP BY CardID ORDER BY N DESC, CardID");
  const int card = query.next() ? query.integer(0) : benchgym::CardIDOf(0);
  for (int person = 0; person < size.persons; ++person)
    if (benchgym::CardIDOf(person) == card)
      return person;
  return 0;
}

void report(benchmark::State& state, const Totals& totals, int visits) {
  const double n = double(state.iterations());
  const Opening& sum = totals.sum;
  state.counters["op_ms"] = 1000 * sum.total() / n;
  state.counters["op_max_ms"] = 1000 * totals.opMax;
  state.counters["read_ms"] = 1000 * sum.read / n;
  state.counters["window_ms"] = 1000 * sum.window / n;
  state.counters["paint_ms"] = 1000 * sum.paint / n;
  state.counters["floor_ms"] = 1000 * totals.floor / n;
  state.counters["floor_max_ms"] = 1000 * totals.floorMax;
  state.counters["ratio"] = totals.floor > 0 ? sum.total() / totals.floor : 0;
  state.counters["tables_ms"] = 1000 * totals.tables / n;
  double slowestPage = 0;
  for (int page = 0; page < PageCount; ++page) {
    state.counters[std::string(kPageNames[page]) + "_ms"] = 1000 * sum.pages[page] / n;
    slowestPage = std::max(slowestPage, totals.pageMax[page]);
  }
  state.counters["page_max_ms"] = 1000 * slowestPage;
  state.counters["visits"] = visits;
}

void OpenHistoryRepeated(benchmark::State& state, const Engine& engine) {
  TDMForm& dm = ConnectTo(engine, true);
  const int person = busiestPerson(dm, engine.size);
  const QString personID = benchgym::PersonID(person);
  const int cardID = benchgym::CardIDOf(person);
  int visits = 0;
  openAndPaint(personID, visits); // the member's rows in the caches
  Totals totals;
  for (auto _ : state) {
    const Opening opening = openAndPaint(personID, visits);
    state.SetIterationTime(opening.total());
    totals.add(opening);
    auto floorStarted = Clock::now();
    summaryReads(dm.QELDatabase(), personID, cardID);
    totals.addFloor(SecondsSince(floorStarted));
    floorStarted = Clock::now();
    keyedReads(dm.QELDatabase(), personID, cardID);
    totals.tables += SecondsSince(floorStarted);
  }
  report(state, totals, visits);
}

// With QELDB_BENCH_COLD=1 every first load starts from an empty file cache of the operating system, as
// a desk's first opening in the morning (needs the right to write /proc/sys/vm/drop_caches).
bool coldFirstLoads() { return qEnvironmentVariableIntValue("QELDB_BENCH_COLD") == 1; }

bool dropFileCache() {
  ::sync();
  QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
  return drop.open(QIODevice::WriteOnly) && drop.write("1\n") == 2;
}

void OpenHistoryFirstLoad(benchmark::State& state, const Engine& engine) {
  // Each iteration: a new connection, and three members not read before in this run (one for the
  // window, one for the floor and one for the visit tables' rows, so none warms another's rows).
  static int nextPerson = 1;
  Totals totals;
  int visits = 0;
  const bool cold = coldFirstLoads();
  for (auto _ : state) {
    if (cold && !dropFileCache()) {
      state.SkipWithError("QELDB_BENCH_COLD=1 but the file cache could not be dropped");
      break;
    }
    TDMForm& dm = ConnectTo(engine, true);
    const int windowPerson = nextPerson++ % engine.size.persons;
    const Opening opening = openAndPaint(benchgym::PersonID(windowPerson), visits);
    state.SetIterationTime(opening.total());
    totals.add(opening);
    if (cold)
      dropFileCache();
    ConnectTo(engine, true);
    const int tablesPerson = nextPerson++ % engine.size.persons;
    const auto tablesStarted = Clock::now();
    keyedReads(dm.QELDatabase(), benchgym::PersonID(tablesPerson), benchgym::CardIDOf(tablesPerson));
    totals.tables += SecondsSince(tablesStarted);
    if (cold)
      dropFileCache();
    ConnectTo(engine, true);
    const int summaryPerson = nextPerson++ % engine.size.persons;
    const auto summaryStarted = Clock::now();
    summaryReads(dm.QELDatabase(), benchgym::PersonID(summaryPerson), benchgym::CardIDOf(summaryPerson));
    totals.addFloor(SecondsSince(summaryStarted));
  }
  report(state, totals, visits);
}

} // namespace

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse(); // as plintor does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;

  // The five-year gym of 1,000 members and a ten-year gym of 500, unless a size is asked for.
  std::vector<GymSize> sizes{GymSize{}, GymSize{500, 20, 10}};
  if (benchgym::GymSizeAskedFor())
    sizes = {benchgym::GymSizeFromEnvironment()};
  const std::unique_ptr<benchgym::BenchEngines> prepared = benchgym::PrepareBenchEngines(sizes);
  if (!prepared)
    return 1;

  for (const Engine& engine : prepared->engines()) {
    const std::string suffix = "/" + benchgym::SizeLabel(engine.size) + "/" + engine.name;
    benchmark::RegisterBenchmark(("OpenHistoryFirstLoad" + suffix).c_str(), OpenHistoryFirstLoad, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("OpenHistoryRepeated" + suffix).c_str(), OpenHistoryRepeated, engine)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
