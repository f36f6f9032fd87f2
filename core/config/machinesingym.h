#pragma once

#include <QImage>
#include <QString>

#include <map>
#include <vector>

namespace MachinesInGym {

// A machine present in the gym (a Mach row with IsInGym "1").
struct Machine {
  int ID = 0;
  QString Name;
  QString Model;
  qint16 Direction = 0;
  char MachineExerciseType = 0; // 'Q' strength machine, 'M' exercise bike, 0 when unset
};

// An exercise defined for the gym, bound to a machine, in the gym's order.
struct ExercD {
  QString Name; // at most 17 characters
  int MachineID = 0;
  int IndexInGym = 0; // position in the gym's order, from 0
};

// Where the machines, the defined exercises and the machine pictures are stored. The data
// module implements it and registers itself with the settings, which lie below it.
class Store {
public:
  virtual ~Store() = default;
  // The machines present in the gym; false when there is none.
  virtual bool LoadMachines(std::map<int, Machine>& machines) = 0;
  // The defined exercises in the gym's order, without those whose machine is not in MachineMap.
  virtual bool LoadDefinedExercises(std::vector<ExercD>& exercises) = 0;
  // Replaces every stored defined exercise.
  virtual bool SaveDefinedExercises(std::vector<ExercD> exercises) = 0;
  // The machine's description and picture; false when it has no valid picture.
  virtual bool LoadMachinePicture(int machineID, QImage& picture, QString& description) = 0;
};

} // namespace MachinesInGym

// The machines present in the gym, by ID; the card records read a machine's direction here.
extern std::map<int, MachinesInGym::Machine> MachineMap;
// The exercises defined for the gym, in the gym's order (IndexInGym = position).
extern std::vector<MachinesInGym::ExercD> DefinedExercises;
