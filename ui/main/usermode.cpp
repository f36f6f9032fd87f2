#include "ui/main/usermode.h"

#include "core/config/strtable.h"
#include "ui/main/statustexts.h"

namespace {

enum class Switch { On, Off, Unchanged };

struct LevelRow {
  const char* Action;
  Switch Administrator;
  Switch Supervisor;
  Switch Client;
};

// Settings, database information and statistics are the administrator's; a client (or nobody)
// may neither browse, find, import nor watch visits, and the browser's changes and Delete are
// taken from him, while the other levels leave those to the browser and the MDI children.
constexpr LevelRow kLevelTable[] = {
    {"Settings_Action", Switch::On, Switch::Off, Switch::Off},
    {"ViewVisits_Action", Switch::On, Switch::On, Switch::Off},
    {"T_FindPersonAction", Switch::On, Switch::On, Switch::Off},
    {"BrowseDB_Action", Switch::On, Switch::On, Switch::Off},
    {"TH_ImportAction", Switch::On, Switch::On, Switch::Off},
    {"View_GeneralDBInfoAction", Switch::On, Switch::Off, Switch::Off},
    {"View_StatisticsAction", Switch::On, Switch::Off, Switch::Off},
    {"Delete_Action", Switch::Unchanged, Switch::Unchanged, Switch::Off},
    {"G_AddAction", Switch::Unchanged, Switch::Unchanged, Switch::Off},
    {"G_RemoveAction", Switch::Unchanged, Switch::Unchanged, Switch::Off},
    {"P_RemoveAction", Switch::Unchanged, Switch::Unchanged, Switch::Off},
};

Switch switchOf(const LevelRow& row, AccessLevel level) {
  switch (level) {
  case AccessLevel::Administrator:
    return row.Administrator;
  case AccessLevel::Supervisor:
    return row.Supervisor;
  case AccessLevel::Client:
    break;
  }
  return row.Client;
}

} // namespace

UserMode UserModeFor(std::optional<AccessLevel> level, const QString& userName) {
  UserMode mode;
  // A stored level outside the three is treated as the least one.
  mode.Level = level.value_or(AccessLevel::Client);
  if (mode.Level != AccessLevel::Administrator && mode.Level != AccessLevel::Supervisor) {
    mode.Level = AccessLevel::Client;
  }
  mode.PanelText = UserModePanelText(mode.Level, level ? userName : LoadStr(10184));
  mode.AccessRights = AccessRightsText(mode.Level);
  for (const LevelRow& row : kLevelTable) {
    const Switch s = switchOf(row, mode.Level);
    if (s != Switch::Unchanged) {
      mode.Switches.push_back({QString::fromLatin1(row.Action), s == Switch::On});
    }
  }
  return mode;
}
