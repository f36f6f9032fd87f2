#include "platform/db.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kSQLiteCacheKiB = 64 * 1024;

QString engineMessage(const QSqlError& error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("Unknown database error.") : text;
}

QString lostConnectionMessage(const QString& cause) {
  return QStringLiteral(
             "The connection to the database server was lost: %1\nThe operation was not completed; "
             "the next one connects again.")
      .arg(cause);
}

// Open transaction guards per connection; the outermost one is the real transaction. A connection is
// used by the thread that made it only, so each thread keeps its own connections' marks.
QHash<QString, int>& transactionDepths() {
  thread_local QHash<QString, int> depths;
  return depths;
}

// Connections that the server dropped and that are not yet made again; each
// statement and transaction tries to make them again until that succeeds.
QSet<QString>& lostConnections() {
  thread_local QSet<QString> lost;
  return lost;
}

// The connections opened by openSecondConnection beside each connection: they go with it.
QHash<QString, QStringList>& secondConnections() {
  thread_local QHash<QString, QStringList> seconds;
  return seconds;
}

// The statements kept prepared on each connection (keptQuery), by their text. They go before their
// connection is closed or made again, so that their release reaches the connection they were made on.
std::map<QString, std::map<QString, std::unique_ptr<DbQuery>>>& keptQueries() {
  thread_local std::map<QString, std::map<QString, std::unique_ptr<DbQuery>>> kept;
  return kept;
}

void forgetKeptQueries(const QString& connectionName) {
  auto& kept = keptQueries();
  const auto found = kept.find(connectionName);
  if (found == kept.end()) {
    return;
  }
  // Taken out first: releasing a statement must not meet the map half emptied.
  const std::map<QString, std::unique_ptr<DbQuery>> statements = std::move(found->second);
  kept.erase(found);
}

// libpq's functions that the program calls itself, on connections and results of Qt's PostgreSQL
// driver. The library is loaded with the driver, when a PostgreSQL connection is made, and looked up
// here only then: a program on SQLite loads neither it nor the Kerberos and LDAP libraries it brings.
struct LibPq {
  decltype(&::PQsocket) socket = nullptr;
  decltype(&::PQstatus) status = nullptr;
  decltype(&::PQtransactionStatus) transactionStatus = nullptr;
  decltype(&::PQconsumeInput) consumeInput = nullptr;
  decltype(&::PQnfields) nfields = nullptr;
  decltype(&::PQntuples) ntuples = nullptr;
  decltype(&::PQgetisnull) getisnull = nullptr;
  decltype(&::PQftype) ftype = nullptr;
  decltype(&::PQgetvalue) getvalue = nullptr;
  decltype(&::PQgetlength) getlength = nullptr;
};

// The functions, or none when libpq cannot be had (then no PostgreSQL connection can exist either).
const LibPq* libPq() {
  static const std::optional<LibPq> functions = []() -> std::optional<LibPq> {
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      return std::nullopt;
    }
    LibPq found;
    bool complete = true;
    const auto resolve = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      complete = complete && function != nullptr;
    };
    resolve(found.socket, "PQsocket");
    resolve(found.status, "PQstatus");
    resolve(found.transactionStatus, "PQtransactionStatus");
    resolve(found.consumeInput, "PQconsumeInput");
    resolve(found.nfields, "PQnfields");
    resolve(found.ntuples, "PQntuples");
    resolve(found.getisnull, "PQgetisnull");
    resolve(found.ftype, "PQftype");
    resolve(found.getvalue, "PQgetvalue");
    resolve(found.getlength, "PQgetlength");
    if (!complete) {
      return std::nullopt;
    }
    return found;
  }();
  return functions ? &*functions : nullptr;
}

PGconn* pgConnection(const QSqlDatabase& db) {
  // Not isOpen(): the driver reports a broken connection as not open, yet libpq's
  // connection stays until it is closed, and tells why.
  if (!db.isValid() || db.driverName() != QLatin1String("QPSQL") || !libPq()) {
    return nullptr;
  }
  const QVariant handle = db.driver()->handle();
  // The driver's handle is libpq's connection; its type name is the compiler's spelling.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
    return nullptr;
  }
  return *static_cast<PGconn* const*>(handle.constData());
}

std::atomic<int> g_minimumResponseSeconds{0};

int responseSeconds(int seconds) {
  const int given = seconds < 1 || seconds > 3600 ? kDefaultResponseTimeoutSeconds : seconds;
  return std::max(given, g_minimumResponseSeconds.load());
}

// The server gives up a statement, and before that a wait for another session's lock, a little before
// the desk would give up the server, so that the server's own message, on a connection that stays,
// names the cause whenever the server still works at all.
int serverStatementLimitMs(int seconds) { return seconds * 900; }
int serverLockLimitMs(int seconds) { return seconds * 800; }

// Gives up a call to a PostgreSQL server that does not answer at all within the connection's time
// limit: a stopped server process, or a host whose kernel still acknowledges what is sent, is found
// neither by the server's own limits nor by TCP keepalive. A thread of its own shuts the connection's
// socket down when a call has waited that long; libpq then fails the call as a lost connection.
// The socket watched is a duplicate made when the connection is made, so the thread never touches a
// descriptor number that libpq has closed and the process has given to another file.
class ResponseWatch {
public:
  static ResponseWatch& instance() {
    static ResponseWatch* const watch = new ResponseWatch; // its thread lives as long as the process
    return *watch;
  }

  // Watches the (new) socket of the connection with the limit `seconds`.
  void watch(const QString& connection, int socket, int seconds) {
    const int copy = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[connection];
    closeCopy(entry);
    entry = Entry{copy, seconds};
  }

  void forget(const QString& connection) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(connection);
    if (it != entries_.end()) {
      closeCopy(*it);
      entries_.erase(it);
    }
  }

  int seconds(const QString& connection) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(connection);
    return it == entries_.cend() ? kDefaultResponseTimeoutSeconds : it->seconds;
  }

  // A call that may wait for the server starts (calls within it share its deadline)...
  void arm(const QString& connection) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(connection);
    if (it == entries_.end() || it->socket < 0 || it->depth++ > 0) {
      return;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(it->seconds);
    it->deadline = deadline;
    if (deadline < wakeAt_) {
      wakeAt_ = deadline;
      wake_.notify_one();
    }
  }

  // ...and ends.
  void disarm(const QString& connection) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(connection);
    if (it != entries_.end() && it->depth > 0 && --it->depth == 0) {
      it->deadline = Clock::time_point::max();
    }
  }

  // Whether the connection was given up since this was last asked.
  bool takeGivenUp(const QString& connection) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(connection);
    if (it == entries_.end() || !it->givenUp) {
      return false;
    }
    it->givenUp = false;
    return true;
  }

private:
  using Clock = std::chrono::steady_clock;

  struct Entry {
    int socket = -1;
    int seconds = kDefaultResponseTimeoutSeconds;
    int depth = 0;
    Clock::time_point deadline = Clock::time_point::max();
    bool givenUp = false;
  };

  ResponseWatch() {
    std::thread([this] { run(); }).detach();
  }

  static void closeCopy(Entry& entry) {
    if (entry.socket >= 0) {
      ::close(entry.socket);
      entry.socket = -1;
    }
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const Clock::time_point now = Clock::now();
      Clock::time_point next = Clock::time_point::max();
      for (Entry& entry : entries_) {
        if (entry.deadline <= now) {
          ::shutdown(entry.socket, SHUT_RDWR);
          entry.givenUp = true;
          entry.deadline = Clock::time_point::max();
        } else {
          next = std::min(next, entry.deadline);
        }
      }
      wakeAt_ = next;
      if (next == Clock::time_point::max()) {
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, next);
      }
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Clock::time_point wakeAt_ = Clock::time_point::max();
  QHash<QString, Entry> entries_;
};

// One call that may wait for the server, bounded by its connection's time limit (PostgreSQL).
class ServerCall {
public:
  explicit ServerCall(const QString& watchedConnection) : connection_(watchedConnection) {
    if (!connection_.isEmpty()) {
      ResponseWatch::instance().arm(connection_);
    }
  }
  explicit ServerCall(const QSqlDatabase& db)
      : ServerCall(db.driverName() == QLatin1String("QPSQL") ? db.connectionName() : QString()) {}
  ~ServerCall() {
    if (!connection_.isEmpty()) {
      ResponseWatch::instance().disarm(connection_);
    }
  }
  ServerCall(const ServerCall&) = delete;
  ServerCall& operator=(const ServerCall&) = delete;

private:
  QString connection_;
};

QString limitNote(int seconds) {
  return QStringLiteral("%1 seconds, the ResponseTimeout of the database alias").arg(seconds);
}

// The server's own limit (a share of the alias's ResponseTimeout) as the time that was waited.
QString serverLimitNote(int limitMs, const char* what, int seconds) {
  return QStringLiteral("%1 seconds, %2 under the ResponseTimeout of %3 seconds of the database alias")
      .arg(QString::number(limitMs / 1000.0), QLatin1String(what))
      .arg(seconds);
}

// The engine's message of a failed statement; a lost connection says so, and
// is marked to be made again by the next statement. The driver may close the
// connection itself when it finds it broken. A time limit that ended the call names itself.
QString failureMessage(const QSqlDatabase& db, const QSqlError& error) {
  const QString message = engineMessage(error);
  if (db.driverName() != QLatin1String("QPSQL")) {
    return message;
  }
  const QString connection = db.connectionName();
  ResponseWatch& watch = ResponseWatch::instance();
  if (watch.takeGivenUp(connection)) {
    lostConnections().insert(connection);
    return QStringLiteral("The database server did not answer within %1. The operation was not completed; "
                          "the next one connects again.")
        .arg(limitNote(watch.seconds(connection)));
  }
  // The server's codes for a wait for a lock and for a statement that it ended at its time limit.
  const QString code = error.nativeErrorCode();
  if (code == QLatin1String("55P03")) {
    const int seconds = watch.seconds(connection);
    return QStringLiteral("Another user of the database held the data needed for longer than %1. The "
                          "operation was not completed.\n(%2)")
        .arg(serverLimitNote(serverLockLimitMs(seconds), "the server's wait for a lock", seconds), message);
  }
  if (code == QLatin1String("40P01") || code == QLatin1String("40001")) {
    return QStringLiteral("Another user of the database was changing the same data at the same moment, and "
                          "the database server undid this operation to let the other one finish. The "
                          "operation was not completed.\n(%1)")
        .arg(message);
  }
  if (code == QLatin1String("57014")) {
    const int seconds = watch.seconds(connection);
    return QStringLiteral("The database server did not finish the statement within %1. The operation was "
                          "not completed.\n(%2)")
        .arg(serverLimitNote(serverStatementLimitMs(seconds), "its limit on a statement", seconds), message);
  }
  if (db.isOpen() && !connectionLost(db)) {
    return message;
  }
  lostConnections().insert(connection);
  return lostConnectionMessage(message);
}

// The failure of a statement or transaction step, with the server's code and text when a server
// (PostgreSQL) reported it.
DbError failure(const QSqlDatabase& db, const QSqlError& error) {
  const QString message = failureMessage(db, error);
  if (db.driverName() != QLatin1String("QPSQL")) {
    return DbError(message);
  }
  return DbError(message, error.nativeErrorCode(), engineMessage(error));
}

// The first 16 bytes of every SQLite database file.
constexpr char kSQLiteHeader[] = "SQLite format 3";

// Refuses a file that SQLite would take for an empty database (and write to)
// or that is no SQLite database at all, before the engine touches it.
void checkSQLiteFile(const QString& path, OpenMode mode) {
  QFile file(path);
  if (!file.exists()) {
    return; // the engine reports it, or creates it when that is asked for
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw DbError(QStringLiteral("The database file cannot be read: %1 (%2)").arg(path, file.errorString()));
  }
  const QByteArray header = file.read(sizeof kSQLiteHeader);
  if (header.isEmpty()) {
    if (mode == OpenMode::CreateIfMissing) {
      return;
    }
    throw DbError(QStringLiteral("The database file is empty, not a SQLite database: %1").arg(path));
  }
  if (header != QByteArray(kSQLiteHeader, sizeof kSQLiteHeader)) {
    throw DbError(QStringLiteral("The file is not a SQLite database: %1").arg(path));
  }
}

// Libpq's keepalive and user-timeout settings that let a call to a host that
// stopped answering fail after about `seconds`: keepalive probes find a silent
// host while the connection waits for an answer, the user timeout a host that
// no longer acknowledges what was sent.
QString pgTimeoutOptions(int seconds) {
  seconds = responseSeconds(seconds);
  const int idle = std::max(1, seconds / 3);
  const int interval = std::max(1, seconds / 6);
  const int count = std::max(1, (seconds - idle) / interval);
  return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                        "keepalives_count=%4;tcp_user_timeout=%5")
      .arg(std::min(kConnectTimeoutSeconds, std::max(2, seconds)))
      .arg(idle)
      .arg(interval)
      .arg(count)
      .arg(seconds * 1000);
}

// What every PostgreSQL session needs before its first statement; `seconds` bounds every call on it.
void setUpPgSession(const QSqlDatabase& db, int seconds) {
  seconds = responseSeconds(seconds);
  PGconn* connection = pgConnection(db);
  ResponseWatch::instance().watch(db.connectionName(), connection ? libPq()->socket(connection) : -1,
                                  seconds);
  const ServerCall call(db);
  // Time-zone aware columns come back in the session's zone; the driver reads
  // positive offsets only, so the session works in UTC and the conversion to
  // local time happens once, in fromSqlDate.
  const QString statements[] = {
      QStringLiteral("SET TIME ZONE 'UTC'"),
      QStringLiteral("SET statement_timeout = %1").arg(serverStatementLimitMs(seconds)),
      QStringLiteral("SET lock_timeout = %1").arg(serverLockLimitMs(seconds)),
  };
  QSqlQuery setting(db);
  for (const QString& statement : statements) {
    if (!setting.exec(statement)) {
      throw failure(db, setting.lastError());
    }
  }
}

QSqlDatabase openSQLite(const DbAlias& alias, OpenMode mode, const QString& connectionName) {
  const QFileInfo file(alias.path);
  if (alias.path.isEmpty()) {
    throw DbError(QStringLiteral("The alias '%1' names no database file.").arg(alias.name));
  }
  if (mode == OpenMode::Existing && !file.isFile()) {
    throw DbError(QStringLiteral("Database file not found: %1").arg(alias.path));
  }
  checkSQLiteFile(alias.path, mode);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
  // A URI in mode "rw" makes the engine refuse to create a file that vanished
  // or was mistyped, instead of opening a new empty database.
  QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
  uri.setQuery(mode == OpenMode::Existing ? QStringLiteral("mode=rw") : QStringLiteral("mode=rwc"));
  db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!db.open()) {
    const QString message = engineMessage(db.lastError());
    throw DbError(message + QStringLiteral(" (%1)").arg(alias.path));
  }
  QSqlQuery pragma(db);
  if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
    throw DbError(engineMessage(pragma.lastError()));
  }
  // A member's history reads its rows from all over a file of years of visits; the engine's default
  // cache of 2 MB rereads those pages from the file on every load.
  if (!pragma.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kSQLiteCacheKiB))) {
    throw DbError(engineMessage(pragma.lastError()));
  }
  return db;
}

QSqlDatabase openPostgreSQL(const DbAlias& alias, const QString& user, const QString& password,
                            const QString& connectionName) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
  db.setHostName(alias.host);
  db.setPort(alias.port);
  db.setDatabaseName(alias.database);
  db.setUserName(user);
  if (!password.isEmpty()) {
    db.setPassword(password);
  }
  db.setConnectOptions(pgTimeoutOptions(alias.responseTimeoutSeconds));
  if (!db.open()) {
    throw DbError(engineMessage(db.lastError()));
  }
  setUpPgSession(db, alias.responseTimeoutSeconds);
  return db;
}

} // namespace

void setMinimumResponseTimeout(int seconds) { g_minimumResponseSeconds = std::clamp(seconds, 0, 3600); }

DbError::DbError(QString message, QString serverCode, QString serverText)
    : message_(std::move(message)), serverCode_(std::move(serverCode)), serverText_(std::move(serverText)),
      utf8_(message_.toUtf8()) {}

bool DbError::isConflict() const {
  // PostgreSQL's deadlock_detected and serialization_failure.
  return serverCode_ == QLatin1String("40P01") || serverCode_ == QLatin1String("40001");
}

bool inTransaction(const QSqlDatabase& db) { return transactionDepths().value(db.connectionName()) > 0; }

QSqlDatabase openDatabase(const DbAlias& alias, const QString& user, const QString& password, OpenMode mode,
                          const QString& connectionName) {
  closeDatabase(connectionName);
  try {
    if (alias.engine == DbEngine::SQLite) {
      return openSQLite(alias, mode, connectionName);
    }
    return openPostgreSQL(alias, user, password, connectionName);
  } catch (const DbError&) {
    closeDatabase(connectionName);
    throw;
  }
}

void closeDatabase(const QString& connectionName) {
  for (const QString& second : secondConnections().take(connectionName)) {
    closeDatabase(second);
  }
  forgetKeptQueries(connectionName);
  if (!QSqlDatabase::contains(connectionName)) {
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
  }
  transactionDepths().remove(connectionName);
  lostConnections().remove(connectionName);
  ResponseWatch::instance().forget(connectionName);
  QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase openSecondConnection(const QSqlDatabase& db, const QString& connectionName) {
  closeDatabase(connectionName);
  const int seconds = ResponseWatch::instance().seconds(db.connectionName());
  try {
    QSqlDatabase second = QSqlDatabase::cloneDatabase(db, connectionName);
    if (!second.open()) {
      throw DbError(engineMessage(second.lastError()));
    }
    if (engineOf(second) == DbEngine::PostgreSQL) {
      setUpPgSession(second, seconds);
    }
    QStringList& beside = secondConnections()[db.connectionName()];
    if (!beside.contains(connectionName)) {
      beside.append(connectionName);
    }
    return second;
  } catch (const DbError&) {
    closeDatabase(connectionName);
    throw;
  }
}

QSqlDatabase database(const QString& connectionName) { return QSqlDatabase::database(connectionName, false); }

DbEngine engineOf(const QSqlDatabase& db) {
  return db.driverName() == QLatin1String("QPSQL") ? DbEngine::PostgreSQL : DbEngine::SQLite;
}

bool connectionLost(const QSqlDatabase& db) {
  if (lostConnections().contains(db.connectionName())) {
    return true;
  }
  PGconn* connection = pgConnection(db);
  if (!connection) {
    return false;
  }
  const LibPq& pq = *libPq();
  if (pq.status(connection) == CONNECTION_BAD) {
    lostConnections().insert(db.connectionName());
    return true;
  }
  // An idle connection reads what the server sent meanwhile: a server that shut
  // down sent its farewell and closed the socket, which marks the connection bad.
  // Only a socket with something to read is read, so this costs no round trip.
  for (int reads = 0; reads < 4 && pq.transactionStatus(connection) == PQTRANS_IDLE &&
                      pq.status(connection) != CONNECTION_BAD;
       ++reads) {
    pollfd socket{pq.socket(connection), POLLIN, 0};
    if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0) {
      break;
    }
    pq.consumeInput(connection);
  }
  if (pq.status(connection) != CONNECTION_BAD) {
    return false;
  }
  // The driver may close a broken connection by itself; the mark stays until it is made again.
  lostConnections().insert(db.connectionName());
  return true;
}

void ensureConnected(const QSqlDatabase& db) {
  if (!connectionLost(db)) {
    return;
  }
  lostConnections().insert(db.connectionName());
  if (transactionDepths().value(db.connectionName()) > 0) {
    throw DbError(lostConnectionMessage(QStringLiteral("the open transaction was undone by the server.")));
  }
  forgetKeptQueries(db.connectionName());
  QSqlDatabase same = db; // shares the connection object, so every holder of it sees the new connection
  same.close();
  if (!same.open()) {
    throw DbError(
        QStringLiteral("The connection to the database server was lost and cannot be made again: %1")
            .arg(engineMessage(same.lastError())));
  }
  setUpPgSession(same, ResponseWatch::instance().seconds(db.connectionName()));
  lostConnections().remove(db.connectionName());
}

std::optional<QString> findTable(const QSqlDatabase& db, const QString& name) {
  const QStringList tables = [&] {
    const ServerCall call(db);
    return db.tables(QSql::Tables);
  }();
  for (const QString& table : tables) {
    if (table.compare(name, Qt::CaseInsensitive) == 0) {
      return table;
    }
  }
  return std::nullopt;
}

std::optional<QString> findColumn(const QSqlDatabase& db, const QString& table, const QString& column) {
  const std::optional<QString> actualTable = findTable(db, table);
  if (!actualTable) {
    return std::nullopt;
  }
  const QSqlRecord record = [&] {
    const ServerCall call(db);
    return db.record(*actualTable);
  }();
  for (int i = 0; i < record.count(); ++i) {
    if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0) {
      return record.fieldName(i);
    }
  }
  return std::nullopt;
}

QString quotedTable(const QSqlDatabase& db, const QString& name) {
  const std::optional<QString> actual = findTable(db, name);
  if (!actual) {
    throw DbError(QStringLiteral("Table '%1' does not exist in the database.").arg(name));
  }
  return db.driver()->escapeIdentifier(*actual, QSqlDriver::TableName);
}

QString quotedColumn(const QSqlDatabase& db, const QString& table, const QString& column) {
  const std::optional<QString> actual = findColumn(db, table, column);
  if (!actual) {
    throw DbError(QStringLiteral("Column '%1' does not exist in table '%2'.").arg(column, table));
  }
  return db.driver()->escapeIdentifier(*actual, QSqlDriver::FieldName);
}

// --- Aliases -------------------------------------------------------------

QString aliasFilePath() { return Paths::machineDir() + QStringLiteral("/QelDBAliases.ini"); }

QString aliasNameProblem(const QString& name) {
  if (name.isEmpty()) {
    return QStringLiteral("The alias name is empty.");
  }
  if (name.front().isSpace() || name.back().isSpace()) {
    return QStringLiteral("The alias name must not begin or end with a blank.");
  }
  for (const QChar ch : name) {
    if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
        ch == QChar::ParagraphSeparator) {
      return QStringLiteral("The alias name must not hold a line break or another control character.");
    }
    if (ch == u'=' || ch == u'[' || ch == u']') {
      return QStringLiteral("The alias name must not hold '=', '[' or ']'.");
    }
  }
  return QString();
}

std::optional<QString> findAliasName(const QString& name) {
  const IniFile ini(aliasFilePath());
  for (const QString& section : ini.readSections()) {
    if (section.compare(name, Qt::CaseInsensitive) == 0) {
      return section;
    }
  }
  return std::nullopt;
}

std::optional<DbAlias> readAlias(const QString& name) {
  if (name.trimmed().isEmpty()) {
    return std::nullopt;
  }
  const IniFile ini(aliasFilePath());
  if (!ini.sectionExists(name)) {
    return std::nullopt;
  }
  DbAlias alias;
  alias.name = name;
  const QString driver = ini.readString(name, QStringLiteral("Driver"), QString());
  if (driver.compare(QLatin1String(kSQLiteDriverName), Qt::CaseInsensitive) == 0) {
    alias.engine = DbEngine::SQLite;
    alias.path = ini.readString(name, QStringLiteral("Path"), QString());
  } else if (driver.compare(QLatin1String(kPostgreSQLDriverName), Qt::CaseInsensitive) == 0) {
    alias.engine = DbEngine::PostgreSQL;
    alias.host = ini.readString(name, QStringLiteral("Host"), QStringLiteral("localhost"));
    alias.port = ini.readInteger(name, QStringLiteral("Port"), 5432);
    alias.database = ini.readString(name, QStringLiteral("Database"), QString());
    alias.responseTimeoutSeconds =
        ini.readInteger(name, QStringLiteral("ResponseTimeout"), kDefaultResponseTimeoutSeconds);
  } else {
    return std::nullopt;
  }
  return alias;
}

AliasFileLock::AliasFileLock() try : lock_(aliasFilePath()) {
} catch (const FileLockError& error) {
  throw DbError(error.message());
}

void writeAlias(const DbAlias& alias) {
  if (const QString problem = aliasNameProblem(alias.name); !problem.isEmpty()) {
    throw DbError(problem);
  }
  if (!QDir().mkpath(Paths::machineDir())) {
    throw DbError(QStringLiteral("The folder %1 cannot be made.").arg(Paths::machineDir()));
  }
  const AliasFileLock lock;
  try {
    IniFile ini(aliasFilePath(), IniEncoding::Utf8, IniFile::SaveMode::OnUpdate);
    ini.eraseSection(alias.name);
    if (alias.engine == DbEngine::SQLite) {
      ini.writeString(alias.name, QStringLiteral("Driver"), QLatin1String(kSQLiteDriverName));
      ini.writeString(alias.name, QStringLiteral("Path"), alias.path);
    } else {
      ini.writeString(alias.name, QStringLiteral("Driver"), QLatin1String(kPostgreSQLDriverName));
      ini.writeString(alias.name, QStringLiteral("Host"), alias.host);
      ini.writeInteger(alias.name, QStringLiteral("Port"), alias.port);
      ini.writeString(alias.name, QStringLiteral("Database"), alias.database);
      if (alias.responseTimeoutSeconds != kDefaultResponseTimeoutSeconds) {
        ini.writeInteger(alias.name, QStringLiteral("ResponseTimeout"), alias.responseTimeoutSeconds);
      }
    }
    ini.updateFile();
  } catch (const IniFileError& error) {
    throw DbError(
        QStringLiteral("The alias file %1 cannot be written: %2").arg(aliasFilePath(), error.message()));
  }
}

void removeAlias(const QString& name) {
  const AliasFileLock lock;
  try {
    IniFile ini(aliasFilePath(), IniEncoding::Utf8, IniFile::SaveMode::OnUpdate);
    ini.eraseSection(name);
    ini.updateFile();
  } catch (const IniFileError& error) {
    throw DbError(
        QStringLiteral("The alias file %1 cannot be written: %2").arg(aliasFilePath(), error.message()));
  }
}

// --- DbQuery ---------------------------------------------------------------

namespace {

// Why a text value cannot be stored as given, or the empty text.
QString valueProblem(const QString& placeholder, const QVariant& value) {
  if (value.metaType().id() == QMetaType::QString && value.toString().contains(QChar(u'\0'))) {
    return QStringLiteral("The text given for %1 holds a NUL character, which the database cannot store; "
                          "nothing was stored.")
        .arg(placeholder);
  }
  return QString();
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The statement text of a direct statement split at its placeholders. Only text that reads the same to
// this scanner and to the server is accepted: quoted texts and names, line and block comments. A
// dollar quote, an E'' text (whose backslashes may hide a quote), a backslash in a quoted text (read
// as an escape by a server that does not follow the standard), a block comment within a block comment
// and anything left open are refused, since a value written where the server reads a quoted text or a
// comment could end it.
struct DirectPieces {
  QStringList texts; // one more than names: the text before each placeholder and after the last
  QStringList names;
};

DirectPieces splitDirectStatement(const QString& sql) {
  const auto refuse = [&](const QString& why) {
    return DbError(
        QStringLiteral("The statement cannot be run with its values written in: %1\n%2").arg(why, sql));
  };
  DirectPieces pieces;
  QString text;
  qsizetype at = 0;
  while (at < sql.size()) {
    const QChar c = sql[at];
    qsizetype end = at + 1;
    if (c == u'$') {
      throw refuse(QStringLiteral("it holds a '$' outside a quoted text (a dollar quote or a positional "
                                  "parameter)."));
    }
    if (c == u'\'' || c == u'"') {
      if (c == u'\'' && at > 0 && (sql[at - 1] == u'e' || sql[at - 1] == u'E')) {
        throw refuse(QStringLiteral("it holds an E'' text."));
      }
      // A doubled quote within the text ends one run and starts the next.
      while (end < sql.size() && sql[end] != c) {
        if (c == u'\'' && sql[end] == u'\\') {
          throw refuse(QStringLiteral("a quoted text holds a backslash."));
        }
        ++end;
      }
      if (end == sql.size()) {
        throw refuse(QStringLiteral("a quoted text or name is not closed."));
      }
      ++end;
    } else if (c == u'-' && end < sql.size() && sql[end] == u'-') {
      while (end < sql.size() && sql[end] != u'\n' && sql[end] != u'\r') {
        ++end;
      }
    } else if (c == u'/' && end < sql.size() && sql[end] == u'*') {
      const qsizetype close = sql.indexOf(QStringLiteral("*/"), end + 1);
      if (close < 0) {
        throw refuse(QStringLiteral("a comment is not closed."));
      }
      const qsizetype inner = sql.indexOf(QStringLiteral("/*"), end + 1);
      if (inner >= 0 && inner < close) {
        throw refuse(QStringLiteral("a comment holds another comment."));
      }
      end = close + 2;
    } else if (c == u':' && end < sql.size() && sql[end] == u':') {
      end += 1; // a cast
    } else if (c == u':' && end < sql.size() && isNameChar(sql[end])) {
      while (end < sql.size() && isNameChar(sql[end])) {
        ++end;
      }
      pieces.texts.append(text);
      pieces.names.append(sql.sliced(at, end - at));
      text.clear();
      at = end;
      continue;
    }
    text += QStringView(sql).sliced(at, end - at);
    at = end;
  }
  pieces.texts.append(text);
  return pieces;
}

} // namespace

struct DbQuery::DirectStatement {
  DirectPieces pieces;
  QVariantMap values;
};

DbQuery::DbQuery(const QSqlDatabase& db)
    : db_(db), query_(db),
      watched_(db.driverName() == QLatin1String("QPSQL") ? db.connectionName() : QString()) {
  setReading();
}

// On PostgreSQL a result is taken whole by the execution: the server's limit on a statement runs
// until it has sent the last row, and rows taken one at a time at the pace of the reader would let a
// slow reader of a long result (a desk drawing or counting as it reads) use up the time that is meant
// for a server that does not answer. Taken whole, the limits measure the server's work and the way
// of the rows to the desk only. SQLite reads its rows one at a time, as its driver would otherwise
// copy every row of the result first.
void DbQuery::setReading() { query_.setForwardOnly(watched_.isEmpty()); }

DbQuery::DbQuery(DbQuery&&) noexcept = default;
DbQuery& DbQuery::operator=(DbQuery&&) noexcept = default;

DbQuery::~DbQuery() {
  // Ending a statement whose rows were not all read reads the rest from the server.
  const ServerCall call(watched_);
  query_.finish();
}

void DbQuery::startStatement() {
  columns_.reset();
  {
    const ServerCall call(watched_);
    query_.finish();
  }
  if (connectionLost(db_)) {
    ensureConnected(db_);
    query_ = QSqlQuery(db_); // a statement of the lost connection is of no use on the new one
    setReading();
  }
  if (!db_.isOpen()) {
    throw DbError(QStringLiteral("The database is not connected."));
  }
}

DbQuery& DbQuery::prepare(const QString& sql) {
  startStatement();
  direct_.reset();
  const ServerCall call(watched_);
  if (!query_.prepare(sql)) {
    throw failure(db_, query_.lastError());
  }
  return *this;
}

DbQuery& DbQuery::prepareDirect(const QString& sql) {
  if (engineOf(db_) != DbEngine::PostgreSQL) {
    return prepare(sql);
  }
  auto statement = std::make_unique<DirectStatement>();
  statement->pieces = splitDirectStatement(sql);
  startStatement();
  direct_ = std::move(statement);
  return *this;
}

DbQuery& DbQuery::bind(const QString& name, const QVariant& value) {
  const QString placeholder = name.startsWith(u':') ? name : u':' + name;
  if (const QString problem = valueProblem(placeholder, value); !problem.isEmpty()) {
    throw DbError(problem);
  }
  if (direct_) {
    direct_->values.insert(placeholder, value);
  } else {
    query_.bindValue(placeholder, value);
  }
  return *this;
}

QString DbQuery::directStatement() const {
  const DirectPieces& pieces = direct_->pieces;
  QString statement = pieces.texts.front();
  for (qsizetype i = 0; i < pieces.names.size(); ++i) {
    const auto bound = direct_->values.constFind(pieces.names[i]);
    if (bound == direct_->values.cend()) {
      throw DbError(QStringLiteral("The statement's parameter %1 has no value.").arg(pieces.names[i]));
    }
    // As the driver writes the values of a prepared statement's execution.
    QSqlField field;
    field.setMetaType(bound->metaType());
    if (bound->isNull()) {
      field.clear();
    } else {
      field.setValue(*bound);
    }
    // Blanks keep the value a token of its own: written against the text beside it, a value could
    // join it (a letter E before a quoted text makes it a text with escapes, a minus before a negative
    // number a comment).
    statement += u' ';
    statement += db_.driver()->formatValue(field);
    statement += u' ';
    statement += pieces.texts[i + 1];
  }
  return statement;
}

DbQuery& DbQuery::exec() {
  columns_.reset();
  if (direct_) {
    const QString statement = directStatement();
    const ServerCall call(watched_);
    if (!query_.exec(statement)) {
      throw failure(db_, query_.lastError());
    }
    return *this;
  }
  const ServerCall call(watched_);
  if (!query_.exec()) {
    throw failure(db_, query_.lastError());
  }
  return *this;
}

DbQuery& DbQuery::run(const QString& sql) {
  // Without parameters the statement is executed directly: PostgreSQL cannot
  // prepare statements such as CREATE TABLE or SET.
  startStatement();
  direct_.reset();
  const ServerCall call(watched_);
  if (!query_.exec(sql)) {
    throw failure(db_, query_.lastError());
  }
  return *this;
}

bool DbQuery::next() {
  // A driver that reads rows one at a time may still wait for one, and a failure on the way ends the
  // rows early, which must not pass for their end.
  const ServerCall call(watched_);
  if (query_.next()) {
    return true;
  }
  if (query_.lastError().isValid()) {
    throw failure(db_, query_.lastError());
  }
  return false;
}

int DbQuery::columnIndex(const QString& column) const {
  if (!columns_) {
    columns_ = query_.record();
  }
  return columns_->indexOf(column);
}

QVariant DbQuery::value(const QString& column) const {
  const int index = columnIndex(column);
  if (index < 0) {
    throw DbError(QStringLiteral("Field '%1' not found.").arg(column));
  }
  return query_.value(index);
}

QVariant DbQuery::value(int index) const { return query_.value(index); }

namespace {

QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

int integerOf(const QVariant& v) { return v.isNull() ? 0 : static_cast<int>(std::trunc(v.toDouble())); }

} // namespace

QString DbQuery::text(const QString& column) const { return textOf(value(column)); }

int DbQuery::integer(const QString& column) const { return integerOf(value(column)); }

TDateTime DbQuery::dateTime(const QString& column) const {
  const int index = columnIndex(column);
  if (index < 0) {
    throw DbError(QStringLiteral("Field '%1' not found.").arg(column));
  }
  return dateTime(index);
}

QString DbQuery::text(int index) const { return textOf(value(index)); }

int DbQuery::integer(int index) const { return integerOf(value(index)); }

namespace {

// PostgreSQL's type numbers (pg_type.oid) of the date columns.
constexpr Oid kPgDateOid = 1082;
constexpr Oid kPgTimestampOid = 1114;
constexpr Oid kPgTimestampTzOid = 1184;

// The current row's date or date-time text as the server sent it, converted as fromSqlDate converts
// the driver's value. The driver makes a local QDateTime of every value, and without TZ in the
// environment the C library reads the zone file again for each one; the text converts without that.
// Nothing for a column of another type, NULL, or a text fromSqlDateText leaves to QDateTime.
std::optional<TDateTime> pgDateTimeText(const QSqlQuery& query, int index) {
  const QSqlResult* result = query.result();
  if (!result || !query.isValid() || !query.driver() ||
      query.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
    return std::nullopt;
  }
  const QVariant handle = result->handle();
  // The driver's handle is libpq's result; its type name is the compiler's spelling.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGresult*") != 0 && qstrcmp(handle.typeName(), "pg_result*") != 0)) {
    return std::nullopt;
  }
  const LibPq* pq = libPq();
  if (!pq) {
    return std::nullopt;
  }
  const PGresult* rows = *static_cast<PGresult* const*>(handle.constData());
  // A forward-only result holds the current row alone (libpq's single-row mode), as the driver reads it.
  const int row = query.isForwardOnly() ? 0 : query.at();
  if (!rows || index < 0 || index >= pq->nfields(rows) || row < 0 || row >= pq->ntuples(rows) ||
      pq->getisnull(rows, row, index)) {
    return std::nullopt;
  }
  const Oid type = pq->ftype(rows, index);
  if (type != kPgTimestampTzOid && type != kPgTimestampOid && type != kPgDateOid) {
    return std::nullopt;
  }
  const char* bytes = pq->getvalue(rows, row, index);
  const int length = pq->getlength(rows, row, index);
  constexpr int kLongest = 40;
  if (length <= 0 || length > kLongest) {
    return std::nullopt;
  }
  char16_t text[kLongest];
  for (int i = 0; i < length; ++i) {
    text[i] = static_cast<unsigned char>(bytes[i]);
  }
  TDateTime value = 0;
  if (!fromSqlDateText(QStringView(text, length), value)) {
    return std::nullopt;
  }
  return value;
}

} // namespace

TDateTime DbQuery::dateTime(int index) const {
  if (const std::optional<TDateTime> converted = pgDateTimeText(query_, index)) {
    return *converted;
  }
  return fromSqlDate(value(index));
}

int DbQuery::rowsAffected() const { return query_.numRowsAffected(); }

QVariant DbQuery::lastInsertId() const { return query_.lastInsertId(); }

void DbQuery::finish() {
  const ServerCall call(watched_);
  query_.finish();
}

DbQuery& keptQuery(const QSqlDatabase& db, const QString& sql) {
  if (connectionLost(db)) {
    ensureConnected(db); // the statements of the lost connection are gone with it
  }
  {
    std::map<QString, std::unique_ptr<DbQuery>>& statements = keptQueries()[db.connectionName()];
    if (const auto found = statements.find(sql); found != statements.end()) {
      found->second->finish();
      return *found->second;
    }
  }
  auto query = std::make_unique<DbQuery>(db);
  query->prepare(sql); // may make a lost connection again, which forgets its kept statements
  // Every result of an execution is taken at once, not row by row: on PostgreSQL a statement whose
  // results are still awaited keeps the connection busy, and a busy connection cannot be seen to be
  // lost before the next use. The statements kept are writes of a few rows.
  query->raw().setForwardOnly(false);
  return *keptQueries()[db.connectionName()].emplace(sql, std::move(query)).first->second;
}

// --- Transaction -----------------------------------------------------------

Transaction::Transaction(const QSqlDatabase& db, TransactionReads reads) : db_(db) {
  if (transactionDepths().value(db_.connectionName()) == 0) {
    ensureConnected(db_);
    if (!db_.isOpen()) {
      throw DbError(QStringLiteral("The database is not connected."));
    }
  }
  const ServerCall call(db_);
  int& depth = transactionDepths()[db_.connectionName()];
  if (depth == 0) {
    if (!db_.transaction()) {
      throw failure(db_, db_.lastError());
    }
    if (reads == TransactionReads::OneSnapshot && engineOf(db_) == DbEngine::PostgreSQL) {
      QSqlQuery isolation(db_);
      if (!isolation.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"))) {
        const QString message = failureMessage(db_, isolation.lastError());
        db_.rollback();
        throw DbError(message);
      }
    }
  } else {
    QSqlQuery savepoint(db_);
    if (!savepoint.exec(QStringLiteral("SAVEPOINT qeldb_sp%1").arg(depth))) {
      throw failure(db_, savepoint.lastError());
    }
  }
  depth_ = ++depth;
}

Transaction::~Transaction() {
  if (!done_) {
    rollback();
  }
}

void Transaction::commit() {
  if (done_) {
    return;
  }
  const ServerCall call(db_);
  int& depth = transactionDepths()[db_.connectionName()];
  if (depth_ == 1) {
    if (!db_.commit()) {
      DbError failed = failure(db_, db_.lastError());
      rollback();
      throw failed;
    }
  } else {
    QSqlQuery release(db_);
    if (!release.exec(QStringLiteral("RELEASE SAVEPOINT qeldb_sp%1").arg(depth_ - 1))) {
      const QString message = failureMessage(db_, release.lastError());
      rollback();
      throw DbError(message);
    }
  }
  depth = depth_ - 1;
  done_ = true;
}

void Transaction::rollback() noexcept {
  done_ = true;
  auto& depths = transactionDepths();
  const auto it = depths.find(db_.connectionName());
  if (it == depths.end()) {
    return; // the connection was closed meanwhile
  }
  const ServerCall call(db_);
  if (depth_ == 1) {
    db_.rollback();
  } else {
    QSqlQuery undo(db_);
    undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qeldb_sp%1").arg(depth_ - 1));
    undo.exec(QStringLiteral("RELEASE SAVEPOINT qeldb_sp%1").arg(depth_ - 1));
  }
  it.value() = depth_ - 1;
}

// --- Dates -----------------------------------------------------------------

QVariant toSqlDate(TDateTime value, SqlDateKind kind, ZeroIs zero) {
  if (kind == SqlDateKind::Date) {
    if (value == 0 && zero == ZeroIs::Null) {
      return QVariant(QMetaType::fromType<QDate>());
    }
    return toQDate(value);
  }
  if (value == 0 && zero == ZeroIs::Null) {
    return QVariant(QMetaType::fromType<QDateTime>());
  }
  return toQDateTime(value);
}

namespace {

// The digits at [at, at + count) as a number, or -1.
int digitsAt(QStringView text, qsizetype at, qsizetype count) {
  int value = 0;
  for (qsizetype i = at; i < at + count; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') {
      return -1;
    }
    value = value * 10 + (c - u'0');
  }
  return value;
}

} // namespace

bool fromSqlDateText(QStringView text, TDateTime& value) {
  // yyyy-MM-dd
  if (text.size() < 10 || text[4] != u'-' || text[7] != u'-') {
    return false;
  }
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  if (year < 1 || month < 0 || day < 0) {
    return false;
  }
  const QDate date(year, month, day);
  if (!date.isValid()) {
    return false;
  }
  if (text.size() == 10) {
    value = toTDateTime(date);
    return true;
  }
  // THH:mm:ss (or a space for the T), within the day: Qt takes 24:00 as the next midnight
  if (text.size() < 19 || (text[10] != u'T' && text[10] != u' ') || text[13] != u':' || text[16] != u':') {
    return false;
  }
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  qsizetype at = 19;
  int msec = 0;
  if (at < text.size() && text[at] == u'.') {
    qsizetype end = at + 1;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
      ++end;
    }
    const qsizetype digits = end - at - 1;
    if (digits < 1 || digits > 3) {
      return false; // finer than a millisecond: rounding is fromSqlDate's to decide
    }
    msec = digitsAt(text, at + 1, digits) * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
    at = end;
  }
  const QStringView zone = text.sliced(at);
  const QTime time(hour, minute, second, msec);
  if (zone.isEmpty()) {
    // On a day the clock changes, QDateTime's parsing decides (it refuses an hour that does not exist).
    // A list's dates come day after day: the day's answer is kept while the day and the zone stay.
    struct KeptDay {
      QDate date;
      bool zoneSet = false;
      std::string zone;
      bool clockMayChange = true;
    };
    thread_local KeptDay kept;
    const char* zoneName = std::getenv("TZ");
    if (kept.date != date || kept.zoneSet != (zoneName != nullptr) || (zoneName && kept.zone != zoneName)) {
      kept.date = date;
      kept.zoneSet = zoneName != nullptr;
      kept.zone = zoneName ? zoneName : "";
      kept.clockMayChange = ClockMayChangeOn(date);
    }
    if (kept.clockMayChange) {
      return false;
    }
    value = toTDateTime(WallClock{date, time});
    return true;
  }
  if (zone == u"Z" || zone == u"+00" || zone == u"+00:00" || zone == u"+0000") {
    value = toTDateTime(utcToWallClock(date, time));
    return true;
  }
  return false;
}

TDateTime fromSqlDate(const QVariant& value) {
  if (value.isNull() || !value.isValid()) {
    return 0;
  }
  if (value.metaType().id() == QMetaType::QString) {
    // Most of a list's dates come as text (SQLite keeps them so): parsing through QDateTime asks
    // the zone for each one.
    TDateTime converted = 0;
    if (fromSqlDateText(*static_cast<const QString*>(value.constData()), converted)) {
      return converted;
    }
  }
  switch (value.metaType().id()) {
  case QMetaType::QDateTime:
    return toTDateTime(value.toDateTime());
  case QMetaType::QDate:
    return toTDateTime(value.toDate());
  case QMetaType::Double:
  case QMetaType::Int:
  case QMetaType::LongLong:
    return value.toDouble();
  default:
    break;
  }
  const QString text = value.toString().trimmed();
  if (text.isEmpty()) {
    return 0;
  }
  if (text.size() == 10) {
    return toTDateTime(QDate::fromString(text, Qt::ISODate));
  }
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    QString normalized = text;
    normalized.replace(u' ', u'T');
    parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
  }
  return toTDateTime(parsed);
}

} // namespace platform
