// The editors' rights: logged-in level (or nobody) x the edited login's level x own login.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "ui/main/editorrights.h"

// Readable failures in the tables below.
void PrintTo(const PersonEditorRights& r, std::ostream* os) {
  *os << "{general " << r.generalEnabled << ", physical " << r.physicalEnabled << ", login "
      << r.loginControlsEnabled << ", level " << r.accessLevelEnabled << ", access page " << r.accessPageShown
      << ", view " << r.viewMode << "}";
}

namespace {

using Level = std::optional<AccessLevel>;
// An empty optional stands for nobody, which keeps that case apart from all three real levels.
constexpr Level kNobody = std::nullopt;
constexpr Level kAdmin = AccessLevel::Administrator;
constexpr Level kSupervisor = AccessLevel::Supervisor;
constexpr Level kClient = AccessLevel::Client;

// The flags are positional, in the order PrintTo prints them: general, physical, login controls,
// level, access page, view mode. A new member in the struct means going through all five
// constants.
constexpr PersonEditorRights kEverything{true, true, true, true, true, false};
constexpr PersonEditorRights kAllButLevel{true, true, true, false, true, false};
// Differs from kViewMode only in the last flag: everything is disabled in both, but here the
// editor does not count as being in view mode.
constexpr PersonEditorRights kNothingButOk{false, false, false, false, true, false};
constexpr PersonEditorRights kViewMode{false, false, false, false, true, true};
// Nobody logged in does not even see the logins: the page "Access Rights" is hidden.
constexpr PersonEditorRights kNobodysViewMode{false, false, false, false, false, true};

struct RightsCase {
  const char* name;
  Level logged;
  AccessLevel edited;
  // Passed separately because the levels alone do not decide: a supervisor facing a supervisor
  // gets kAllButLevel for his own login and kNothingButOk for another's.
  bool own;
  PersonEditorRights expected;
};

// For administrators and supervisors the own login matters, while a client gets the same view mode
// for himself and for others. No row lets a supervisor change a level, not even a client's.
TEST(EditorRights, PersonEditorMatrix) {
  const RightsCase cases[] = {
      {"administrator edits a client", kAdmin, AccessLevel::Client, false, kEverything},
      {"administrator edits a supervisor", kAdmin, AccessLevel::Supervisor, false, kEverything},
      {"administrator edits another administrator", kAdmin, AccessLevel::Administrator, false, kEverything},
      {"administrator edits himself: no level change", kAdmin, AccessLevel::Administrator, true,
       kAllButLevel},
      {"supervisor edits a client", kSupervisor, AccessLevel::Client, false, kAllButLevel},
      {"supervisor edits himself", kSupervisor, AccessLevel::Supervisor, true, kAllButLevel},
      {"supervisor opens another supervisor", kSupervisor, AccessLevel::Supervisor, false, kNothingButOk},
      {"supervisor opens an administrator", kSupervisor, AccessLevel::Administrator, false, kNothingButOk},
      {"client opens a client", kClient, AccessLevel::Client, false, kViewMode},
      {"client opens himself", kClient, AccessLevel::Client, true, kViewMode},
      {"client opens an administrator", kClient, AccessLevel::Administrator, false, kViewMode},
      {"nobody opens a client", kNobody, AccessLevel::Client, false, kNobodysViewMode},
      {"nobody opens an administrator", kNobody, AccessLevel::Administrator, false, kNobodysViewMode},
  };
  for (const RightsCase& c : cases) {
    EXPECT_EQ(PersonEditorRightsFor(c.logged, c.edited, c.own), c.expected) << c.name;
  }
}

// Derives the expected value from the client's rights instead of a table, over three edited levels
// and both values of own, so six combinations. A change to the client's rights must therefore
// reach the nobody case too.
TEST(EditorRights, NobodyLoggedInHasAClientsRightsWithoutTheLoginPage) {
  for (const AccessLevel edited :
       {AccessLevel::Administrator, AccessLevel::Supervisor, AccessLevel::Client}) {
    for (const bool own : {false, true}) {
      PersonEditorRights asClient = PersonEditorRightsFor(kClient, edited, own);
      // Makes sure that clearing the flag below is a real difference; if clients lost the page as
      // well, the two cases would no longer be distinct.
      EXPECT_TRUE(asClient.accessPageShown);
      asClient.accessPageShown = false;
      EXPECT_EQ(PersonEditorRightsFor(kNobody, edited, own), asClient)
          << "edited level " << static_cast<int>(edited) << ", own " << own;
    }
  }
}

// Only the logged-in level counts here: the group editor has no edited level and no own login, so
// one flag replaces the whole set of rights.
TEST(EditorRights, GroupEditorIsViewModeForClientsAndNobody) {
  const struct {
    const char* name;
    Level logged;
    bool viewMode;
  } cases[] = {
      {"administrator", kAdmin, false},
      {"supervisor", kSupervisor, false},
      {"client", kClient, true},
      {"nobody", kNobody, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GroupEditorViewMode(c.logged), c.viewMode) << c.name;
  }
}

} // namespace
