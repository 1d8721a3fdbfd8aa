#pragma once
// The column arithmetic of the preview windows: which colour a preview's unit flags pick,
// where a preview's bar lies in each mode, how many line-noise trace points are drawn,
// and the rings of the last 1024 previews a preview window rebuilds its columns from.
// Ranges of 0 never divide: the windows keep them at 1 or more.

#include <array>
#include <cstddef>
#include <cstdint>

namespace display {

// Colour table entries.
constexpr int kColourBackground = 48;
constexpr int kColourGridMiddle = 49;
constexpr int kColourGrid = 50;
constexpr int kColourContinuous = 52;
constexpr int kColourSaturated = 54;
constexpr int kColourThreshold = 55;
constexpr int kColourUnclassified = 57;  // then units 1 to 5
constexpr int kColourNoise = 73;
constexpr int kColourUnselectedText = 74;
constexpr int kColourSelectedText = 75;
constexpr int kColourFirstChannelFrame = 77;

// The strip's bar colour: the highest of units 5 to 1 whose flag is set, else unclassified
// for bit 0, else the continuous-wave colour.
int StripColourEntry(uint32_t unitFlags);
// The preview window's class mark: the highest unit of bits 5 to 1, else unclassified when
// any of bits 0 to 30 is set; -1 for no mark.
int ClassMarkEntry(uint32_t unitFlags);

// A bar of one column: `height` rows from `top` (none when height < 1).
struct ColumnBar {
  int top = 0;
  int height = 0;
  bool saturated = false;
};
// The mode-0 bar of a preview window's lower strip (middle, half height h); saturation is
// judged against the mode-1 range.
ColumnBar Mode0Bar(int low, int high, int mode0Range, int mode1Range, int middle, int h);
// The mode-1 bar of the upper strip.
ColumnBar Mode1Bar(int low, int high, int mode1Range, int middle, int h);

// How many of the 300 line-noise samples make one line cycle's half: (clock / line
// frequency) / 2, at most 300; 0 (no trace) for a frequency of 0.
int TracePointCount(uint32_t clock, uint32_t lineFrequency);

// The previews a preview window keeps, newest at index - 1.
struct PreviewRings {
  static constexpr int kSize = 1024;
  struct Entry {
    bool gridMark = false;
    int16_t low1 = 0, high1 = 0;  // first pair: the upper strip
    int16_t low0 = 0, high0 = 0;  // second pair: the lower strip
    uint32_t unitFlags = 0;
  };
  void Add(const Entry& entry);
  // The entry `back` steps before the newest (0: the newest).
  const Entry& Back(int back) const { return entries[size_t(((index - 1 - back) % kSize + kSize) % kSize)]; }

  std::array<Entry, kSize> entries{};
  int index = 0;  // where the next preview goes
  int count = 0;  // up to kSize
};

}  // namespace display
