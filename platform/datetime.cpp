#include "platform/datetime.h"

#include <QByteArray>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace platform {

namespace {

constexpr qint64 kMsecPerDay = 24LL * 60 * 60 * 1000;

std::mutex g_clockMutex;
QDateTime g_fixedNow;

} // namespace

QDate dateTimeEpoch() { return QDate(1899, 12, 30); }

TDateTime toTDateTime(const QDate& value) {
  if (!value.isValid()) {
    return 0;
  }
  return static_cast<TDateTime>(dateTimeEpoch().daysTo(value));
}

TDateTime toTDateTime(const QDateTime& value) {
  if (!value.isValid()) {
    return 0;
  }
  const QDateTime local = value.toLocalTime();
  return toTDateTime(WallClock{local.date(), local.time()});
}

TDateTime toTDateTime(const WallClock& local) {
  const TDateTime days = toTDateTime(local.date);
  const qint64 msec = local.time.msecsSinceStartOfDay();
  // Before the epoch the fraction still counts forward from midnight, as the class library does.
  const double fraction = static_cast<double>(msec) / kMsecPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

QDate toQDate(TDateTime value) { return dateTimeEpoch().addDays(static_cast<qint64>(std::trunc(value))); }

namespace {

QTime timeOfDay(TDateTime value) {
  const double fraction = std::fabs(value - std::trunc(value));
  qint64 msec = std::llround(fraction * kMsecPerDay);
  if (msec >= kMsecPerDay) {
    msec = kMsecPerDay - 1;
  }
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec));
}

// The days of one year on which the local clock changes, as the system's zone data says; `known` is
// false where the zone data cannot be trusted to agree with the local time the C library gives.
struct YearChanges {
  bool known = false;
  std::set<QDate> days;
};

YearChanges clockChangesOf(int year) {
  YearChanges changes;
  const QTimeZone zone = QTimeZone::systemTimeZone();
  if (!zone.isValid()) {
    return changes;
  }
  // Qt's zone data and the C library's local time must agree on this year, winter and summer, or the
  // year is resolved value by value.
  std::set<int> offsets;
  for (const QDate probe : {QDate(year, 1, 15), QDate(year, 7, 15)}) {
    const QDateTime local(probe, QTime(12, 0));
    if (!local.isValid() || local.offsetFromUtc() != zone.offsetFromUtc(local)) {
      return changes;
    }
    offsets.insert(local.offsetFromUtc());
  }
  // A zone that cannot list its changes is trusted only when it keeps one offset (UTC, for one).
  if (!zone.hasTransitions()) {
    changes.known = offsets.size() == 1;
    return changes;
  }
  const QDateTime from(QDate(year, 1, 1).addDays(-2), QTime(0, 0), Qt::UTC);
  const QDateTime to(QDate(year, 12, 31).addDays(2), QTime(0, 0), Qt::UTC);
  for (const QTimeZone::OffsetData& transition : zone.transitions(from, to)) {
    const int before = zone.offsetFromUtc(transition.atUtc.addMSecs(-1));
    const int after = transition.offsetFromUtc;
    for (const int offset : {before, after}) {
      const QDate day = transition.atUtc.addSecs(offset).date();
      // A day either side as well: a change near midnight must never be missed.
      for (int near = -1; near <= 1; ++near) {
        changes.days.insert(day.addDays(near));
      }
    }
  }
  changes.known = true;
  return changes;
}

} // namespace

bool ClockMayChangeOn(const QDate& date) {
  if (!date.isValid()) {
    return true;
  }
  // Kept per thread and per zone setting: a process (or a test) that sets TZ sees its own zone.
  struct Kept {
    bool zoneSet = false;
    QByteArray zone;
    std::map<int, YearChanges> byYear;
  };
  thread_local Kept kept;
  const bool zoneSet = qEnvironmentVariableIsSet("TZ");
  const QByteArray zone = zoneSet ? qgetenv("TZ") : QByteArray();
  if (kept.zoneSet != zoneSet || kept.zone != zone) {
    kept.byYear.clear();
    kept.zoneSet = zoneSet;
    kept.zone = zone;
  }
  auto year = kept.byYear.find(date.year());
  if (year == kept.byYear.end()) {
    year = kept.byYear.emplace(date.year(), clockChangesOf(date.year())).first;
  }
  return !year->second.known || year->second.days.count(date) != 0;
}

WallClock toWallClock(const QDate& date, const QTime& time) {
  if (!ClockMayChangeOn(date)) {
    return {date, time};
  }
  const QDateTime local(date, time);
  return {local.date(), local.time()};
}

WallClock toWallClock(TDateTime value) { return toWallClock(toQDate(value), timeOfDay(value)); }

WallClock utcToWallClock(const QDate& date, const QTime& time) {
  const auto exact = [&] {
    const QDateTime local = QDateTime(date, time, Qt::UTC).toLocalTime();
    return WallClock{local.date(), local.time()};
  };
  if (!date.isValid() || !time.isValid()) {
    return exact();
  }
  // The last stretch of UTC days without a change of the clock, and its offset. A change at an
  // instant of UTC day d falls on local day d - 1, d or d + 1, all of which ClockMayChangeOn counts
  // (it counts a day either side of each change), so a day it does not count has one offset
  // throughout, and so has a run of such days.
  struct Stretch {
    bool zoneSet = false;
    QByteArray zone;
    qint64 first = 1, last = 0; // Julian days; empty while first > last
    int offset = 0;             // seconds
  };
  thread_local Stretch kept;
  const bool zoneSet = qEnvironmentVariableIsSet("TZ");
  const QByteArray zone = zoneSet ? qgetenv("TZ") : QByteArray();
  if (kept.zoneSet != zoneSet || kept.zone != zone) {
    kept = Stretch{zoneSet, zone};
  }
  const qint64 day = date.toJulianDay();
  if (day < kept.first || day > kept.last) {
    // Visits lie a few days apart: a stretch grows over a short gap of unchanging days, and starts
    // anew after a longer one.
    constexpr qint64 kLongestGap = 62;
    const bool after = kept.first <= kept.last && day > kept.last && day - kept.last <= kLongestGap;
    const bool before = kept.first <= kept.last && day < kept.first && kept.first - day <= kLongestGap;
    bool grown = after || before;
    for (qint64 d = after ? kept.last + 1 : day; grown && d <= (after ? day : kept.first - 1); ++d) {
      grown = !ClockMayChangeOn(QDate::fromJulianDay(d));
    }
    if (grown) {
      (after ? kept.last : kept.first) = day;
    } else {
      if (ClockMayChangeOn(date)) {
        return exact();
      }
      const QDateTime local = QDateTime(date, QTime(12, 0), Qt::UTC).toLocalTime();
      kept.first = kept.last = day;
      kept.offset = local.offsetFromUtc();
    }
  }
  qint64 msec = time.msecsSinceStartOfDay() + kept.offset * 1000LL;
  qint64 shift = 0;
  while (msec < 0) {
    msec += kMsecPerDay;
    --shift;
  }
  while (msec >= kMsecPerDay) {
    msec -= kMsecPerDay;
    ++shift;
  }
  return {date.addDays(shift), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec))};
}

QDateTime toQDateTime(TDateTime value) { return QDateTime(toQDate(value), timeOfDay(value)); }

TDateTime EncodeDate(int year, int month, int day) { return toTDateTime(QDate(year, month, day)); }

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsecPerDay;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

int WholeYearsBetween(const QDate& earlier, const QDate& later) {
  int years = later.year() - earlier.year();
  if (earlier.month() > later.month() || (earlier.month() == later.month() && earlier.day() > later.day())) {
    --years;
  }
  return years;
}

QDateTime Clock::now() {
  {
    std::lock_guard lock(g_clockMutex);
    if (g_fixedNow.isValid()) {
      return g_fixedNow;
    }
  }
  return QDateTime::currentDateTime();
}

QDate Clock::today() { return now().date(); }

void Clock::setFixed(const QDateTime& fixed) {
  std::lock_guard lock(g_clockMutex);
  g_fixedNow = fixed;
}

TDateTime Now() { return toTDateTime(Clock::now()); }
TDateTime Date() { return toTDateTime(Clock::today()); }

} // namespace platform
