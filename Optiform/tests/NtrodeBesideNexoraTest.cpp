// The n-trode dialog beside the real main program: what the operator assigns is what the
// instrument stores, and what the dialog shows when it opens again.

#include "Optiform/tests/NtrodeBesideNexora.h"

namespace optiform_test {
namespace {

using platform::ui::testing::PumpUntil;

// Four electrodes given in another order: the instrument keeps exactly those four, in
// channel order; the dialog opens again with the same four, and OK again changes nothing.
TEST_F(NtrodeBesideNexora, TheAssignedElectrodesAreStoredAndShownAgainInChannelOrder) {
  const std::vector<uint32_t> chosen = {1, 2, 3, 4};
  {
    CDlgNtrodeGroupings dialog(nullptr, 1);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(TextsOf(dialog, N::kAssignedId).empty());
    for (const char* label : {"chan3", "chan1", "chan4", "chan2"}) Assign(dialog, label);
    ASSERT_EQ(TextsOf(dialog, N::kAssignedId), (Texts{"chan3", "chan1", "chan4", "chan2"}));
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
  }
  EXPECT_TRUE(PumpUntil([&] { return StoredSites(1) == chosen; }, 30000)) << ::testing::PrintToString(StoredSites(1));
  for (uint32_t chan = 1; chan <= 5; ++chan) EXPECT_EQ(GroupOf(chan), chan <= 4 ? 1u : 0u) << chan;

  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    CDlgNtrodeGroupings dialog(nullptr, 1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(TextsOf(dialog, N::kAssignedId), (Texts{"chan1", "chan2", "chan3", "chan4"}));
    const Texts available = TextsOf(dialog, N::kAvailableId);
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), "chan5");
    // OK with the same sites: the instrument keeps them.
    Click(dialog, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return StoredSites(1) == chosen; }, 30000)) << ::testing::PrintToString(StoredSites(1));
    for (uint32_t chan = 1; chan <= 5; ++chan) EXPECT_EQ(GroupOf(chan), chan <= 4 ? 1u : 0u) << chan;
  }
}

}  // namespace
}  // namespace optiform_test
