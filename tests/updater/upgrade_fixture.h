#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "core/data/schema.h"
#include "support/db_fixture.h"
#include "support/test_env.h"
#include "updater/data_module.h"
#include "updater/schemashape.h"
#include "updater/upgradelog.h"

namespace updatertest {

// The SQL script of an old schema in tests/updater/fixtures, with the engine's
// spelling of its time stamp and binary types; statements end with ";" at a line's end.
QStringList FixtureStatements(const QString& file, platform::DbEngine engine);

// A catalogue folder of two machines (IDs 1 and 2) in the test's scratch folder.
QString WriteSmallCatalogue();

// An upgrade test: the fixture's fresh database of the current schema is
// described (what the upgrade must end with), emptied, and given an old schema.
class UpgradeFixture : public testsupport::DbFixture {
protected:
  void SetUp() override;

  void loadOldSchema(const QString& file);
  bool upgrade(const QString& version) {
    return module.UpgradeDatabase(QLatin1String(testsupport::kTestAlias), version, catalogue, log);
  }
  QString version() {
    QString found;
    EXPECT_TRUE(module.GetDatabaseVersion(QLatin1String(testsupport::kTestAlias), found));
    return found;
  }

  SchemaShape expected;
  TDModule module;
  UpgradeLog log;
  QString catalogue;
};

} // namespace updatertest
