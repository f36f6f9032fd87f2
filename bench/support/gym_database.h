#pragma once

#include <QString>

#include <optional>

#include "gym_generator.h"
#include "platform/db.h"

// The benchmark gym as a database on each engine, generated once and kept in the bench folder
// (QELDB_BENCH_DIR, default /tmp/qeldb-bench) until the generator changes.
namespace benchgym {

struct PgServer {
  QString host;
  int port = 0;
  QString user;
  QString password;
};

// QELDB_BENCH_PG_HOST/PORT/USER/PASSWORD, else QELDB_TEST_PG_*; nothing when neither names a server.
std::optional<PgServer> PgServerFromEnvironment();

// A throwaway PostgreSQL cluster in the bench folder, started for this run and stopped by its process
// id when the object goes. Runs as the user "postgres" when the bench runs as root.
class ThrowawayPostgres {
public:
  explicit ThrowawayPostgres(const QString& folder, int port);
  ~ThrowawayPostgres();
  PgServer server() const { return server_; }

private:
  QString folder_;
  PgServer server_;
  bool started_ = false;
};

QString BenchFolder();

// Makes sure the gym exists and writes an alias for it; returns the alias. Generation takes minutes
// the first time and is skipped while the cached database carries the generator's version tag.
platform::DbAlias PrepareSqliteGym(const GymSize& size);
platform::DbAlias PreparePostgresGym(const GymSize& size, const PgServer& server);

} // namespace benchgym
