/*
 * Prepares a database for upgrade tests: it records the shape of the current schema, drops the
 * tables and then runs the script of an old schema. SetUp must come first, as loadOldSchema needs
 * the emptied database; the small catalogue it writes is what the upgrade reads its machines from.
 */
#include "upgrade_fixture.h"

#include "platform/inifile.h"

namespace updatertest {

QStringList FixtureStatements(const QString& file, platform::DbEngine engine) {
  QFile script(QStringLiteral(QELDB_SOURCE_DIR "/tests/updater/fixtures/") + file);
  if (!script.open(QIODevice::ReadOnly)) {
    // This does not stop the test, which goes on with no statements.
    ADD_FAILURE() << "cannot read the fixture " << file.toStdString();
    return {};
  }
  const bool pg = engine == platform::DbEngine::PostgreSQL;
  QString text = QString::fromUtf8(script.readAll());
  text.replace(QStringLiteral("${DATETIME}"),
               pg ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("TIMESTAMP"));
  text.replace(QStringLiteral("${BLOB}"), pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
  QStringList statements;
  QString current;
  for (const QString& line : text.split(u'\n')) {
    // Only whole comment lines are skipped. A comment behind code would stay in and, as lines are
    // joined by blanks, swallow the rest of its statement.
    if (line.trimmed().startsWith(QLatin1String("--")) || line.trimmed().isEmpty()) {
      continue;
    }
    current += line + u' ';
    if (line.trimmed().endsWith(u';')) {
      // The closing semicolon is cut off. Text after the last one is never returned.
      statements << current.trimmed().chopped(1);
      current.clear();
    }
  }
  return statements;
}

QString WriteSmallCatalogue() {
  const QString folder = testsupport::folders().scratch + QStringLiteral("/catalogue");
  QDir().mkpath(folder);
  platform::IniFile ini(folder + QStringLiteral("/machines.ini"));
  ini.writeString(QStringLiteral("Leg Press"), QStringLiteral("ID"), QStringLiteral("1"));
  ini.writeString(QStringLiteral("Leg Press"), QStringLiteral("Model"), QStringLiteral("LP-300"));
  ini.writeString(QStringLiteral("Leg Press"), QStringLiteral("ExerciseType"), QStringLiteral("Q"));
  ini.writeString(QStringLiteral("Leg Press"), QStringLiteral("IsInGym"), QStringLiteral("1"));
  ini.writeString(QStringLiteral("Bike"), QStringLiteral("ID"), QStringLiteral("2"));
  ini.writeString(QStringLiteral("Bike"), QStringLiteral("Model"), QStringLiteral("B-1"));
  ini.writeString(QStringLiteral("Bike"), QStringLiteral("ExerciseType"), QStringLiteral("M"));
  ini.writeString(QStringLiteral("Bike"), QStringLiteral("IsInGym"), QStringLiteral("0"));
  return folder;
}

void UpgradeFixture::SetUp() {
  DbFixture::SetUp();
  // A skip or fatal failure in the base SetUp merely returns from it, so it has to be checked
  // before the database is used.
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  // Must come before the drops, while the current schema still exists.
  expected = DescribeSchema(db());
  Schema::DropMachineUsage(db());
  QStringList tables = Schema::TableNames();
  for (const QString& table : tables) {
    exec(QStringLiteral("DROP TABLE %1").arg(table));
  }
  catalogue = WriteSmallCatalogue();
}

void UpgradeFixture::loadOldSchema(const QString& file) {
  for (const QString& statement : FixtureStatements(file, engine())) {
    exec(statement);
  }
}

} // namespace updatertest
