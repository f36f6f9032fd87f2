// Machines and defined exercises of the data module: the machines present in the gym (Mach), the
// exercises defined for the gym (ExercD) and a machine's picture.
#include "core/data/dmform.h"

#include "core/config/settings.h"
#include "platform/db.h"
#include "platform/jpeg.h"

using platform::DbError;
using platform::DbQuery;

// Loads and saves the gym's machines and exercises, each method with its own query on the data
// module's database. The list loaders empty the caller's container first and return whether the
// query gave a row. Exercises are matched against MachineMap, so that map has to hold the machines
// before the exercises are loaded. Saving replaces the whole exercise table within one
// transaction.
bool TDMForm::LoadMachines(std::map<int, MachinesInGym::Machine>& machines) {
  machines.clear();
  DbQuery query(QELDatabase());
  query.run(QStringLiteral("SELECT * FROM Mach WHERE (Mach.IsInGym='1')"));
  bool found = false;
  while (query.next()) {
    found = true;
    MachinesInGym::Machine machine;
    machine.ID = query.integer(QStringLiteral("ID"));
    machine.Name = query.text(QStringLiteral("Name"));
    machine.Model = query.text(QStringLiteral("Model"));
    // Read as text so that a value which is not a number can be told from a real 0. Surrounding
    // blanks are accepted, so " 2 " gives 2, while an empty text or 40000 ends the load with an
    // exception.
    const QString direction = query.text(QStringLiteral("Direction")).trimmed();
    bool isNumber = false;
    const int directionValue = direction.toInt(&isNumber);
    if (!isNumber || directionValue < -32768 || directionValue > 32767) {
      throw DbError(
          QStringLiteral("The machine %1 (%2) in table Mach is damaged: its direction \"%3\" is not a "
                         "number.")
              .arg(machine.ID)
              .arg(machine.Name, direction));
    }
    machine.Direction = static_cast<qint16>(directionValue);
    const QString type = query.text(QStringLiteral("MachineExerciseType"));
    machine.MachineExerciseType = type.isEmpty() ? '\0' : type.at(0).toLatin1();
    machines[machine.ID] = machine;
  }
  return found;
}

// The result tells whether the table had rows, not whether the list got entries: if every row
// names a machine outside MachineMap, it is true with an empty list.
bool TDMForm::LoadDefinedExercises(std::vector<MachinesInGym::ExercD>& exercises) {
  exercises.clear();
  DbQuery query(QELDatabase());
  // The save keeps IndexInGym equal to the list position, so this is the order they were saved in.
  query.run(QStringLiteral("SELECT * FROM ExercD ORDER BY IndexInGym"));
  bool found = false;
  while (query.next()) {
    found = true;
    const int machineID = query.integer(QStringLiteral("MachineID"));
    if (MachineMap.find(machineID) == MachineMap.end()) {
      continue;
    }
    exercises.push_back(
        {query.text(QStringLiteral("Name")), machineID, query.integer(QStringLiteral("IndexInGym"))});
  }
  return found;
}

// The delete and the inserts share the one commit at the end. An empty list leaves the table
// empty.
bool TDMForm::SaveDefinedExercises(std::vector<MachinesInGym::ExercD> exercises) {
  platform::Transaction transaction(QELDatabase());
  DbQuery(QELDatabase()).run(QStringLiteral("DELETE FROM ExercD"));
  DbQuery insert(QELDatabase());
  insert.prepare(QStringLiteral(
      "INSERT INTO ExercD (IndexInGym, Name, MachineID) VALUES ( :IndexInGym, :Name, :MachineID)"));
  for (const MachinesInGym::ExercD& exercise : exercises) {
    insert.bind(QStringLiteral("IndexInGym"), static_cast<qint16>(exercise.IndexInGym))
        .bind(QStringLiteral("Name"), exercise.Name)
        .bind(QStringLiteral("MachineID"), static_cast<qint16>(exercise.MachineID))
        .exec();
  }
  transaction.commit();
  return true;
}

// The description is set once exactly one row is found, even if false is then returned for lack of
// a picture; the picture changes only on success.
bool TDMForm::LoadMachinePicture(int machineID, QImage& picture, QString& description) {
  DbQuery query(QELDatabase());
  query.prepare(QStringLiteral("SELECT Picture, Description FROM Mach WHERE ID = :ID"))
      .bind(QStringLiteral("ID"), machineID)
      .exec();
  if (!query.next()) {
    return false;
  }
  // Both values are taken before the second next(), which moves the query off this row.
  const QString text = query.text(QStringLiteral("Description"));
  const QVariant stored = query.value(QStringLiteral("Picture"));
  if (query.next()) {
    return false; // not exactly one row
  }
  description = text;
  if (stored.isNull()) {
    return false;
  }
  // A picture that does not decode counts as no picture.
  const QImage decoded = platform::decodeJpeg(stored.toByteArray());
  if (decoded.isNull()) {
    return false;
  }
  picture = decoded;
  return true;
}
