#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "core/card/exercises.h"
#include "platform/datetime.h"

// One stored training program: a TrProgs row.
struct TrProgramData {
  int ID = 0;
  QString Name;
  platform::TDateTime UpdateTo = 0; // date; 0 = no next-update date
  platform::TDateTime LastUpdated = 0;
  int QelLoadUpdate = 0; // load-raise step in kg; 0 = none
  QString Comments;
};

// A program's exercises; the list owns them.
using TrExerciseList = std::vector<std::unique_ptr<Training_Exercise>>;
