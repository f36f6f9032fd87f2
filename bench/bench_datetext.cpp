// The entry texts of a long training history: 1,564 visit date-times written with DateTimeToStr,
// beside the same texts made by Qt's pattern formatting of the converted short date and long time
// patterns per value (what DateTimeToStr did before it wrote the fields itself), in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/config/dateformat.h"
#include "platform/datetime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Visits = 1564;

double SecondsSince(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// Ten years of visits, about three a week, at the times of day a gym sees (seconds and all).
std::vector<platform::TDateTime> MakeVisits() {
  std::vector<platform::TDateTime> visits;
  visits.reserve(Visits);
  const platform::TDateTime first = platform::EncodeDate(2016, 1, 4);
  for (int i = 0; i < Visits; ++i) {
    const int day = i * 7 / 3 + (i % 5 == 0 ? 1 : 0);
    const int minuteOfDay = 6 * 60 + (i * 137) % (15 * 60);
    visits.push_back(first + day + platform::EncodeTime(minuteOfDay / 60, minuteOfDay % 60, (i * 31) % 60));
  }
  return visits;
}

// The texts as Qt formats them from the converted patterns, the quote stand-in put back.
QString QtText(const QLocale& locale, const QString& datePattern, const QString& timePattern,
               platform::TDateTime value) {
  const platform::WallClock clock = platform::toWallClock(value);
  const QDateTime fields(clock.date, clock.time, Qt::UTC);
  return locale.toString(fields, datePattern).replace(DateQuoteStandIn(), QLatin1Char('\'')) +
         QLatin1Char(' ') +
         locale.toString(fields, timePattern).replace(DateQuoteStandIn(), QLatin1Char('\''));
}

void EntryTexts(benchmark::State& state, const std::vector<platform::TDateTime>& visits) {
  const QLocale locale;
  const QString datePattern = QtDateTimePattern(ShortDateFormat());
  const QString timePattern = QtDateTimePattern(LongTimeFormat());
  std::vector<QString> texts(visits.size());
  double opTotal = 0;
  double floorTotal = 0;
  double clockTotal = 0;
  std::vector<platform::WallClock> clocks(visits.size());
  for (auto _ : state) {
    const auto started = Clock::now();
    for (size_t i = 0; i < visits.size(); ++i) {
      texts[i] = DateTimeToStr(visits[i]);
    }
    const double opSeconds = SecondsSince(started);
    state.SetIterationTime(opSeconds);
    opTotal += opSeconds;
    benchmark::DoNotOptimize(texts.data());
    const auto floorStarted = Clock::now();
    for (size_t i = 0; i < visits.size(); ++i) {
      texts[i] = QtText(locale, datePattern, timePattern, visits[i]);
    }
    floorTotal += SecondsSince(floorStarted);
    benchmark::DoNotOptimize(texts.data());
    // The part of the operation that is not text: the value's date and time on the local clock.
    const auto clockStarted = Clock::now();
    for (size_t i = 0; i < visits.size(); ++i) {
      clocks[i] = platform::toWallClock(visits[i]);
    }
    clockTotal += SecondsSince(clockStarted);
    benchmark::DoNotOptimize(clocks.data());
  }
  const double iterations = double(state.iterations());
  state.counters["op_us"] = opTotal / iterations * 1e6;
  state.counters["floor_us"] = floorTotal / iterations * 1e6;
  state.counters["wall_clock_us"] = clockTotal / iterations * 1e6;
  state.counters["ratio"] = floorTotal > 0 ? opTotal / floorTotal : 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::vector<platform::TDateTime> visits = MakeVisits();
  // Both ways must give the same texts, or the comparison means nothing.
  const QLocale locale;
  const QString datePattern = QtDateTimePattern(ShortDateFormat());
  const QString timePattern = QtDateTimePattern(LongTimeFormat());
  for (const platform::TDateTime visit : visits) {
    if (DateTimeToStr(visit) != QtText(locale, datePattern, timePattern, visit)) {
      std::fprintf(stderr, "bench_datetext: \"%s\" differs from Qt's \"%s\"\n",
                   qPrintable(DateTimeToStr(visit)),
                   qPrintable(QtText(locale, datePattern, timePattern, visit)));
      return 1;
    }
  }
  benchmark::RegisterBenchmark("DateTimeToStr/1564_visits", EntryTexts, visits)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
