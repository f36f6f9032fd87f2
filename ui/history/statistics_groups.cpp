/*
 * Supplies the groups for the statistics window from a replaceable function or, when none is set,
 * from the program's tree.
 */
#include "ui/history/statistics_groups.h"

#include "ui/main/qeldbtree.h"

namespace {

// Created on first use, so a source can be set at whatever point in start-up.
StatisticsGroupSource& source() {
  static StatisticsGroupSource theSource;
  return theSource;
}

std::vector<StatisticsGroup> TreeGroups() {
  std::vector<StatisticsGroup> groups;
  if (g_DBTreeView == nullptr)
    return groups;
  std::vector<TreeGroupEntry> entries;
  g_DBTreeView->ListGroups(entries);
  for (const TreeGroupEntry& entry : entries)
    groups.push_back({entry.Name, entry.GroupID});
  return groups;
}

} // namespace

std::vector<StatisticsGroup> ListStatisticsGroups() { return source() ? source()() : TreeGroups(); }

void SetStatisticsGroupSource(StatisticsGroupSource newSource) { source() = std::move(newSource); }
