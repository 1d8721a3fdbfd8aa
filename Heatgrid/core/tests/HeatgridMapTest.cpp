#include "Heatgrid/core/HeatgridMap.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace heatgrid {
namespace {

using grid::GridPos;

class RecordingHost : public grid::IMapHost {
 public:
  bool AskYesNo(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return false;
  }
  void ShowError(const std::string& text, const std::string&) override { errors.push_back(text); }
  void RenameChannel(uint32_t, const std::string&) override {}
  void AnnounceMap(const std::string& path, const std::string&) override { announced.push_back(path); }
  void SendMapPacket(const std::string& path) override { announced.push_back(path); }
  std::vector<std::string> questions, errors, announced;
};

// `frontEnd` front-end channels followed by analog inputs up to `total`.
grid::GridChannels Channels(uint32_t frontEnd, uint32_t total) {
  grid::GridChannels channels = grid::SingleInstrumentChannels(total);
  for (uint32_t i = frontEnd; i < total; ++i) channels.frontEnd[i] = false;
  return channels;
}

class HeatgridMapping : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = env.folder() + "/m.cmp";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  platform::testing::TestEnvironment env;
  RecordingHost host;
};

TEST_F(HeatgridMapping, DefaultGridOverEveryChannelFilledFromTheBottomLeft) {
  HeatgridMap map(Channels(96, 108), host);
  map.LoadDefault(grid::kRenameNever, false);
  EXPECT_EQ(map.Model().extent, (grid::GridExtent{16, 6}));
  EXPECT_EQ(map.Size(), (DoubledSize{33, 13}));
  EXPECT_EQ(map.Positions()[0], (GridPos{0, 0}));
  EXPECT_EQ(map.Positions()[16], (GridPos{0, 1}));
  EXPECT_EQ(map.Positions()[95], (GridPos{15, 5}));
  EXPECT_FALSE(map.Positions()[96].IsPlaced());  // analog inputs have no place
  EXPECT_EQ(map.ChannelAt({15, 5}), 95);
  EXPECT_EQ(map.ChannelAt({-1, -1}), -1);
  const CornerLabels labels = CornerLabelsOf(map.Size());
  EXPECT_EQ(labels.bottomRight, "(15, 0)");
  EXPECT_EQ(labels.topLeft, "(0, 5)");
  EXPECT_EQ(labels.topRight, "(15, 5)");
  EXPECT_TRUE(host.announced.empty());  // the dialog tells the others, the loader does not
  EXPECT_TRUE(host.questions.empty());
}

TEST_F(HeatgridMapping, EveryFrontEndChannelFitsWhenTheyOutnumberTheRowsOfN) {
  // 257 front-end channels of 285: N div C = 8 rows would leave channel 257 outside.
  HeatgridMap map(Channels(257, 285), host);
  map.LoadDefault(grid::kRenameNever, false);
  EXPECT_EQ(map.Model().extent, (grid::GridExtent{32, 9}));
  ColourGrid colours;
  colours.SetGridSize(map.Size());
  for (uint32_t index = 0; index < 257; ++index) EXPECT_TRUE(colours.ElectrodeCell(map.Positions()[index])) << index;
  // No channel at all still gives a grid that is safely not drawn.
  HeatgridMap none(Channels(0, 0), host);
  none.LoadDefault(grid::kRenameNever, false);
  colours.SetGridSize(none.Size());
  EXPECT_FALSE(colours.Drawable());
}

TEST_F(HeatgridMapping, MapFileSizesTheGridByItsLargestPlace) {
  HeatgridMap map(Channels(96, 108), host);
  map.LoadDefault(grid::kRenameNever, false);
  const std::string path = Write("a map\n0 0 A 1\n9 9 A 2\n3 4 B 1\n");
  EXPECT_TRUE(map.LoadFile(path, grid::kRenameAsk, true));
  EXPECT_EQ(map.Size(), (DoubledSize{21, 21}));
  EXPECT_EQ(map.Description(), "a map");
  EXPECT_EQ(map.Positions()[32], (GridPos{3, 4}));  // bank B pin 1
  EXPECT_EQ(host.announced, std::vector<std::string>{path});
  // The same map announced by another program changes nothing.
  EXPECT_FALSE(map.LoadAnnounced(path));
  // The standard map announced: the rate map's default grid again, not announced back.
  EXPECT_TRUE(map.LoadAnnounced(grid::kStandardMapPath));
  EXPECT_EQ(map.Size(), (DoubledSize{33, 13}));
  EXPECT_EQ(host.announced.size(), 1u);
}

TEST_F(HeatgridMapping, AFaultyMapFileEndsInTheRateMapsDefaultGrid) {
  HeatgridMap map(Channels(96, 108), host);
  map.LoadDefault(grid::kRenameNever, false);
  EXPECT_FALSE(map.LoadFile(Write("dup\n0 0 A 1\n1 0 A 1\n"), grid::kRenameAsk, false));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("Redundant mappings"), std::string::npos);
  EXPECT_EQ(map.Path(), grid::kStandardMapPath);
  EXPECT_EQ(map.Positions()[0], (GridPos{0, 0}));
  EXPECT_EQ(map.Size(), (DoubledSize{33, 13}));
  // A stored map loads without questions and is announced.
  const std::string stored = Write("stored\n0 0 A 1 renamed\n");
  map.LoadStored(stored);
  EXPECT_EQ(map.Description(), "stored");
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.announced, std::vector<std::string>{stored});
}

}  // namespace
}  // namespace heatgrid
