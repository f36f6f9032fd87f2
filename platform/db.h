#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/filelock.h"

// The database layer: named aliases in "QelDBAliases.ini", the one connection
// "QelDatabase", queries with named parameters that throw on failure, a
// transaction guard and the date conversions at the database boundary.
namespace platform {

// A failure reported by the database engine, carrying the engine's message.
class DbError : public std::exception {
public:
  // `serverCode` and `serverText`: the server's code of the failure (PostgreSQL's SQLSTATE) and its own
  // text, when a server reported it.
  explicit DbError(QString message, QString serverCode = QString(), QString serverText = QString());
  const QString& message() const { return message_; }
  const QString& serverCode() const { return serverCode_; }
  const QString& serverText() const { return serverText_; }
  // The server gave up the transaction because another one changed the same data at the same moment
  // (a deadlock, or a change it could not fit in with another's): the whole transaction, run again
  // from its start, may well go through.
  bool isConflict() const;
  const char* what() const noexcept override { return utf8_.constData(); }

private:
  QString message_;
  QString serverCode_;
  QString serverText_;
  QByteArray utf8_;
};

enum class DbEngine { SQLite, PostgreSQL };

// Driver names as they stand in the alias file.
inline constexpr const char* kSQLiteDriverName = "SQLite";
inline constexpr const char* kPostgreSQLDriverName = "PostgreSQL";

// How long a call may wait for a PostgreSQL server before it fails, unless the
// alias says otherwise ("ResponseTimeout", seconds).
inline constexpr int kDefaultResponseTimeoutSeconds = 30;

// The least time a call of this process may wait for a PostgreSQL server, whatever the alias
// says: the maintenance programs (the updater, database creation) copy and restructure whole
// databases in one statement, which a desk's ResponseTimeout would cut off. 0: the alias decides.
void setMinimumResponseTimeout(int seconds);

// One alias: a driver and the location of its database.
struct DbAlias {
  QString name;
  DbEngine engine = DbEngine::SQLite;
  QString path;     // SQLite: the database file
  QString host;     // PostgreSQL
  int port = 5432;  // PostgreSQL
  QString database; // PostgreSQL: the database name
  // PostgreSQL: every call on the connection ends within this many seconds. The
  // server gives up a statement (and a wait for another session's lock) a little
  // earlier, the desk gives up a server that does not answer at all (its socket
  // is shut down, and the next operation connects again), and TCP keepalive and
  // the TCP user timeout find a host that stopped answering.
  int responseTimeoutSeconds = kDefaultResponseTimeoutSeconds;
};

// "QelDBAliases.ini" in the machine scope.
QString aliasFilePath();
// Why `name` cannot name an alias (empty, blanks around it, a control
// character, '=', '[' or ']'), or the empty text when it can.
QString aliasNameProblem(const QString& name);
// The spelling of the alias in the file that has `name` without regard to
// case, or nothing.
std::optional<QString> findAliasName(const QString& name);
// The alias of that name (section names compare without regard to case), or
// nothing when the file or the section is missing or names no known driver.
std::optional<DbAlias> readAlias(const QString& name);
// The alias file's lock (FileLock), held by every writer of the file for the
// whole of its read-change-replace; writeAlias and removeAlias take it
// themselves, and a writer that reads first holds it around both. Throws
// DbError when the file is being changed by another program too long.
class AliasFileLock {
public:
  AliasFileLock();

private:
  FileLock lock_;
};
// Writes (or replaces) the alias's section; DbError when the name cannot be an
// alias or the file cannot be written (the file then stays as it was).
void writeAlias(const DbAlias& alias);
// Removes the alias's section; DbError when the file cannot be written.
void removeAlias(const QString& name);

// The name of the program's one connection.
inline constexpr const char* kConnectionName = "QelDatabase";

enum class OpenMode {
  Existing,       // a missing SQLite file is an error
  CreateIfMissing // for the tool that makes a new database
};

// Closes the connection of `connectionName` and opens it on `alias`; throws
// DbError with the engine's message (or why the file cannot be used). A file
// behind a SQLite alias must be a SQLite database: an empty file or one of
// another kind is refused without being changed (only CreateIfMissing accepts
// an empty file, the one the creating tool has just made).
//
// A PostgreSQL connection that the server has dropped (a restart, a lost
// network) is made again, on the same connection object, when the next
// statement or transaction starts outside a transaction; the statement that
// met the loss fails with DbError naming it.
QSqlDatabase openDatabase(const DbAlias& alias, const QString& user, const QString& password,
                          OpenMode mode = OpenMode::Existing,
                          const QString& connectionName = kConnectionName);
// Closes and removes the named connection, and the second connections opened
// beside it; no effect when there is none.
void closeDatabase(const QString& connectionName = kConnectionName);
// Opens another connection named `connectionName` to the database of `db`, with
// its settings and time limit, which is closed with `db`'s connection; DbError
// with the engine's message when it fails.
QSqlDatabase openSecondConnection(const QSqlDatabase& db, const QString& connectionName);
// The named connection (invalid when it was never opened).
QSqlDatabase database(const QString& connectionName = kConnectionName);

DbEngine engineOf(const QSqlDatabase& db);

// True when the server has dropped the connection (PostgreSQL); SQLite never.
bool connectionLost(const QSqlDatabase& db);
// Makes a lost connection again outside a transaction; DbError naming the
// cause when that fails or a transaction was open. No effect on a live one.
void ensureConnected(const QSqlDatabase& db);

// The database's own spelling of a table, matched without regard to case;
// nothing when the database holds no such table.
std::optional<QString> findTable(const QSqlDatabase& db, const QString& name);
// The table's own spelling of a column, matched without regard to case.
std::optional<QString> findColumn(const QSqlDatabase& db, const QString& table, const QString& column);
// A table or column name made safe for a statement: it must exist in the
// database (else DbError) and comes back quoted in the database's spelling.
QString quotedTable(const QSqlDatabase& db, const QString& name);
QString quotedColumn(const QSqlDatabase& db, const QString& table, const QString& column);

// A query on one connection: prepare with named parameters, bind, execute.
// Every failure throws DbError with the engine's message.
class DbQuery {
public:
  explicit DbQuery(const QSqlDatabase& db = database());
  ~DbQuery();
  DbQuery(DbQuery&&) noexcept;
  DbQuery& operator=(DbQuery&&) noexcept;

  DbQuery& prepare(const QString& sql);
  // The same for a statement that runs as one plain statement on PostgreSQL: the bound values are
  // written into its text by the driver, as the driver writes them into the execution of a prepared
  // statement, each with a blank on either side so that it never joins the text beside it. The server
  // sends a plain statement's rows as it makes them, while it gathers all rows of a prepared one
  // first, which for a large result costs more than making them. There, placeholders
  // inside quotes and comments are text and a placeholder without a bound value is a DbError at exec().
  // Text that the server might read otherwise than this scanner (a dollar quote, an E'' text, a
  // backslash in a quoted text, a comment within a comment, anything left open) is a DbError here.
  // Elsewhere it is prepare().
  DbQuery& prepareDirect(const QString& sql);
  // A text holding a NUL character is a DbError: neither engine stores it as given.
  DbQuery& bind(const QString& name, const QVariant& value);
  DbQuery& exec();
  // prepare + exec of a statement without parameters
  DbQuery& run(const QString& sql);

  bool next();
  QVariant value(const QString& column) const;
  QVariant value(int index) const;
  QString text(const QString& column) const; // NULL gives the empty text
  int integer(const QString& column) const;  // NULL gives 0; a number is truncated
  TDateTime dateTime(const QString& column) const;
  // The same by column position, for readers that look their columns up once.
  QString text(int index) const;
  int integer(int index) const;
  TDateTime dateTime(int index) const;
  int rowsAffected() const;
  QVariant lastInsertId() const;
  void finish();

  QSqlQuery& raw() { return query_; }

private:
  // Ends the previous statement; a closed connection throws DbError.
  void startStatement();
  // How the rows of a result come from the engine: taken whole (PostgreSQL) or one at a time.
  void setReading();

  // The statement with its bound values written in, for exec() of a direct statement.
  QString directStatement() const;
  // The position of a result column by name, or -1. The driver makes its description of the columns
  // anew on every request, so it is asked once per execution.
  int columnIndex(const QString& column) const;

  struct DirectStatement;

  QSqlDatabase db_;
  QSqlQuery query_;
  // The connection's name when its calls are bounded by the server's time limit (PostgreSQL).
  QString watched_;
  // A direct statement's text and bound values until exec(); none for a prepared one.
  std::unique_ptr<DirectStatement> direct_;
  mutable std::optional<QSqlRecord> columns_; // of the current execution, once asked
};

// The statement `sql` on `db`, prepared at its first use there and kept prepared until the
// connection is closed or made again, for statements that run often: each preparation compiles the
// statement (on SQLite with the triggers it fires) and on PostgreSQL costs a round trip to the server
// and another one to release it. Bind every parameter before each exec(); read or finish() the rows of
// one execution before the statement runs again. A lost connection is made again first, as prepare()
// does. Failures throw DbError.
DbQuery& keptQuery(const QSqlDatabase& db, const QString& sql);

// What the reads of a transaction see: each read what is committed when it
// starts, or all of them the database as it was at the first read (SQLite's
// transactions always do; on PostgreSQL it is REPEATABLE READ).
enum class TransactionReads { AsCommitted, OneSnapshot };

// Whether a transaction guard is open on the connection.
bool inTransaction(const QSqlDatabase& db);

// A scoped transaction: commits on commit(), rolls back on destruction
// otherwise. Guards nest; an inner guard is a savepoint of the outer one and
// reads as the outer one does.
class Transaction {
public:
  explicit Transaction(const QSqlDatabase& db = database(),
                       TransactionReads reads = TransactionReads::AsCommitted);
  ~Transaction();
  void commit();

  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

private:
  void rollback() noexcept;
  QSqlDatabase db_;
  int depth_ = 0;
  bool done_ = false;
};

// The one pair of date conversions at the database boundary. In memory a
// date-time is a TDateTime day number in local time; in the database it is a
// TIMESTAMP (time zone aware on PostgreSQL) or a DATE.
enum class SqlDateKind { DateTime, Date };
enum class ZeroIs { Value, Null }; // whether 0 ("none") is stored as NULL
QVariant toSqlDate(TDateTime value, SqlDateKind kind = SqlDateKind::DateTime, ZeroIs zero = ZeroIs::Value);
// NULL gives 0; accepts what either driver returns for DATE and TIMESTAMP.
TDateTime fromSqlDate(const QVariant& value);
// A date or date-time text in a form the engines write ("yyyy-MM-dd", then "THH:mm:ss" or
// " HH:mm:ss", a fraction of one to three digits, and "Z" or "+00" for UTC, as PostgreSQL writes a
// TIMESTAMPTZ on the program's connections) converted as fromSqlDate converts it, without asking
// the zone on a day the clock does not change. False for any other text and for a local time on a
// day the clock changes: fromSqlDate parses those through QDateTime.
bool fromSqlDateText(QStringView text, TDateTime& value);

// The first column of every row of a statement with named parameters, as fromSqlDate converts it, in
// the rows' order. For long lists of dates: on SQLite the rows are stepped through the engine's own
// interface and each stored text converted where it lies, rather than the driver making a variant of
// every value and of its text first; on other engines the rows are read as DbQuery reads them, the
// statement run plain (prepareDirect), so it is held to what that accepts. Failures throw DbError, as
// DbQuery's do.
std::vector<TDateTime> readDateTimes(const QSqlDatabase& db, const QString& sql,
                                     const QList<std::pair<QString, QVariant>>& bound);

// Every row of a statement without parameters as the texts of its first `columns` columns, each as
// DbQuery::text gives it (NULL the empty text), in the rows' order. For long lists of names read at
// once: on SQLite the rows are stepped through the engine's own interface and each text made from the
// stored one, rather than the engine converting every value for the driver and the driver making a
// variant of it; on other engines the rows are read as DbQuery reads them. Failures throw DbError, as
// DbQuery's do.
std::vector<QStringList> readTextRows(const QSqlDatabase& db, const QString& sql, int columns);

} // namespace platform
