/*
 * Finds the place of an alias's database and copies that database under a second alias.
 * CopyDatabase checks the names, tries the alias first as a Paradox folder and then as a platform
 * alias, and hands over to one of three copiers by kind. Each copier clears a leftover of its
 * target, makes the copy and calls writeAlias last, so a new alias is written only for a finished
 * copy. Database errors travel inside as exceptions, which the copiers turn into false and a text
 * in `error`; OpenInstalledSQLite passes its own on to the caller.
 */
#include "updater/databasecopy.h"

#include "core/config/registryprefs.h"
#include "platform/db.h"
#include "updater/paradoxalias.h"
#include "updater/paradoximport.h"
#include "updater/paradoxtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each job has a connection name of its own, because Qt replaces an open connection when another
// is added under the same name. The catch blocks can then close by name without touching another
// job's connection.
constexpr const char* kCopyConnection = "migrel_copy";
constexpr const char* kSourceConnection = "migrel_copy_source";
constexpr const char* kServerConnection = "migrel_copy_server";

// canonicalFilePath() resolves links but gives an empty text for a path that does not exist. A
// target not yet made is therefore compared by its absolute path.
QString canonical(const QString& path) {
  const QFileInfo info(path);
  const QString resolved = info.canonicalFilePath();
  return QDir::cleanPath(resolved.isEmpty() ? info.absoluteFilePath() : resolved);
}

bool samePlace(const QString& a, const QString& b) { return canonical(a) == canonical(b); }

// Removes a SQLite file with its journals.
bool removeDatabaseFile(const QString& path) {
  bool removed = true;
  // The empty suffix stands for the database file itself. A "-wal" or "-journal" left beside a new
  // file of the same name could be taken by SQLite for that file's own journal, so they go
  // together. A missing file counts as removed, and a failure does not stop the others from being
  // tried.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString file = path + QLatin1String(suffix);
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
      removed = false;
    }
  }
  return removed;
}

// Copies a file byte for byte into a new file that nobody else can have opened.
bool copyRaw(const QString& from, const QString& to, QString& error) {
  QFile::remove(to);
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(from, source.errorString());
    return false;
  }
  // O_EXCL makes the call fail if the name exists again since the removal above, and a link at
  // that name is not followed. Mode 0600 holds from the moment the file appears.
  const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  QFile target;
  // Once this open succeeds, AutoCloseHandle makes `target` the owner of the descriptor. Until
  // then it belongs to this function, which has to close it itself.
  if (fd < 0 || !target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) {
      ::close(fd);
    }
    error = QStringLiteral("%1: cannot be created").arg(to);
    return false;
  }
  while (!source.atEnd()) {
    // Reads at most 1 MiB at a time, so the size of a table does not decide the memory used. An
    // empty chunk counts as a failure only together with an error of the source.
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() && source.error() != QFile::NoError) {
      error = QStringLiteral("%1: %2").arg(from, source.errorString());
      return false;
    }
    if (target.write(chunk) != chunk.size()) {
      error = QStringLiteral("%1: %2").arg(to, target.errorString());
      return false;
    }
  }
  return true;
}

bool copyParadox(const QString& sourceFolder, const QString& newFolder, const QString& newAlias,
                 UpgradeLog& log, QString& error) {
  QDir source(sourceFolder);
  const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  // Decided before anything is made or removed in the new folder. It also proves that `files` is
  // not empty, so at least one log line exists by the time the import below replaces the last one.
  const bool holdsTable = std::any_of(files.begin(), files.end(), [](const QFileInfo& file) {
    return file.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0;
  });
  if (!holdsTable) {
    error = QStringLiteral("The database folder %1 holds no table.").arg(sourceFolder);
    return false;
  }
  // The raw copy is kept in a folder of its own that only this user can open.
  const QString raw = QDir(newFolder).filePath(QStringLiteral("paradox"));
  if (QFileInfo::exists(raw) && !QDir(raw).removeRecursively()) {
    error = QStringLiteral("The folder %1 of an earlier run cannot be removed.").arg(raw);
    return false;
  }
  // mkdir() is called directly so that the folder has mode 0700 from the start, with no moment in
  // which others could enter it. It fails on an existing folder, which is why an earlier one is
  // removed first.
  if (::mkdir(QFile::encodeName(raw).constData(), 0700) != 0) {
    error = QStringLiteral("The folder %1 cannot be made.").arg(raw);
    return false;
  }
  bool first = true;
  for (const QFileInfo& file : files) {
    const QString line = QStringLiteral("Copying file %1...").arg(file.fileName());
    // The first file adds the progress line and the later ones overwrite it, so 200 files still
    // leave one line in the log.
    first ? log.addLine(line) : log.replaceLast(line);
    first = false;
    if (!copyRaw(file.absoluteFilePath(), QDir(raw).filePath(file.fileName()), error)) {
      QDir(raw).removeRecursively();
      return false;
    }
  }
  const QString target = QDir(newFolder).filePath(QStringLiteral("qeldb.sqlite"));
  if (!removeDatabaseFile(target)) {
    error = QStringLiteral("The file %1 of an earlier run cannot be removed.").arg(target);
    return false;
  }
  platform::DbAlias alias;
  alias.name = newAlias;
  alias.engine = platform::DbEngine::SQLite;
  alias.path = target;
  try {
    {
      // The inner block ends the life of `db` before closeDatabase() runs. Qt expects no
      // QSqlDatabase object to hold a connection that is being removed.
      QSqlDatabase db = platform::openDatabase(
          alias, QString(), QString(), platform::OpenMode::CreateIfMissing, QLatin1String(kCopyConnection));
      ImportParadoxFolder(raw, db, [&](const QString& tableFile) {
        // One progress line for the whole copy, as the file copy before it writes it.
        log.replaceLast(QStringLiteral("Copying file %1...").arg(tableFile));
      });
    }
    platform::closeDatabase(QLatin1String(kCopyConnection));
    platform::writeAlias(alias);
  } catch (const std::exception& failure) {
    // Reached from the import and from writeAlias() alike, so the new database and the raw tables
    // both go. The connection is closed before its file is removed.
    platform::closeDatabase(QLatin1String(kCopyConnection));
    removeDatabaseFile(target);
    QDir(raw).removeRecursively();
    // Both known error types carry their text as a QString in message(). Any other exception has
    // only what(), which is read as UTF-8.
    const auto* table = dynamic_cast<const paradox::TableError*>(&failure);
    const auto* database = dynamic_cast<const platform::DbError*>(&failure);
    error = table ? table->message() : database ? database->message() : QString::fromUtf8(failure.what());
    return false;
  }
  return true;
}

bool copySQLite(const platform::DbAlias& source, const QString& newFolder, const QString& newAlias,
                UpgradeLog& log, QString& error) {
  const QString target = QDir(newFolder).filePath(QFileInfo(source.path).fileName());
  // The copy keeps the source's file name, so a new folder that is the old one, even through a
  // link, would give the source file itself. This must be refused before removeDatabaseFile()
  // below deletes the target.
  if (samePlace(target, source.path)) {
    error = QStringLiteral("The new database would be the installed one (%1).").arg(source.path);
    return false;
  }
  log.addLine(QStringLiteral("Copying file %1...").arg(QFileInfo(source.path).fileName()));
  // VACUUM INTO refuses a target file that already has content, so a leftover must be gone before
  // it runs.
  if (!removeDatabaseFile(target)) {
    error = QStringLiteral("The file %1 of an earlier run cannot be removed.").arg(target);
    return false;
  }
  try {
    {
      // The engine writes a consistent copy of the committed data, journal included.
      QSqlDatabase db = OpenInstalledSQLite(source.path, QLatin1String(kSourceConnection), true);
      // The path is bound as a value, so a quote in a folder name cannot end the SQL text.
      platform::DbQuery(db)
          .prepare(QStringLiteral("VACUUM INTO :target"))
          .bind(QStringLiteral("target"), target)
          .exec();
    }
    platform::closeDatabase(QLatin1String(kSourceConnection));
    // Starts from the source's alias so that its other settings carry over; just the name and the
    // path change.
    platform::DbAlias alias = source;
    alias.name = newAlias;
    alias.path = target;
    platform::writeAlias(alias);
  } catch (const platform::DbError& failure) {
    platform::closeDatabase(QLatin1String(kSourceConnection));
    removeDatabaseFile(target);
    error = failure.message();
    return false;
  }
  return true;
}

bool copyPostgreSQL(const platform::DbAlias& source, const QString& newAlias, UpgradeLog& log,
                    QString& error) {
  // A database name cannot be bound as a parameter and goes into the SQL unquoted, so only plain
  // lower-case names pass. The length is bounded too: at most 51 characters, plus "_24" makes 54,
  // below PostgreSQL's limit of 63 bytes, beyond which names are cut.
  static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,50}$"));
  if (!plain.match(source.database).hasMatch()) {
    error = QStringLiteral("The database name '%1' cannot be copied under a new name.").arg(source.database);
    return false;
  }
  const QString target = source.database + QStringLiteral("_24");
  log.addLine(QStringLiteral("Copying database %1...").arg(source.database));
  DBTools::ReadConnectionSettings();
  platform::DbAlias server = source;
  // The work is done from the "postgres" database, because PostgreSQL neither drops the database a
  // session is connected to nor copies a template that other sessions are using. Users still
  // connected to the source make the CREATE below fail, which ends in the catch block.
  server.database = QStringLiteral("postgres");
  try {
    {
      QSqlDatabase db = platform::openDatabase(server, g_DBUser, g_DBPassword, platform::OpenMode::Existing,
                                               QLatin1String(kServerConnection));
      // CREATE DATABASE fails on an existing name, so a database left under the target name is
      // dropped first, with all its content.
      platform::DbQuery(db).run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(target));
      platform::DbQuery(db).run(
          QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(target, source.database));
    }
    platform::closeDatabase(QLatin1String(kServerConnection));
    platform::DbAlias alias = source;
    alias.name = newAlias;
    alias.database = target;
    platform::writeAlias(alias);
  } catch (const platform::DbError& failure) {
    platform::closeDatabase(QLatin1String(kServerConnection));
    error = failure.message();
    return false;
  }
  return true;
}

} // namespace

QSqlDatabase OpenInstalledSQLite(const QString& path, const QString& connection, bool allowVacuumInto) {
  // Frees the name first, in case an earlier use left a connection under it.
  platform::closeDatabase(connection);
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isFile()) {
    throw platform::DbError(QStringLiteral("Database file not found: %1").arg(path));
  }
  // The folder counts as well as the file, because SQLite creates its journal files beside the
  // database.
  const bool writable = file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
  QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
  // Neither mode creates a file: "rw" fails on a missing one, where SQLite's default would make an
  // empty database.
  uri.setQuery(writable ? QStringLiteral("mode=rw") : QStringLiteral("mode=ro"));
  // Full encoding keeps a '?' or '#' in the path from being read as the start of the query or
  // fragment; '?' becomes "%3F".
  db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
  db.setConnectOptions(
      writable ? QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000")
               : QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
  const auto refuse = [&](const QString& why) {
    // Lets go of this handle before the connection is closed by name. The lambda always throws, so
    // the code after a call to it is not reached.
    db = QSqlDatabase();
    platform::closeDatabase(connection);
    throw platform::DbError(QStringLiteral("The database %1 cannot be read. %2").arg(path, why));
  };
  if (!db.open()) {
    refuse(db.lastError().text());
  }
  try {
    if (!allowVacuumInto) {
      platform::DbQuery(db).run(QStringLiteral("PRAGMA query_only = ON"));
    }
    // The engine reads a file's header only when it is first asked something.
    platform::DbQuery(db).run(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
  } catch (const platform::DbError& error) {
    refuse(error.message());
  }
  return db;
}

std::optional<InstalledDatabase> FindInstalledDatabase(const QString& alias) {
  InstalledDatabase found;
  // Asks for a Paradox folder before a platform alias, in the same order as CopyDatabase, so a
  // name known to both leads to the same database in both functions.
  if (const std::optional<QString> folder = readParadoxAliasFolder(alias)) {
    found.kind = InstalledDatabase::Kind::ParadoxFolder;
    // cleanPath() drops a trailing slash, so "/srv/qel/" gives the location "/srv/qel" and the
    // folder "/srv/qel/", with exactly one slash at its end.
    found.location = QDir::cleanPath(*folder);
    found.folder = found.location + u'/';
    return found;
  }
  const std::optional<platform::DbAlias> settings = platform::readAlias(alias);
  if (!settings) {
    return std::nullopt;
  }
  if (settings->engine == platform::DbEngine::SQLite) {
    found.kind = InstalledDatabase::Kind::SQLite;
    found.location = QFileInfo(settings->path).absoluteFilePath();
    found.folder = QFileInfo(settings->path).absolutePath() + u'/';
  } else {
    found.kind = InstalledDatabase::Kind::PostgreSQL;
    found.location =
        QStringLiteral("%1:%2/%3").arg(settings->host).arg(settings->port).arg(settings->database);
  }
  return found;
}

bool CopyDatabase(const QString& sourceAlias, const QString& newFolder, const QString& newAlias,
                  UpgradeLog& log, QString& error) {
  error.clear();
  if (const QString problem = platform::aliasNameProblem(newAlias); !problem.isEmpty()) {
    error = problem;
    return false;
  }
  // Compared without regard to case, so "QEL" is refused as a copy of "qel". A source that
  // findAliasName() does not know compares as an empty text.
  if (platform::findAliasName(sourceAlias).value_or(QString()).compare(newAlias, Qt::CaseInsensitive) == 0) {
    error = QStringLiteral("The new alias would be the installed one (%1).").arg(sourceAlias);
    return false;
  }
  if (const std::optional<QString> folder = readParadoxAliasFolder(sourceAlias)) {
    // Checked here, before copyParadox() makes or removes anything in the new folder.
    if (samePlace(*folder, newFolder)) {
      error = QStringLiteral("The new database folder would be the installed one (%1).").arg(*folder);
      return false;
    }
    return copyParadox(*folder, newFolder, newAlias, log, error);
  }
  const std::optional<platform::DbAlias> source = platform::readAlias(sourceAlias);
  if (!source) {
    error = QStringLiteral("No alias %1 in %2.").arg(sourceAlias, platform::aliasFilePath());
    return false;
  }
  if (source->engine == platform::DbEngine::SQLite) {
    return copySQLite(*source, newFolder, newAlias, log, error);
  }
  return copyPostgreSQL(*source, newAlias, log, error);
}
