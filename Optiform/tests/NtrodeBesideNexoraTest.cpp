// The n-trode dialog beside the real main program: what the operator assigns is what the
// instrument stores, and what the dialog shows when it opens again.

#include "Optiform/tests/NtrodeBesideNexora.h"

namespace optiform_test {
namespace {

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
    const uint64_t since = ReportTime(1);
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    ASSERT_TRUE(Regrouped(since, chosen)) << ::testing::PrintToString(StoredSites(1));
  }

  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    CDlgNtrodeGroupings dialog(nullptr, 1);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(TextsOf(dialog, N::kAssignedId), (Texts{"chan1", "chan2", "chan3", "chan4"}));
    const Texts available = TextsOf(dialog, N::kAvailableId);
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), "chan5");
    // OK with the same sites: the instrument keeps them.
    const uint64_t since = ReportTime(1);
    Click(dialog, IDOK);
    ASSERT_TRUE(Regrouped(since, chosen)) << ::testing::PrintToString(StoredSites(1));
  }
}

}  // namespace
}  // namespace optiform_test
