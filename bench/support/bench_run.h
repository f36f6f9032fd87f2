#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gym_database.h"
#include "platform/db.h"

class TDMForm;

// What every benchmark on the generated gym does around its measurements: the bench folder as the
// run's settings folders, the gym size asked for, the gym on SQLite and (when a server can be had) on
// PostgreSQL, one data module connected to the engine being measured, and the floor's plain reads.
namespace benchgym {

using Clock = std::chrono::steady_clock;

struct Engine {
  std::string name; // "SQLite" or "PostgreSQL", the suffix of the benchmark names
  platform::DbAlias alias;
  GymSize size; // of the gym the alias holds
};

// The engines of this run, and the throwaway PostgreSQL cluster when the run started one.
class BenchEngines {
public:
  // For each size, SQLite always (throws when its gym cannot be had) and PostgreSQL on the server
  // that QELDB_BENCH_PG_* or QELDB_TEST_PG_* name, else on a throwaway cluster in
  // <bench folder>/postgres on the port QELDB_BENCH_PG_OWN_PORT (default 55499). When no PostgreSQL
  // can be had, SQLite alone. Engines come size by size, SQLite first.
  explicit BenchEngines(const GymSize& size) : BenchEngines(std::vector<GymSize>{size}) {}
  explicit BenchEngines(const std::vector<GymSize>& sizes);
  ~BenchEngines();
  const std::vector<Engine>& engines() const { return engines_; }

private:
  std::vector<Engine> engines_;
  std::unique_ptr<ThrowawayPostgres> ownServer_;
};

// Points QELDB_MACHINE_DIR and QELDB_USER_DIR into the bench folder, so the run's aliases and settings
// never touch a real installation; returns the bench folder.
QString UseBenchFolder();

// The bench folder taken into use and the engines of `sizes` opened; on failure says why on stderr
// and gives null, and the benchmark program ends with 1.
std::unique_ptr<BenchEngines> PrepareBenchEngines(const std::vector<GymSize>& sizes);

// The standard gym, or the size QELDB_BENCH_PERSONS / QELDB_BENCH_YEARS ask for.
GymSize GymSizeFromEnvironment();
// Whether QELDB_BENCH_PERSONS or QELDB_BENCH_YEARS asks for a size.
bool GymSizeAskedFor();
// "<persons>x<years>y", to tell benchmarks on gyms of several sizes apart.
std::string SizeLabel(const GymSize& size);

// The one data module of the run (the global DMForm), connected to the engine. `fresh` opens a new
// connection even when the engine is the one connected, so it starts with an empty page cache.
TDMForm& ConnectTo(const Engine& engine, bool fresh = false);
// Frees the data module and closes its connection; at the end of main.
void ReleaseDataModule();

double SecondsSince(Clock::time_point start);

// Reads every value of every row, as a caller that uses the rows would; returns the non-NULL values.
long long Drain(platform::DbQuery& query);

// The floors of a member's history, read plainly by key: the member's rows of the visit tables
// (Visits, ExercC, ExercCSets, ExercP, ExercPSets), as a history read from the tables would return
// them, and the member's rows of the visit history summary, every column.
void ReadMemberTableRows(const QSqlDatabase& db, int cardID);
void ReadMemberSummaryRows(const QSqlDatabase& db, int cardID);

} // namespace benchgym
