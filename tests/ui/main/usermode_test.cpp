// The user modes as a table: each access level (and nobody) gives its status text, its access
// rights and the actions it switches on, off or leaves to the browser and the MDI children.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "ui/main/usermode.h"

namespace {

// '+' enabled, '-' disabled, '=' left as it is.
struct ModeCase {
  const char* name;
  std::optional<AccessLevel> level;
  const char* userName;
  const char* panel;
  const char* rights;
  std::map<std::string, char> actions;
};

const char* const kSwitchedActions[] = {
    "Settings_Action", "ViewVisits_Action",        "T_FindPersonAction",    "BrowseDB_Action",
    "TH_ImportAction", "View_GeneralDBInfoAction", "View_StatisticsAction", "Delete_Action",
    "G_AddAction",     "G_RemoveAction",           "P_RemoveAction"};

std::map<std::string, char> row(const std::string& states) {
  std::map<std::string, char> result;
  if (states.size() != std::size(kSwitchedActions)) {
    ADD_FAILURE() << "a row needs one state per action: " << states;
    return result;
  }
  int i = 0;
  for (const char* action : kSwitchedActions) {
    result[action] = states[static_cast<size_t>(i++)];
  }
  return result;
}

class UserModeTableTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(UserModeTableTest, LevelGivesItsTextsAndActions) {
  const ModeCase& c = GetParam();
  const UserMode mode = UserModeFor(c.level, QString::fromLatin1(c.userName));
  EXPECT_EQ(mode.PanelText, QString::fromLatin1(c.panel));
  EXPECT_EQ(mode.AccessRights, QString::fromLatin1(c.rights));
  std::map<std::string, char> switched;
  for (const UserModeSwitch& s : mode.Switches) {
    EXPECT_TRUE(switched.emplace(s.Action.toStdString(), s.Enabled ? '+' : '-').second)
        << "switched twice: " << s.Action.toStdString();
  }
  for (const auto& [action, expected] : c.actions) {
    const auto found = switched.find(action);
    const char actual = found == switched.end() ? '=' : found->second;
    EXPECT_EQ(actual, expected) << action;
  }
  // Nothing outside the table is switched (the MDI actions, the editors' actions...).
  for (const auto& [action, state] : switched) {
    EXPECT_TRUE(c.actions.count(action) == 1) << "not a level action: " << action;
  }
}

// Each row's states follow kSwitchedActions: settings, visits, find, browse, import, database
// information, statistics, Delete, add group, remove group, remove person.
INSTANTIATE_TEST_SUITE_P(
    Levels, UserModeTableTest,
    ::testing::Values(
        ModeCase{"Administrator", AccessLevel::Administrator, "admin", "Administrator Mode: admin",
                 "Administrator", row("+++++++====")},
        ModeCase{"Supervisor", AccessLevel::Supervisor, "anna", "Supervisor Mode: anna", "Supervisor",
                 row("-++++--====")},
        ModeCase{"Client", AccessLevel::Client, "carl", "Client Mode: carl", "Client", row("-----------")},
        ModeCase{"Nobody", std::nullopt, "", "Client Mode: No One Logged", "Client", row("-----------")},
        ModeCase{"UnknownStoredLevel", static_cast<AccessLevel>(7), "odd", "Client Mode: odd", "Client",
                 row("-----------")}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace
