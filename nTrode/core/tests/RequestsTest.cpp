// The requests NTrode sends, read back from the real transmit rings, and its settings.

#include "nTrode/core/NTrodeRequests.h"
#include "nTrode/core/NTrodeSettings.h"
#include "nTrode/core/tests/NTrodeInstrument.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace ntrode {
namespace {

using testing::NTrodeInstrument;
using utilities::testing::ThresholdRequest;
using utilities::testing::ThresholdRequests;

// Thresholds are held to the first range, so windows of one size but different dataRange turn the
// same row into different levels.
display::ScalingGeometry Window(int width, int height, int dataRange) {
  display::ScalingGeometry g;
  g.SetSize(width, height);
  g.SetRanges(dataRange, dataRange / 4);
  return g;
}

// Keeps the n-trode requests (type 0xA7) and drops whatever else was queued. The records are
// copied out, so they outlive the drained packets.
std::vector<qzPKT_NTRODEINFO> NTrodeRequests(const std::vector<instlib::testing::Packet>& sent) {
  std::vector<qzPKT_NTRODEINFO> out;
  for (const auto& p : sent)
    if (instlib::testing::Header(p)->type == 0xA7) out.push_back(*reinterpret_cast<const qzPKT_NTRODEINFO*>(p.data()));
  return out;
}

TEST(NTrodeRequests, TheScopeSliderSendsOneThresholdPerWindowHeldToTheRange) {
  NTrodeInstrument world(8);
  const display::ScalingGeometry a = Window(100, 80, 8191), b = Window(100, 80, 4000);
  const std::array<ThresholdTarget, 4> windows{{{2, &a}, {3, &b}, {5, &a}, {6, &b}}};
  // Empties the ring of anything the setup queued, so that the counts below cover this test's
  // requests.
  world.instance.DrainGlobal();
  // The marker's centre at the window's middle row plus ten.
  const int row = a.middle + 10;
  // The call takes the marker's top row and its size: 7 / 2 = 3 rows below row - 3 is row itself.
  // Rows grow downwards, so ten below the middle gives a negative level.
  EXPECT_EQ(SendScopeThresholds(windows, row - 3, 7, 0), 4);
  const std::vector<ThresholdRequest> sent = ThresholdRequests(world.instance.DrainGlobal());
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (ThresholdRequest{2, a.DataAt(row)}));
  EXPECT_LT(sent[0].level, 0);
  EXPECT_EQ(sent[1], (ThresholdRequest{3, b.DataAt(row)}));
  EXPECT_EQ(sent[3].channel, 6u);
  // Dragged far outside the window: held to the data range.
  EXPECT_EQ(ThresholdAtRow(a, -5000), 8191);
  EXPECT_EQ(ThresholdAtRow(b, 5000), -4000);
  // A window without a channel asks nothing.
  const std::array<ThresholdTarget, 4> two{{{2, &a}, {0, &a}, {}, {}}};
  EXPECT_EQ(SendScopeThresholds(two, 10, 7, 0), 1);
}

TEST(NTrodeRequests, TheFeatureChoiceQueuesOneRequestWithThatFeature) {
  NTrodeInstrument world(8);
  world.AddNTrode(2, "tet", {1, 2, 3, 4});
  world.instance.DrainGlobal();
  // A return of 0 is success. The request carries the whole n-trode record, so the label must come
  // along unchanged with the new feature; n-trode -1, nothing selected, is refused.
  EXPECT_EQ(SendFeatureChoice(2, 1, 0), 0);
  const auto sent = NTrodeRequests(world.instance.DrainGlobal());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ntrode, 2u);
  EXPECT_EQ(sent[0].featurespace, 1);
  EXPECT_EQ(std::string(sent[0].label), "tet");
  EXPECT_NE(SendFeatureChoice(-1, 1, 0), 0);
}

TEST(NTrodeRequests, PlotEllipsesGoToTheGivenNTrodeAndDeleteAllKeepsItsDefinition) {
  NTrodeInstrument world(8);
  world.AddNTrode(1, "a", {1, 2});
  world.AddNTrode(2, "tet", {3, 4, 5, 6}, 2);
  qzMANUALUNITMAPPING ellipses[5] = {};
  ellipses[1].valid = 1;
  ellipses[1].center[0] = 42;
  // An ellipse already stored for plot 0. The request holds the ellipses of all plots, so sending
  // plot 4 has to start from the stored record or this one would be lost.
  world.cfg()->ntrodeinfo[1].ellipses[0][3].valid = 1;
  world.instance.DrainGlobal();
  ASSERT_EQ(SendPlotEllipses(2, 4, ellipses, 2, 0), 0);
  auto sent = NTrodeRequests(world.instance.DrainGlobal());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ntrode, 2u);
  EXPECT_EQ(sent[0].ellipses[4][1].center[0], 42);
  EXPECT_EQ(sent[0].ellipses[0][3].valid, 1u) << "the other plots' ellipses stay";

  ASSERT_EQ(SendDeleteAllEllipses(2, 0), 0);
  sent = NTrodeRequests(world.instance.DrainGlobal());
  ASSERT_EQ(sent.size(), 1u);
  // Every ellipse is invalid, including the stored one of plot 0, while the feature, sites and
  // label are sent as stored; a request built from an empty record would wipe those too.
  for (const auto& plot : sent[0].ellipses)
    for (const qzMANUALUNITMAPPING& e : plot) EXPECT_EQ(e.valid, 0u);
  EXPECT_EQ(sent[0].featurespace, 2) << "the user's feature choice stays";
  EXPECT_EQ(sent[0].site, 4);
  EXPECT_EQ(sent[0].chan[3], 6);
  EXPECT_EQ(std::string(sent[0].label), "tet");
  EXPECT_NE(SendDeleteAllEllipses(9, 0), 0) << "no record";
}

// Entry 5 is system channel 6 but local channel 2 of the second instrument. The packet goes to one
// instrument, so focus and flags use the local number: index 1 is set and index 5, the system
// position, stays 0. Channel 0 is refused.
TEST(NTrodeRequests, TheSelectionFlagsTheChannelWithinItsInstrument) {
  NTrodeInstrument world(4);
  qzCFGBUFF* cfg = world.cfg();
  cfg->procinfo[1] = cfg->procinfo[0];
  cfg->procinfo[1].proc = 2;
  qzPKT_CHANINFO& second = cfg->chaninfo[5];
  second = cfg->chaninfo[0];
  second.header.instrument = 1;
  second.proc = 2;
  second.chan = 2;
  qzPKT_CHAN_SELECTION packet{};
  ASSERT_TRUE(BuildChannelSelection(6, packet, 0));
  EXPECT_EQ(packet.header.instrument, 1);
  EXPECT_EQ(packet.focus, 2u);
  EXPECT_EQ(packet.selected[1], qzCHAN_SELECTED) << "local number - 1";
  EXPECT_EQ(packet.selected[5], 0);
  EXPECT_FALSE(BuildChannelSelection(0, packet, 0));
  // The selection goes out through the local ring, not the global one that carries the requests to
  // the instrument in the other tests.
  world.instance.DrainLocal();
  EXPECT_TRUE(SendChannelSelection(3, 0));
  EXPECT_EQ(world.instance.DrainLocal().size(), 1u);
}

TEST(NTrodeRequests, OnlyOutputsThatFollowTheSelectionArePointedAtTheChannel) {
  NTrodeInstrument world(4);
  const uint32_t output = world.instrument.AddAnalogOutput();
  qzCFGBUFF* cfg = world.cfg();
  // Outputs at channels 144 and 145 of the system, only the first following the selection.
  for (uint32_t channel : {144u, 145u}) {
    cfg->chaninfo[channel - 1] = cfg->chaninfo[output - 1];
    cfg->chaninfo[channel - 1].chan = channel;
  }
  // Index 143 is channel 144. The 0x4 bit makes an output follow the selection; 0x100 is an
  // unrelated option that must be sent back unchanged.
  cfg->chaninfo[143].aoutopts = 0x4 | 0x100;
  cfg->chaninfo[144].aoutopts = 0x100;
  world.instance.DrainGlobal();
  EXPECT_EQ(PointFollowingOutputs(3, 0), 1);
  std::vector<qzPKT_CHANINFO> sent;
  for (const auto& p : world.instance.DrainGlobal())
    if (instlib::testing::Header(p)->type == qzTYPE_CHANINFO_AOUT_SET)
      sent.push_back(*reinterpret_cast<const qzPKT_CHANINFO*>(p.data()));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].chan, 144u);
  EXPECT_EQ(sent[0].aoutopts, 0x104u) << "the same options";
  // The output is pointed at channel 3 through monitorHigh.
  EXPECT_EQ(sent[0].monitorHigh, 3u);
}

TEST(NTrodeRequests, SingleStartsWithTheChannelAndTheInstanceAsSeparateArguments) {
  // Instance 0 is the default and adds no arguments.
  EXPECT_EQ(SingleArguments(7, 0), (std::vector<std::string>{"Single", "7"}));
  EXPECT_EQ(SingleArguments(12, 2), (std::vector<std::string>{"Single", "12", "--instance", "2"}));
}

TEST(NTrodeSettings, CountsAndCamerasRoundTripPerInstance) {
  platform::testing::TestEnvironment env;
  NTrodeSettings s = LoadNTrodeSettings(1);
  EXPECT_EQ(s.spikeCount, 100);
  EXPECT_EQ(s.pointCount, 500);
  EXPECT_FALSE(s.cameras[3].Stored());
  s.spikeCount = 25;
  // Values that a careless check could take for unset: -1 points and a continuous view of 0 must
  // come back as stored, not as defaults.
  s.pointCount = -1;
  s.continuous = 0;
  s.cameras[3] = {{1.5f, -2.25f, 300.0f}, {1.5f, -2.25f, 0.0f}};
  SaveNTrodeSettings(1, s);
  const NTrodeSettings back = LoadNTrodeSettings(1);
  EXPECT_EQ(back.spikeCount, 25);
  EXPECT_EQ(back.pointCount, -1);
  EXPECT_EQ(back.continuous, 0);
  EXPECT_TRUE(back.cameras[3].Stored());
  EXPECT_FLOAT_EQ(back.cameras[3].eye[1], -2.25f);
  EXPECT_FLOAT_EQ(back.cameras[3].eye[2], 300.0f);
  EXPECT_FLOAT_EQ(back.cameras[3].lookAt[0], 1.5f);
  // The name holds the coordinate first and the camera second, so Eye2_3 is eye[2] of camera 3,
  // kept as text with six decimals.
  EXPECT_EQ(platform::RegistryTree::CurrentUser().QueryString(NTrodeSection(1, "Settings"), "Eye2_3"), "300.000000");
  EXPECT_EQ(LoadNTrodeSettings(0).spikeCount, 100) << "instance 0 keeps its own";
  // A stored count that is not in the list.
  platform::RegistryTree::CurrentUser().SetDword(NTrodeSection(0, "Settings"), "NumberSpikes", 7);
  platform::RegistryTree::CurrentUser().SetDword(NTrodeSection(0, "Settings"), "NumberPoints", 7);
  EXPECT_EQ(LoadNTrodeSettings(0).spikeCount, 100);
  // The fallback for an unlisted point count is 1000, not the 500 used when nothing is stored; for
  // spikes both are 100.
  EXPECT_EQ(LoadNTrodeSettings(0).pointCount, 1000);
}

}  // namespace
}  // namespace ntrode
