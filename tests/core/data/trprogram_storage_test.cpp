// Training programs in TrProgs and CurTrPrs and their exercises in ExercSS and ExercSM, on both engines.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "core/data/dmform.h"
#include "core/data/trprogramdata.h"
#include "support/db_fixture.h"

namespace {

using platform::EncodeDate;

const QString kPerson = QStringLiteral("KARHUOLA");

// Set k gets the load 250 + 10k, 8 + k repetitions and a target heart rate of 120 + k, so a set or
// column stored in the wrong place shows up. The loop writes straight into the array, so `sets`
// must not exceed Training_Exercise::MaxSets.
std::unique_ptr<Qel_Training_Exercise> strength(const QString& name, int machine, int index, int sets) {
  auto exercise = std::make_unique<Qel_Training_Exercise>();
  exercise->name = name;
  exercise->machineID = static_cast<qint16>(machine);
  exercise->index = static_cast<qint16>(index);
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->active = 1;
  exercise->timeBetweenSets = 45;
  for (int k = 0; k < sets; ++k) {
    // Loads above 255 show that both bytes of each value are kept.
    exercise->sets[static_cast<size_t>(k)] = {static_cast<qint16>(250 + 10 * k), static_cast<qint16>(8 + k),
                                              static_cast<qint16>(120 + k)};
  }
  return exercise;
}

// The four values of a set are single bytes and start far apart, at 10, 60, 2 and 200, so a mix-up
// between them is noticed. Those from 200 upwards would come back negative if they were read as
// signed bytes. As with strength(), `sets` must stay within MaxSets.
std::unique_ptr<Monark_Training_Exercise> bike(const QString& name, int machine, int index, int sets) {
  auto exercise = std::make_unique<Monark_Training_Exercise>();
  exercise->name = name;
  exercise->machineID = static_cast<qint16>(machine);
  exercise->index = static_cast<qint16>(index);
  exercise->numberOfSets = static_cast<qint16>(sets);
  exercise->active = 1;
  for (int k = 0; k < sets; ++k) {
    exercise->sets[static_cast<size_t>(k)] = {
        static_cast<std::uint8_t>(10 + k), static_cast<std::uint8_t>(60 + k),
        static_cast<std::uint8_t>(2 + k), static_cast<std::uint8_t>(200 + k)};
  }
  return exercise;
}

// Takes over the exercises and keeps their order; arguments left out are null and are skipped. The
// loop runs over pointers to the parameters because a braced list of unique_ptr values would have
// to copy them.
TrExerciseList listOf(std::unique_ptr<Training_Exercise> a, std::unique_ptr<Training_Exercise> b = nullptr,
                      std::unique_ptr<Training_Exercise> c = nullptr) {
  TrExerciseList list;
  for (auto* e : {&a, &b, &c}) {
    if (*e) {
      list.push_back(std::move(*e));
    }
  }
  return list;
}

class TrProgramStorageTest : public testsupport::DbFixture {
protected:
  // Saves a new program for kPerson and returns the data as the save left it, with the ID and the
  // LastUpdated date filled in. Later calls need that ID.
  TrProgramData newProgram(const QString& name, platform::TDateTime updateTo = 0, int loadStep = 0) {
    TrProgramData data;
    data.Name = name;
    data.UpdateTo = updateTo;
    data.QelLoadUpdate = loadStep;
    data.Comments = QStringLiteral("three times a week");
    // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(dm().SaveTrProgram(kPerson, data, true));
    return data;
  }

  std::vector<TrProgramData> programs() {
    std::vector<TrProgramData> rows;
    dm().LoadTrProgramRows(kPerson, rows);
    return rows;
  }

  // Both loads add to the same list, strength exercises first. The tests rely on this when they
  // take loaded[0] as the strength exercise and loaded[1] as the bike.
  TrExerciseList loadAll(int programID) {
    TrExerciseList exercises;
    dm().LoadQelExercises(programID, exercises);
    dm().LoadMonarkExercises(programID, exercises);
    return exercises;
  }

  QString currentName() {
    QString name;
    return dm().GetCurrentTrProgramName(kPerson, name) ? name : QStringLiteral("<none>");
  }

  int count(const QString& sqlCount) { return scalar(sqlCount).toInt(); }

  // Makes every delete from `table` fail, as a lost connection or a locked table would.
  void refuseDeletesFrom(const QString& table) {
    // PostgreSQL needs a function for the trigger to call, while SQLite takes the action in the
    // trigger itself. On both engines the trigger fires per row, so the table must hold a row that
    // the delete would remove, or nothing is refused. The names are fixed, so allowDeletesFrom()
    // has to run before another table can be set up this way.
    if (isPostgres()) {
      exec(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                          "'delete refused'; END $$ LANGUAGE plpgsql"));
      exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                          "refuse_delete()")
               .arg(table));
    } else {
      exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, "
                          "'delete refused'); END")
               .arg(table));
    }
  }

  void allowDeletesFrom(const QString& table) {
    if (isPostgres()) {
      // The trigger goes first, because PostgreSQL does not drop a function that a trigger still
      // depends on.
      exec(QStringLiteral("DROP TRIGGER refuse_delete ON %1").arg(table));
      exec(QStringLiteral("DROP FUNCTION refuse_delete()"));
    } else {
      exec(QStringLiteral("DROP TRIGGER refuse_delete"));
    }
  }
};

TEST_P(TrProgramStorageTest, ZeroUpdateDateAndLoadStepAreStoredAsNullAndReadBackAsZero) {
  // The clock is fixed at half past six in the evening, yet LastUpdated is expected to be the
  // plain date, so the time of day must be dropped.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 4, 2), QTime(18, 30)));
  const TrProgramData saved = newProgram(QStringLiteral("Basic"));
  EXPECT_GT(saved.ID, 0);
  EXPECT_EQ(saved.LastUpdated, EncodeDate(2026, 4, 2));
  // Looks at the columns directly, since the loaded rows alone could not tell a stored 0 from
  // NULL: both would read back as 0.
  EXPECT_EQ(
      count(QStringLiteral("SELECT COUNT(*) FROM TrProgs WHERE UpdateTo IS NULL AND QelLoadUpdate IS NULL")),
      1);

  const auto rows = programs();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ID, saved.ID);
  EXPECT_EQ(rows[0].Name, QStringLiteral("Basic"));
  EXPECT_EQ(rows[0].UpdateTo, 0);
  EXPECT_EQ(rows[0].QelLoadUpdate, 0);
  EXPECT_EQ(rows[0].LastUpdated, EncodeDate(2026, 4, 2));
  EXPECT_EQ(rows[0].Comments, QStringLiteral("three times a week"));
}

TEST_P(TrProgramStorageTest, UpdateKeepsTheKeyAndStampsTodayAndStoresValues) {
  TrProgramData data;
  {
    // This clock ends with the block, so the second save sees only the later one. The stamp moves
    // from 10 January to 28 February, again without the time, although it is one minute to
    // midnight.
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 1, 10), QTime(8, 0)));
    data = newProgram(QStringLiteral("Basic"));
  }
  platform::ScopedFixedClock later(QDateTime(QDate(2026, 2, 28), QTime(23, 59)));
  const int id = data.ID;
  data.Name = QStringLiteral("Advanced");
  data.UpdateTo = EncodeDate(2026, 5, 1);
  data.QelLoadUpdate = 5;
  ASSERT_TRUE(dm().SaveTrProgram(kPerson, data, false));
  // An update must not draw a new key. The single row found below, with the same ID, confirms that
  // nothing was inserted.
  EXPECT_EQ(data.ID, id);

  const auto rows = programs();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ID, id);
  EXPECT_EQ(rows[0].Name, QStringLiteral("Advanced"));
  EXPECT_EQ(rows[0].UpdateTo, EncodeDate(2026, 5, 1));
  EXPECT_EQ(rows[0].QelLoadUpdate, 5);
  EXPECT_EQ(rows[0].LastUpdated, EncodeDate(2026, 2, 28));
}

TEST_P(TrProgramStorageTest, CurrentProgramIsSetThenSwitched) {
  newProgram(QStringLiteral("Basic"));
  newProgram(QStringLiteral("Summer"));
  // Saving programs does not make one of them current; that takes a call of SetCurrentTrProgram.
  EXPECT_EQ(currentName(), QStringLiteral("<none>"));

  dm().SetCurrentTrProgram(kPerson, QStringLiteral("Basic"));
  EXPECT_EQ(currentName(), QStringLiteral("Basic"));
  dm().SetCurrentTrProgram(kPerson, QStringLiteral("Summer"));
  EXPECT_EQ(currentName(), QStringLiteral("Summer"));
  // Choosing the program that is already current must work too and leave things as they are.
  dm().SetCurrentTrProgram(kPerson, QStringLiteral("Summer"));
  EXPECT_EQ(currentName(), QStringLiteral("Summer"));
  // After three calls there is still one row, so a switch replaces the person's row and does not
  // add another.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CurTrPrs")), 1);
}

TEST_P(TrProgramStorageTest, AfterTheCurrentProgramIsDeletedAnotherBecomesCurrent) {
  const TrProgramData basic = newProgram(QStringLiteral("Basic"));
  newProgram(QStringLiteral("Summer"));
  dm().SetCurrentTrProgram(kPerson, QStringLiteral("Basic"));
  ASSERT_TRUE(dm().DeleteTrProgram(basic.ID));
  // With its program gone, the person has no current program, and the remaining one does not move
  // up by itself.
  EXPECT_EQ(currentName(), QStringLiteral("<none>"));

  EXPECT_TRUE(dm().SetCurrentTrProgram(kPerson, QStringLiteral("Summer")));
  EXPECT_EQ(currentName(), QStringLiteral("Summer"));
  // One row is expected whatever the deletion left in CurTrPrs: a leftover row has to be replaced,
  // and a missing one inserted.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CurTrPrs")), 1);
}

struct UnknownProgramCase {
  const char* name;
  QString current; // empty: the person has no current program
  QString requested;
};

TEST_P(TrProgramStorageTest, UnknownProgramIsNotMadeCurrentAndTheCurrentOneStays) {
  newProgram(QStringLiteral("Basic"));
  TrProgramData othersProgram;
  othersProgram.Name = QStringLiteral("Theirs");
  // The program "Theirs" exists, but under another person. A lookup by name alone would find it,
  // so the search has to be limited to the person asked about.
  ASSERT_TRUE(dm().SaveTrProgram(QStringLiteral("TOINENXX"), othersProgram, true));
  const UnknownProgramCase cases[] = {
      {"no_such_name_while_one_is_current", QStringLiteral("Basic"), QStringLiteral("Nope")},
      {"no_such_name_while_none_is_current", QString(), QStringLiteral("Nope")},
      {"program_of_another_person", QStringLiteral("Basic"), QStringLiteral("Theirs")},
  };
  for (const UnknownProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a current program, so the choice made in the case before cannot
    // pass for this one.
    exec(QStringLiteral("DELETE FROM CurTrPrs"));
    if (!c.current.isEmpty()) {
      ASSERT_TRUE(dm().SetCurrentTrProgram(kPerson, c.current));
    }
    EXPECT_FALSE(dm().SetCurrentTrProgram(kPerson, c.requested));
    EXPECT_EQ(currentName(), c.current.isEmpty() ? QStringLiteral("<none>") : c.current);
    // A row without a program would mean that the failed lookup had been written as NULL in place
    // of being refused.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CurTrPrs WHERE TrProgramID IS NULL")), 0);
  }
}

TEST_P(TrProgramStorageTest, ExercisesOfBothKindsRoundTrip) {
  const TrProgramData data = newProgram(QStringLiteral("Basic"));
  // An exercise that is not active is left out by the save, so two of the three come back.
  auto inactive = strength(QStringLiteral("Not used"), 9, 2, 1);
  inactive->active = 0;
  ASSERT_TRUE(dm().SaveProgramExercises(data.ID,
                                        listOf(strength(QStringLiteral("Leg press"), 3, 0, 4),
                                               bike(QStringLiteral("Bike"), 12, 1, 3), std::move(inactive))));

  const TrExerciseList loaded = loadAll(data.ID);
  ASSERT_EQ(loaded.size(), 2u);
  // The cast gives null when the exercise is of the other kind, so the ASSERT_NE checks below
  // prove the type before the fields are read.
  const auto* legPress = dynamic_cast<const Qel_Training_Exercise*>(loaded[0].get());
  const auto* cycling = dynamic_cast<const Monark_Training_Exercise*>(loaded[1].get());
  ASSERT_NE(legPress, nullptr);
  ASSERT_NE(cycling, nullptr);

  // Built afresh, because the exercise that was saved has been moved into the list and is gone
  // with it.
  const auto expectedStrength = strength(QStringLiteral("Leg press"), 3, 0, 4);
  EXPECT_EQ(legPress->name, expectedStrength->name);
  EXPECT_EQ(legPress->machineID, 3);
  EXPECT_EQ(legPress->index, 0);
  EXPECT_EQ(legPress->numberOfSets, 4);
  EXPECT_EQ(legPress->timeBetweenSets, 45);
  EXPECT_TRUE(legPress->active);
  EXPECT_EQ(legPress->sets, expectedStrength->sets);

  const auto expectedBike = bike(QStringLiteral("Bike"), 12, 1, 3);
  EXPECT_EQ(cycling->name, expectedBike->name);
  EXPECT_EQ(cycling->machineID, 12);
  EXPECT_EQ(cycling->index, 1);
  EXPECT_EQ(cycling->numberOfSets, 3);
  EXPECT_EQ(cycling->sets, expectedBike->sets);
}

struct BlobSizeCase {
  const char* name;
  int sets;
};

TEST_P(TrProgramStorageTest, BlobsHoldOneEntryPerSetLittleEndian) {
  // The ends of the allowed range, none and 15 sets, with one count in between.
  const BlobSizeCase cases[] = {{"no_sets", 0}, {"three_sets", 3}, {"fifteen_sets", 15}};
  for (const BlobSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TrProgramData data = newProgram(QString::fromLatin1(c.name));
    ASSERT_TRUE(dm().SaveQelExercise(data.ID, *strength(QStringLiteral("Row"), 4, 0, c.sets)));
    ASSERT_TRUE(dm().SaveMonarkExercise(data.ID, *bike(QStringLiteral("Bike"), 12, 1, c.sets)));
    const QVariantMap id{{QStringLiteral("ID"), data.ID}};
    for (const char* column : {"Loads", "TargetHRs", "Repetitions"}) {
      SCOPED_TRACE(column);
      const QVariant blob = scalar(
          QStringLiteral("SELECT %1 FROM ExercSS WHERE TrProgramID = :ID").arg(QLatin1String(column)), id);
      // With no sets the BLOB must be empty but not NULL; the size alone would not show the
      // difference.
      EXPECT_FALSE(blob.isNull());
      // Strength values take two bytes per set, so 15 sets fill 30 bytes. The bike columns below
      // take one byte per set.
      EXPECT_EQ(blob.toByteArray().size(), 2 * c.sets);
    }
    for (const char* column : {"Resistances", "Speeds", "Times", "TargetHRs"}) {
      SCOPED_TRACE(column);
      const QVariant blob = scalar(
          QStringLiteral("SELECT %1 FROM ExercSM WHERE TrProgramID = :ID").arg(QLatin1String(column)), id);
      EXPECT_FALSE(blob.isNull());
      EXPECT_EQ(blob.toByteArray().size(), c.sets);
    }
    if (c.sets > 0) {
      // Set 0 loads 250 kg (0x00FA), set 1 260 kg (0x0104), low byte first.
      const QByteArray loads =
          scalar(QStringLiteral("SELECT Loads FROM ExercSS WHERE TrProgramID = :ID"), id).toByteArray();
      // The length is passed because the literal contains a zero byte, where a plain C string
      // would end.
      EXPECT_EQ(loads.left(4), QByteArray("\xFA\x00\x04\x01", 4));
      // The stored pedalling rate of set k is byte 1 of set k.
      const QByteArray speeds =
          scalar(QStringLiteral("SELECT Speeds FROM ExercSM WHERE TrProgramID = :ID"), id).toByteArray();
      EXPECT_EQ(static_cast<std::uint8_t>(speeds.at(0)), 60);
    }
    const TrExerciseList loaded = loadAll(data.ID);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->numberOfSets, c.sets);
    EXPECT_EQ(loaded[1]->numberOfSets, c.sets);
  }
}

struct StoredSetCountCase {
  const char* name;
  int storedCount;
  int blobEntries;
  int expectedStrengthSets; // a short strength BLOB keeps the count; the missing sets read 0
  int expectedBikeSets;     // a bike row is held to what its BLOBs hold
};

TEST_P(TrProgramStorageTest, ReadersHoldTheSetCountTo15AndToWhatTheBlobsHold) {
  // In count_above_blob the rows announce six sets but hold two. The strength exercise keeps six,
  // with sets 2 to 5 reading 0, while the bike goes down to two. A count of -3 gives no sets at
  // all, although four entries are stored.
  const StoredSetCountCase cases[] = {
      {"count_above_15", 40, 40, 15, 15},     {"count_above_blob", 6, 2, 6, 2},
      {"count_with_empty_blobs", 3, 0, 3, 0}, {"negative_count", -3, 4, 0, 0},
      {"count_within_both", 5, 5, 5, 5},
  };
  int programID = 100;
  for (const StoredSetCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The exercise rows are inserted with a program ID that has no row in TrProgs, because the
    // loaders go by the ID alone.
    ++programID;
    QByteArray twoBytes;
    QByteArray oneByte;
    for (int k = 0; k < c.blobEntries; ++k) {
      // Entry k holds k + 1, never 0, so a set that was read can be told from one that was not.
      // The low byte comes first, followed by a zero high byte.
      twoBytes.append(static_cast<char>(k + 1)).append('\0');
      oneByte.append(static_cast<char>(k + 1));
    }
    exec(QStringLiteral(
             "INSERT INTO ExercSS (TrProgramID, OrderIndex, ExerciseName, MachineID, NOfSets, TimeBSets, "
             "Loads, TargetHRs, Repetitions) VALUES (:ID, 0, 'Row', 4, :N, 30, :B, :B2, :B3)"),
         {{QStringLiteral("ID"), programID},
          {QStringLiteral("N"), c.storedCount},
          {QStringLiteral("B"), twoBytes},
          {QStringLiteral("B2"), twoBytes},
          {QStringLiteral("B3"), twoBytes}});
    exec(QStringLiteral(
             "INSERT INTO ExercSM (TrProgramID, OrderIndex, ExerciseName, MachineID, NOfSets, "
             "Resistances, Speeds, Times, TargetHRs) VALUES (:ID, 1, 'Bike', 12, :N, :B, :B2, :B3, :B4)"),
         {{QStringLiteral("ID"), programID},
          {QStringLiteral("N"), c.storedCount},
          {QStringLiteral("B"), oneByte},
          {QStringLiteral("B2"), oneByte},
          {QStringLiteral("B3"), oneByte},
          {QStringLiteral("B4"), oneByte}});
    const TrExerciseList loaded = loadAll(programID);
    ASSERT_EQ(loaded.size(), 2u);
    // A cast to a reference throws when the type is wrong, so no null check is needed here.
    const auto& row = dynamic_cast<const Qel_Training_Exercise&>(*loaded[0]);
    const auto& cycling = dynamic_cast<const Monark_Training_Exercise&>(*loaded[1]);
    EXPECT_EQ(row.numberOfSets, c.expectedStrengthSets);
    EXPECT_EQ(cycling.numberOfSets, c.expectedBikeSets);
    // Goes through all the places and not just the counted ones, so values left behind beyond the
    // set count are found as well.
    for (int k = 0; k < Training_Exercise::MaxSets; ++k) {
      // A strength set has a value only if it lies within both the count and the BLOB. With a
      // count of 6 and 2 entries, set 1 reads 2 and set 3 reads 0. For the bike the expected count
      // already includes the BLOB limit.
      const bool strengthHeld = k < c.expectedStrengthSets && k < c.blobEntries;
      const bool bikeHeld = k < c.expectedBikeSets;
      const QelSet& set = row.sets[static_cast<size_t>(k)];
      EXPECT_EQ(set.load, strengthHeld ? k + 1 : 0) << "set " << k;
      EXPECT_EQ(set.targetHeartRate, strengthHeld ? k + 1 : 0) << "set " << k;
      EXPECT_EQ(set.repetitions, strengthHeld ? k + 1 : 0) << "set " << k;
      EXPECT_EQ(cycling.sets[static_cast<size_t>(k)].resistance, bikeHeld ? k + 1 : 0) << "set " << k;
    }
  }
}

TEST_P(TrProgramStorageTest, FailureInTheMiddleOfASaveLeavesTheOldProgramAndExercises) {
  TrProgramData data = newProgram(QStringLiteral("Basic"));
  ASSERT_TRUE(dm().SaveProgramExercises(data.ID, listOf(strength(QStringLiteral("Leg press"), 3, 0, 4),
                                                        bike(QStringLiteral("Bike"), 12, 1, 3))));

  // The second bike has the index of the first: its insert breaks the key of ExercSM part way.
  TrProgramData changed = data;
  changed.Name = QStringLiteral("Renamed");
  EXPECT_THROW(dm().SaveTrProgramWithExercises(kPerson, changed, false,
                                               listOf(strength(QStringLiteral("Chest press"), 5, 0, 2),
                                                      bike(QStringLiteral("Bike A"), 12, 1, 1),
                                                      bike(QStringLiteral("Bike B"), 13, 1, 1))),
               platform::DbError);
  // The failed save must leave the caller's data alone, so the changed name is still there for
  // another try.
  EXPECT_EQ(changed.Name, QStringLiteral("Renamed"));
  EXPECT_EQ(changed.ID, data.ID);

  const auto rows = programs();
  ASSERT_EQ(rows.size(), 1u);
  // By the time the second bike fails, other parts of the save may have been written. The old name
  // and both old exercises can only be there if the whole save is one transaction that was rolled
  // back.
  EXPECT_EQ(rows[0].Name, QStringLiteral("Basic"));
  const TrExerciseList loaded = loadAll(data.ID);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->name, QStringLiteral("Leg press"));
  EXPECT_EQ(loaded[0]->numberOfSets, 4);
  EXPECT_EQ(loaded[1]->name, QStringLiteral("Bike"));

  // The database is usable afterwards: the same save without the clash goes through.
  ASSERT_TRUE(dm().SaveTrProgramWithExercises(kPerson, changed, false,
                                              listOf(strength(QStringLiteral("Chest press"), 5, 0, 2))));
  EXPECT_EQ(programs()[0].Name, QStringLiteral("Renamed"));
  // A successful save replaces the exercises: the two old ones are gone and the one from the list
  // remains.
  ASSERT_EQ(loadAll(data.ID).size(), 1u);
}

TEST_P(TrProgramStorageTest, NewProgramWithExercisesFailingLeavesNoRowAndNoKey) {
  TrProgramData data;
  data.Name = QStringLiteral("Fresh");
  EXPECT_THROW(dm().SaveTrProgramWithExercises(
                   kPerson, data, true,
                   listOf(bike(QStringLiteral("A"), 12, 1, 1), bike(QStringLiteral("B"), 13, 1, 1))),
               platform::DbError);
  // A key drawn during the failed save must not stay in the data, since no row with that key was
  // kept.
  EXPECT_EQ(data.ID, 0);
  EXPECT_TRUE(programs().empty());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExercSM")), 0);
}

TEST_P(TrProgramStorageTest, UpdateOfAProgramThatIsNotStoredIsAFailure) {
  TrProgramData data;
  // No program has this key. In SQL an update that matches no row is not an error, so the save has
  // to notice it by itself and throw.
  data.ID = 77;
  data.Name = QStringLiteral("Ghost");
  EXPECT_THROW(dm().SaveTrProgram(kPerson, data, false), platform::DbError);
  // The date stamp must not reach the caller's data when nothing was stored.
  EXPECT_EQ(data.LastUpdated, 0);
  EXPECT_TRUE(programs().empty());
}

TEST_P(TrProgramStorageTest, FailedKeyAllocationStoresNoProgram) {
  QSqlQuery drop(db());
  // SKeys holds the next key per table, so without it no key can be drawn for the new program. The
  // save has to stop there and not insert a row with the ID 0.
  ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE SKeys")));
  TrProgramData data;
  data.Name = QStringLiteral("Basic");
  EXPECT_THROW(dm().SaveTrProgram(kPerson, data, true), platform::DbError);
  EXPECT_EQ(data.ID, 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TrProgs")), 0);
}

TEST_P(TrProgramStorageTest, LoadingAProgramWithoutExercisesKeepsTheList) {
  TrExerciseList list = listOf(strength(QStringLiteral("Kept"), 3, 0, 1));
  // No rows are found for this ID, yet the result is true because the list already has an
  // exercise. With the empty list below the same load returns false, so the result here goes by
  // what the list holds afterwards.
  EXPECT_TRUE(dm().LoadQelExercises(999, list));
  EXPECT_TRUE(dm().LoadMonarkExercises(999, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->name, QStringLiteral("Kept"));
  TrExerciseList empty;
  EXPECT_FALSE(dm().LoadQelExercises(999, empty));
}

TEST_P(TrProgramStorageTest, DeletingAProgramAndItsExercises) {
  const TrProgramData kept = newProgram(QStringLiteral("Kept"));
  const TrProgramData gone = newProgram(QStringLiteral("Gone"));
  for (const TrProgramData& data : {kept, gone}) {
    dm().SaveProgramExercises(
        data.ID, listOf(strength(QStringLiteral("Row"), 4, 0, 1), bike(QStringLiteral("Bike"), 12, 1, 1)));
  }
  // Exercises and program are deleted by separate calls, first the exercises and then the program
  // row they belong to.
  EXPECT_TRUE(dm().DeleteProgramExercises(gone.ID));
  EXPECT_TRUE(dm().DeleteTrProgram(gone.ID));
  const auto rows = programs();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, QStringLiteral("Kept"));
  EXPECT_TRUE(loadAll(gone.ID).empty());
  EXPECT_EQ(loadAll(kept.ID).size(), 2u);
  // A delete that cannot be carried out is reported as false and not thrown, unlike the failing
  // saves above.
  EXPECT_FALSE(dm().DeleteRows(QStringLiteral("NoSuchTable"), 1, QStringLiteral("ID")));
  // A column name cannot be bound as a parameter the way a value can, so text that is more than a
  // name must be turned down. The read on the next line shows that the table is still there with
  // its row.
  EXPECT_FALSE(dm().DeleteRows(QStringLiteral("TrProgs"), 1, QStringLiteral("ID; DROP TABLE TrProgs")));
  EXPECT_EQ(programs().size(), 1u);
}

TEST_P(TrProgramStorageTest, RefusedExerciseDeleteIsReported) {
  // Each table is blocked in turn while the other one lets its rows go, so a delete that works on
  // one side must not hide the failure on the other.
  for (const char* table : {"ExercSS", "ExercSM"}) {
    SCOPED_TRACE(table);
    const TrProgramData data = newProgram(QString::fromLatin1(table));
    dm().SaveProgramExercises(
        data.ID, listOf(strength(QStringLiteral("Row"), 4, 0, 1), bike(QStringLiteral("Bike"), 12, 1, 1)));
    refuseDeletesFrom(QString::fromLatin1(table));

    EXPECT_FALSE(dm().DeleteProgramExercises(data.ID));

    // Frees the trigger name, and on PostgreSQL the function name too, for the next pass of the
    // loop.
    allowDeletesFrom(QString::fromLatin1(table));
  }
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(TrProgramStorageTest);

} // namespace
