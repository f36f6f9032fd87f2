// What a WM_MDI_ACTIONS message does to the main window's shared actions.
#include <gtest/gtest.h>

#include "ui/main/mdiactions.h"

namespace {

// Feeds a bit value and an operation code to the function that works out action changes, and
// compares the resulting pairs of bit and new state. Codes 0 and 1 disable and enable the known
// bits of a mask, skipping unknown ones; codes 2 and 3 do the same for a value that must itself be
// one known bit.
struct ActionsCase {
  const char* name;
  int bits;
  int operation;
  std::vector<std::pair<int, bool>> changes;
};

class MDIActionChangesTest : public ::testing::TestWithParam<ActionsCase> {};

TEST_P(MDIActionChangesTest, ChangesTheActionsOfTheMessage) {
  const ActionsCase& c = GetParam();
  // The order of the pairs counts too. 8192 added to a mask is ignored, and given alone with code
  // 3 it yields an empty list.
  EXPECT_EQ(MDIActionChanges(AllMDIActionBits(), c.bits, c.operation), c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MDIActionChangesTest,
    ::testing::Values(
        ActionsCase{"DisableMask", FindPersonFormActionMask, 0, {{1, false}, {2, false}, {32, false}}},
        ActionsCase{"EnableMask", StatisticsFormActionMask, 1, {{1, true}, {32, true}}},
        ActionsCase{"EnableTrainingMaskInBitOrder",
                    TrainingFormActionMask,
                    1,
                    {{1, true}, {2, true}, {8, true}, {16, true}, {32, true}, {2048, true}, {4096, true}}},
        ActionsCase{"DisableOneBit", MDIDelete, 2, {{4, false}}},
        ActionsCase{"EnableOneBit", MDIInsertExerciseMenu, 3, {{1024, true}}},
        ActionsCase{"OneBitNamingNoActionChangesNothing", 8192, 3, {}},
        ActionsCase{"SeveralBitsAsOneBitChangeNothing", MDIPrint | MDIExport, 3, {}},
        ActionsCase{"EmptyMaskChangesNothing", ActiveMachinesFormActionMask, 1, {}},
        ActionsCase{"MaskBitsBeyondTheMapAreIgnored", MDIPrint | 8192, 1, {{1, true}}}),
    [](const ::testing::TestParamInfo<ActionsCase>& info) { return std::string(info.param.name); });

} // namespace
