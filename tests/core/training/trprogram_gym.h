#pragma once

// A small gym for the training-program tests: machines, defined exercises and
// one member, on a fresh database of either engine.

#include <gtest/gtest.h>

#include <QString>

#include "core/card/exercises.h"
#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "core/data/qeldb.h"
#include "core/training/trprogramstorage.h"
#include "support/db_fixture.h"
#include "support/test_env.h"

namespace trgym {

inline const QString kGroup = QStringLiteral("GYMGROUP");
inline const QString kPerson = QStringLiteral("LAHTINEN");

// Machines: 3 leg press, 7 chest press, 300 lat pull (strength) and 12 a bike.
inline void InstallGym() {
  MachineMap.clear();
  MachineMap[3] = {3, QStringLiteral("Leg Press"), QStringLiteral("LP-1"), 2, 'Q'};
  MachineMap[7] = {7, QStringLiteral("Chest Press"), QStringLiteral("CP-2"), 5, 'Q'};
  MachineMap[300] = {300, QStringLiteral("Lat Pull"), QStringLiteral("LT-3"), 1, 'Q'};
  MachineMap[12] = {12, QStringLiteral("Bike"), QStringLiteral("MB-9"), 0, 'M'};
  DefinedExercises = {{QStringLiteral("Leg Press"), 3, 0},
                      {QStringLiteral("Chest Press"), 7, 1},
                      {QStringLiteral("Bike"), 12, 2},
                      {QStringLiteral("Lat Pull"), 300, 3}};
}

inline void RemoveGym() { Settings::RestoreDefaults(); }

inline QELDB::PersonInfo Person() {
  QELDB::PersonInfo person;
  person.ID = kPerson;
  person.GroupID = kGroup;
  person.FirstName = QStringLiteral("Aino");
  person.LastName = QStringLiteral("Lahtinen");
  person.Sex = QStringLiteral("F");
  person.DateOfBirth = platform::EncodeDate(1970, 7, 1);
  person.Height = 168;
  person.Weight = 61500;
  return person;
}

// A storage test with the gym installed and the member in the database.
class GymFixture : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    if (IsSkipped())
      return;
    InstallGym();
    QELDB::GroupInfo group;
    group.ID = kGroup;
    group.Name = QStringLiteral("Mornings");
    dm().InsertGroup(group);
    dm().InsertPerson(Person());
  }

  void TearDown() override {
    RemoveGym();
    DbFixture::TearDown();
  }

  int rows(const QString& table) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
  }

  // Makes every `operation` ("INSERT" or "DELETE") on `table` fail, as a
  // full disk or a lost connection would.
  void Refuse(const QString& operation, const QString& table) {
    const QString name = QStringLiteral("refuse_%1").arg(operation.toLower());
    if (isPostgres()) {
      exec(QStringLiteral(
               "CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%2 refused'; END $$ "
               "LANGUAGE plpgsql")
               .arg(name, operation));
      exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
               .arg(name, operation, table));
    } else {
      exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%2 refused'); END")
               .arg(name, operation, table));
    }
  }

  // Takes back what Refuse did: `operation` on `table` works again.
  void Allow(const QString& operation, const QString& table) {
    const QString name = QStringLiteral("refuse_%1").arg(operation.toLower());
    if (isPostgres()) {
      exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
      exec(QStringLiteral("DROP FUNCTION %1()").arg(name));
    } else {
      exec(QStringLiteral("DROP TRIGGER %1").arg(name));
    }
  }
};

} // namespace trgym
