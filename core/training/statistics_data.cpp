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

// The whole milliseconds of the day of a login whose whole days are `day`.
int MsecOfDay(platform::TDateTime login, double day) {
  const long long msec = std::llround(std::fabs(login - day) * MsecPerDay);
  return static_cast<int>(std::min<long long>(msec, MsecPerDay - 1));
}

LoginParts SplitLogin(platform::TDateTime login) {
  static const QDate epoch = platform::dateTimeEpoch();
  LoginParts parts;
  const double day = std::trunc(login);
  parts.day = static_cast<int>(day);
  parts.date = epoch.addDays(parts.day);
  parts.msec = MsecOfDay(login, day);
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
  AddVisit(parts.day, parts.msec);
}

void DayHoursVisitData::AddVisit(int day, int msecOfDay) {
  // Logins mostly come day after day: a day past the last one known goes at the end, and the last day
  // again is known already, both without a search.
  if (days_.empty() || *days_.rbegin() < day)
    days_.insert(days_.end(), day);
  else if (*days_.rbegin() != day)
    days_.insert(day);
  const int slot = HourSlotOf(msecOfDay);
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

  const std::vector<platform::TDateTime> logins = DMForm->VisitLogins(groupID, from, to);
  // The logins of a day mostly come one after another: what a day adds to is looked up once per day
  // rather than once per visit (the counters of a map stay where they are while others are added).
  struct DayCounters {
    int day = 0;
    int* perDay = nullptr;
    int* perWeek = nullptr;
    int* perMonth = nullptr;
    DayHoursVisitData* weekday = nullptr;
  } current;
  for (const platform::TDateTime login : logins) {
    const double wholeDays = std::trunc(login);
    const int day = static_cast<int>(wholeDays);
    if (!current.perDay || day != current.day) {
      const LoginParts parts = SplitLogin(login);
      current.day = day;
      current.perDay = &perDay_[day];
      current.perWeek = &perWeek_[parts.date.weekNumber()];
      current.perMonth = &perMonth_[parts.date.month()];
      current.weekday = &daysHours_.Day(parts.date.dayOfWeek() - 1);
    }
    ++*current.perDay;
    ++*current.perWeek;
    ++*current.perMonth;
    current.weekday->AddVisit(day, MsecOfDay(login, wholeDays));
  }
  total_ = static_cast<int>(logins.size());
}
