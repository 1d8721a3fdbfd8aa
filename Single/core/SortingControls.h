#pragma once
// Single's sorting controls without a window: the spike-option bits its boxes own, the
// sorting methods of its list, the view flags behind the Define buttons, and the request
// that resets a channel's sorting.

#include "Single/display/core/UnitControls.h"
#include "instlib/qzSystemRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace single {

// Spike option bits.
constexpr uint32_t kExtractSpikes = 0x1;
constexpr uint32_t kExtractAlways = 0x100;
constexpr uint32_t kRejectArtifacts = 0x2;
constexpr uint32_t kRejectClipped = 0x4;
constexpr uint32_t kAlignPeaks = 0x8;
constexpr uint32_t kAutoThreshold = 0x400;
constexpr uint32_t kHoopSorting = 0x10000;
constexpr uint32_t kSortingBits = 0x1FF000;
constexpr uint32_t kHistogramMethods = 0xF000;
constexpr uint32_t kFeatureMethods = 0x1E0000;
constexpr uint32_t kKMeans = 0x40000;
constexpr uint32_t kDbscan = 0x100000;
constexpr uint32_t kHistogramPeakCount = 0x4000;

// The option bit of a method index 0..9 (0 and other values: none).
uint32_t MethodBit(uint32_t methodIndex);
// The method index of an options word: the index of its lowest sorting bit, 0 for none.
uint32_t MethodIndex(uint32_t options);
// The sorting list outside an n-trode, with the method index as item data.
std::vector<display::ListEntry> SortingMethodEntries();

// The states of the spike-option boxes.
struct OptionBoxes {
  bool extract = false, rejectArtifacts = false, rejectClipped = false, alignPeaks = false;
  bool onlineClassification = false, autoThreshold = false;
};
// The options word sent from the boxes: the bits the boxes own (0x1|0x100, 0x2, 0x4, 0x8,
// 0x10000, 0x400) from the boxes, every other bit (the sorting method among them) as the
// channel has it.
uint32_t OptionsFromBoxes(uint32_t current, const OptionBoxes& boxes);

// A change of the sorting list: the options to send and what goes before them.
struct MethodChange {
  uint32_t options = 0;
  bool deleteFeatureBoundaries = false;  // histogram peak count to or from a feature method
  bool resetChannel = false;             // the method changed: reset request, mappings cleared
};
MethodChange ChangeMethod(uint32_t current, uint32_t methodIndex);

// The channel reset request sent when the sorting method changes: every flag 0 but the
// hoop-reset flag. Its length covers the flag (8 words), so the instrument sees it.
struct SortingResetRequest {
  qzPKT_RESET packet;
  uint8_t padding[3];
};
static_assert(sizeof(SortingResetRequest) == 48);
SortingResetRequest MakeSortingResetRequest(uint32_t localChannel);

// The view flags behind the unit controls.
constexpr uint32_t kViewHoopSorting = 0x1;  // hoop sorting, no n-trode
constexpr uint32_t kViewWaves = 0x2;        // the "Waves" tab
constexpr uint32_t kViewDefineAll = 0x4;
constexpr uint32_t WaveBit(int unit) { return 0x8u << (unit - 1); }
constexpr uint32_t FeatureBit(int unit) { return 0x100u << (unit - 1); }
constexpr uint32_t kWaveBits = 0xF8;
constexpr uint32_t kFeatureBits = 0x1F00;

// Define unit 1..5 pressed.
uint32_t ToggleDefine(uint32_t flags, int unit, bool hoopSorting);
// Define All pressed.
uint32_t ToggleDefineAll(uint32_t flags);
// Whether unit 1..5's Define button shows pressed in the current mode.
bool DefineShown(uint32_t flags, int unit, bool waveformMode);
// The hoop edit mask (bit u for unit u) and the Define All text ("" keeps the text).
struct DefineAllState {
  uint32_t mask = 0;
  std::string label;
};
DefineAllState DefineAllOf(uint32_t flags, bool hoopSorting);

}  // namespace single
