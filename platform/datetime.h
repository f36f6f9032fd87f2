#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace platform {

// The class library's date-time value: days since 30 December 1899, the
// integral part the date, the fraction the time of day; 0 means "none".
using TDateTime = double;

// The day that TDateTime 0 stands for.
QDate dateTimeEpoch();

TDateTime toTDateTime(const QDateTime& value); // local time; invalid gives 0
TDateTime toTDateTime(const QDate& value);     // midnight; invalid gives 0
QDateTime toQDateTime(TDateTime value);        // local time
QDate toQDate(TDateTime value);                // the date part

// The date and time of day that a local QDateTime(date, time) shows: the same fields, except on a day
// on which the clock is set forward or back, where the zone moves a time that does not exist.
struct WallClock {
  QDate date;
  QTime time;
};
// Lists convert thousands of values: the zone is asked once per year for the days on which the clock
// changes and only those days are resolved value by value, so the result equals toQDateTime(value)'s
// date() and time() without a zone lookup per value.
WallClock toWallClock(TDateTime value);
WallClock toWallClock(const QDate& date, const QTime& time);
// Whether the local clock may be set forward or back on `date` (true where the zone cannot tell).
bool ClockMayChangeOn(const QDate& date);
// The local date and time of a UTC instant, as QDateTime(date, time, Qt::UTC).toLocalTime() shows them.
// The zone is asked once per stretch of days on which the clock does not change, so a list of
// instants in date order costs a few lookups instead of one per value.
WallClock utcToWallClock(const QDate& date, const QTime& time);
// A local date and time of day as TDateTime, the date and time taken as they stand.
TDateTime toTDateTime(const WallClock& local);

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime DateOf(TDateTime value); // the integral (date) part
TDateTime TimeOf(TDateTime value); // the fraction (time of day)

// Whole years from `earlier` to `later`: a year counts once its anniversary is reached.
int WholeYearsBetween(const QDate& earlier, const QDate& later);

// The one clock of the program: "now" and "today" come from here so tests can
// stand on any day (a birthday, a leap day).
class Clock {
public:
  static QDateTime now();
  static QDate today();
  // Makes now() return `fixed` (an invalid value restores the real clock).
  static void setFixed(const QDateTime& fixed);
  static void reset() { setFixed(QDateTime()); }
};

TDateTime Now();  // Clock::now() as TDateTime
TDateTime Date(); // today at midnight as TDateTime

// Installs a fixed clock for the lifetime of this object.
class ScopedFixedClock {
public:
  explicit ScopedFixedClock(const QDateTime& fixed) { Clock::setFixed(fixed); }
  ~ScopedFixedClock() { Clock::reset(); }
  ScopedFixedClock(const ScopedFixedClock&) = delete;
  ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
};

} // namespace platform
