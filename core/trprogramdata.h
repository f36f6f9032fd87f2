#pragma once

#include <QString>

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
