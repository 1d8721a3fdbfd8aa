// A cell's spike scaling: clamping, units, the x positions after a resize and after a
// new scale, and packets shorter than the spike length.
#include "Panel/core/SpikeScaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace panel {
namespace {

// Builds a spike packet whose buffer ends with its last sample. A dlenWords of 0 or more replaces
// the computed length, so that the header can claim more or less than the buffer holds.
std::vector<uint8_t> SpikePacket(uint16_t channel, uint16_t unit, const std::vector<int16_t>& samples,
                                 int dlenWords = -1) {
  std::vector<uint8_t> bytes(kSpikeSamplesOffset + 2 * samples.size());
  qzPKT_HEADER header{};
  header.chid = channel;
  header.type = unit;
  // Rounds up to whole words. Three samples are 6 bytes and claim two words, room for four
  // samples, so a reader that trusted the header alone would run past the buffer.
  header.dlen = uint16_t(dlenWords >= 0 ? dlenWords : int((bytes.size() - qzPKT_HEADER_SIZE + 3) / 4));
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!samples.empty()) std::memcpy(bytes.data() + kSpikeSamplesOffset, samples.data(), 2 * samples.size());
  return bytes;
}

TEST(PanelSpikeScaling, SamplesBeyondTheMaximumHoldTheTopAndBottomLines) {
  const PlotFrame frame{2, 50, 98};
  // Pixels per digital step in 16.16 fixed point: 48 pixels for 100 steps give 31457, with the
  // fraction cut off.
  const int32_t scale = (48 << 16) / 100;
  struct Case {
    int32_t sample;
    int32_t y;
  } cases[] = {{101, 2}, {32767, 2}, {-101, 98}, {-32768, 98}, {100, 50 - ((100 * scale) >> 16)},
               {-100, 50 - ((-100 * scale) >> 16)}, {0, 50}};
  for (const Case& c : cases) EXPECT_EQ(PlotY(c.sample, 100, scale, frame), c.y) << c.sample;
  EXPECT_EQ(PlotY(100, 100, scale, frame), 3);  // D itself scales: 50 - 47
}

TEST(PanelSpikeScaling, LastSampleAfterResizeLandsOnWidthMinusTwoAndAfterNewScaleOneStepShort) {
  SpikeScaling cell;
  cell.Resize(99, 60);  // a plot width of 94 = 2 x 47
  ASSERT_TRUE(cell.SetSpikeScale(48, 200));
  // A new scale divides the width by the 48 samples, whereas a resize divides it by the 47 steps
  // between them. That is why the same cell gives two different steps, depending on which call
  // came last.
  const int32_t stepByLength = (94 << 16) / 48;
  EXPECT_EQ(cell.Step(), stepByLength);
  cell.Resize(99, 60);
  EXPECT_EQ(cell.Step(), (94 << 16) / 47);
  std::vector<int16_t> samples(48, 0);
  const auto packet = SpikePacket(1, 0, samples);
  const auto& points = cell.Plot(packet.data(), packet.size());
  ASSERT_EQ(points.size(), 48u);
  // After the resize a step is exactly 2 pixels, so the last sample lies at 47 * 2 + 3 = 97.
  EXPECT_EQ(points.back().x, 99 - 2);
  EXPECT_EQ(points.front().x, 3);
  ASSERT_TRUE(cell.SetSpikeScale(48, 200));
  const auto& again = cell.Plot(packet.data(), packet.size());
  // With the step 128341 the last sample lies at 92 + 3 = 95, two pixels before its place after a
  // resize.
  EXPECT_EQ(again.back().x, int32_t((47 * int64_t(stepByLength)) >> 16) + 3);
  EXPECT_LT(again.back().x, 99 - 2);
}

TEST(PanelSpikeScaling, OnlyUnclassifiedAndUnitsOneToFiveAreDrawn) {
  SpikeScaling cell;
  cell.Resize(60, 40);
  cell.SetSpikeScale(4, 100);
  const std::vector<int16_t> samples{0, 50, -50, 0};
  for (uint16_t unit : {0, 1, 5}) {
    const auto packet = SpikePacket(1, unit, samples);
    EXPECT_EQ(cell.Plot(packet.data(), packet.size()).size(), 4u) << unit;
  }
  for (uint16_t unit : {6, 254, 255}) {
    const auto packet = SpikePacket(1, unit, samples);
    EXPECT_TRUE(cell.Plot(packet.data(), packet.size()).empty()) << unit;
  }
  // Each unit has its own bit in the mask; clearing bit 2 hides unit 2, which would otherwise be
  // drawn.
  cell.unitMask = 0xFFFF & ~(1u << 2);
  const auto packet = SpikePacket(1, 2, samples);
  EXPECT_TRUE(cell.Plot(packet.data(), packet.size()).empty());
}

TEST(PanelSpikeScaling, AShortPacketIsNeverReadPast) {
  SpikeScaling cell;
  cell.Resize(60, 40);
  cell.SetSpikeScale(48, 100);
  // The header claims 10 samples; the buffer holds exactly those.
  const auto claimed = SpikePacket(1, 0, std::vector<int16_t>(10, 7));
  EXPECT_EQ(cell.Plot(claimed.data(), claimed.size()).size(), 10u);
  // The header claims 48, fewer bytes arrived.
  const auto cut = SpikePacket(1, 0, std::vector<int16_t>(6, 7), 24);
  EXPECT_EQ(cell.Plot(cut.data(), cut.size()).size(), 6u);
  // The header claims less than arrived: only what it claims.
  const auto more = SpikePacket(1, 0, std::vector<int16_t>(20, 7), 4 + 3);
  // Four words stand before the samples and three words hold six of them, so 6 of the 20 are
  // plotted.
  EXPECT_EQ(cell.Plot(more.data(), more.size()).size(), 6u);
  // No samples, or a lone one, draw nothing.
  const auto none = SpikePacket(1, 0, {});
  EXPECT_TRUE(cell.Plot(none.data(), none.size()).empty());
  // Eight bytes end before the samples begin, so the count has to come out as 0 instead of
  // wrapping below it.
  EXPECT_TRUE(cell.Plot(none.data(), 8).empty());
  const auto one = SpikePacket(1, 0, {5});
  EXPECT_TRUE(cell.Plot(one.data(), one.size()).empty());
}

TEST(PanelSpikeScaling, LengthBelowTwoOrMaximumBelowOneKeepsThePreviousScale) {
  SpikeScaling cell;
  cell.Resize(60, 40);
  const auto packet = SpikePacket(1, 0, std::vector<int16_t>(8, 1));
  EXPECT_TRUE(cell.Plot(packet.data(), packet.size()).empty());  // nothing set yet
  ASSERT_TRUE(cell.SetSpikeScale(8, 100));
  // Taken before the refused calls. Only the scale is compared with its later value: the step may
  // change, since the resize below divides by 7 steps instead of 8 samples.
  const int32_t step = cell.Step(), scale = cell.Scale();
  EXPECT_FALSE(cell.SetSpikeScale(0, 100));
  EXPECT_FALSE(cell.SetSpikeScale(1, 100));
  EXPECT_FALSE(cell.SetSpikeScale(8, 0));
  EXPECT_FALSE(cell.SetSpikeScale(kMostSpikeSamples + 1, 100));
  EXPECT_FALSE(cell.SetSpikeScale(0xFFFFFFFFu, 100));
  EXPECT_FALSE(cell.SetMagnifiedScale(0, 98, 1 << 16));
  // A length of 1 is ignored, so the resize that follows still works with 8 and does not divide by
  // zero steps.
  cell.SetSpikeLength(1);
  cell.Resize(60, 40);
  EXPECT_EQ(cell.Length(), 8u);
  EXPECT_EQ(cell.DispMax(), 100);
  EXPECT_EQ(scale, cell.Scale());
  EXPECT_NE(step, 0);
  EXPECT_EQ(cell.Plot(packet.data(), packet.size()).size(), 8u);
}

TEST(PanelSpikeScaling, MagnifiedPictureUsesThePopupsFrameAndStep) {
  SpikeScaling cell;
  cell.Resize(30, 20);
  cell.SetSpikeScale(4, 100);
  const PlotFrame popup = FrameFor(200);
  EXPECT_EQ(popup.zero, 100);
  EXPECT_EQ(popup.bottom, 198);
  // The popup supplies its own numbers: the display maximum, 98 pixels from the zero line to the
  // edge, and a step of 195 / 4 = 48.75 pixels. The small cell's size plays no part.
  ASSERT_TRUE(cell.SetMagnifiedScale(100, 98, (195 << 16) / 4));
  const auto packet = SpikePacket(1, 0, {100, -100, 200, 0});
  const auto& points = cell.PlotMagnified(packet.data(), packet.size(), popup);
  ASSERT_EQ(points.size(), 4u);
  // The cut-off fraction makes 98 pixels into 97, so the maximum itself is drawn at y 3.
  EXPECT_EQ(points[0], (PlotPoint{3, 100 - ((100 * ((98 << 16) / 100)) >> 16)}));
  EXPECT_EQ(points[2], (PlotPoint{int32_t((2 * int64_t((195 << 16) / 4)) >> 16) + 3, 2}));
  EXPECT_EQ(points[3].y, 100);
}

// Samples kept from a packet and plotted later give the polyline the packet itself gives,
// and never more points than the spike length of the moment.
TEST(PanelSpikeScaling, KeptSamplesPlotAsTheirPacketDoes) {
  SpikeScaling cell;
  cell.Resize(60, 40);
  cell.SetSpikeScale(12, 100);
  const std::vector<std::vector<uint8_t>> packets = {
      SpikePacket(1, 2, {0, 50, 101, -101, 32767, -32768, 99, -99, 0, 1, 2, 3}),
      SpikePacket(1, 0, std::vector<int16_t>(20, 30)),      // longer than the spike
      SpikePacket(1, 1, std::vector<int16_t>(6, -40), 24),  // fewer bytes than claimed
      SpikePacket(1, 7, {10, 20, 30}),                      // a unit never drawn
      SpikePacket(1, 1, {5}),
  };
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const uint8_t* from = nullptr;
    // Samples gives the usable count and sets the pointer into the packet itself, so the values
    // are copied out to outlast it. A count of 0 leaves nothing to copy.
    const uint32_t count = cell.Samples(packets[i].data(), packets[i].size(), from);
    std::vector<int16_t> kept(count);
    if (count > 0) std::memcpy(kept.data(), from, 2 * std::size_t(count));
    std::vector<PlotPoint> points(count);
    // Plotting may yield fewer points than samples, so the vector is cut to the returned count
    // before the comparison.
    points.resize(cell.PlotSamplesInto(kept.data(), count, points.data()));
    EXPECT_EQ(points, cell.Plot(packets[i].data(), packets[i].size())) << i;
  }
  const uint8_t* from = nullptr;
  const uint32_t count = cell.Samples(packets[0].data(), packets[0].size(), from);
  std::vector<int16_t> kept(count);
  std::memcpy(kept.data(), from, 2 * std::size_t(count));
  // Twelve samples were kept under the old length. The length at plotting time decides, so only 8
  // points come out.
  cell.SetSpikeScale(8, 100);
  std::vector<PlotPoint> points(count);
  EXPECT_EQ(cell.PlotSamplesInto(kept.data(), count, points.data()), 8u);
}

}  // namespace
}  // namespace panel
