/*
 * Gets a benchmark run its databases and moves one shared data module between them.
 * PrepareBenchEngines has to come first, because it sets the settings folders before the gym code
 * writes an alias. ConnectTo then passes only an engine's alias name to the module. The module and
 * the name it is connected to are file-wide state, so one engine is connected at a time. The plain
 * reads bypass the module and work on the query or connection the caller hands in.
 */
#include "bench_run.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

#include "core/data/dmform.h"
#include "core/data/schema.h"

namespace benchgym {

namespace {

// Owns the module; DMForm points to the same object, so both are set and cleared together.
std::unique_ptr<TDMForm> g_dataModule;
QString g_connectedAlias;

} // namespace

// The server is looked up once and kept for all sizes, so a throwaway cluster is started for the
// first size and reused by the rest. After a PostgreSQL failure later sizes get SQLite alone, but
// engines already added stay: with three sizes and a failure at the second, the list is SQLite,
// PostgreSQL, SQLite, SQLite.
BenchEngines::BenchEngines(const std::vector<GymSize>& sizes) {
  std::optional<PgServer> server = PgServerFromEnvironment();
  bool postgres = true;
  for (const GymSize& size : sizes) {
    // Stands outside the try block, so a failure here leaves the constructor and becomes the null
    // result of PrepareBenchEngines.
    engines_.push_back({"SQLite", PrepareSqliteGym(size), size});
    if (!postgres)
      continue;
    try {
      if (!server) {
        const int ownPort = qEnvironmentVariableIntValue("QELDB_BENCH_PG_OWN_PORT");
        ownServer_ = std::make_unique<ThrowawayPostgres>(BenchFolder() + QStringLiteral("/postgres"),
                                                         ownPort > 0 ? ownPort : 55499);
        server = ownServer_->server();
      }
      engines_.push_back({"PostgreSQL", PreparePostgresGym(size, *server), size});
    } catch (const std::exception& error) {
      std::fprintf(stderr, "PostgreSQL gym not available, measuring SQLite only: %s\n", error.what());
      postgres = false;
    }
  }
}

// The data module's connection goes before the cluster it may be connected to.
BenchEngines::~BenchEngines() { ReleaseDataModule(); }

QString UseBenchFolder() {
  const QString folder = BenchFolder();
  for (const char* name : {"QELDB_MACHINE_DIR", "QELDB_USER_DIR"}) {
    const QString dir = folder + QLatin1Char('/') + QString::fromLatin1(name).toLower();
    QDir().mkpath(dir);
    // The folders bear the variables' names in lower case, such as qeldb_user_dir. The setting
    // holds for this process and the children it starts afterwards.
    qputenv(name, QFile::encodeName(dir));
  }
  return folder;
}

std::unique_ptr<BenchEngines> PrepareBenchEngines(const std::vector<GymSize>& sizes) {
  // The aliases and the (empty) registry of this run live in the bench folder.
  UseBenchFolder();
  try {
    return std::make_unique<BenchEngines>(sizes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "SQLite gym not available: %s\n", error.what());
    return nullptr;
  }
}

GymSize GymSizeFromEnvironment() {
  GymSize size;
  // Unset, unreadable and zero all read as 0, so these and negative numbers keep the default of
  // GymSize.
  if (const int persons = qEnvironmentVariableIntValue("QELDB_BENCH_PERSONS"); persons > 0)
    size.persons = persons;
  if (const int years = qEnvironmentVariableIntValue("QELDB_BENCH_YEARS"); years > 0)
    size.years = years;
  return size;
}

bool GymSizeAskedFor() {
  return qEnvironmentVariableIntValue("QELDB_BENCH_PERSONS") > 0 ||
         qEnvironmentVariableIntValue("QELDB_BENCH_YEARS") > 0;
}

std::string SizeLabel(const GymSize& size) {
  return std::to_string(size.persons) + "x" + std::to_string(size.years) + "y";
}

TDMForm& ConnectTo(const Engine& engine, bool fresh) {
  if (!g_dataModule) {
    g_dataModule = std::make_unique<TDMForm>();
    DMForm = g_dataModule.get();
  }
  // Repeated calls for one engine reuse the open connection: SQLite, SQLite, PostgreSQL connects
  // twice, or three times with `fresh`.
  if (fresh || g_connectedAlias != engine.alias.name) {
    g_dataModule->ConnectToAlias(engine.alias.name);
    g_connectedAlias = engine.alias.name;
  }
  return *g_dataModule;
}

// A second call finds no module and returns, so main and ~BenchEngines may both call it. The
// module goes before its database is closed, and clearing the name makes a later ConnectTo connect
// again.
void ReleaseDataModule() {
  if (!g_dataModule)
    return;
  g_dataModule.reset();
  DMForm = nullptr;
  g_connectedAlias.clear();
  platform::closeDatabase();
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Expects a query that has been executed but not stepped, since rows already read are not counted.
// Three rows of four columns with two NULLs among them give 10.
long long Drain(platform::DbQuery& query) {
  long long values = 0;
  const int columns = query.raw().record().count();
  while (query.next())
    for (int c = 0; c < columns; ++c)
      values += query.value(c).isNull() ? 0 : 1;
  return values;
}

void ReadMemberTableRows(const QSqlDatabase& db, int cardID) {
  static const char* const statements[] = {
      "SELECT * FROM Visits WHERE CardID = :c",
      "SELECT * FROM ExercC WHERE VisitID IN (SELECT VisitID FROM Visits WHERE CardID = :c)",
      "SELECT * FROM ExercCSets WHERE ExercCID IN (SELECT ExercCID FROM ExercC WHERE VisitID IN "
      "(SELECT VisitID FROM Visits WHERE CardID = :c))",
      "SELECT * FROM ExercP WHERE VisitID IN (SELECT VisitID FROM Visits WHERE CardID = :c)",
      "SELECT * FROM ExercPSets WHERE ExercPID IN (SELECT ExercPID FROM ExercP WHERE VisitID IN "
      "(SELECT VisitID FROM Visits WHERE CardID = :c))",
  };
  for (const char* statement : statements) {
    platform::DbQuery query(db);
    query.prepare(statement).bind(":c", cardID).exec();
    // Handing the count to the benchmark library keeps the compiler from dropping it as unused.
    benchmark::DoNotOptimize(Drain(query));
  }
}

void ReadMemberSummaryRows(const QSqlDatabase& db, int cardID) {
  platform::DbQuery query(db);
  if (platform::engineOf(db) == platform::DbEngine::PostgreSQL) {
    // As the history reads them: from the packs and the rows above them where the gym has packs, in the
    // order they come (the history puts them in visit order itself), in a plain statement.
    const QString rows = Schema::VisitHistoryLayoutOf(db) == Schema::VisitHistoryLayout::Packed
                             ? Schema::VisitHistoryPackedRows(QStringLiteral(":c"))
                             : QStringLiteral("(SELECT * FROM VisitHist WHERE CardID = :c) Rows");
    // A plain statement, as the history runs it: the server streams its rows instead of gathering them.
    query.prepareDirect(QStringLiteral("SELECT * FROM %1").arg(rows)).bind(":c", cardID).exec();
  } else {
    // A card's keys form one block, both ends included: if the span were 1000, card 7 would have
    // 7000 to 7999. Widening to qint64 before multiplying keeps the product from overflowing an
    // int.
    const qint64 first = qint64(cardID) * Schema::kVisitHistoryCardSpan;
    query.prepare("SELECT * FROM VisitHist WHERE HistKey BETWEEN :f AND :l ORDER BY HistKey")
        .bind(":f", first)
        .bind(":l", first + Schema::kVisitHistoryCardSpan - 1)
        .exec();
  }
  benchmark::DoNotOptimize(Drain(query));
}

} // namespace benchgym
