/*
 * Makes the decisions behind the panel's commands and settings: which cells a point hits, how many
 * channels open, whether titles may grow, and how stored values and labels are shaped. The
 * functions work on their arguments alone and keep no state. The question about opening many
 * channels comes in as a callback.
 */
#include "Panel/core/PanelCommands.h"

#include "Panel/core/PanelIntake.h"

#include <algorithm>

namespace panel {

std::vector<uint32_t> CellsAt(const std::vector<grid::CellRect>& rects, const std::vector<bool>& hasCell, int32_t x,
                              int32_t y, bool edgesIncluded) {
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < rects.size() && i < hasCell.size(); ++i) {
    if (!hasCell[i]) continue;
    const grid::CellRect& r = rects[i];
    // For neighbours spanning 0 to 100 and 100 to 200, x = 100 hits both with edges included,
    // otherwise just the second.
    const bool inside = edgesIncluded ? (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                                      : (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
    if (inside) found.push_back(i);
  }
  return found;
}

std::vector<uint32_t> ChannelsToOpen(const std::vector<uint32_t>& channels,
                                     const std::function<bool()>& continueAnyway) {
  constexpr std::size_t kOpenWithoutAsking = 5;
  std::vector<uint32_t> open;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // Asked once at most, before the sixth channel; a refusal still opens the first five.
    if (i == kOpenWithoutAsking && !continueAnyway()) break;
    open.push_back(channels[i]);
  }
  return open;
}

bool TitleGrowthRefused(const std::vector<grid::CellRect>& rects, uint32_t firstFrontEnd, bool viewVisible) {
  constexpr int32_t kLabelRoom = 48, kLeastGrowthRoom = 9;
  // The channel counts from 1, so zero must be ruled out before the unsigned subtraction below.
  if (!viewVisible || firstFrontEnd == 0 || firstFrontEnd > rects.size()) return false;
  const grid::CellRect& r = rects[firstFrontEnd - 1];
  // A width of 57 leaves 9 and is refused; 58 is not.
  return r.right - r.left - kLabelRoom <= kLeastGrowthRoom;
}

int FontIndexFromSetting(int stored) { return std::clamp(stored, 0, kLargestFontIndex); }

int ClearPeriodFromSetting(int stored) { return std::max(1, stored); }

std::optional<int> ClearEntryFor(int periodSeconds, bool timerOn) {
  if (!timerOn) return kClearNeverEntry;
  for (int i = 0; i < int(std::size(kClearPeriods)); ++i)
    if (kClearPeriods[i] == periodSeconds) return i;
  return std::nullopt;
}

std::string FrameTitle(int instance) {
  std::string title = "Spike Panel";
  if (instance != 0) title += "\\Instance" + std::to_string(instance);
  return title;
}

std::string NTrodeText(uint32_t group) { return group != 0 ? "NTrode " + std::to_string(group) : " "; }

std::string ShownText(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size() && chars < count; ++chars) {
    // Steps over a lead byte, then its UTF-8 continuation bytes, so no character is split: "aéb"
    // with count 2 keeps three bytes.
    ++at;
    while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace panel
