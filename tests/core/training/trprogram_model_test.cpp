// A training program against the database: the merge of its stored exercises
// with the gym's defined exercises, saving in one transaction, deleting, and
// validating; on both engines.
#include <gtest/gtest.h>

#include "core/training/qeltrprogram.h"
#include "platform/db.h"
#include "trprogram_gym.h"

#include <vector>

namespace {

using trgym::kPerson;

// One exercise row as it lies in the database: kind 'Q' goes to table ExercSS and 'M' to ExercSM.
struct StoredExercise {
  char kind; // 'Q' or 'M'
  const char* name;
  int machineID;
  int orderIndex;
  int sets;
};

struct ExpectedEntry {
  const char* name;
  bool active;
  // For a stored exercise this is the stored order; for one added from the gym it is the index of
  // its definition, so the same number can occur twice in a list.
  int index;
  int sets;
  const char* kind;
};

struct MergeCase {
  const char* name;
  std::vector<StoredExercise> stored;
  std::vector<int> machinesGone; // taken out of the machine map before loading
  std::vector<ExpectedEntry> expected;
  // The message texts that loading must produce, in order; empty means that it stays silent.
  QStringList messages;
};

// The cases pin down the merge. If any row is stored, stored exercises are active and the gym's
// others join as inactive; if none is, all the gym's exercises are active. With Lat Pull stored at
// 0 and Leg Press at 1, Chest Press also has index 1 but follows both, being inactive. A defined
// exercise whose machine is gone is left out with a message, while a stored one stays without any.
const std::vector<MergeCase> kMergeCases = {
    {"OnlyBikeRowsStored",
     {{'M', "Bike", 12, 0, 2}},
     {},
     {{"Bike", true, 0, 2, "M"},
      {"Leg Press", false, 0, 0, "Q"},
      {"Chest Press", false, 1, 0, "Q"},
      {"Lat Pull", false, 3, 0, "Q"}},
     {}},
    {"NoRowsStored",
     {},
     {},
     {{"Leg Press", true, 0, 0, "Q"},
      {"Chest Press", true, 1, 0, "Q"},
      {"Bike", true, 2, 0, "M"},
      {"Lat Pull", true, 3, 0, "Q"}},
     {}},
    {"StoredOrderComesBeforeTheGymsOrder",
     {{'Q', "Lat Pull", 300, 0, 3}, {'Q', "Leg Press", 3, 1, 1}},
     {},
     {{"Lat Pull", true, 0, 3, "Q"},
      {"Leg Press", true, 1, 1, "Q"},
      {"Chest Press", false, 1, 0, "Q"},
      {"Bike", false, 2, 0, "M"}},
     {}},
    {"MachineMissingFromTheMap",
     {},
     {7},
     {{"Leg Press", true, 0, 0, "Q"}, {"Bike", true, 2, 0, "M"}, {"Lat Pull", true, 3, 0, "Q"}},
     {QStringLiteral("7")}},
    {"StoredExerciseOfAMissingMachineStays",
     {{'Q', "Chest Press", 7, 0, 2}},
     {7},
     {{"Chest Press", true, 0, 2, "Q"},
      {"Leg Press", false, 0, 0, "Q"},
      {"Bike", false, 2, 0, "M"},
      {"Lat Pull", false, 3, 0, "Q"}},
     {}},
};

// The sets differ in type between the two classes, so they are filled before the pointer moves to
// the base type; the shared fields follow once for both. The loops don't check row.sets, so it
// must not exceed Training_Exercise::MaxSets.
std::unique_ptr<Training_Exercise> MakeExercise(const StoredExercise& row) {
  std::unique_ptr<Training_Exercise> exercise;
  if (row.kind == 'Q') {
    auto strength = std::make_unique<Qel_Training_Exercise>();
    strength->timeBetweenSets = 30;
    for (int k = 0; k < row.sets; ++k)
      strength->sets[k] = {static_cast<qint16>(20 + k), 10, 120};
    exercise = std::move(strength);
  } else {
    auto bike = std::make_unique<Monark_Training_Exercise>();
    for (int k = 0; k < row.sets; ++k)
      bike->sets[k] = {20, 60, static_cast<std::uint8_t>(4 + k), 130};
    exercise = std::move(bike);
  }
  exercise->name = QString::fromLatin1(row.name);
  exercise->machineID = static_cast<qint16>(row.machineID);
  exercise->index = static_cast<qint16>(row.orderIndex);
  exercise->numberOfSets = static_cast<qint16>(row.sets);
  exercise->active = 1;
  return exercise;
}

class QelTrProgramStoreTest : public trgym::GymFixture {
protected:
  // Stores a program row with the given exercise rows, as an earlier session left it.
  TrProgramData StoreProgram(const QString& name, const std::vector<StoredExercise>& stored) {
    TrProgramData data;
    data.Name = name;
    TrExerciseList exercises;
    for (const StoredExercise& row : stored)
      exercises.push_back(MakeExercise(row));
    // Saving as new also puts the ID of the row into data, which is why the returned copy can be
    // used to load the program or count its rows.
    dm().SaveTrProgramWithExercises(kPerson, data, true, exercises);
    return data;
  }

  // Takes back a Refuse of the same operation and table.
  void Allow(const QString& operation, const QString& table) {
    // The name depends on the operation alone, not on the table. A refusal must therefore be taken
    // back before the same operation is refused on another table.
    const QString name = QStringLiteral("refuse_%1").arg(operation.toLower());
    if (isPostgres()) {
      // The trigger goes first, because PostgreSQL won't drop a function that a trigger still
      // uses.
      exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
      exec(QStringLiteral("DROP FUNCTION %1()").arg(name));
    } else {
      exec(QStringLiteral("DROP TRIGGER %1").arg(name));
    }
  }

  // Adds up both tables, since the exercises of one program are split between them by kind.
  int ExerciseRows(int programID) {
    const QVariantMap id{{QStringLiteral("ID"), programID}};
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ExercSS WHERE TrProgramID = :ID"), id).toInt() +
           scalar(QStringLiteral("SELECT COUNT(*) FROM ExercSM WHERE TrProgramID = :ID"), id).toInt();
  }
};

TEST_P(QelTrProgramStoreTest, MergesStoredAndDefinedExercisesInOrder) {
  for (const MergeCase& c : kMergeCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a full gym, because an earlier one may have erased machines from the
    // shared map. Messages are cleared for the same reason.
    trgym::InstallGym();
    testsupport::messages().clear();
    const TrProgramData data = StoreProgram(QString::fromLatin1(c.name), c.stored);
    // Machines disappear after the rows are stored but before the program is loaded, as if the gym
    // had removed them in between.
    for (int machine : c.machinesGone)
      MachineMap.erase(machine);

    const QelTrProgram program(kPerson, data, false, nullptr);

    // The loop below indexes both lists with one counter, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(program.Exercises().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Training_Exercise& actual = *program.Exercises()[i];
      const ExpectedEntry& expected = c.expected[i];
      SCOPED_TRACE(expected.name);
      EXPECT_EQ(actual.name, QString::fromLatin1(expected.name));
      EXPECT_EQ(actual.active != 0, expected.active);
      EXPECT_EQ(actual.index, expected.index);
      EXPECT_EQ(actual.numberOfSets, expected.sets);
      EXPECT_EQ(actual.Kind(), QString::fromLatin1(expected.kind));
    }
    EXPECT_EQ(testsupport::messages().texts(), c.messages);
    // Adding inactive exercises from the gym during loading doesn't count as a change to the
    // program.
    EXPECT_EQ(program.State(), ProgramStored);
  }
}

// The definitions carry the indexes 0 to 3 in list order, so the sorted exercises can be compared
// with them position by position.
TEST_P(QelTrProgramStoreTest, NewProgramHasEveryDefinedExerciseActiveWithoutSets) {
  TrProgramData data;
  data.Name = QStringLiteral("Fresh");
  const QelTrProgram program(kPerson, data, true, nullptr);
  ASSERT_EQ(program.Exercises().size(), DefinedExercises.size());
  for (std::size_t i = 0; i < DefinedExercises.size(); ++i) {
    EXPECT_EQ(program.Exercises()[i]->name, DefinedExercises[i].Name);
    EXPECT_EQ(program.Exercises()[i]->active, 1);
    EXPECT_EQ(program.Exercises()[i]->numberOfSets, 0);
  }
  EXPECT_EQ(program.State(), ProgramNew);
}

TEST_P(QelTrProgramStoreTest, SaveStoresRowAndActiveExercisesAndReloadsTheSame) {
  // Save stamps LastUpdated with the current date. The fixed clock makes that 4 May 2026, which
  // can't be confused with the 1 January set below.
  platform::ScopedFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
  TrProgramData data;
  data.Name = QStringLiteral("Strength");
  data.LastUpdated = platform::EncodeDate(2026, 1, 1);
  QelTrProgram program(kPerson, data, true, nullptr);
  auto& legPress = static_cast<Qel_Training_Exercise&>(
      *FindExerciseByName(program.Exercises(), QStringLiteral("Leg Press")));
  legPress.numberOfSets = 2;
  legPress.timeBetweenSets = 36;
  legPress.sets[0] = {40, 12, 120};
  legPress.sets[1] = {45, 10, 125};
  FindExerciseByName(program.Exercises(), QStringLiteral("Bike"))->active = 0;
  // A reloaded program comes back in sorted order, so this one must be sorted too for the
  // comparison by position: the Bike, now inactive, moves behind Lat Pull.
  program.SortExercises();

  ASSERT_TRUE(program.Save());

  EXPECT_EQ(program.State(), ProgramStored);
  EXPECT_GT(program.Data().ID, 0);
  EXPECT_EQ(program.Data().LastUpdated, platform::EncodeDate(2026, 5, 4));
  EXPECT_EQ(rows("TrProgs"), 1);
  // Leg Press, Chest Press and Lat Pull are stored because they are active, even though the last
  // two have no sets. This differs from writing a card, where exercises without sets are skipped.
  EXPECT_EQ(rows("ExercSS"), 3);
  EXPECT_EQ(rows("ExercSM"), 0);

  // The inactive Bike has no row, so the reload has to supply it again from the gym's definitions.
  const QelTrProgram reloaded(kPerson, program.Data(), false, nullptr);
  ASSERT_EQ(reloaded.Exercises().size(), program.Exercises().size());
  for (std::size_t i = 0; i < reloaded.Exercises().size(); ++i) {
    EXPECT_EQ(reloaded.Exercises()[i]->name, program.Exercises()[i]->name);
    EXPECT_EQ(reloaded.Exercises()[i]->active, program.Exercises()[i]->active);
  }
  const auto& reloadedLegPress = static_cast<const Qel_Training_Exercise&>(
      *FindExerciseByName(reloaded.Exercises(), QStringLiteral("Leg Press")));
  EXPECT_EQ(reloadedLegPress.numberOfSets, 2);
  EXPECT_EQ(reloadedLegPress.timeBetweenSets, 36);
  // Looks at the second set, to show that more than the first one survives the round trip.
  EXPECT_EQ(reloadedLegPress.sets[1], (QelSet{45, 10, 125}));
}

TEST_P(QelTrProgramStoreTest, SaveFailingHalfWayLeavesStoredRowsAndProgramUnsaved) {
  TrProgramData stored;
  {
    // This clock lives only in the inner block, so the stored row is dated 1 February and a later
    // save would date it 1 June.
    platform::ScopedFixedClock clock(QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
    stored = StoreProgram(QStringLiteral("Stored"), {{'Q', "Leg Press", 3, 0, 2}});
  }
  TrProgramData fresh;
  fresh.Name = QStringLiteral("Fresh");
  // Strength exercises are saved first; the bike's insert then fails.
  Refuse(QStringLiteral("INSERT"), QStringLiteral("ExercSM"));
  platform::ScopedFixedClock later(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));

  // Both kinds of save have to be undone: updating a stored program and inserting a new one.
  struct Attempt {
    const char* name;
    TrProgramData data;
    bool isNew;
  };
  for (const Attempt& attempt :
       {Attempt{"StoredProgram", stored, false}, Attempt{"NewProgram", fresh, true}}) {
    SCOPED_TRACE(attempt.name);
    QelTrProgram program(kPerson, attempt.data, attempt.isNew, nullptr);
    program.MarkModified();
    // Taken after MarkModified, so the check below compares with the state just before the failed
    // save.
    const TrProgramState stateBefore = program.State();
    // The bike must be active to reach the refused insert. One set instead of the stored two makes
    // a change to the old Leg Press row visible afterwards.
    for (auto& exercise : program.Exercises()) {
      exercise->active = 1;
      exercise->numberOfSets = 1;
    }
    program.SetComments(QStringLiteral("changed"));

    // A failing save throws to the caller, unlike a failing delete, which returns false.
    EXPECT_THROW(program.Save(), platform::DbError);

    // The counts are the same after both attempts: only the stored program and its Leg Press row
    // exist, so the strength rows inserted before the failure were rolled back.
    EXPECT_EQ(rows("TrProgs"), 1);
    EXPECT_EQ(rows("ExercSS"), 1);
    EXPECT_EQ(rows("ExercSM"), 0);
    EXPECT_EQ(program.State(), stateBefore);
    // The object in memory is undone as well. For the new program, keeping an ID from the lost
    // insert would point to a row that doesn't exist.
    EXPECT_EQ(program.Data().ID, attempt.data.ID);
    EXPECT_EQ(program.Data().LastUpdated, attempt.data.LastUpdated);
  }
  const QVariantMap id{{QStringLiteral("ID"), stored.ID}};
  // Row counts alone would miss rows that were replaced or updated, so the old values are checked
  // too: 2 sets, no comment and the February date.
  EXPECT_EQ(scalar(QStringLiteral("SELECT NOfSets FROM ExercSS WHERE TrProgramID = :ID"), id).toInt(), 2);
  EXPECT_TRUE(scalar(QStringLiteral("SELECT Comments FROM TrProgs WHERE ID = :ID"), id).toString().isEmpty());
  EXPECT_EQ(
      platform::fromSqlDate(scalar(QStringLiteral("SELECT LastUpdated FROM TrProgs WHERE ID = :ID"), id)),
      platform::EncodeDate(2026, 2, 1));
}

TEST_P(QelTrProgramStoreTest, DeleteRemovesProgramAndItsExercises) {
  // A second program with the same exercise shows that rows are deleted by program, not by
  // exercise name.
  const TrProgramData kept = StoreProgram(QStringLiteral("Kept"), {{'Q', "Leg Press", 3, 0, 2}});
  const TrProgramData gone =
      StoreProgram(QStringLiteral("Gone"), {{'Q', "Leg Press", 3, 0, 2}, {'M', "Bike", 12, 1, 1}});
  QelTrProgram program(kPerson, gone, false, nullptr);

  ASSERT_TRUE(program.Delete());

  EXPECT_EQ(rows("TrProgs"), 1);
  EXPECT_EQ(ExerciseRows(gone.ID), 0);
  EXPECT_EQ(ExerciseRows(kept.ID), 1);
}

TEST_P(QelTrProgramStoreTest, DeleteOfANewProgramTouchesNothing) {
  StoreProgram(QStringLiteral("Stored"), {{'Q', "Leg Press", 3, 0, 2}});
  TrProgramData data;
  data.Name = QStringLiteral("Unsaved");
  QelTrProgram program(kPerson, data, true, nullptr);
  // The refusal acts as a trap: a delete that reached the stored program's row would fail instead
  // of passing unnoticed.
  Refuse(QStringLiteral("DELETE"), QStringLiteral("TrProgs"));

  // Having nothing to delete counts as success.
  EXPECT_TRUE(program.Delete());
  EXPECT_EQ(rows("TrProgs"), 1);
}

TEST_P(QelTrProgramStoreTest, RefusedDeleteIsReportedAndKeepsEverything) {
  const TrProgramData data =
      StoreProgram(QStringLiteral("Stays"), {{'Q', "Leg Press", 3, 0, 2}, {'M', "Bike", 12, 1, 1}});
  QelTrProgram program(kPerson, data, false, nullptr);
  Refuse(QStringLiteral("DELETE"), QStringLiteral("TrProgs"));

  // The database error is turned into a false result and doesn't leave Delete as an exception.
  EXPECT_FALSE(program.Delete());
  EXPECT_EQ(rows("TrProgs"), 1);
  EXPECT_EQ(ExerciseRows(data.ID), 2);
}

// Refusing each table in turn makes the delete fail at different steps. Whichever table is emptied
// first, both exercise rows and the program must still be there, so the deletes have to share one
// transaction.
TEST_P(QelTrProgramStoreTest, DeleteRefusedOnAnyOfItsTablesIsReportedAndKeepsEverything) {
  for (const char* table : {"TrProgs", "ExercSS", "ExercSM"}) {
    SCOPED_TRACE(table);
    const TrProgramData data =
        StoreProgram(QStringLiteral("Stays"), {{'Q', "Leg Press", 3, 0, 2}, {'M', "Bike", 12, 1, 1}});
    QelTrProgram program(kPerson, data, false, nullptr);
    // Each round leaves its program behind, since the delete is refused. The count therefore grows
    // from round to round and is taken afresh.
    const int programsBefore = rows("TrProgs");
    Refuse(QStringLiteral("DELETE"), QString::fromLatin1(table));

    EXPECT_FALSE(program.Delete());

    EXPECT_EQ(rows("TrProgs"), programsBefore);
    EXPECT_EQ(ExerciseRows(data.ID), 2);
    // Needed before the next round, which creates a trigger of the same name on another table.
    Allow(QStringLiteral("DELETE"), QString::fromLatin1(table));
  }
}

// Supplies the engine parameter for the TEST_P tests above, so that each runs once per database
// engine.
QELDB_INSTANTIATE_ON_BOTH_ENGINES(QelTrProgramStoreTest);

} // namespace
