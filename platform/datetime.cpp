#include "platform/datetime.h"

#include <cmath>
#include <mutex>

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
  const TDateTime days = toTDateTime(local.date());
  const qint64 msec = local.time().msecsSinceStartOfDay();
  // Before the epoch the fraction still counts forward from midnight, as the class library does.
  const double fraction = static_cast<double>(msec) / kMsecPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

QDate toQDate(TDateTime value) { return dateTimeEpoch().addDays(static_cast<qint64>(std::trunc(value))); }

QDateTime toQDateTime(TDateTime value) {
  const QDate date = toQDate(value);
  const double fraction = std::fabs(value - std::trunc(value));
  qint64 msec = std::llround(fraction * kMsecPerDay);
  if (msec >= kMsecPerDay) {
    msec = kMsecPerDay - 1;
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)));
}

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
