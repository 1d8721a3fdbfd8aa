// The Define buttons' view flags, the spike options sent from the boxes and the list,
// and the reset request.

#include "Single/core/SortingControls.h"

#include <gtest/gtest.h>

namespace single {
namespace {

TEST(ViewFlags, DefineTogglesByMode) {
  const uint32_t waves = kViewWaves | kViewHoopSorting;
  // Define All on: Define 3 toggles only unit 3.
  EXPECT_EQ(ToggleDefine(waves | kViewDefineAll | WaveBit(1) | WaveBit(5), 3, true),
            waves | kViewDefineAll | WaveBit(1) | WaveBit(3) | WaveBit(5));
  // Define All off: the other units' buttons go off.
  EXPECT_EQ(ToggleDefine(waves | WaveBit(1) | WaveBit(5), 3, true), waves | WaveBit(3));
  // Pressing the only active button again turns it off and leaves no unit defined.
  EXPECT_EQ(ToggleDefine(waves | WaveBit(3), 3, true), waves);
  // Feature mode uses its own bits and leaves the waveform bits alone.
  EXPECT_EQ(ToggleDefine(WaveBit(2) | FeatureBit(1), 4, false), WaveBit(2) | FeatureBit(4));
  // The buttons are numbered 1 to 5. The numbers 0 and 6 on either side leave the flags as they
  // were.
  EXPECT_EQ(ToggleDefine(waves, 0, true), waves);
  EXPECT_EQ(ToggleDefine(waves, 6, false), waves);

  // Turning Define All on sets the mode bit and all waveform unit bits together; turning it off
  // clears both, including a unit that was set singly.
  EXPECT_EQ(ToggleDefineAll(waves), waves | kViewDefineAll | kWaveBits);
  EXPECT_EQ(ToggleDefineAll(waves | kViewDefineAll | WaveBit(2)), waves);

  EXPECT_EQ(DefineAllOf(kWaveBits, true).label, "UnDefine");
  // 62 is bits 1 to 5: 2 + 4 + 8 + 16 + 32. Bit 0 is not a unit button.
  EXPECT_EQ(DefineAllOf(kWaveBits, true).mask, 62u);
  EXPECT_EQ(DefineAllOf(0, true).label, "Define All");
  // With only some units on, the label is empty, and the mask still tells which buttons are down.
  EXPECT_EQ(DefineAllOf(WaveBit(2), true).label, "");
  EXPECT_EQ(DefineAllOf(WaveBit(2), true).mask, 4u);
  // Feature mode looks only at its own bits, so a full set of waveform bits counts as none.
  EXPECT_EQ(DefineAllOf(kWaveBits, false).mask, 0u);
  EXPECT_EQ(DefineAllOf(kWaveBits, false).label, "Define All");
}

TEST(SpikeOptions, TheBoxesReplaceOnlyTheirOwnBits) {
  // 0x40000000 has no box of its own. It is there to show that bits the boxes do not know pass
  // through unchanged.
  const uint32_t kmeans = kExtractSpikes | kExtractAlways | kKMeans | 0x40000000;
  OptionBoxes boxes;
  boxes.extract = true;
  boxes.rejectArtifacts = true;
  EXPECT_EQ(OptionsFromBoxes(kmeans, boxes), kmeans | kRejectArtifacts) << "the method survives a box click";
  boxes.extract = false;
  // Clearing the extract box removes both kExtractSpikes and kExtractAlways.
  EXPECT_EQ(OptionsFromBoxes(kmeans, boxes), kKMeans | 0x40000000 | kRejectArtifacts);
  // Online classification turns hoop sorting on in place of another method.
  boxes = {};
  boxes.extract = boxes.onlineClassification = true;
  EXPECT_EQ(OptionsFromBoxes(kmeans, boxes), kExtractSpikes | kExtractAlways | kHoopSorting | 0x40000000);
  boxes.autoThreshold = true;
  EXPECT_EQ(OptionsFromBoxes(kExtractSpikes, boxes) & kAutoThreshold, kAutoThreshold);
}

TEST(SpikeOptions, MethodTableAndChanges) {
  // Entries 5 and 6 are not in numeric order, so the bit must come from a table and not from
  // shifting by the index.
  const uint32_t bits[] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 0x20000, 0x10000, 0x40000, 0x80000, 0x100000};
  for (uint32_t index = 0; index < 10; ++index) {
    EXPECT_EQ(MethodBit(index), bits[index]) << index;
    // 0x101 adds bits that are no method, which the lookup has to ignore.
    EXPECT_EQ(MethodIndex(bits[index] | 0x101), index);
  }
  EXPECT_EQ(MethodBit(12), 0u);

  const MethodChange toPeaks = ChangeMethod(0x101 | kKMeans, 3);
  EXPECT_EQ(toPeaks.options, 0x101u | kHistogramPeakCount);
  EXPECT_TRUE(toPeaks.deleteFeatureBoundaries);
  EXPECT_TRUE(toPeaks.resetChannel);
  // Index 6 is hoop sorting. The channel is reset because the method changed, but the feature
  // boundaries are kept.
  const MethodChange toHoops = ChangeMethod(0x101 | kKMeans, 6);
  EXPECT_FALSE(toHoops.deleteFeatureBoundaries);
  EXPECT_TRUE(toHoops.resetChannel);
  const MethodChange same = ChangeMethod(0x101 | kHoopSorting, 6);
  EXPECT_FALSE(same.resetChannel);
  EXPECT_EQ(same.options, 0x101u | kHoopSorting);
  // Index 0 has no bit, so choosing it just removes the old method.
  EXPECT_EQ(ChangeMethod(0x101 | kHoopSorting, 0).options, 0x101u);
}

TEST(SpikeOptions, TheResetRequestCarriesItsHoopFlagInsideItsLength) {
  const SortingResetRequest request = MakeSortingResetRequest(7);
  EXPECT_EQ(request.packet.header.type, 0xA4);
  EXPECT_EQ(request.packet.header.time, 15u);
  EXPECT_EQ(request.packet.header.dlen, 8);
  EXPECT_EQ(request.packet.chan, 7u);
  // The 16-byte header and 8 words make 48 bytes, the whole struct. With a smaller dlen, the flag
  // at byte 44 would lie outside the packet's stated length.
  EXPECT_EQ(16u + 4u * request.packet.header.dlen, sizeof request);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&request);
  EXPECT_EQ(bytes[44], 1);
  // Bytes 16 to 19 hold the channel; everything after them except the flag must be zero.
  for (int i = 20; i < 44; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 45; i < 48; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

}  // namespace
}  // namespace single
