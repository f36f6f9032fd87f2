#pragma once

#include <QString>

#include <array>
#include <map>
#include <set>

#include "core/data/visitdata.h"
#include "platform/datetime.h"

// The numbers behind the statistics window: finished visits of a period (optionally of one group) per
// day, ISO week number and month, spread over the weekdays and ten hour slots of the day, and the usage
// of every machine over the whole database. Holds no connection between calls; GUI thread only.

// An hour slot of the day.
struct HourSlot {
  int startHour;
  int endHour;
};

inline constexpr int HourSlotCount = 10;

// The ten hour slots in the order they are shown.
inline constexpr std::array<HourSlot, HourSlotCount> DayHoursPairs = {
    {{0, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}, {14, 16}, {16, 18}, {18, 20}, {20, 22}, {22, 24}}};

// The slot bounds in whole milliseconds of the day. A slot holds the times after its start up to and
// including its end, so 06:00:00.000 is the last moment of (0, 6) and midnight belongs to no slot; the
// end of hour 24 is the last millisecond of the day.
inline constexpr int MsecPerHour = 60 * 60 * 1000;
inline constexpr int MsecPerDay = 24 * MsecPerHour;
constexpr int SlotStartMsec(int slot) { return DayHoursPairs[slot].startHour * MsecPerHour; }
constexpr int SlotEndMsec(int slot) {
  return DayHoursPairs[slot].endHour == 24 ? MsecPerDay - 1 : DayHoursPairs[slot].endHour * MsecPerHour;
}

// The slot of a time of day in milliseconds, or -1 when none holds it (midnight).
int HourSlotOf(int msecOfDay);

// The visits of one weekday: a counter per slot and the days on which the weekday had any visit.
class DayHoursVisitData {
public:
  DayHoursVisitData() { Clear(); }
  void Clear();
  void AddVisit(platform::TDateTime login);
  // The same for a login already split into its day number and its time of day in milliseconds.
  void AddVisit(int day, int msecOfDay);

  const std::array<int, HourSlotCount>& Counters() const { return counters_; }
  // Day numbers (whole days of the login) with at least one visit.
  const std::set<int>& Days() const { return days_; }

private:
  std::array<int, HourSlotCount> counters_{};
  std::set<int> days_;
};

// The visits by weekday (index 0 Monday ... 6 Sunday) and hour slot.
class DaysHoursVisitData {
public:
  void Clear();
  void AddVisit(platform::TDateTime login);

  const DayHoursVisitData& Day(int weekdayIndex) const { return days_.at(weekdayIndex); }
  DayHoursVisitData& Day(int weekdayIndex) { return days_.at(weekdayIndex); }

private:
  std::array<DayHoursVisitData, 7> days_;
};

class Statistics {
public:
  // Loads the machine usage at once; it stays as loaded for the object's life.
  Statistics();

  // Recomputes everything but the machine usage from the finished visits whose login lies in
  // [from, to] (0: no bound), of the group's persons or of all (empty group ID). Database failures
  // reach the caller.
  void CollectVisits(platform::TDateTime from, platform::TDateTime to, const QString& groupID);

  const MachineStatistics& MachineStats() const { return machines_; }
  // Day number -> visits.
  const std::map<int, int>& VisitsPerDay() const { return perDay_; }
  // ISO week number (1..53, any year) -> visits.
  const std::map<int, int>& VisitsPerWeek() const { return perWeek_; }
  // Month (1..12, any year) -> visits.
  const std::map<int, int>& VisitsPerMonth() const { return perMonth_; }
  const DaysHoursVisitData& DaysHoursVisits() const { return daysHours_; }
  int Total() const { return total_; }

private:
  void LoadMachineStatistics();

  MachineStatistics machines_;
  std::map<int, int> perDay_;
  std::map<int, int> perWeek_;
  std::map<int, int> perMonth_;
  DaysHoursVisitData daysHours_;
  int total_ = 0;
};
