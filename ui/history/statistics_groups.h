#pragma once

#include <QString>

#include <functional>
#include <vector>

// The groups that the statistics window offers, as the tree of groups and persons lists them: each
// with its tree text and its group ID (the window keeps the ID, never the tree's node data).
struct StatisticsGroup {
  QString text;
  QString groupID;
};

using StatisticsGroupSource = std::function<std::vector<StatisticsGroup>()>;

// The groups in the tree's order; none while no source is set.
std::vector<StatisticsGroup> ListStatisticsGroups();
// Set by the program once the tree exists (and by tests); an empty source lists no group.
void SetStatisticsGroupSource(StatisticsGroupSource source);
