// Single's settings per instance and the workspace rectangle.

#include "Single/core/SingleSettings.h"
#include "Single/core/SortingControls.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace single {
namespace {

TEST(SingleSettings, DefaultsThenARoundTripForInstanceTwo) {
  platform::testing::TestEnvironment env;
  // Loaded before anything has been saved, so these are the fallback values; -1 stands for no
  // selected unit.
  const SingleSettings defaults = LoadSingleSettings(2);
  EXPECT_EQ(defaults.zoom, 3);
  EXPECT_EQ(defaults.persist, 1);
  EXPECT_EQ(defaults.toolTip, 1);
  EXPECT_EQ(defaults.continuous, 1);
  EXPECT_EQ(defaults.sort, 0);
  EXPECT_EQ(defaults.channel, 0);
  EXPECT_EQ(defaults.selectedUnit, -1);

  SingleSettings s;
  // Units 1 and 4 are both set to see which one becomes the selected unit. kViewWaves is set as
  // well but is not among the flags that come back.
  s.unitFlags = kViewDefineAll | WaveBit(1) | WaveBit(4) | kViewWaves;
  s.sort = 1;
  s.continuous = 0;
  s.zoom = 7;
  s.persist = 0;
  s.toolTip = 0;
  s.channel = 12;
  SaveSingleSettings(2, s);
  const auto& tree = platform::RegistryTree::CurrentUser();
  // Each unit has its own value, which holds the unit's flag bit and not a plain 1.
  EXPECT_EQ(tree.QueryDword("Software\\Veltrane\\Single\\Window\\Instance2", "Unit4"), WaveBit(4));
  EXPECT_EQ(tree.QueryDword("Software\\Veltrane\\Single\\Settings\\Instance2", "Channel"), 12u);
  EXPECT_FALSE(tree.QueryDword("Software\\Veltrane\\Single\\Settings", "Channel")) << "instance 0 untouched";

  const SingleSettings back = LoadSingleSettings(2);
  EXPECT_EQ(back.unitFlags, kViewDefineAll | WaveBit(1) | WaveBit(4));
  // selectedUnit was never set before saving; loading works it out from the stored unit flags.
  EXPECT_EQ(back.selectedUnit, 4) << "the last unit saved wins";
  EXPECT_EQ(back.sort, 1);
  EXPECT_EQ(back.continuous, 0);
  EXPECT_EQ(back.zoom, 7);
  EXPECT_EQ(back.persist, 0);
  EXPECT_EQ(back.toolTip, 0);
  EXPECT_EQ(back.channel, 12);
}

TEST(SingleSettings, AValidWorkspaceGivesItsRectangle) {
  platform::testing::TestEnvironment env;
  const COvoProfile profile("Single", 0);
  // The key name pads the number to two digits, so workspace 3 is read from Workspace03.
  EXPECT_FALSE(ReadWorkspaceRect(profile, 3));
  profile.WriteGlobalProfileInt("Workspace\\Workspace03", "Left", 10);
  profile.WriteGlobalProfileInt("Workspace\\Workspace03", "Top", 20);
  profile.WriteGlobalProfileInt("Workspace\\Workspace03", "Right", 900);
  profile.WriteGlobalProfileInt("Workspace\\Workspace03", "Bottom", 700);
  EXPECT_FALSE(ReadWorkspaceRect(profile, 3)) << "not valid";
  // The four edges alone are not enough: without this flag the rectangle is not returned.
  profile.WriteGlobalProfileInt("Workspace\\Workspace03", "Valid", 1);
  const auto rect = ReadWorkspaceRect(profile, 3);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->left, 10);
  EXPECT_EQ(rect->bottom, 700);
  // Nothing was written for workspace 300, so it gives no rectangle either.
  EXPECT_FALSE(ReadWorkspaceRect(profile, 300));
}

}  // namespace
}  // namespace single
