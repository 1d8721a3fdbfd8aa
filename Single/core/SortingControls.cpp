/*
 * Translates between the sorting controls and the bit words behind them. One word holds the
 * channel's spike options, with the sorting method as a bit among them; the other holds the view
 * flags of the Define buttons. The functions take the current word and return a new one, keeping
 * no state, so the caller must store or send the result.
 */
#include "Single/core/SortingControls.h"

#include <cstring>

namespace single {

uint32_t MethodBit(uint32_t methodIndex) {
  // The bits do not rise with the index: 5 has 0x20000 and 6 has 0x10000. Index 0 has no bit.
  static constexpr uint32_t kBits[10] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 0x20000, 0x10000, 0x40000, 0x80000, 0x100000};
  return methodIndex <= 9 ? kBits[methodIndex] : 0;
}

uint32_t MethodIndex(uint32_t options) {
  uint32_t lowest = 0;
  // Compares bits, not indexes: for 0x30000 index 5 is found first, then 6 replaces it because
  // 0x10000 is lower.
  for (uint32_t index = 1; index <= 9; ++index)
    if ((options & MethodBit(index)) && (lowest == 0 || MethodBit(index) < MethodBit(lowest))) lowest = index;
  return lowest;
}

std::vector<display::ListEntry> SortingMethodEntries() {
  return {{"None", 0}, {"Hoops", 6}, {"Manual PCA", 5}, {"K-means PCA", 7}, {"DBSCAN PCA", 9},
          {"Histogram Peak Count", 3}};
}

uint32_t OptionsFromBoxes(uint32_t current, const OptionBoxes& boxes) {
  constexpr uint32_t kOwned =
      kExtractSpikes | kExtractAlways | kRejectArtifacts | kRejectClipped | kAlignPeaks | kHoopSorting | kAutoThreshold;
  uint32_t options = current & ~kOwned;
  if (boxes.extract) options |= kExtractSpikes | kExtractAlways;
  if (boxes.rejectArtifacts) options |= kRejectArtifacts;
  if (boxes.rejectClipped) options |= kRejectClipped;
  if (boxes.alignPeaks) options |= kAlignPeaks;
  if (boxes.onlineClassification) options |= kHoopSorting;
  if (boxes.autoThreshold) options |= kAutoThreshold;
  // Hoop sorting is one of the methods: turning it on replaces another method.
  if (boxes.onlineClassification && (current & kHoopSorting) == 0) options &= ~(kSortingBits & ~kHoopSorting);
  return options;
}

MethodChange ChangeMethod(uint32_t current, uint32_t methodIndex) {
  MethodChange change;
  change.options = (current & ~kSortingBits) | MethodBit(methodIndex);
  const uint32_t oldMethod = current & kSortingBits;
  const uint32_t newMethod = change.options & kSortingBits;
  const bool peakCount = (oldMethod & kHistogramPeakCount) || (newMethod & kHistogramPeakCount);
  const bool feature = (oldMethod & kFeatureMethods) || (newMethod & kFeatureMethods);
  // Going from 0x4000 to index 7 (0x40000) sets this and the reset; going from hoops to index 7
  // sets only the reset, since hoops are no feature method.
  change.deleteFeatureBoundaries = peakCount && feature;
  change.resetChannel = oldMethod != newMethod;
  return change;
}

SortingResetRequest MakeSortingResetRequest(uint32_t localChannel) {
  SortingResetRequest request;
  // Clears the padding as well, as the 8 words announced in dlen reach to the end of the struct.
  std::memset(&request, 0, sizeof request);
  request.packet.header.time = 15;
  request.packet.header.chid = 0x8000;
  request.packet.header.type = qzTYPE_RESET_SET;
  request.packet.header.dlen = 8;
  request.packet.chan = localChannel;
  request.packet.flags[24] = 1;  // the hoops
  return request;
}

uint32_t ToggleDefine(uint32_t flags, int unit, bool hoopSorting) {
  if (unit < 1 || unit > 5) return flags;
  if (hoopSorting) {
    const uint32_t bit = WaveBit(unit);
    // With Define All on, units switch independently. Otherwise one at most stays on: with unit 1
    // on (0x8), pressing unit 2 gives 0x10, and pressing it again gives 0.
    if (flags & kViewDefineAll) return flags ^ bit;
    return ((flags ^ bit) & ~(kWaveBits & ~bit));
  }
  const uint32_t bit = FeatureBit(unit);
  return ((flags ^ bit) & ~(kFeatureBits & ~bit));
}

uint32_t ToggleDefineAll(uint32_t flags) {
  // Switching off drops every unit's wave bit too, including those set before Define All; the
  // feature bits stay.
  if (flags & kViewDefineAll) return flags & ~(kViewDefineAll | kWaveBits);
  return flags | kViewDefineAll | kWaveBits;
}

bool DefineShown(uint32_t flags, int unit, bool waveformMode) {
  return (flags & (waveformMode ? WaveBit(unit) : FeatureBit(unit))) != 0;
}

DefineAllState DefineAllOf(uint32_t flags, bool hoopSorting) {
  DefineAllState state;
  if (!hoopSorting) {
    state.label = "Define All";
    return state;
  }
  for (int unit = 1; unit <= 5; ++unit)
    if (flags & WaveBit(unit)) state.mask |= 1u << unit;
  // 62 is bits 1 to 5, all units on. A mask in between sets no label, so the button keeps its
  // text.
  if (state.mask == 62) state.label = "UnDefine";
  if (state.mask == 0) state.label = "Define All";
  return state;
}

}  // namespace single
