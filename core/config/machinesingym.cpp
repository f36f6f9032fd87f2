/*
 * Defines the two shared containers that Settings::LoadFromDB fills and Settings::RestoreDefaults
 * empties.
 */
#include "core/config/machinesingym.h"

std::map<int, MachinesInGym::Machine> MachineMap;
std::vector<MachinesInGym::ExercD> DefinedExercises;
