#pragma once
// The view's command rules that need no window: which cells lie under a point, how many
// Single programs a command opens, when the title text may grow, the settings' limits,
// and the clear-period list's entries.

#include "ChannelGrid/core/GridGeometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace panel {

// The cells (0-based indices, ascending) whose rectangles hold (x, y): with the right
// and bottom edges included (the context menu's "Open"), or as client rectangles.
std::vector<uint32_t> CellsAt(const std::vector<grid::CellRect>& rects, const std::vector<bool>& hasCell, int32_t x,
                              int32_t y, bool edgesIncluded);

// The channels to open, in order: at the sixth, `continueAnyway` is asked once; No keeps
// the five before it.
std::vector<uint32_t> ChannelsToOpen(const std::vector<uint32_t>& channels,
                                     const std::function<bool()>& continueAnyway);
constexpr const char* kOpenManyQuestion =
    "Opening more than five \"Neural Channel\" applications\n"
    "will have a serious impact on system performance!\n\n"
    "Continue anyway?";

// The title text may not grow while the first front-end channel's cell is 57 pixels
// wide or narrower and the view is visible. `firstFrontEnd` is that channel (0: none).
bool TitleGrowthRefused(const std::vector<grid::CellRect>& rects, uint32_t firstFrontEnd, bool viewVisible);

// Stored settings brought into range: the font index 0..6, the clear period at least 1 s.
constexpr int kLargestFontIndex = 6;
int FontIndexFromSetting(int stored);
int ClearPeriodFromSetting(int stored);
// The clear-period list's entry for a period and timer state: "Never" (4) when the timer
// is off, 0..3 for 2, 5, 10, 20 s, none for any other period.
std::optional<int> ClearEntryFor(int periodSeconds, bool timerOn);

// "Spike Panel", or "Spike Panel\Instance<n>" for an instance other than 0.
std::string FrameTitle(int instance);

// The extra text of a cell for its n-trode group ("NTrode %d", or a single blank).
std::string NTrodeText(uint32_t group);
// What a cell shows of its extra text: its first `count` characters (UTF-8 whole).
std::string ShownText(const std::string& text, std::size_t count);

}  // namespace panel
