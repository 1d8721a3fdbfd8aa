#pragma once
// The window-free state of a channel grid: the channels, where their cells lie (the map
// in use) and which cells are selected, with the selection rules of the mouse and the
// keyboard. Indices are 0-based (channel - 1); only front-end channels have a cell.

#include "ChannelGrid/core/GridChannels.h"
#include "ChannelGrid/core/GridGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace grid {

inline constexpr const char* kStandardMapPath = "Standard mapping file";
inline constexpr const char* kStandardMapDescription = "Grid with linear electrode mapping.";

class GridModel {
 public:
  explicit GridModel(GridChannels channels);

  const GridChannels& channels() const { return channels_; }
  GridChannels& channels() { return channels_; }
  uint32_t Count() const { return channels_.total; }
  bool HasCell(uint32_t index) const { return index < channels_.total && channels_.frontEnd[index]; }

  // The map in use.
  std::vector<GridPos> positions;
  GridExtent extent;
  std::string mapPath = kStandardMapPath;
  std::string mapDescription = kStandardMapDescription;
  uint32_t home = 0;  // index of the cell at column 0, row 0

  GridPos PositionOf(uint32_t index) const { return index < positions.size() ? positions[index] : GridPos{}; }
  // The first cell (by index) at `pos`, or -1.
  int64_t FirstCellAt(GridPos pos) const;

  // Selection. Channels are 1-based; 0 means none.
  bool selectionOn = true;
  uint32_t focus = 0;
  uint32_t previousFocus = 0;
  uint32_t anchor = 0;

  bool IsSelected(uint32_t index) const { return index < selected_.size() && selected_[index]; }
  // Marks a cell; the focus moves to its channel (the old focus becomes the previous one).
  void Select(uint32_t index);
  void Deselect(uint32_t index);
  void DeselectAll();
  void SelectAll();
  // Deselects all, then selects every cell for which `pick` (index) is true.
  void SelectWhere(const std::function<bool(uint32_t)>& pick);
  std::vector<uint32_t> SelectedChannels() const;

  // A left click on the cell of `channel` with Ctrl / Shift held: the click rule, then the
  // cell selects itself (when selection is on). Returns whether the selection changed
  // hands to the other programs (selection on).
  bool Click(uint32_t channel, bool ctrl, bool shift);
  // An arrow key (dx, dy; row + 1 is up). Returns whether the selection is to be
  // broadcast now (never while extending: that waits for the Shift key's release).
  bool MoveSelection(int dx, int dy, bool extend);
  // Shift pressed: the extension starts from the focus.
  void StartExtension() { anchor = focus; }
  // Selection on/off: off clears every mark and the focus, on selects the home cell.
  void ToggleSelection();

 private:
  void SelectRectangle(GridPos from, GridPos to);

  GridChannels channels_;
  std::vector<bool> selected_;
};

}  // namespace grid
