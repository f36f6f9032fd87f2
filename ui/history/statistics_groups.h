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

// The groups in the tree's order: from the source set for tests, else from the program's tree
// (none while there is no tree).
std::vector<StatisticsGroup> ListStatisticsGroups();
// Replaces the tree as the source (tests); an empty source gives the tree back.
void SetStatisticsGroupSource(StatisticsGroupSource source);
