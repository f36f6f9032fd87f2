#pragma once

#include <QString>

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

} // namespace MachinesInGym
