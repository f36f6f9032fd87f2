#include "ui/history/statistics_groups.h"

namespace {

StatisticsGroupSource& source() {
  static StatisticsGroupSource theSource;
  return theSource;
}

} // namespace

std::vector<StatisticsGroup> ListStatisticsGroups() {
  return source() ? source()() : std::vector<StatisticsGroup>{};
}

void SetStatisticsGroupSource(StatisticsGroupSource newSource) { source() = std::move(newSource); }
