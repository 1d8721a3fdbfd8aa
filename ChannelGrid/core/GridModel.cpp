/*
 * Keeps the marks and the focus in step while clicks and arrow keys change the selection. Click
 * and MoveSelection clear the old marks where their rules ask for it and then go through Select,
 * directly or by way of SelectRectangle. Select moves the focus, so the order in which cells are
 * selected decides where it ends up. The bool results tell the caller whether to announce the
 * selection; nothing is sent from here.
 */
#include "ChannelGrid/core/GridModel.h"

namespace grid {

// selected_ takes its size from channels_, which is declared before it and so already holds the
// moved tables; swapping the two members would break this.
GridModel::GridModel(GridChannels channels)
    : channels_(std::move(channels)), selected_(channels_.total, false) {
  positions.assign(channels_.total, GridPos{});
}

int64_t GridModel::FirstCellAt(GridPos pos) const {
  if (!pos.IsPlaced()) return -1;
  for (uint32_t index = 0; index < positions.size(); ++index)
    if (positions[index] == pos && HasCell(index)) return index;
  return -1;
}

void GridModel::Select(uint32_t index) {
  if (!HasCell(index)) return;
  selected_[index] = true;
  const uint32_t channel = index + 1;
  // Selecting the focused channel again must not overwrite previousFocus with the same channel.
  if (focus != channel) {
    previousFocus = focus;
    focus = channel;
  }
}

void GridModel::Deselect(uint32_t index) {
  if (HasCell(index)) selected_[index] = false;
}

void GridModel::DeselectAll() { selected_.assign(selected_.size(), false); }

void GridModel::SelectAll() {
  for (uint32_t index = 0; index < Count(); ++index) Select(index);
}

void GridModel::SelectWhere(const std::function<bool(uint32_t)>& pick) {
  DeselectAll();
  for (uint32_t index = 0; index < Count(); ++index)
    if (HasCell(index) && pick(index)) Select(index);
}

std::vector<uint32_t> GridModel::SelectedChannels() const {
  std::vector<uint32_t> channels;
  for (uint32_t index = 0; index < Count(); ++index)
    if (selected_[index]) channels.push_back(index + 1);
  return channels;
}

void GridModel::SelectRectangle(GridPos from, GridPos to) {
  const int xStep = to.column >= from.column ? 1 : -1;
  const int yStep = to.row >= from.row ? 1 : -1;
  // Both ends are included, whichever way the steps run, because the end is tested after the cell
  // is handled. The cell at `to` comes last, so the focus lands there.
  for (int32_t x = from.column;; x += xStep) {
    for (int32_t y = from.row;; y += yStep) {
      const int64_t index = FirstCellAt({x, y});
      if (index >= 0) Select(uint32_t(index));
      if (y == to.row) break;
    }
    if (x == to.column) break;
  }
}

bool GridModel::Click(uint32_t channel, bool ctrl, bool shift) {
  if (channel == 0 || channel > Count()) return false;
  const uint32_t index = channel - 1;
  if (selectionOn && !ctrl) {
    if (!shift) {
      DeselectAll();
    } else if (focus != 0) {
      const GridPos clicked = PositionOf(index), focused = PositionOf(focus - 1);
      DeselectAll();
      // The rectangle runs towards the old focus; Select(index) below then brings the focus to the
      // clicked cell.
      if (clicked.IsPlaced() && focused.IsPlaced()) SelectRectangle(clicked, focused);
    }
  }
  if (!selectionOn) return false;
  Select(index);
  return true;
}

bool GridModel::MoveSelection(int dx, int dy, bool extend) {
  if (focus == 0 || focus > Count()) return false;
  const GridPos from = PositionOf(focus - 1);
  const GridPos target{from.column + dx, from.row + dy};
  const bool inside = from.IsPlaced() && target.column >= 0 && target.row >= 0 &&
                      uint32_t(target.column) < extent.columns && uint32_t(target.row) < extent.rows;
  // At the edge nothing moves, but a plain arrow still returns true.
  if (!inside) return !extend;
  if (!extend) {
    DeselectAll();
    for (uint32_t index = 0; index < Count(); ++index)
      if (positions[index] == target) Select(index);
    return true;
  }
  const uint32_t start = anchor != 0 && anchor <= Count() ? anchor : focus;
  const GridPos anchorPos = PositionOf(start - 1);
  for (uint32_t index = 0; index < Count(); ++index) {
    if (!(positions[index] == target) || !HasCell(index)) continue;
    DeselectAll();
    // Ends on the target, so the next arrow goes on from there while the anchor stays.
    SelectRectangle(anchorPos.IsPlaced() ? anchorPos : target, target);
  }
  return false;
}

void GridModel::ToggleSelection() {
  selectionOn = !selectionOn;
  if (!selectionOn) {
    DeselectAll();
    focus = previousFocus = 0;
  } else {
    Select(home);
  }
}

}  // namespace grid
