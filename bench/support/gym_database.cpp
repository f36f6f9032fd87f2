/*
 * Makes the generated gym databases on SQLite and PostgreSQL, or reuses those of an earlier run.
 * Both Prepare functions follow one path: compare the stored tag with the wanted one, and on a
 * mismatch create an empty schema, fill it in bulk through the engine's own C library, and write
 * the tag. The tag comes after the fill, so data from an interrupted fill is not taken for
 * complete. Summaries are then added where they are absent, and the alias is written for the data
 * module to connect by. Schema work runs on a named Qt connection that is closed after each step.
 */
#include "gym_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QThread>
#include <QTimeZone>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <unistd.h>

#include "core/data/schema.h"

namespace benchgym {

namespace {

// A name of its own keeps the setup work apart from the connection the data module uses.
constexpr const char* kSetupConnection = "bench_gym_setup";

// Each gym size has a database of its own on the server, so a five-year and a ten-year gym can be
// measured in turn without regenerating either. The name is made of numbers only.
// The same for the aliases, so one run can measure gyms of several sizes.
QString sizeSuffix(const GymSize& size) {
  // A default GymSize is the standard gym and gets no suffix; 3000 persons in 40 groups over 10
  // years would get "_3000_40_10" if that is not the standard.
  const GymSize standard;
  if (size.persons == standard.persons && size.groups == standard.groups && size.years == standard.years)
    return QString();
  return QStringLiteral("_%1_%2_%3").arg(size.persons).arg(size.groups).arg(size.years);
}

// Has to stay lower case: CREATE DATABASE gets the name unquoted, which the server folds to lower
// case, while the lookup in pg_database compares it exactly.
QString pgDatabase(const GymSize& size) { return QStringLiteral("qeldb_bench_gym") + sizeSuffix(size); }

void say(const QString& line) {
  std::fprintf(stderr, "[gym] %s\n", qPrintable(line));
  std::fflush(stderr);
}

// The tag of the data a database holds, or empty when it holds none (or an older one).
QString storedTag(const QSqlDatabase& db) {
  // Looking for the table first avoids a failing query on a database whose fill never reached
  // markComplete.
  if (!platform::findTable(db, QStringLiteral("BenchGym")))
    return QString();
  platform::DbQuery query(db);
  query.run(QStringLiteral("SELECT Tag FROM BenchGym"));
  return query.next() ? query.text(QStringLiteral("Tag")) : QString();
}

// Call it last, and only on a newly made schema: the table's existence and tag are what storedTag
// takes as proof of a finished fill, and CREATE TABLE fails if the table is already there.
void markComplete(const QSqlDatabase& db, const GymSize& size) {
  platform::DbQuery(db).run(QStringLiteral("CREATE TABLE BenchGym (Tag VARCHAR(60))"));
  platform::DbQuery(db)
      .prepare(QStringLiteral("INSERT INTO BenchGym (Tag) VALUES (:Tag)"))
      .bind(QStringLiteral(":Tag"), QString::fromStdString(GymVersionTag(size)))
      .exec();
}

// A count of 3 gives "?, ?, ?", one mark for each column of the INSERT.
QString placeholders(std::size_t count) {
  QStringList marks;
  for (std::size_t i = 0; i < count; ++i)
    marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

// Accepts the codes for success, for a finished statement and for a row; anything else throws with
// the message SQLite holds for this handle.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Needs the schema in place and the Qt connection closed, since it opens the file through a handle
// of its own. All rows go into one transaction, with one prepared statement per table.
void fillSqlite(const QString& path, const GymSize& size) {
  sqlite3* db = nullptr;
  check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
  // Without journal and syncing the load is fast, but a crash can leave the file damaged and
  // nothing can be rolled back. A negative cache size counts KiB, so this allows about 1 GB.
  check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1000000; BEGIN",
                     nullptr, nullptr, nullptr),
        db, "begin");
  // Kept in the order of GeneratedTables, because the generator names a table by its index there.
  std::vector<sqlite3_stmt*> statements;
  for (const TableColumns& table : GeneratedTables()) {
    QStringList columns;
    for (const char* column : table.columns)
      columns << QLatin1String(column);
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(table.table), columns.join(QStringLiteral(", ")),
                                    placeholders(table.columns.size()))
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), db, "prepare");
    statements.push_back(statement);
  }
  GenerateGym(size, [&](int table, const std::vector<Value>& values) {
    sqlite3_stmt* statement = statements[table];
    const int blob = GeneratedTables()[table].blobColumn;
    // SQLite numbers parameters from 1, hence the + 1. Every value that is not NULL or the blob is
    // bound as text, and a column with numeric affinity turns it into a number on storing.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Value& v = values[i];
      if (v.null)
        sqlite3_bind_null(statement, int(i) + 1);
      else if (int(i) == blob)
        sqlite3_bind_blob(statement, int(i) + 1, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_text(statement, int(i) + 1, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
    }
    check(sqlite3_step(statement), db, "insert");
    // A statement must be reset before it can be bound and run for the next row. Reset keeps the
    // old bindings, so each row has to supply a value for every column.
    sqlite3_reset(statement);
  });
  // sqlite3_close refuses to close a handle that still has open statements, so they go first.
  for (sqlite3_stmt* statement : statements)
    sqlite3_finalize(statement);
  // ANALYZE runs on the full tables, so the query planner gets statistics that match the data
  // measured.
  check(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// COPY text format: tab-separated, \N for NULL, BYTEA as \\x hex.
void appendCopyValue(std::string& out, const Value& value, bool blob) {
  // Plain text is appended unescaped, so it must hold no tab, line break or backslash, which COPY
  // would read as structure.
  if (value.null) {
    out += "\\N";
  } else if (blob) {
    static const char* digits = "0123456789abcdef";
    // Writes two backslashes and an x; COPY reduces the pair to one, leaving the \x that starts a
    // BYTEA in hex. The bytes 1F A0 come out as \\x1fa0.
    out += "\\\\x";
    // Read as unsigned, since a byte of 128 or more in a signed char would give a negative index
    // into the digits.
    for (unsigned char c : value.text) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  } else {
    out += value.text;
  }
}

// Sends one table's rows, already in COPY text form, with their fields in the order of
// table.columns. The connection must be idle, and is idle again when this returns normally.
void copyInto(PGconn* connection, const TableColumns& table, const std::string& data) {
  QStringList columns;
  for (const char* column : table.columns)
    columns << QLatin1String(column);
  const QByteArray sql =
      QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QLatin1String(table.table), columns.join(", ")).toUtf8();
  PGresult* started = PQexec(connection, sql.constData());
  if (PQresultStatus(started) != PGRES_COPY_IN)
    throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(connection));
  PQclear(started);
  // PQputCopyData takes its length as an int, so a large buffer goes in pieces of 1 MiB: 2.5 MiB
  // makes three calls. A piece may end in the middle of a row, because the server reads them as
  // one stream.
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t at = 0; at < data.size(); at += kChunk)
    if (PQputCopyData(connection, data.data() + at, int(std::min(kChunk, data.size() - at))) != 1)
      throw std::runtime_error(std::string("COPY data: ") + PQerrorMessage(connection));
  // A null message ends the copy normally; a text here would make the server fail it.
  if (PQputCopyEnd(connection, nullptr) != 1)
    throw std::runtime_error(std::string("COPY end: ") + PQerrorMessage(connection));
  // The verdict on the rows arrives only now, after the end of the data. The remaining results
  // must be read until null before the connection takes another command.
  PGresult* done = PQgetResult(connection);
  const bool ok = PQresultStatus(done) == PGRES_COMMAND_OK;
  PQclear(done);
  while (PGresult* rest = PQgetResult(connection))
    PQclear(rest);
  if (!ok)
    throw std::runtime_error(std::string("COPY ") + table.table + ": " + PQerrorMessage(connection));
}

// Collects each table's rows in memory first, because the generator picks the table row by row
// while a connection can run only one COPY at a time. Memory use therefore grows with the size of
// the whole gym.
void fillPostgres(const PgServer& server, const GymSize& size) {
  std::vector<std::string> buffers(GeneratedTables().size());
  GenerateGym(size, [&](int table, const std::vector<Value>& values) {
    std::string& out = buffers[table];
    const int blob = GeneratedTables()[table].blobColumn;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i)
        out += '\t';
      appendCopyValue(out, values[i], int(i) == blob);
    }
    out += '\n';
  });
  // Carries no password: libpq takes it from PGPASSWORD, which PreparePostgresGym sets beforehand
  // if the server has one.
  const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                              .arg(server.host)
                              .arg(server.port)
                              .arg(server.user, pgDatabase(size))
                              .toUtf8();
  PGconn* connection = PQconnectdb(info.constData());
  if (PQstatus(connection) != CONNECTION_OK)
    throw std::runtime_error(std::string("connect: ") + PQerrorMessage(connection));
  // The generated date-times are local time of this process; the session reads them in the same zone.
  const QByteArray zone = "SET TimeZone TO '" + QTimeZone::systemTimeZoneId() + "'";
  PQclear(PQexec(connection, zone.constData()));
  for (std::size_t t = 0; t < buffers.size(); ++t) {
    say(QStringLiteral("COPY %1 (%2 MB)")
            .arg(QLatin1String(GeneratedTables()[t].table))
            .arg(buffers[t].size() >> 20));
    copyInto(connection, GeneratedTables()[t], buffers[t]);
    // Swapping with an empty string gives the memory back at once, where clear() may keep it
    // reserved.
    std::string().swap(buffers[t]);
  }
  // Gives the planner statistics on the loaded rows before anything is measured.
  PQclear(PQexec(connection, "ANALYZE"));
  PQfinish(connection);
}

// Runs `use` on the setup connection to `alias`, which is closed again afterwards.
void withSetupConnection(const platform::DbAlias& alias, const QString& user, const QString& password,
                         const std::function<void(const QSqlDatabase&)>& use,
                         platform::OpenMode mode = platform::OpenMode::Existing) {
  {
    // Making the summaries of a large gym takes longer than a desk's call may.
    platform::DbAlias setup = alias;
    // Set on a copy, so the alias the caller later writes keeps its own timeout.
    setup.responseTimeoutSeconds = 3600;
    // Lives in an inner block so that this handle is gone before closeDatabase: Qt expects no
    // QSqlDatabase object to be using a connection when it is removed.
    const QSqlDatabase db =
        platform::openDatabase(setup, user, password, mode, QLatin1String(kSetupConnection));
    use(db);
  }
  platform::closeDatabase(QLatin1String(kSetupConnection));
}

// The schema without the summary's triggers: the bulk fill goes without them and the summary is made
// from the filled tables.
void createEmptySchema(const QSqlDatabase& db) {
  // CreateSchema comes first and the summaries are then taken out again; ensureMachineUsage puts
  // them back after the fill.
  Schema::CreateSchema(db);
  Schema::DropMachineUsage(db);
  Schema::DropVisitHistory(db);
  Schema::DropBikeHistory(db);
}

double secondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// User and password are not part of the alias; callers pass them separately or through the
// environment.
platform::DbAlias pgAlias(const PgServer& server, const QString& database, const QString& name) {
  platform::DbAlias alias;
  alias.name = name;
  alias.engine = platform::DbEngine::PostgreSQL;
  alias.host = server.host;
  alias.port = server.port;
  alias.database = database;
  return alias;
}

} // namespace

QString BenchFolder() {
  QString folder = qEnvironmentVariable("QELDB_BENCH_DIR");
  if (folder.isEmpty())
    folder = QStringLiteral("/tmp/qeldb-bench");
  QDir().mkpath(folder);
  return folder;
}

// The bench variables win over the test ones. A prefix counts only with host, user and a positive
// port of its own, and the two sets are not mixed; the password may be empty.
std::optional<PgServer> PgServerFromEnvironment() {
  for (const char* prefix : {"QELDB_BENCH_PG_", "QELDB_TEST_PG_"}) {
    PgServer server;
    server.host = qEnvironmentVariable((std::string(prefix) + "HOST").c_str());
    server.port = qEnvironmentVariableIntValue((std::string(prefix) + "PORT").c_str());
    server.user = qEnvironmentVariable((std::string(prefix) + "USER").c_str());
    server.password = qEnvironmentVariable((std::string(prefix) + "PASSWORD").c_str());
    if (!server.host.isEmpty() && server.port > 0 && !server.user.isEmpty())
      return server;
  }
  return std::nullopt;
}

// Creates the cluster on first use, starts it, and throws if either command fails. PostgreSQL's
// tools refuse to run as root, so a root process runs them as the user postgres.
ThrowawayPostgres::ThrowawayPostgres(const QString& folder, int port) : folder_(folder) {
  const bool asRoot = geteuid() == 0;
  auto run = [&](const QStringList& command) {
    QStringList full = asRoot ? QStringList{QStringLiteral("runuser"), QStringLiteral("-u"),
                                            QStringLiteral("postgres"), QStringLiteral("--")} +
                                    command
                              : command;
    // The second argument is a reference to the same list, so the program sees it without its
    // first entry whichever argument is evaluated first. A program that cannot be started or
    // crashes also gives a result other than 0.
    const int rc = QProcess::execute(full.takeFirst(), full);
    if (rc != 0)
      throw std::runtime_error("command failed: " + command.join(u' ').toStdString());
  };
  QDir().mkpath(folder_);
  // Root has just made the folder, and the server's user must be able to write to it.
  if (asRoot)
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), folder_});
  // initdb writes PG_VERSION, so its presence means a cluster from an earlier run that can be
  // started as it is. With "trust" no password is asked for, which matches the empty one in
  // server_.
  if (!QFile::exists(folder_ + QStringLiteral("/PG_VERSION")))
    run({QStringLiteral("initdb"), QStringLiteral("-D"), folder_, QStringLiteral("-U"),
         QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
         QStringLiteral("UTF8")});
  // -w waits until the server is up, so it can be connected to as soon as the constructor returns.
  // The socket and log go into the cluster's folder, and fsync=off gives up durability for speed.
  run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_, QStringLiteral("-w"), QStringLiteral("-l"),
       folder_ + QStringLiteral("/server.log"), QStringLiteral("-o"),
       QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off").arg(port).arg(folder_),
       QStringLiteral("start")});
  started_ = true;
  server_ = {QStringLiteral("127.0.0.1"), port, QStringLiteral("postgres"), QString()};
}

// The "fast" mode disconnects clients instead of waiting for them. The folder is kept, so the next
// run finds its gyms again.
ThrowawayPostgres::~ThrowawayPostgres() {
  if (!started_)
    return;
  // pg_ctl stops the server by the process id in its own pid file.
  QStringList command{QStringLiteral("pg_ctl"), QStringLiteral("-D"),   folder_,
                      QStringLiteral("-m"),     QStringLiteral("fast"), QStringLiteral("stop")};
  if (geteuid() == 0)
    command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                          QStringLiteral("--")} +
              command;
  QProcess::execute(command.takeFirst(), command);
}

// A gym generated before the machine usage summary, the visit history summary or the bike history summary
// existed gets them from its stored visits.
static void ensureMachineUsage(const platform::DbAlias& alias, const QString& user, const QString& password) {
  // Runs for new and reused gyms alike. Each summary is tested on its own, so a gym that lacks
  // only one gets just that one. Installing reads the stored visits, so the tables must be filled
  // by now.
  withSetupConnection(alias, user, password, [&](const QSqlDatabase& db) {
    if (!platform::findTable(db, QLatin1String(Schema::kMachineUsageTable))) {
      say(QStringLiteral("making the machine usage summary of %1").arg(alias.name));
      const auto started = std::chrono::steady_clock::now();
      Schema::InstallMachineUsage(db);
      say(QStringLiteral("machine usage summary made in %1 s").arg(secondsSince(started), 0, 'f', 1));
    }
    if (!Schema::HasVisitHistory(db)) {
      say(QStringLiteral("making the visit history summary of %1").arg(alias.name));
      const auto started = std::chrono::steady_clock::now();
      Schema::InstallVisitHistory(db);
      say(QStringLiteral("visit history summary made in %1 s").arg(secondsSince(started), 0, 'f', 1));
    }
    if (!Schema::HasBikeHistory(db)) {
      say(QStringLiteral("making the bike history summary of %1").arg(alias.name));
      const auto started = std::chrono::steady_clock::now();
      Schema::InstallBikeHistory(db);
      say(QStringLiteral("bike history summary made in %1 s").arg(secondsSince(started), 0, 'f', 1));
    }
  });
}

platform::DbAlias PrepareSqliteGym(const GymSize& size) {
  platform::DbAlias alias;
  alias.name = QStringLiteral("QelBenchSqlite") + sizeSuffix(size);
  alias.engine = platform::DbEngine::SQLite;
  // The tag is in the file name as well as in the file: another size or generator version gets
  // another file, and the tag inside shows that the fill was finished.
  alias.path =
      BenchFolder() + QStringLiteral("/gym-%1.sqlite").arg(QString::fromStdString(GymVersionTag(size)));
  const QString wanted = QString::fromStdString(GymVersionTag(size));
  bool ready = false;
  // A missing file is not opened at all, so `ready` stays false and the gym is generated.
  if (QFile::exists(alias.path))
    withSetupConnection(alias, QString(), QString(),
                        [&](const QSqlDatabase& db) { ready = storedTag(db) == wanted; });
  if (!ready) {
    QFile::remove(alias.path);
    say(QStringLiteral("generating the SQLite gym in %1").arg(alias.path));
    const auto started = std::chrono::steady_clock::now();
    // Each step closes its connection before the next opens the file: schema, bulk fill, then the
    // tag. Only this first step may create the file.
    withSetupConnection(alias, QString(), QString(), createEmptySchema, platform::OpenMode::CreateIfMissing);
    fillSqlite(alias.path, size);
    withSetupConnection(alias, QString(), QString(), [&](const QSqlDatabase& db) { markComplete(db, size); });
    say(QStringLiteral("SQLite gym ready in %1 s").arg(secondsSince(started), 0, 'f', 0));
  }
  ensureMachineUsage(alias, QString(), QString());
  // The alias is stored under the settings folders, so UseBenchFolder must have run before;
  // ConnectTo later finds the gym by this name.
  platform::writeAlias(alias);
  return alias;
}

platform::DbAlias PreparePostgresGym(const GymSize& size, const PgServer& server) {
  // Holds for the whole process, because the alias has no user and libpq falls back on these
  // variables. An empty password leaves an existing PGPASSWORD as it was.
  qputenv("PGUSER", server.user.toUtf8());
  if (!server.password.isEmpty())
    qputenv("PGPASSWORD", server.password.toUtf8());
  const QString database = pgDatabase(size);
  const platform::DbAlias alias =
      pgAlias(server, database, QStringLiteral("QelBenchPostgres") + sizeSuffix(size));
  // A session cannot drop or create the database it is connected to, so that work goes through the
  // server's "postgres" database. This alias is not written to the settings.
  const platform::DbAlias admin =
      pgAlias(server, QStringLiteral("postgres"), QStringLiteral("QelBenchPostgres"));
  const QString wanted = QString::fromStdString(GymVersionTag(size));
  // Answers two questions in turn: first whether the database exists, then whether its tag is the
  // wanted one. The second connection is opened only if the first answer is yes, since connecting
  // to a missing database fails.
  bool ready = false;
  withSetupConnection(admin, server.user, server.password, [&](const QSqlDatabase& db) {
    platform::DbQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :name"))
        .bind(QStringLiteral(":name"), database)
        .exec();
    ready = exists.next();
  });
  if (ready)
    withSetupConnection(alias, server.user, server.password,
                        [&](const QSqlDatabase& db) { ready = storedTag(db) == wanted; });
  if (!ready) {
    say(QStringLiteral("generating the PostgreSQL gym on %1:%2").arg(server.host).arg(server.port));
    const auto started = std::chrono::steady_clock::now();
    withSetupConnection(admin, server.user, server.password, [&](const QSqlDatabase& db) {
      // FORCE ends sessions still connected to the old gym, which would otherwise block the drop.
      platform::DbQuery(db).run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
      // Copying from template0 allows UTF8 even where the server's default template has another
      // encoding.
      platform::DbQuery(db).run(
          QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(database));
    });
    // Same order as for SQLite; fillPostgres opens a libpq connection of its own and needs the
    // empty tables to be there.
    withSetupConnection(alias, server.user, server.password, createEmptySchema);
    fillPostgres(server, size);
    withSetupConnection(alias, server.user, server.password,
                        [&](const QSqlDatabase& db) { markComplete(db, size); });
    say(QStringLiteral("PostgreSQL gym ready in %1 s").arg(secondsSince(started), 0, 'f', 0));
  }
  ensureMachineUsage(alias, server.user, server.password);
  platform::writeAlias(alias);
  return alias;
}

} // namespace benchgym
