#include "core/training/statistics_data.h"

#include <cmath>

#include "core/data/dmform.h"
#include "platform/db.h"

namespace {

// A login split once into what every count needs: its day number, its date and its time of day in
// whole milliseconds (rounded as the date-time text rounds it, and never past the day's last one).
struct LoginParts {
  int day = 0;
  QDate date;
  int msec = 0;
};

LoginParts SplitLogin(platform::TDateTime login) {
  LoginParts parts;
  const double day = std::trunc(login);
  parts.day = static_cast<int>(day);
  parts.date = platform::dateTimeEpoch().addDays(parts.day);
  const long long msec = std::llround(std::fabs(login - day) * MsecPerDay);
  parts.msec = static_cast<int>(std::min<long long>(msec, MsecPerDay - 1));
  return parts;
}

} // namespace

int HourSlotOf(int msecOfDay) {
  for (int slot = 0; slot < HourSlotCount; ++slot) {
    if (SlotStartMsec(slot) < msecOfDay && msecOfDay <= SlotEndMsec(slot))
      return slot;
  }
  return -1;
}

void DayHoursVisitData::Clear() {
  counters_.fill(0);
  days_.clear();
}

void DayHoursVisitData::AddVisit(platform::TDateTime login) {
  const LoginParts parts = SplitLogin(login);
  days_.insert(parts.day);
  const int slot = HourSlotOf(parts.msec);
  if (slot >= 0)
    ++counters_[slot];
}

void DaysHoursVisitData::Clear() {
  for (DayHoursVisitData& day : days_)
    day.Clear();
}

void DaysHoursVisitData::AddVisit(platform::TDateTime login) {
  const LoginParts parts = SplitLogin(login);
  days_[parts.date.dayOfWeek() - 1].AddVisit(login);
}

Statistics::Statistics() { LoadMachineStatistics(); }

void Statistics::LoadMachineStatistics() { DMForm->LoadMachineStatistics(machines_); }

void Statistics::CollectVisits(platform::TDateTime from, platform::TDateTime to, const QString& groupID) {
  perDay_.clear();
  perWeek_.clear();
  perMonth_.clear();
  daysHours_.Clear();
  total_ = 0;

  platform::DbQuery query = DMForm->QueryVisitLogins(groupID, from, to);
  int rows = 0;
  while (query.next()) {
    const platform::TDateTime login = query.dateTime(0);
    const LoginParts parts = SplitLogin(login);
    ++perDay_[parts.day];
    ++perWeek_[parts.date.weekNumber()];
    ++perMonth_[parts.date.month()];
    daysHours_.AddVisit(login);
    ++rows;
  }
  total_ = rows;
  query.finish();
}
