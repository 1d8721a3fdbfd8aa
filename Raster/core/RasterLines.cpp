// The operator's line commands: which lines exist, their order, sizes and mode, the
// display toggles and the selection.
#include "Raster/core/RasterModel.h"
#include "Raster/core/RasterRanges.h"

#include <algorithm>
#include <cstdio>

namespace raster {

// Accepts the comment channel n_ + 1 as well as the real channels, and stops at the first kind
// that has a line. SetDisplayRange relies on it to skip channels without one.
bool RasterModel::ChannelDisplayed(uint32_t channel) const {
  if (channel < 1 || channel > n_ + 1) return false;
  for (int kind = 0; kind <= kLastKind; ++kind)
    if (IsDisplayed(LineId(channel, kind))) return true;
  return false;
}

std::string RasterModel::Label(int lineId) const {
  const uint32_t c = LineChannel(lineId);
  const int kind = LineKind(lineId);
  if (c > n_ + 1) return {};
  std::string label = c == n_ + 1 ? "comment" : channels_.Label(c).substr(0, 16);
  if (singleLine_ || c == n_ + 1) return label;
  char suffix[16] = "";
  if (state_[c].digital) {
    // Bits count from 0 while kinds here count from 1, so kind 3 reads " D02". Units are likewise
    // one behind their kind: kind 2 is " Unit 1".
    if (state_[c].perBit) std::snprintf(suffix, sizeof suffix, " D%02d", kind - 1);
  } else if (kind == kKindUnclassified) {
    std::snprintf(suffix, sizeof suffix, " Unclass");
  } else if (kind == kKindContinuous) {
    std::snprintf(suffix, sizeof suffix, " Cont");
  } else if (kind >= 2) {
    std::snprintf(suffix, sizeof suffix, " Unit %d", kind - 1);
  }
  return (label + suffix).substr(0, 31);
}

// Makes position_ the inverse of order_ again after lines were moved or dropped. The first loop
// visits just the ids still in order_, so a line that has left it must be set to -1 by the caller,
// as RemoveLine and SetLineMode do.
void RasterModel::SetPositions() {
  for (int id : order_) position_[size_t(id)] = -1;
  for (size_t p = 0; p < order_.size(); ++p) position_[size_t(order_[p])] = int(p);
}

void RasterModel::AppendLine(int lineId, int kind) {
  if (!ValidId(lineId) || IsDisplayed(lineId)) return;
  position_[size_t(lineId)] = int(order_.size());
  order_.push_back(lineId);
  const uint32_t c = LineChannel(lineId);
  if (c <= n_) eventsShown_[size_t(lineId)] = state_[c].perBit ? 1 : kind < kKindContinuous;
}

// Kind kKindWhole belongs to single-line mode and the other kinds to multi-line mode, so a kind of
// the wrong mode is refused before anything changes. The host is not told here; redrawing is up to
// the caller.
bool RasterModel::AddLine(uint32_t channel, int kind, int size) {
  // The channel and kind are checked before any line-id arithmetic.
  if (channel < 1 || channel > n_ + 1 || !InChannelList(channel)) return false;
  if (kind < 0 || kind > kLastKind) return false;
  if (singleLine_ != (kind == kKindWhole)) return false;
  const int id = LineId(channel, kind);
  if (IsDisplayed(id)) return false;
  AppendLine(id, kind);
  size_[size_t(id)] = std::clamp(size, 1, kMaxSize);
  return true;
}

void RasterModel::RemoveLine(uint32_t channel, int kind) {
  const int id = channel >= 1 && channel <= n_ + 1 ? LineId(channel, kind) : -1;
  if (!IsDisplayed(id)) return;
  // position_ supplies the index to erase, so it is read before it becomes -1. SetPositions then
  // closes the gap for the lines that followed.
  order_.erase(order_.begin() + position_[size_t(id)]);
  size_[size_t(id)] = 0;
  position_[size_t(id)] = -1;
  SetPositions();
}

void RasterModel::ClearLines() {
  std::fill(position_.begin(), position_.end(), -1);
  std::fill(size_.begin(), size_.end(), 0);
  order_.clear();
  host_.LinesChanged();
  UpdateToolbarState();
  UpdateLabels();
}

void RasterModel::AddAllLines() {
  auto add = [this](int id, int kind) {
    if (IsDisplayed(id)) return;
    AppendLine(id, kind);
    // Expand leaves the whole line's size in place, so a line that is not displayed can still have
    // one. Such a size is kept, and the default fills in for 0.
    if (size_[size_t(id)] == 0) size_[size_t(id)] = defaultSize_;
  };
  for (uint32_t c = 1; c <= n_; ++c) {
    uint32_t caps = 0;
    if (!channels_.ChannelCaps(c, &caps)) continue;
    for (int kind = 0; kind <= kLastKind; ++kind) {
      if (singleLine_ != (kind == kKindWhole)) continue;
      // With the mode test above, single-line mode leaves kind 0 for both sorts of channel. In
      // multi-line mode an analog channel gets kinds 1 to 7, a per-bit digital one 1 to kLastKind,
      // and another digital one just kind 1.
      const bool analog = (caps & kCapAnalogInput) && kind < 8;
      const bool digital = (caps & kCapDigitalInput) && (state_[c].perBit || kind < 2);
      if (analog || digital) add(LineId(c, kind), kind);
    }
  }
  add(LineId(n_ + 1, singleLine_ ? kKindWhole : kKindUnclassified), singleLine_ ? kKindWhole : kKindUnclassified);
  host_.LinesChanged();
  UpdateToolbarState();
  UpdateLabels();
}

// Replaces the lines of the listed channels by one whole line each, in the given order. Its events
// are shown if one of the channel's lines of kinds 1 to 6 showed them; a digital channel goes by
// kind 1. Positions are left to SetLineMode.
void RasterModel::Collapse(const std::vector<uint32_t>& channels) {
  std::vector<int> order;
  for (uint32_t c : channels) {
    const int id = LineId(c, 0);
    bool events = false;
    if (state_[c].digital)
      events = eventsShown_[size_t(LineId(c, 1))];
    else
      for (int kind = 1; kind <= 6; ++kind) events = events || eventsShown_[size_t(LineId(c, kind))];
    size_[size_t(id)] = std::max(size_[size_t(id)], defaultSize_);
    eventsShown_[size_t(id)] = events;
    order.push_back(id);
  }
  for (int id : order_)
    if (LineKind(id) != kKindWhole) {
      size_[size_t(id)] = 0;
      eventsShown_[size_t(id)] = 0;
    }
  order_ = order;
}

// The reverse of Collapse: the whole line's events flag is handed down to the channel's separate
// lines. Sizes are raised to at least defaultSize_, because Collapse set them to 0.
void RasterModel::Expand(const std::vector<uint32_t>& channels) {
  std::vector<int> order;
  auto add = [&](uint32_t c, int kind) {
    const int id = LineId(c, kind);
    size_[size_t(id)] = std::max(size_[size_t(id)], defaultSize_);
    order.push_back(id);
  };
  for (uint32_t c : channels) {
    const bool m = eventsShown_[size_t(LineId(c, 0))];
    const ChannelState& s = state_[c];
    if (c == n_ + 1) {
      add(c, kKindUnclassified);
      eventsShown_[size_t(LineId(c, 1))] = 0;
    } else if (s.digital) {
      for (int kind = 1; kind <= (s.perBit ? kLastKind : 1); ++kind) {
        add(c, kind);
        eventsShown_[size_t(LineId(c, kind))] = m;
      }
    } else {
      // With events hidden and the continuous stream not shown, an analog channel adds nothing
      // here and so drops out of order_. Unit lines also need the unit to be defined: kind 4 asks
      // for unit 3.
      if (m) add(c, kKindUnclassified);
      for (int kind = 2; kind <= 6; ++kind)
        if (m && channels_.UnitDefined(c, uint32_t(kind - 1))) add(c, kind);
      if (s.contShown) add(c, kKindContinuous);
      for (int kind = 1; kind <= kLastKind; ++kind) eventsShown_[size_t(LineId(c, kind))] = kind == 7 ? 0 : m;
    }
  }
  order_ = order;
}

// Reduces order_ to its channels by first appearance, so an order the operator arranged carries
// over into the other mode. When the mode is unchanged the lines stay as they are, but the group
// lists and the host are still refreshed.
void RasterModel::SetLineMode(bool single) {
  std::vector<uint32_t> channels;
  for (int id : order_) {
    const uint32_t c = LineChannel(id);
    if (std::find(channels.begin(), channels.end(), c) == channels.end()) channels.push_back(c);
  }
  if (single != singleLine_) {
    // Collapse and Expand put other ids into order_, and SetPositions would not reset the old
    // ones, so the whole table is emptied first.
    std::fill(position_.begin(), position_.end(), -1);
    if (single)
      Collapse(channels);
    else
      Expand(channels);
    SetPositions();
  }
  singleLine_ = single;
  BuildGroupLists();
  host_.LineModeChanged(single ? 0 : 1);
  host_.LinesChanged();
  UpdateToolbarState();
}

// The value is a command. On selected lines, -1 and -2 shrink and grow by one, 0 removes, and 1 to
// 15 set the size, none going below defaultSize_. 0x100 + size raises lines still at or below the
// default, and 0x200 + size sets the size of lines whether selected or not.
void RasterModel::SetLineSizes(int value) {
  bool changed = false;
  std::vector<uint32_t> removed;
  // Walks a copy, because RemoveLine erases from order_ during the loop.
  for (int id : std::vector<int>(order_)) {
    if (singleLine_ && LineKind(id) != kKindWhole) continue;
    int& size = size_[size_t(id)];
    const int before = size;
    const bool selected = LineSelected(id);
    if (value == -1 && selected) {
      size = std::max(size - 1, defaultSize_);
    } else if (value == -2 && selected) {
      size = std::min(size + 1, kMaxSize);
    } else if (value == 0 && selected) {
      RemoveLine(LineChannel(id), LineKind(id));
      changed = true;
      continue;
    } else if (value >= 1 && value <= 15 && selected) {
      size = std::max(std::min(value, kMaxSize), defaultSize_);
    } else if ((value & ~0xFF) == 0x100) {
      if (size <= defaultSize_) size = std::clamp(value & 0xFF, 1, kMaxSize);
    } else if ((value & ~0xFF) == 0x200) {
      size = std::clamp(value & 0xFF, 1, kMaxSize);
    }
    changed = changed || size != before;
  }
  if (changed) {
    host_.LinesChanged();
    UpdateToolbarState();
    // The selected-line box names only lines that are still there.
    if (value == 0) UpdateLabels();
  }
}

// Goes through the lines by id, ascending for up and descending for down, swapping each selected
// one with its neighbour. With ids 10, 20, 30 in that order and 20 and 30 selected, up gives 20,
// 10, 30 and then 20, 30, 10. Positions are renewed after each swap because the next step reads
// them.
void RasterModel::MoveSelectedLines(bool up) {
  const int step = singleLine_ ? kKindsPerChannel : 1;
  const int last = int((n_ + 1) * kKindsPerChannel);
  bool moved = false;
  for (int i = 0; i <= last; i += step) {
    const int id = up ? i : last - (last % step) - i;
    if (id < 0 || !IsDisplayed(id) || !LineSelected(id)) continue;
    const int p = position_[size_t(id)];
    const int q = up ? p - 1 : p + 1;
    // A selected line already at the edge ends the whole move, so selected lines that come later
    // in id order do not swap past it.
    if (q < 0 || q >= int(order_.size())) break;
    std::swap(order_[size_t(p)], order_[size_t(q)]);
    SetPositions();
    moved = true;
  }
  if (moved) host_.LinesChanged();
}

// The result is a sort rank: raw 0, neither stream 1, continuous 2, digital 3. Continuous is
// tested first, so a channel showing both streams ranks as 2.
int RasterModel::RecordingMode(int lineId) const {
  const ChannelState& s = state_[LineChannel(lineId)];
  if (s.contShown) return 2;
  if (s.rawShown) return 0;
  if (s.digital) return 3;
  return 1;
}

// The sorts are stable, so lines of equal rank keep the order they had, and one sort can refine
// another. In single-line mode there are no kinds to tell apart, so sorting by kind falls back to
// the recording mode.
void RasterModel::SortLines(SortKind kind) {
  if (kind == SortKind::Channel) {
    std::stable_sort(order_.begin(), order_.end(), [](int a, int b) { return LineChannel(a) < LineChannel(b); });
  } else if (kind == SortKind::RecordingMode || singleLine_) {
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int a, int b) { return RecordingMode(a) < RecordingMode(b); });
  } else {
    auto rank = [this](int id) { return state_[LineChannel(id)].digital ? kLastKind + 1 : LineKind(id); };
    std::stable_sort(order_.begin(), order_.end(), [&rank](int a, int b) { return rank(a) < rank(b); });
  }
  SetPositions();
  host_.LinesChanged();
  UpdateToolbarState();
}

void RasterModel::FontLarger() {
  fontIndex_ = std::min(fontIndex_ + 1, int(kFonts.size()) - 1);
  const int size = kFonts[size_t(fontIndex_)].defaultSize;
  // Runs before defaultSize_ changes, because 0x100 compares with the old default. Going from 1 to
  // 2, lines of size 1 become 2 while a line enlarged to 4 stays. FontSmaller uses 0x200 instead,
  // which resets enlarged lines too.
  SetLineSizes(0x100 + size);
  defaultSize_ = size;
  host_.LinesChanged();
}

void RasterModel::FontSmaller() {
  fontIndex_ = std::max(fontIndex_ - 1, 0);
  const int size = kFonts[size_t(fontIndex_)].defaultSize;
  SetLineSizes(0x200 + size);
  defaultSize_ = size;
  host_.LinesChanged();
}

// ---- Play states ----

RasterModel::PlayButtons RasterModel::Buttons() const {
  // Pause hides the choice between play and scroll without changing scrolling_. Unchecking a
  // button changes no state; the returned set lets the caller show the buttons as they really
  // stand.
  return {!paused_ && !scrolling_, !paused_ && scrolling_, paused_};
}

RasterModel::PlayButtons RasterModel::Play(bool checked) {
  if (checked) {
    paused_ = false;
    scrolling_ = false;
  }
  return Buttons();
}

RasterModel::PlayButtons RasterModel::Scroll(bool checked) {
  if (checked) {
    paused_ = false;
    scrolling_ = true;
  }
  return Buttons();
}

RasterModel::PlayButtons RasterModel::Pause(bool checked) {
  if (checked) paused_ = true;
  return Buttons();
}

// ---- Toggles ----

void RasterModel::ToggleEvents(bool checked) {
  for (int id : order_)
    if (LineChannel(id) <= n_ && LineSelected(id)) eventsShown_[size_t(id)] = checked;
}

void RasterModel::ApplyStreamToggles() {
  BuildGroupLists();
  UpdateToolbarState();
  UpdateLabels();
}

void RasterModel::ToggleContinuous(TriState state) {
  bool on = state == TriState::On;
  // A mixed selection has no single state to invert, so a remembered value is flipped: repeated
  // use alternates between on and off for the whole selection.
  if (state == TriState::Mixed) on = rememberedContinuous_ = !rememberedContinuous_;
  for (uint32_t c = 1; c <= n_ + 1; ++c) {
    // A selected whole line has mask 0xFFFF and therefore passes this bit test as well.
    if (!(Mask(c) & 0x40)) continue;
    state_[c].contShown = on;
    state_[c].rawShown = on && c <= n_ && channels_.RawStreamEnabled(c);
  }
  ApplyStreamToggles();
}

void RasterModel::ToggleRaw(TriState state) {
  bool on = state == TriState::On;
  if (state == TriState::Mixed) on = rememberedRaw_ = !rememberedRaw_;
  for (uint32_t c = 1; c <= n_ + 1; ++c)
    if (Mask(c) & 0x40) state_[c].rawChosen = on;
  for (uint32_t c = 1; c <= n_; ++c) {
    const bool raw = channels_.RawStreamEnabled(c), cont = channels_.ContStreamEnabled(c);
    // This loop covers the real channels, selected or not: one that delivers a single stream is
    // forced onto it. Where both or neither are enabled, the choice stands.
    if (raw && !cont) state_[c].rawChosen = true;
    if (!raw && cont) state_[c].rawChosen = false;
  }
  ApplyStreamToggles();
}

// ---- Selection ----

bool RasterModel::LineSelected(int lineId) const {
  return (Mask(LineChannel(lineId)) & KindMask(LineKind(lineId))) != 0;
}

void RasterModel::ClearSelectionMasks() { std::fill(masks_.begin(), masks_.end(), 0); }

// Adds to the selection; callers wanting a fresh one clear the masks first. A whole line sets all
// 16 bits, so its channel's separate lines are selected too after a mode change.
void RasterModel::SelectLine(int position) {
  if (position < 0 || position >= int(order_.size())) return;
  const int id = order_[size_t(position)];
  const uint32_t c = LineChannel(id);
  const int kind = LineKind(id);
  if (c > n_ + 1) return;
  if (kind == kKindWhole)
    masks_[c - 1] = 0xFFFF;
  else
    masks_[c - 1] |= KindMask(kind);
  if (c != current_) {
    previous_ = current_;
    current_ = c;
  }
  currentKind_ = kind;
}

void RasterModel::Click(const std::vector<int>& positions, ClickModifier modifier) {
  for (int p : positions) {
    if (p < 0 || p >= int(order_.size())) continue;
    const int id = order_[size_t(p)];
    if (modifier == ClickModifier::Ctrl) {
      if (LineSelected(id)) {
        uint16_t& mask = masks_[LineChannel(id) - 1];
        mask = LineKind(id) == kKindWhole ? 0 : uint16_t(mask & ~KindMask(LineKind(id)));
      } else {
        SelectLine(p);
      }
    } else if (modifier == ClickModifier::Shift) {
      if (current_ == 0) continue;
      ClearSelectionMasks();
      // The anchor is fixed before the loop, since SelectLine moves current_ along with it. If the
      // current line is no longer displayed, the range starts at the top.
      int anchor = Position(LineId(current_, singleLine_ ? kKindWhole : currentKind_));
      if (anchor < 0) anchor = 0;
      for (int q = std::min(anchor, p); q <= std::max(anchor, p); ++q) SelectLine(q);
    } else {
      ClearSelectionMasks();
      SelectLine(p);
    }
  }
  UpdateLabels();
  BroadcastSelection(0);
  UpdateToolbarState();
}

void RasterModel::SelectAll() {
  std::fill(masks_.begin(), masks_.end(), 0xFFFF);
  UpdateToolbarState();
  UpdateLabels();
  BroadcastSelection(0);
}

// Refreshes the display without broadcasting. ApplySelectionPacket ends here, so a selection that
// was received is not sent out again.
void RasterModel::SelectionChanged() {
  UpdateLabels();
  UpdateToolbarState();
}

std::string RasterModel::SelectedLineText() const {
  int found = -1;
  for (int id : order_) {
    if (singleLine_ && LineKind(id) != kKindWhole) continue;
    if (!LineSelected(id)) continue;
    if (found >= 0) return "Multiple";
    found = id;
  }
  return found < 0 ? "None" : Label(found);
}

void RasterModel::UpdateLabels() { host_.LabelsChanged(SelectedLineText()); }

namespace {

// None means no line has been merged yet, so the first value is taken over. Mixed equals neither
// On nor Off and thus stays Mixed.
TriState Merge(TriState state, bool on) {
  const TriState value = on ? TriState::On : TriState::Off;
  if (state == TriState::None) return value;
  return state == value ? state : TriState::Mixed;
}

}  // namespace

// Gathers the selected lines into toggle states and the scale shown. In multi-line mode, a
// continuous line (kind 7) selected with a unit line (kind 2) sets both a and b, which disables
// both toggles; single-line mode ignores a and b.
void RasterModel::UpdateToolbarState() {
  bool a = false, b = false, seenHigh = false;
  ToggleStates t;
  enum { NoKind, FrontEnd, AnalogIn, Mixed } kind = NoKind;
  std::optional<int32_t> range;
  bool rangesDiffer = false;
  for (int id : order_) {
    if (!LineSelected(id)) continue;
    const int k = LineKind(id);
    const uint32_t c = LineChannel(id);
    if (k >= 7) a = true;
    if (k < 7 || (k >= 8 && seenHigh)) b = true;
    if (k >= 7) seenHigh = true;
    if (size_[size_t(id)] == 0) continue;
    const ChannelState& s = state_[c];
    t.events = Merge(t.events, eventsShown_[size_t(id)] && k != 7);
    t.continuous = Merge(t.continuous, s.contShown && (k == 0 || k >= 7));
    t.raw = Merge(t.raw, s.rawChosen && (k == 0 || k >= 7));
    const bool front = c <= n_ && channels_.IsFrontEnd(c);
    const bool analog = c == n_ + 1 || (c <= n_ && channels_.IsAnalogInModule(c));
    if (front || analog) {
      const auto lineKind = front ? FrontEnd : AnalogIn;
      if (kind == NoKind) kind = lineKind;
      else if (kind != lineKind) kind = Mixed;
      // Comparing with the previous range is enough: if no neighbouring pair differs, the ranges
      // are all equal.
      if (range && *range != s.contRange) rangesDiffer = true;
      range = s.contRange;
    }
  }
  if (toolbarUpdates_) {
    t.eventsEnabled = t.events != TriState::None && !(a && !singleLine_);
    t.continuousEnabled = t.continuous != TriState::None && !(b && !singleLine_);
    host_.TogglesChanged(t);
  }
  ContinuousScale scale{2, 0};
  if ((a || t.continuous == TriState::On) && kind != NoKind) {
    if (kind == Mixed)
      scale = {5, 0};
    else if (rangesDiffer)
      scale = {kind == AnalogIn ? 4 : 3, -2};
    else
      scale = {kind == AnalogIn ? 1 : 0, range.value_or(0)};
  }
  host_.ContinuousScaleChanged(scale);
}

// Sends requests and leaves contRange alone; that follows when a channel report brings the new
// maximum. The value is converted with each channel's own scaling, and the spike and line-noise
// maxima go back as they were read.
void RasterModel::SetDisplayRange(int32_t value) {
  for (uint32_t c = 1; c <= n_; ++c) {
    if (!ChannelDisplayed(c) || Mask(c) == 0 || !channels_.IsAnalogInput(c)) continue;
    int32_t cont = 0, spike = 0, lnc = 0;
    channels_.DisplayMaxima(c, &cont, &spike, &lnc);
    qzSCALING scaling{};
    if (!channels_.Scaling(c, &scaling)) continue;
    if (const auto range = DigitalRange(scaling, value)) host_.SetDisplayRange(c, *range, spike, lnc);
  }
}

}  // namespace raster
