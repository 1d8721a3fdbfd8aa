#pragma once
// The raster's fixed tables: line kinds and ids, bins, line heights, rates and fonts.

#include <array>
#include <cstddef>
#include <cstdint>

namespace raster {

// A line is one kind of one channel: (channel - 1) * 17 + kind. Kind 0 is the whole
// channel (single-line mode); 1 unclassified spikes, a digital channel's one line or the
// comment line; 2..6 units 1..5; 7 continuous bars; 1..16 the bits of a per-bit digital
// channel.
constexpr int kKindsPerChannel = 17;
constexpr int kKindWhole = 0;
constexpr int kKindUnclassified = 1;
constexpr int kKindContinuous = 7;
constexpr int kLastKind = 16;

constexpr int LineId(uint32_t channel, int kind) { return int(channel - 1) * kKindsPerChannel + kind; }
constexpr uint32_t LineChannel(int lineId) { return uint32_t(lineId / kKindsPerChannel) + 1; }
constexpr int LineKind(int lineId) { return lineId % kKindsPerChannel; }
// The selection-mask bits a line stands for.
constexpr uint16_t KindMask(int kind) { return kind == 0 ? 0xFFFF : uint16_t(1u << (kind - 1)); }

// One pixel column of one channel.
#pragma pack(push, 2)
struct Bin {
  uint16_t flags = 0;  // bit u: a spike of unit u (0 unclassified); bit 0 also an event
  int16_t min = 0;     // smallest sample; a digital channel: OR of the changed bits
  int16_t max = 0;
};
#pragma pack(pop)
static_assert(sizeof(Bin) == 6);

constexpr int kMaxSize = 9;
constexpr std::array<int, 10> kLineHeights{0, 7, 13, 19, 25, 37, 49, 61, 85, 200};
constexpr int LineHeight(int size) { return size >= 0 && size <= kMaxSize ? kLineHeights[size_t(size)] : 0; }

// Heartbeats per column, by the rate combo box's index; 100 columns make a division.
constexpr std::array<int, 9> kRates{25, 20, 15, 10, 8, 5, 3, 2, 1};
constexpr int kDefaultRate = 2;
constexpr std::array<const char*, 9> kRateTexts{" 25 sec/div", " 20 sec/div", " 15 sec/div", " 10 sec/div",
                                                "  8 sec/div", "  5 sec/div", "  3 sec/div", "  2 sec/div",
                                                "  1 sec/div"};
// The combo box's index of a rate; an unknown rate shows as the default's.
int RateIndex(int rate);

// The fonts by index: pixel height, face, and the smallest line size they leave.
struct FontEntry {
  int pixelHeight;
  const char* face;
  int defaultSize;
};
constexpr std::array<FontEntry, 7> kFonts{{{6, "FrameFont", 1},
                                           {8, "FrameFont", 2},
                                           {10, "FrameFont", 2},
                                           {12, "FrameFont", 2},
                                           {14, "FrameFont", 3},
                                           {16, "Arial", 3},
                                           {18, "Arial", 3}}};

// Entries of the instance's colour table (the raster's first entry is entry 48).
enum class RasterColour : int {
  Background = 0,
  GridLines = 2,
  CommentText = 3,
  ContinuousWave = 4,
  UnclassifiedUnit = 9,
  Unit1 = 10,
  SelectedChannelText = 27,
  SelectedChannelBackground = 28,
};
constexpr int kRasterColourBase = 48;
constexpr int kRasterColourCount = 30;

// Channel capability bits.
constexpr uint32_t kCapAnalogInput = 0x100;
constexpr uint32_t kCapDigitalInput = 0x400;

// Geometry of the data area.
constexpr int kTopMargin = 7;
constexpr int kGridSpacing = 100;

// A tri-state of the tool-bar toggles.
enum class TriState { None, Off, On, Mixed };

}  // namespace raster
