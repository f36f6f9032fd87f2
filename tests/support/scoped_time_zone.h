#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testsupport {

// Sets the process's time zone (TZ) for one scope and puts the previous one back.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone)
      : previous_(qgetenv("TZ")), hadPrevious_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadPrevious_)
      qputenv("TZ", previous_);
    else
      qunsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
  QByteArray previous_;
  bool hadPrevious_;
};

} // namespace testsupport
