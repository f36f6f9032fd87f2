#include "platform/db.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>

#include <cmath>

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kSQLiteCacheKiB = 64 * 1024;

QString engineMessage(const QSqlError& error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("Unknown database error.") : text;
}

// Open transaction guards per connection; the outermost one is the real transaction.
QHash<QString, int>& transactionDepths() {
  static QHash<QString, int> depths;
  return depths;
}

QSqlDatabase openSQLite(const DbAlias& alias, OpenMode mode, const QString& connectionName) {
  const QFileInfo file(alias.path);
  if (alias.path.isEmpty()) {
    throw DbError(QStringLiteral("The alias '%1' names no database file.").arg(alias.name));
  }
  if (mode == OpenMode::Existing && !file.isFile()) {
    throw DbError(QStringLiteral("Database file not found: %1").arg(alias.path));
  }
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
  db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds));
  if (!db.open()) {
    throw DbError(engineMessage(db.lastError()));
  }
  // Time-zone aware columns come back in the session's zone; the driver reads
  // positive offsets only, so the session works in UTC and the conversion to
  // local time happens once, in fromSqlDate.
  QSqlQuery zone(db);
  if (!zone.exec(QStringLiteral("SET TIME ZONE 'UTC'"))) {
    throw DbError(engineMessage(zone.lastError()));
  }
  return db;
}

} // namespace

DbError::DbError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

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
  if (!QSqlDatabase::contains(connectionName)) {
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
  }
  transactionDepths().remove(connectionName);
  QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase database(const QString& connectionName) { return QSqlDatabase::database(connectionName, false); }

DbEngine engineOf(const QSqlDatabase& db) {
  return db.driverName() == QLatin1String("QPSQL") ? DbEngine::PostgreSQL : DbEngine::SQLite;
}

std::optional<QString> findTable(const QSqlDatabase& db, const QString& name) {
  const QStringList tables = db.tables(QSql::Tables);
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
  const QSqlRecord record = db.record(*actualTable);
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
  } else {
    return std::nullopt;
  }
  return alias;
}

void writeAlias(const DbAlias& alias) {
  QDir().mkpath(Paths::machineDir());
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
  }
  ini.updateFile();
}

// --- DbQuery ---------------------------------------------------------------

DbQuery::DbQuery(const QSqlDatabase& db) : db_(db), query_(db) { query_.setForwardOnly(true); }

void DbQuery::startStatement() {
  query_.finish();
  if (!db_.isOpen()) {
    throw DbError(QStringLiteral("The database is not connected."));
  }
}

DbQuery& DbQuery::prepare(const QString& sql) {
  startStatement();
  if (!query_.prepare(sql)) {
    throw DbError(engineMessage(query_.lastError()));
  }
  return *this;
}

DbQuery& DbQuery::bind(const QString& name, const QVariant& value) {
  const QString placeholder = name.startsWith(u':') ? name : u':' + name;
  query_.bindValue(placeholder, value);
  return *this;
}

DbQuery& DbQuery::exec() {
  if (!query_.exec()) {
    throw DbError(engineMessage(query_.lastError()));
  }
  return *this;
}

DbQuery& DbQuery::run(const QString& sql) {
  // Without parameters the statement is executed directly: PostgreSQL cannot
  // prepare statements such as CREATE TABLE or SET.
  startStatement();
  if (!query_.exec(sql)) {
    throw DbError(engineMessage(query_.lastError()));
  }
  return *this;
}

bool DbQuery::next() { return query_.next(); }

QVariant DbQuery::value(const QString& column) const {
  const int index = query_.record().indexOf(column);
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

TDateTime DbQuery::dateTime(const QString& column) const { return fromSqlDate(value(column)); }

QString DbQuery::text(int index) const { return textOf(value(index)); }

int DbQuery::integer(int index) const { return integerOf(value(index)); }

TDateTime DbQuery::dateTime(int index) const { return fromSqlDate(value(index)); }

int DbQuery::rowsAffected() const { return query_.numRowsAffected(); }

QVariant DbQuery::lastInsertId() const { return query_.lastInsertId(); }

void DbQuery::finish() { query_.finish(); }

// --- Transaction -----------------------------------------------------------

Transaction::Transaction(const QSqlDatabase& db, TransactionReads reads) : db_(db) {
  int& depth = transactionDepths()[db_.connectionName()];
  if (depth == 0) {
    if (!db_.transaction()) {
      throw DbError(engineMessage(db_.lastError()));
    }
    if (reads == TransactionReads::OneSnapshot && engineOf(db_) == DbEngine::PostgreSQL) {
      QSqlQuery isolation(db_);
      if (!isolation.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"))) {
        const QString message = engineMessage(isolation.lastError());
        db_.rollback();
        throw DbError(message);
      }
    }
  } else {
    QSqlQuery savepoint(db_);
    if (!savepoint.exec(QStringLiteral("SAVEPOINT qeldb_sp%1").arg(depth))) {
      throw DbError(engineMessage(savepoint.lastError()));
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
  int& depth = transactionDepths()[db_.connectionName()];
  if (depth_ == 1) {
    if (!db_.commit()) {
      const QString message = engineMessage(db_.lastError());
      rollback();
      throw DbError(message);
    }
  } else {
    QSqlQuery release(db_);
    if (!release.exec(QStringLiteral("RELEASE SAVEPOINT qeldb_sp%1").arg(depth_ - 1))) {
      const QString message = engineMessage(release.lastError());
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

TDateTime fromSqlDate(const QVariant& value) {
  if (value.isNull() || !value.isValid()) {
    return 0;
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
