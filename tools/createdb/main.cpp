// qeldb-createdb: makes a new database of the current schema, fills the
// machine catalogue and registers the alias in "QelDBAliases.ini". Every
// failure ends with a message and exit code 1 (2 for bad arguments), and
// leaves behind nothing that the run made.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <optional>

#include "core/config/registryprefs.h"
#include "core/data/schema.h"
#include "platform/db.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

// Hands the exit code back so that main() can report and leave in one statement. Messages go to
// stderr, which keeps stdout for the result.
int fail(const QString& message, int code = 1) {
  QTextStream(stderr) << "qeldb-createdb: " << message << Qt::endl;
  return code;
}

// For requests the caller can correct on the command line, including an alias name that is already
// taken.
int refuse(const QString& message) { return fail(message, 2); }

// The machine registry file's lock, held from a read of it to the write that depends on it.
class MachineRegistryLock {
public:
  // The try block around the initialiser catches a failure to take the lock, which a try inside
  // the body could not. It is turned into RegistryError so that callers handle one type for both
  // locking and registry access.
  MachineRegistryLock() try : lock_(platform::Registry::fileName(platform::RegistryScope::Machine)) {
  } catch (const platform::FileLockError& error) {
    throw platform::RegistryError(error.message());
  }

private:
  // Released by its destructor, so the lock lasts exactly as long as the object's scope, also when
  // an exception leaves it.
  platform::FileLock lock_;
};

// Makes the alias the one the program opens; RegistryError when it cannot.
// Returns the value it replaced, so that a failed creation can put it back.
std::optional<QString> setPreferredAlias(const QString& name) {
  // Declared before the registry object, so the lock is held before the file is read and, as
  // locals are destroyed in reverse order, released only after the registry object is gone.
  const MachineRegistryLock lock;
  platform::Registry registry(platform::RegistryScope::Machine);
  if (!registry.openKey(DatabaseRegistryKey, true)) {
    throw platform::RegistryError(QStringLiteral("the key cannot be opened for writing"));
  }
  const QString valueName = QStringLiteral("OptionalAlias");
  // Stays empty when the value did not exist, which differs from a value with empty text: the
  // first is undone by deleting, the second by writing it back.
  std::optional<QString> previous;
  if (registry.valueExists(valueName)) {
    previous = registry.readString(valueName);
  }
  registry.writeString(valueName, name);
  return previous;
}

// Puts back what setPreferredAlias replaced, unless another program has chosen another alias since.
void restorePreferredAlias(const QString& name, const std::optional<QString>& previous) {
  // Runs while another failure is being handled, so a registry error is only printed and the
  // original message and exit code still reach the caller.
  try {
    const MachineRegistryLock lock;
    platform::Registry registry(platform::RegistryScope::Machine);
    // The value is touched only while it still holds this run's name. If this run wrote QelDB and
    // another program has since chosen Gym, Gym stays.
    if (registry.openKey(DatabaseRegistryKey, false) &&
        registry.readString(QStringLiteral("OptionalAlias")) == name) {
      if (previous) {
        registry.writeString(QStringLiteral("OptionalAlias"), *previous);
      } else {
        registry.deleteValue(QStringLiteral("OptionalAlias"));
      }
    }
  } catch (const platform::RegistryError& error) {
    QTextStream(stderr) << "qeldb-createdb: the preferred alias could not be put back: " << error.message()
                        << Qt::endl;
  }
}

} // namespace

// Goes from the cheap checks to the costly work: options, the --if-none shortcut, the alias name,
// the choice of engine, and only then the creation. The returns before that step leave nothing to
// undo.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qeldb-createdb"));
  // Building the schema and its summaries is no desk's call: the alias's ResponseTimeout does not bound it.
  platform::setMinimumResponseTimeout(3600);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral(
          "Creates an empty database of schema %1 with the machine catalogue and registers its alias.")
          .arg(QLatin1String(Schema::kVersion)));
  parser.addHelpOption();
  const QCommandLineOption aliasOption(QStringLiteral("alias"), QStringLiteral("Alias name (default QelDB)."),
                                       QStringLiteral("name"), QStringLiteral("QelDB"));
  const QCommandLineOption sqliteOption(
      QStringLiteral("sqlite"),
      QStringLiteral("SQLite database file (default: qeldb.sqlite in the data folder)."),
      QStringLiteral("file"));
  const QCommandLineOption hostOption(QStringLiteral("pg-host"), QStringLiteral("PostgreSQL server."),
                                      QStringLiteral("host"));
  const QCommandLineOption portOption(QStringLiteral("pg-port"),
                                      QStringLiteral("PostgreSQL port (default 5432)."),
                                      QStringLiteral("port"), QStringLiteral("5432"));
  const QCommandLineOption databaseOption(QStringLiteral("pg-database"),
                                          QStringLiteral("PostgreSQL database (it must exist and be empty)."),
                                          QStringLiteral("name"));
  const QCommandLineOption userOption(
      QStringLiteral("pg-user"),
      QStringLiteral("PostgreSQL login for the creation (password from PGPASSWORD)."),
      QStringLiteral("user"));
  // The default folder is a macro that must be defined as a string literal when the tool is built.
  const QCommandLineOption catalogueOption(
      QStringLiteral("catalogue"), QStringLiteral("Folder of machines.ini and the machine pictures."),
      QStringLiteral("folder"), QStringLiteral(QELDB_MACHINE_CATALOGUE_DIR));
  const QCommandLineOption preferredOption(
      QStringLiteral("set-preferred"),
      QStringLiteral("Also make the alias the one the program opens (registry value OptionalAlias)."));
  const QCommandLineOption replaceOption(
      QStringLiteral("replace"),
      QStringLiteral("Replace an alias of the same name (in any letter case) instead of refusing."));
  const QCommandLineOption ifNoneOption(
      QStringLiteral("if-none"),
      QStringLiteral("Do nothing when the program already has a preferred alias (for the run command)."));
  parser.addOptions({aliasOption, sqliteOption, hostOption, portOption, databaseOption, userOption,
                     catalogueOption, preferredOption, replaceOption, ifNoneOption});
  // process() ends the program by itself for --help and for unknown options, so the code below
  // sees only options declared above.
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) {
    return refuse(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  }

  // Comes before the alias checks so that a repeated start succeeds: the second run finds a
  // preferred alias and returns 0, where the check further down would refuse the existing name
  // with 2. A missing key or an empty value counts as having none.
  if (parser.isSet(ifNoneOption)) {
    try {
      platform::Registry registry(platform::RegistryScope::Machine);
      if (registry.openKeyReadOnly(DatabaseRegistryKey) &&
          registry.valueExists(QStringLiteral("OptionalAlias")) &&
          !registry.readString(QStringLiteral("OptionalAlias")).isEmpty()) {
        QTextStream(stdout) << "The program already opens alias "
                            << registry.readString(QStringLiteral("OptionalAlias")) << "; nothing created."
                            << Qt::endl;
        return 0;
      }
    } catch (const platform::RegistryError& error) {
      return fail(QStringLiteral("cannot read the machine registry file %1: %2")
                      .arg(platform::Registry::fileName(platform::RegistryScope::Machine),
                           QString::fromUtf8(error.what())));
    }
  }

  platform::DbAlias alias;
  alias.name = parser.value(aliasOption);
  // An empty text means the name is acceptable; anything else is the reason, ready to be shown.
  if (const QString problem = platform::aliasNameProblem(alias.name); !problem.isEmpty()) {
    return refuse(problem);
  }
  try {
    // The search ignores letter case and returns the registered spelling. With QelDB registered,
    // --alias qeldb is refused, and with --replace it goes on under the name QelDB.
    if (const auto existing = platform::findAliasName(alias.name); existing && !parser.isSet(replaceOption)) {
      return refuse(QStringLiteral("the alias '%1' exists already in %2; give --replace to replace it.")
                        .arg(*existing, platform::aliasFilePath()));
    } else if (existing) {
      alias.name = *existing; // replaced in place, not added beside in another letter case
    }
  } catch (const std::exception& error) {
    return fail(
        QStringLiteral("cannot read %1: %2").arg(platform::aliasFilePath(), QString::fromUtf8(error.what())));
  }
  QString user;
  // Either of the two options chooses PostgreSQL, and the check below then requires both. Without
  // them the database is an SQLite file.
  if (parser.isSet(hostOption) || parser.isSet(databaseOption)) {
    if (parser.isSet(sqliteOption)) {
      return refuse(QStringLiteral("give either --sqlite or the PostgreSQL options."));
    }
    bool portOk = false;
    alias.engine = platform::DbEngine::PostgreSQL;
    alias.host = parser.value(hostOption);
    // For text that is no number, such as "54x", toInt() clears portOk and gives 0. The range
    // check then limits real numbers to 1 through 65535.
    alias.port = parser.value(portOption).toInt(&portOk);
    alias.database = parser.value(databaseOption);
    if (alias.host.isEmpty() || alias.database.isEmpty() || !portOk || alias.port <= 0 ||
        alias.port > 65535) {
      return refuse(QStringLiteral("PostgreSQL needs --pg-host, --pg-database and a valid --pg-port."));
    }
    user = parser.value(userOption);
  } else {
    alias.engine = platform::DbEngine::SQLite;
    // A relative path is resolved against the current folder now, because the stored alias will be
    // read by programs started from elsewhere.
    alias.path = parser.isSet(sqliteOption) ? QDir::current().absoluteFilePath(parser.value(sqliteOption))
                                            : platform::Paths::dataDir() + QStringLiteral("/qeldb.sqlite");
  }

  // The preferred alias is written last before the database is committed, so
  // a failure there undoes the database and the alias as well.
  bool preferredWritten = false;
  // An empty value here can also mean that no preferred alias existed before, so it cannot tell
  // whether anything was written; preferredWritten records that separately.
  std::optional<QString> previousPreferred;
  // Passed to CreateDatabase as a callback so that it runs inside the creation and can still make
  // it fail. Without --set-preferred it does nothing.
  const auto registerPreferred = [&] {
    if (!parser.isSet(preferredOption)) {
      return;
    }
    try {
      previousPreferred = setPreferredAlias(alias.name);
      // Set only after the write has returned, so a failure in setPreferredAlias leads to no
      // attempt at putting a value back.
      preferredWritten = true;
    } catch (const platform::RegistryError& error) {
      // Rethrown as a database error that names the registry file, so the user sees which file
      // could not be written.
      throw platform::DbError(
          QStringLiteral("cannot write the machine registry file %1: %2")
              .arg(platform::Registry::fileName(platform::RegistryScope::Machine), error.message()));
    }
  };
  try {
    // The password is taken from the client library's environment, never from the command line.
    Schema::CreateDatabase(alias, user, QString(), parser.value(catalogueOption), registerPreferred,
                           parser.isSet(replaceOption) ? Schema::AliasReplacement::Replace
                                                       : Schema::AliasReplacement::Refuse);
  } catch (const std::exception& error) {
    // The creation can still fail after the callback has succeeded, for example at the commit. The
    // registry value is this function's own change, so it has to be put back here.
    if (preferredWritten) {
      restorePreferredAlias(alias.name, previousPreferred);
    }
    return fail(QString::fromUtf8(error.what()));
  }
  // Names the file for SQLite and the database for PostgreSQL, since the alias has a path only in
  // the first case.
  QTextStream(stdout) << "Created "
                      << (alias.engine == platform::DbEngine::SQLite ? alias.path : alias.database)
                      << " as alias " << alias.name << " in " << platform::aliasFilePath() << Qt::endl;
  return 0;
}
