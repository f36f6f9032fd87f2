// The machines present in the gym, the defined exercises and the machine pictures, on both engines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QSqlQuery>

#include "core/config/settings.h"
#include "core/data/dmform.h"
#include "support/db_fixture.h"

namespace {

using MachinesInGym::ExercD;

// The result of the save is not passed on, so a caller has to check that the bytes are not empty.
QByteArray jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

// Tests write rows straight into the tables, which lets them set up states the program's own saves
// might not produce, and then read them back through dm() or the settings.
class MachinesStorageTest : public testsupport::DbFixture {
protected:
  // The settings are one object for the whole process, so each test starts from the defaults
  // whatever ran before it.
  void SetUp() override {
    DbFixture::SetUp();
    Settings::RestoreDefaults();
  }
  // Put back for whichever test runs next, while the base fixture is still set up.
  void TearDown() override {
    Settings::RestoreDefaults();
    DbFixture::TearDown();
  }

  // The flags and the direction are passed as text, so a test can store a value that is not a
  // number. The model follows from the number, M-3 for machine 3. An invalid picture is bound as a
  // null byte array, which keeps the parameter's type.
  void addMachine(int id, const QString& name, const QString& inGym, const QString& kind,
                  const QString& direction = QStringLiteral("1"), const QVariant& picture = QVariant(),
                  const QString& description = QString()) {
    exec(QStringLiteral(
             "INSERT INTO Mach (ID, Name, Model, Direction, IsInGym, MachineExerciseType, Description, "
             "Picture) VALUES (:ID, :Name, :Model, :Direction, :IsInGym, :Kind, :Description, :Picture)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Name"), name},
          {QStringLiteral("Model"), QStringLiteral("M-%1").arg(id)},
          {QStringLiteral("Direction"), direction},
          {QStringLiteral("IsInGym"), inGym},
          {QStringLiteral("Kind"), kind},
          {QStringLiteral("Description"), description},
          {QStringLiteral("Picture"),
           picture.isValid() ? picture : QVariant(QMetaType::fromType<QByteArray>())}});
  }

  // Nothing checks here that the machine exists or is present, which the tests of dropped
  // exercises depend on.
  void addDefined(int index, const QString& name, int machineID) {
    exec(QStringLiteral("INSERT INTO ExercD (IndexInGym, Name, MachineID) VALUES (:I, :N, :M)"),
         {{QStringLiteral("I"), index}, {QStringLiteral("N"), name}, {QStringLiteral("M"), machineID}});
  }

  // Reads through the program's own loading, so it shows the order and the selection the program
  // sees, not the bare rows. Exercises of machines that are not present are left out, so load the
  // machines first.
  QStringList storedNames() {
    std::vector<ExercD> list;
    dm().LoadDefinedExercises(list);
    QStringList names;
    for (const ExercD& e : list) {
      names << e.Name;
    }
    return names;
  }

  // Makes an insert into ExercD of the name "Boom" fail inside the engine.
  void failOnInsertOf(const QString& name) {
    // The name is pasted into the statement, because such statements take no bound values, so it
    // must not contain a quote.
    QSqlQuery ddl(db());
    // PostgreSQL needs a function for its trigger to call, while SQLite holds the body in the
    // trigger itself.
    if (isPostgres()) {
      ASSERT_TRUE(
          ddl.exec(QStringLiteral("CREATE FUNCTION injected_failure() RETURNS trigger AS $$ BEGIN IF "
                                  "NEW.Name = '%1' THEN RAISE EXCEPTION 'injected failure'; END IF; RETURN "
                                  "NEW; END; $$ LANGUAGE plpgsql")
                       .arg(name)));
      ASSERT_TRUE(ddl.exec(QStringLiteral("CREATE TRIGGER injected BEFORE INSERT ON ExercD FOR EACH ROW "
                                          "EXECUTE FUNCTION injected_failure()")));
    } else {
      // ABORT undoes only the failing statement and leaves earlier ones of the transaction in
      // force, so on SQLite the old rows come back only if the save rolls back.
      ASSERT_TRUE(
          ddl.exec(QStringLiteral("CREATE TRIGGER injected BEFORE INSERT ON ExercD WHEN NEW.Name = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                       .arg(name)));
    }
  }
};

// Four machines cover the marks: two present, one marked as away and one with no mark, which
// counts as not present.
TEST_P(MachinesStorageTest, OnlyMachinesPresentInTheGymAreLoaded) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("1"), QStringLiteral("Q"), QStringLiteral("2"));
  addMachine(7, QStringLiteral("Stored away"), QStringLiteral("0"), QStringLiteral("Q"));
  addMachine(12, QStringLiteral("Bike"), QStringLiteral("1"), QStringLiteral("M"));
  addMachine(15, QStringLiteral("Unmarked"), QString(), QString());

  // The entry 99 stands for an earlier load. The size of 2 below shows that loading replaces the
  // map's contents instead of adding to them.
  std::map<int, MachinesInGym::Machine> machines{{99, {}}};
  ASSERT_TRUE(dm().LoadMachines(machines));
  ASSERT_EQ(machines.size(), 2u);
  const MachinesInGym::Machine& press = machines.at(3);
  EXPECT_EQ(press.ID, 3);
  EXPECT_EQ(press.Name, QStringLiteral("Leg press"));
  EXPECT_EQ(press.Model, QStringLiteral("M-3"));
  // Stored as the text 2 and handed over as a number.
  EXPECT_EQ(press.Direction, 2);
  EXPECT_EQ(press.MachineExerciseType, 'Q');
  EXPECT_EQ(machines.at(12).MachineExerciseType, 'M');
}

TEST_P(MachinesStorageTest, NoMachinePresentGivesAnEmptyMapAndDefinedExercisesAllSkipped) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("0"), QStringLiteral("Q"));
  addDefined(0, QStringLiteral("Leg press"), 3);
  // The shared map is loaded before the defined exercises, whose loading is given no machines of
  // its own. False here means that no machine is present, not that the reading failed.
  EXPECT_FALSE(dm().LoadMachines(MachineMap));
  EXPECT_TRUE(MachineMap.empty());
  // The old entry shows that the list is emptied even when every stored exercise is skipped.
  std::vector<ExercD> list{{QStringLiteral("stale"), 1, 0}};
  // True with an empty list: a row is stored, but its machine 3 is not in the gym.
  EXPECT_TRUE(dm().LoadDefinedExercises(list));
  EXPECT_TRUE(list.empty());
}

TEST_P(MachinesStorageTest, DirectionThatIsNotANumberIsAClearError) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("1"), QStringLiteral("Q"), QStringLiteral("x"));
  std::map<int, MachinesInGym::Machine> machines;
  // Caught by hand instead of with EXPECT_THROW, because the message matters: it must name both
  // the machine and the damaged field.
  try {
    dm().LoadMachines(machines);
    FAIL() << "a damaged machine row was taken";
  } catch (const platform::DbError& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("Leg press"))) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains(QStringLiteral("direction"))) << error.message().toStdString();
  }
}

TEST_P(MachinesStorageTest, DefinedExercisesOfMachinesNoLongerPresentAreDroppedAndTheNextSaveRemovesThem) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("1"), QStringLiteral("Q"));
  addMachine(7, QStringLiteral("Removed"), QStringLiteral("0"), QStringLiteral("Q"));
  addMachine(12, QStringLiteral("Bike"), QStringLiteral("1"), QStringLiteral("M"));
  addDefined(0, QStringLiteral("Leg press"), 3);
  addDefined(1, QStringLiteral("Old exercise"), 7);
  addDefined(2, QStringLiteral("Bike"), 12);

  // Loading drops the exercise of machine 7 from the list in memory only; its row stays in the
  // table until the save below.
  ASSERT_TRUE(Settings::Instance().LoadFromDB());
  ASSERT_EQ(DefinedExercises.size(), 2u);
  EXPECT_EQ(DefinedExercises[0].Name, QStringLiteral("Leg press"));
  EXPECT_EQ(DefinedExercises[1].Name, QStringLiteral("Bike"));
  EXPECT_EQ(DefinedExercises[1].MachineID, 12);

  // Bike was stored at index 2. With the exercise before it gone it moves to 1, so that the saved
  // indexes run on without a gap.
  DefinedExercises[1].IndexInGym = 1;
  ASSERT_TRUE(Settings::Instance().SaveToDB());
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercD")).toInt(), 2);
  // The save leaves only the list's rows in the table, so the dropped exercise goes without being
  // deleted by name.
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercD WHERE MachineID = 7")).toInt(), 0);
}

TEST_P(MachinesStorageTest, DefinedExercisesKeepTheGymsOrder) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("1"), QStringLiteral("Q"));
  dm().LoadMachines(MachineMap);
  // The names are in neither rising nor falling alphabetical order, so sorting by name could not
  // pass for the order by index.
  const std::vector<ExercD> order = {
      {QStringLiteral("Zeta"), 3, 0}, {QStringLiteral("Alpha"), 3, 1}, {QStringLiteral("Mid"), 3, 2}};
  ASSERT_TRUE(dm().SaveDefinedExercises(order));
  EXPECT_EQ(storedNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
  // An empty list is a valid save that clears the table, not a request to leave it alone.
  ASSERT_TRUE(dm().SaveDefinedExercises({}));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ExercD")).toInt(), 0);
}

TEST_P(MachinesStorageTest, FailedSaveOfDefinedExercisesKeepsTheOldOnes) {
  addMachine(3, QStringLiteral("Leg press"), QStringLiteral("1"), QStringLiteral("Q"));
  dm().LoadMachines(MachineMap);
  ASSERT_TRUE(
      dm().SaveDefinedExercises({{QStringLiteral("Old one"), 3, 0}, {QStringLiteral("Old two"), 3, 1}}));
  // Installed after the first save, and it fires only for this one name, so other inserts still go
  // through.
  failOnInsertOf(QStringLiteral("Boom"));
  // The failing exercise is the middle one of three, so a save that kept the rows written before
  // the failure would leave New behind or lose the old ones.
  EXPECT_THROW(
      dm().SaveDefinedExercises(
          {{QStringLiteral("New"), 3, 0}, {QStringLiteral("Boom"), 3, 1}, {QStringLiteral("Late"), 3, 2}}),
      platform::DbError);
  EXPECT_EQ(storedNames(), (QStringList{"Old one", "Old two"}));
}

// One stored picture and whether it should come back as an image.
struct PictureCase {
  const char* name;
  QVariant stored; // invalid: NULL
  bool expected;
};

TEST_P(MachinesStorageTest, PictureIsReturnedOnlyWhenItIsAValidJpeg) {
  // Width and height differ, so the size check at the end would notice if they were swapped.
  QImage source(32, 16, QImage::Format_RGB888);
  source.fill(QColor(10, 200, 10));
  const QByteArray valid = jpegOf(source);
  ASSERT_FALSE(valid.isEmpty());
  // The truncated picture keeps the start of a real JPEG, so a look at the first bytes is not
  // enough to turn it down.
  const PictureCase cases[] = {
      {"valid_jpeg", valid, true},
      {"no_picture", QVariant(), false},
      {"empty_picture", QByteArray("", 0), false},
      {"not_a_jpeg", QByteArray("GIF89a this is something else"), false},
      {"truncated_jpeg", valid.left(valid.size() / 2), false},
  };
  // Counted up before use, so the cases take machines 21 to 25 and each reads its own row.
  int id = 20;
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    addMachine(id, QString::fromLatin1(c.name), QStringLiteral("1"), QStringLiteral("Q"), QStringLiteral("1"),
               c.stored, QStringLiteral("Description of %1").arg(id));
    QImage picture;
    QString description;
    // A picture that cannot be used is reported by the result false, never by an exception.
    ASSERT_NO_THROW(EXPECT_EQ(GetMachinePicture(id, picture, description), c.expected));
    // The description is handed over in every case, also when the picture is missing or damaged.
    EXPECT_EQ(description, QStringLiteral("Description of %1").arg(id));
    EXPECT_EQ(picture.isNull(), !c.expected);
    if (c.expected) {
      EXPECT_EQ(picture.size(), source.size());
    }
  }
}

// With no row at all the caller's description stays untouched, unlike a machine that is stored
// without a picture, whose description is still filled in.
TEST_P(MachinesStorageTest, UnknownMachineHasNoPictureAndLeavesTheDescription) {
  QImage picture;
  QString description = QStringLiteral("as it was");
  EXPECT_FALSE(dm().LoadMachinePicture(404, picture, description));
  EXPECT_EQ(description, QStringLiteral("as it was"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(MachinesStorageTest);

} // namespace
