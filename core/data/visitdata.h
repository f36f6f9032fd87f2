#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "core/card/exercises.h"
#include "core/data/membercard.h"
#include "platform/datetime.h"

// One stay of a member in the gym, from the card login to the logout; one row of Visits.
struct VisitData {
  MemberCard* Card = nullptr; // kept by its owner
  int VisitID = -1;           // -1 until stored
  platform::TDateTime Login = 0;
  platform::TDateTime Logout = 0; // 0 while the member is in
  QString PersonID;
  int16_t StartHour = 0; // the card's valid hours at login
  int16_t EndHour = 0;
  QString Comments;
};

struct ExercisePerformed;

// A planned strength exercise of a stored visit, as loaded for the training history.
struct ExerciseOnCard {
  struct Set {
    int16_t Load = 0;
    int16_t NOfReps = 0;
    int16_t TargetHR = 0;
  };

  VisitData* Visit = nullptr;
  ExercisePerformed* Performed = nullptr; // the performed exercise of the same name, or none
  int16_t MachineID = 0;
  QString Name;
  int16_t NOfSets = 0;
  int16_t StoreIndex = 0;
  std::array<Set, Training_Exercise::MaxSets> Sets{};
};

// A performed strength exercise of a stored visit, as loaded for the training history.
struct ExercisePerformed {
  struct Set {
    int16_t Load = 0;
    int16_t NOfReps = 0;
    int16_t AverageHR = 0;
    int16_t MaxHR = 0;
    QString SetTime; // "mm:ss"
    uint8_t Rating = 0;
  };

  VisitData* Visit = nullptr;
  int16_t MachineID = 0;
  QString Name;
  int16_t NOfSets = 0;
  int16_t PerformedIndex = 0;
  uint8_t Rating = 1;
  std::array<Set, Training_Exercise::MaxSets> Sets{};
};

// Machine usage over every stored performed strength set.
struct MachineStatData {
  int NOfSets = 0;
  int NOfReps = 0;
  float Avg_Load = 0;
};
using MachineStatistics = std::map<int, MachineStatData>;

// One planned exercise-bike exercise of a visit with its performed counterpart, as the history keeps it.
struct Monark_History_Exercise {
  QString ExerciseName;
  int16_t NOfSets = 0;
  std::array<std::array<uint8_t, 4>, Training_Exercise::MaxSets> Sets{};
  int16_t StoreIndex = 0;
  int16_t PerformedIndex = -1; // -1 when there is no performed exercise
  int16_t NOfPerformedSets = 0;
  std::array<std::array<uint8_t, 8>, Training_Exercise::MaxSets> PerformedSets{};
};
// Visit ID -> the visit's bike exercises in store order.
using MonarkHistory = std::map<int, std::vector<Monark_History_Exercise>>;

// A stored set time: "mm:ss" as it stands; an older raw card number t becomes t / 10 minutes and
// (t mod 10) * 10 seconds; anything else is kept as it is.
QString NormalizeSetTime(const QString& stored);
