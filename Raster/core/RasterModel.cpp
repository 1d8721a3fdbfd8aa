/*
 * Turns the packet stream into columns of per-channel minimum, maximum and event flags, and keeps
 * the state the line commands work on. OnPacket dispatches: group samples gather in open_, spikes
 * and digital events mark the current column's bins, and the reference instrument's heartbeats
 * drive AdvanceColumn, which folds open_ into the bins before moving on. Group samples are picked
 * through taken_, derived from groupLists_, so a change of displayed lines or streams must be
 * followed by BuildGroupLists. Channels count from 1 and the comment channel is n_ + 1, whereas
 * masks, bins and open_ are indexed by channel - 1.
 */
#include "Raster/core/RasterModel.h"

#include "Raster/core/RasterRanges.h"

#include <algorithm>
#include <cstring>

namespace raster {

namespace {

constexpr uint16_t kConfigChid = 0x8000;
constexpr uint16_t kHeartbeat = 0x00;
constexpr uint16_t kGroupInfo = 0x30;
constexpr uint16_t kComment = 0x31;
constexpr uint16_t kSelectionReport = 0x62;
constexpr uint16_t kSelectionLocal = 0xE2;
constexpr uint32_t kChanInfoMaxOffset = 320;
constexpr int kStatusBeats = 100;

uint32_t PacketBytes(const qzPKT_HEADER& packet) { return qzPKT_HEADER_SIZE + 4u * packet.dlen; }

// Copies the bytes, so the offset, counted from the start of the header, need not be aligned.
// Nothing is checked here: callers compare PacketBytes first.
template <typename T>
T ReadAt(const qzPKT_HEADER& packet, uint32_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&packet) + offset, sizeof(T));
  return value;
}

}  // namespace

int RateIndex(int rate) {
  for (size_t i = 0; i < kRates.size(); ++i)
    if (kRates[i] == rate) return int(i);
  return 7;
}

RasterModel::RasterModel(const IRasterChannels& channels, IRasterHost& host)
    : channels_(channels), host_(host), n_(std::min<uint32_t>(channels.TotalChannels(), qzMAX_CHANS)) {
  // Index 0 is unused and n_ + 1 is the comment channel, so state_ can be indexed by channel
  // directly.
  state_.resize(n_ + 2);
  masks_.assign(n_ + 1, 0);
  const size_t ids = size_t(n_ + 1) * kKindsPerChannel + 1;
  position_.assign(ids, -1);
  size_.assign(ids, 0);
  eventsShown_.assign(ids, 0);
  newest_.assign(n_, 0);
  open_.Assign(n_);
  for (uint32_t i = 1; i <= qzMAX_INSTRUMENTS; ++i)
    if (channels_.InstrumentState(i) == kInstrumentRunning) {
      // Stored from 0, as packets number their instruments. With no instrument running, reference_
      // is not set here.
      reference_ = int(i) - 1;
      break;
    }
}

// The order matters: the reset empties what the builders fill, default lines need the channel
// list, and the group lists take in displayed channels only. CheckRanges comes after the lines so
// that it replaces their raw maxima with converted ranges. Toggle updates are held back until the
// end.
void RasterModel::Start() {
  toolbarUpdates_ = false;
  ResetDisplay();
  BuildChannelList();
  singleLine_ = true;
  BuildDefaultLines();
  rate_ = kDefaultRate;
  LoadChannelSelection();
  BuildGroupLists();
  CheckRanges();
  toolbarUpdates_ = true;
  UpdateToolbarState();
}

// Instruments that are not running take up no channel numbers. With instruments 1 and 3 running
// and 128 channels on the first, instrument 3 starts at base 128, so its channel 2 is 130.
uint32_t RasterModel::ChannelBase(uint32_t instrument) const {
  uint32_t base = 0;
  for (uint32_t i = 1; i < instrument && i <= qzMAX_INSTRUMENTS; ++i)
    if (channels_.InstrumentState(i) == kInstrumentRunning) base += channels_.InstrumentChannelCount(i);
  return base;
}

// ---- Building ----

void RasterModel::ResetDisplay() {
  for (auto& s : state_) s = ChannelState{};
  // Needs the states already reset: with rawChosen false everywhere, group 6 yields no runs until
  // a raw stream is chosen again.
  TakeGroupEntries();  // no channel chooses its raw stream now
  std::fill(masks_.begin(), masks_.end(), 0);
  DropOpen();
  columns_.assign(1, std::vector<Bin>(n_));
  std::fill(newest_.begin(), newest_.end(), 0);
  comments_.assign(1, std::nullopt);
  std::fill(position_.begin(), position_.end(), -1);
  std::fill(size_.begin(), size_.end(), 0);
  std::fill(eventsShown_.begin(), eventsShown_.end(), 0);
  order_.clear();
  current_ = previous_ = 0;
  currentKind_ = 0;
  column_ = 0;
}

// Channels are added in ascending order with the comment channel last, which keeps the list sorted
// for the binary search in InChannelList.
void RasterModel::BuildChannelList() {
  channelList_.clear();
  for (uint32_t c = 1; c <= n_; ++c) {
    uint32_t caps = 0;
    if (!channels_.ChannelCaps(c, &caps)) continue;
    if (caps & (kCapAnalogInput | kCapDigitalInput))
      channelList_.push_back(c);
    else
      position_[size_t(LineId(c, 0))] = -1;
  }
  channelList_.push_back(n_ + 1);
  UpdateToolbarState();
}

bool RasterModel::InChannelList(uint32_t channel) const {
  return std::binary_search(channelList_.begin(), channelList_.end(), channel);
}

void RasterModel::AddDefaultLine(uint32_t c) {
  const int id = LineId(c, 0);
  size_[size_t(id)] = 1;
  position_[size_t(id)] = int(order_.size());
  order_.push_back(id);
}

void RasterModel::BuildDefaultLines() {
  order_.clear();
  for (uint32_t c : channelList_) {
    ChannelState& s = state_[c];
    const int id = LineId(c, 0);
    if (c == n_ + 1) {
      AddDefaultLine(c);
      s.contRange = 1023;
      s.spikesOn = false;
      eventsShown_[size_t(id)] = 0;
      s.contShown = true;
      continue;
    }
    uint32_t caps = 0;
    channels_.ChannelCaps(c, &caps);
    if (caps & kCapAnalogInput) {
      const uint32_t group = channels_.SampleGroup(c);
      const uint32_t spikeOptions = channels_.SpikeOptions(c);
      int32_t contMax = 0, spikeMax = 0, lncMax = 0;
      channels_.DisplayMaxima(c, &contMax, &spikeMax, &lncMax);
      s.rawShown = channels_.RawStreamEnabled(c);
      // An analog channel earns a line by spike processing, a sample group or its raw stream; with
      // none of these it stays in the channel list, and AddLine can still add it.
      if ((spikeOptions & 1) || group != 0 || s.rawShown) {
        AddDefaultLine(c);
        s.contRange = contMax;
        s.lastReportedMax = contMax;
        s.spikesOn = (spikeOptions & 1) != 0;
        eventsShown_[size_t(id)] = s.spikesOn;
        s.contShown = group != 0;
      }
    }
    if (caps & kCapDigitalInput) {
      if (channels_.DinpOptions(c) & 0x3FF0FF) {
        AddDefaultLine(c);
        s.contRange = 1;
        s.digital = true;
        eventsShown_[size_t(id)] = 1;
        s.perBit = (channels_.DinpCaps(c) & 0xF00) != 0;
      }
    }
  }
}

// Records for each displayed channel its place k in the instrument's group list, which is also its
// sample's place in the packet. Skipped members still count in k: if the second of three is
// hidden, the others keep places 0 and 2.
void RasterModel::BuildGroupLists() {
  for (uint32_t g = 1; g <= qzMAX_GROUPS; ++g) {
    uint32_t base = 0;
    for (uint32_t i = 1; i <= qzMAX_INSTRUMENTS; ++i) {
      if (channels_.InstrumentState(i) != kInstrumentRunning) continue;
      auto& list = groupLists_[i - 1][g - 1];
      list.clear();
      const uint32_t count = channels_.InstrumentChannelCount(i);
      const std::vector<uint16_t> members = channels_.SampleGroupList(i, g);
      for (size_t k = 0; k < members.size(); ++k) {
        const uint32_t c = base + members[k];
        if (members[k] == 0 || members[k] > count || !ValidChannel(c)) continue;
        if (!IsDisplayed(LineId(c, ContinuousKind()))) continue;
        if (state_[c].contShown || state_[c].rawShown) list.push_back({c, uint32_t(k)});
      }
      base += count;
    }
  }
  TakeGroupEntries();
}

// Divides the entries by rawChosen: a channel on its raw stream is read from group 6 alone,
// another from groups 1 to 5, so the two streams do not mix in one bin.
void RasterModel::TakeGroupEntries() {
  for (size_t i = 0; i < groupLists_.size(); ++i)
    for (size_t g = 0; g < groupLists_[i].size(); ++g) {
      const bool rawGroup = g + 1 == 6;
      TakenEntries& taken = taken_[i][g];
      taken.clear();
      for (const GroupEntry& e : groupLists_[i][g]) {
        if (state_[e.channel].rawChosen != rawGroup) continue;
        const uint32_t offset = qzPKT_HEADER_SIZE + 2 * e.position, index = e.channel - 1;
        // A run grows only while both the packet offset and the channel index continue. Channels
        // 5, 6 and 8 at places 0, 1 and 2 give one run of two from index 4 and, since index 6 is
        // passed over, a second run of one at index 7.
        if (!taken.empty() && taken.back().offset + 2 * taken.back().count == offset &&
            taken.back().first + taken.back().count == index)
          ++taken.back().count;
        else
          taken.push_back({offset, index, 1});
      }
    }
}

void RasterModel::CheckRanges() {
  // Every analog input is converted once: comparing a raw maximum with a neighbour's
  // converted range left channels at their raw (unconverted) scale.
  for (uint32_t c = 1; c <= n_; ++c) {
    if (!channels_.IsAnalogInput(c)) continue;
    int32_t contMax = 0, spikeMax = 0, lncMax = 0;
    channels_.DisplayMaxima(c, &contMax, &spikeMax, &lncMax);
    RescaleChannel(c, contMax);
  }
}

// Keeps both forms of the maximum: the raw one for comparison with the next report, the converted
// one for drawing.
void RasterModel::RescaleChannel(uint32_t c, int32_t value) {
  if (!ValidChannel(c)) return;
  qzSCALING scaling{};
  channels_.Scaling(c, &scaling);
  state_[c].lastReportedMax = value;
  state_[c].contRange = ConvertRange(scaling, value);
  if (IsDisplayed(LineId(c, ContinuousKind()))) host_.LineRescaled(c);
  if (channels_.IsFrontEnd(c))
    host_.ContinuousScaleChanged({0, state_[c].contRange});
  else if (channels_.IsAnalogInModule(c))
    host_.ContinuousScaleChanged({1, state_[c].contRange});
}

void RasterModel::LoadChannelSelection() {
  for (uint32_t i = 1; i <= qzMAX_INSTRUMENTS; ++i) {
    if (channels_.InstrumentState(i) != kInstrumentRunning) continue;
    qzPKT_CHAN_SELECTION packet{};
    if (channels_.StoredSelection(i, &packet)) ApplySelectionPacket(packet.header);
  }
}

void RasterModel::UpdateDisplay() {
  const bool single = singleLine_;
  // BuildDefaultLines creates whole lines, so the rebuild runs in single-line mode. For multi-line
  // mode the flag must be true again before SetLineMode(false), which would otherwise see no
  // change and skip Expand.
  singleLine_ = true;
  ResetDisplay();
  BuildChannelList();
  BuildDefaultLines();
  BuildGroupLists();
  singleLine_ = single;
  if (singleLine_) {
    host_.LinesChanged();
    UpdateToolbarState();
  } else {
    singleLine_ = true;
    SetLineMode(false);
  }
}

// ---- Packets ----

void RasterModel::NoteRingLevel(unsigned level) { highestLevel_ = std::max(highestLevel_, level); }

// Channel 0 carries sample groups, kConfigChid carries reports and commands, and a valid channel
// number carries that channel's own events; anything else is ignored. Heartbeats count from the
// reference instrument alone, so several running instruments do not speed up the clock.
bool RasterModel::OnPacket(const qzPKT_HEADER& packet) {
  if (packet.chid == 0) {
    OnGroupPacket(packet);
  } else if (packet.chid == kConfigChid) {
    if (packet.type == kHeartbeat) {
      if (reference_ >= 0 && packet.instrument == reference_) OnHeartbeat();
    } else if ((packet.type & 0xF0) == 0x40) {
      OnChannelReport(packet);
    } else if (packet.type == kGroupInfo) {
      BuildGroupLists();
    } else if (packet.type == kSelectionReport || packet.type == kSelectionLocal) {
      ApplySelectionPacket(packet);
    } else if (packet.type == kComment) {
      OnComment(packet);
    }
  } else if (ValidChannel(packet.chid)) {
    OnChannelData(packet);
  }
  return true;
}

void RasterModel::OnGroupPacket(const qzPKT_HEADER& packet) {
  if (packet.instrument >= qzMAX_INSTRUMENTS || packet.type < 1 || packet.type > 6) return;
  const TakenEntries& taken = taken_[packet.instrument][size_t(packet.type - 1)];
  const uint32_t bytes = PacketBytes(packet);
  const auto* bytesOf = reinterpret_cast<const uint8_t*>(&packet);
  // Group packets follow one another in the ring: the next one's samples are fetched
  // while this one's are read (a hint only; it never faults).
  for (uint32_t ahead = 0; ahead < bytes; ahead += 64) __builtin_prefetch(bytesOf + bytes + ahead);
  for (const TakenRun& run : taken) {
    // The group list may be newer (longer) than this packet; the offsets only grow.
    const uint32_t carried = run.offset + 2 <= bytes ? (bytes - run.offset) / 2 : 0;
    // A packet can end inside a run: with 10 wanted and 8 carried, 8 are taken and the loop stops,
    // as later runs lie further on still.
    const uint32_t count = std::min(run.count, carried);
    if (count == 0) break;
    open_.Take(bytesOf + run.offset, run.first, count, newest_.data());
    anyOpen_ = true;  // only once a sample was taken
    if (count < run.count) break;
  }
}

// Gives the bin as it would be after folding, without changing anything, so the open column can be
// drawn at any moment. Other columns have nothing pending.
Bin RasterModel::BinAt(uint32_t channel, int column) const {
  Bin bin = columns_[size_t(column)][channel - 1];
  if (column == column_ && open_.Pending(channel - 1)) {
    bin.min = std::min(bin.min, open_.Min(channel - 1));
    bin.max = std::max(bin.max, open_.Max(channel - 1));
  }
  return bin;
}

// Clearing afterwards leaves the empty range, so these samples cannot reach a later column.
void RasterModel::FoldOpen(uint32_t index) {
  if (!open_.Pending(index)) return;
  Bin& bin = columns_[size_t(column_)][index];
  bin.min = std::min(bin.min, open_.Min(index));
  bin.max = std::max(bin.max, open_.Max(index));
  open_.Clear(index);
}

void RasterModel::FoldAllOpen() {
  if (!anyOpen_) return;
  for (uint32_t index = 0; index < open_.Size(); ++index) FoldOpen(index);
  anyOpen_ = false;
}

void RasterModel::DropOpen() {
  open_.Assign(n_);
  anyOpen_ = false;
}

void RasterModel::OnChannelReport(const qzPKT_HEADER& packet) {
  if (PacketBytes(packet) < kChanInfoMaxOffset + 4) return;
  const uint32_t local = ReadAt<uint32_t>(packet, qzPKT_HEADER_SIZE);
  if (packet.instrument >= qzMAX_INSTRUMENTS) return;
  // Added in 64 bits so that a huge local number cannot wrap into range: with base 128, local
  // 0xFFFFFFFF would give 127 in 32 bits, but here it exceeds n_ and is dropped.
  const uint64_t c = uint64_t(ChannelBase(packet.instrument + 1u)) + local;
  if (c < 1 || c > n_) return;
  const int32_t contMax = ReadAt<int32_t>(packet, kChanInfoMaxOffset);
  // Raw maximum against the raw maximum last reported (the range is converted).
  if (contMax != state_[c].lastReportedMax) RescaleChannel(uint32_t(c), contMax);
  host_.ChannelReported();
}

void RasterModel::OnComment(const qzPKT_HEADER& packet) {
  // Starts zeroed, so a short packet's text is terminated; setting the last element covers a long
  // one. A second comment in the same column replaces the first.
  CommentCopy copy{};
  std::memcpy(copy.data(), &packet, std::min<size_t>(PacketBytes(packet), copy.size()));
  copy.back() = 0;
  comments_[size_t(column_)] = copy;
}

void RasterModel::OnChannelData(const qzPKT_HEADER& packet) {
  // A digital channel's bits go into the same field as its samples' minimum: in order.
  FoldOpen(packet.chid - 1u);
  Bin& bin = columns_[size_t(column_)][packet.chid - 1u];
  if (!state_[packet.chid].digital) {
    // Packet type 3 sets flag 0x08. Types above 5 leave the bin unmarked.
    if (packet.type <= 5) bin.flags |= uint16_t(1u << packet.type);
    return;
  }
  bin.flags |= 1;
  // The bits share the min field with the samples and accumulate by OR over the column. The very
  // first digital packet sets the flag but adds no bits, because digitalSeen_ is still false then.
  if (digitalSeen_ && PacketBytes(packet) >= 24) bin.min |= int16_t(ReadAt<uint32_t>(packet, 20) & 0xFFFF);
  digitalSeen_ = true;
}

void RasterModel::ApplySelectionPacket(const qzPKT_HEADER& packet) {
  if (packet.instrument >= qzMAX_INSTRUMENTS) return;
  const uint32_t k = packet.instrument + 1u;
  if (channels_.InstrumentState(k) != kInstrumentRunning) return;
  const uint32_t base = ChannelBase(k);
  const uint32_t bytes = PacketBytes(packet);
  // The payload may be shorter than the instrument's channel count.
  const uint32_t carried = bytes >= 20 ? (bytes - 20) / 2 : 0;
  uint32_t count = std::min(channels_.InstrumentChannelCount(k), carried);
  if (base >= masks_.size()) return;
  // Limits the copy to the masks from base on. Channels the packet does not reach keep their
  // earlier masks.
  count = std::min<uint32_t>(count, uint32_t(masks_.size()) - base);
  std::memcpy(&masks_[base], reinterpret_cast<const uint8_t*>(&packet) + 20, size_t(count) * 2);
  const uint32_t focus = bytes >= 20 ? ReadAt<uint32_t>(packet, 16) : 0;
  if (focus != 0 && focus != qzNO_FOCUS && base + focus <= n_) current_ = base + focus;
  SelectionChanged();
}

// Splits masks_ into one packet per running instrument, with channels numbered locally. With base
// 128, current channel 130 is sent as focus 2, while the other instruments get 0.
void RasterModel::BroadcastSelection(int mode) {
  uint32_t base = 0;
  for (uint32_t i = 1; i <= qzMAX_INSTRUMENTS; ++i) {
    if (channels_.InstrumentState(i) != kInstrumentRunning) continue;
    const uint32_t count = std::min<uint32_t>(channels_.InstrumentChannelCount(i), qzMAX_SELECTION_CHANS);
    const bool focusHere = current_ > base && current_ <= base + count;
    qzPKT_CHAN_SELECTION packet{};
    qzInitChanSelectionPacket(&packet, i, focusHere ? current_ - base : 0);
    // Length in 32-bit words: the 16-bit masks rounded up, plus one word for the focus. Five
    // channels take 10 bytes, so 3 words and a dlen of 4.
    packet.header.dlen = uint16_t(((count * 2 + 3) >> 2) + 1);
    for (uint32_t k = 0; k < count && base + k < masks_.size(); ++k) packet.selected[k] = masks_[base + k];
    if (mode == 0) host_.SetMonitorChannel(current_);
    host_.SendSelection(packet, mode == 1);
    base += count;
  }
}

// ---- The clock ----

void RasterModel::OnHeartbeat() {
  // The countdown is reloaded even while paused, and a new rate takes effect at the next reload.
  if (--columnCountdown_ <= 0) {
    columnCountdown_ = rate_;
    if (!paused_) AdvanceColumn();
  }
  host_.Heartbeat();
  if (--statusCountdown_ <= 0) {
    statusCountdown_ = kStatusBeats;
    host_.StatusStep(highestLevel_);
    if (highestLevel_ == 3) host_.LogCriticalLoad();
    highestLevel_ = 0;
  }
}

void RasterModel::SetRate(int rate) {
  rate_ = std::find(kRates.begin(), kRates.end(), rate) != kRates.end() ? rate : kDefaultRate;
}

void RasterModel::StartBins(std::vector<Bin>& column) const {
  column.resize(n_);
  // A bin starts at the channel's newest sample, so a channel that receives nothing in this column
  // shows a level value instead of a gap.
  for (size_t c = 0; c < column.size(); ++c) column[c] = Bin{0, newest_[c], newest_[c]};
}

// Reuses the column when it exists, as after wrapping, and otherwise appends one. One is enough
// because the index grows by a single step.
void RasterModel::NewBinsAt(int j) {
  if (j >= int(columns_.size())) columns_.emplace_back();
  StartBins(j < int(columns_.size()) ? columns_[size_t(j)] : columns_.back());
  if (j < int(comments_.size()))
    comments_[size_t(j)].reset();
  else
    comments_.emplace_back();
}

void RasterModel::AdvanceColumn() {
  // Must come before column_ moves, since folding writes to the current column; ColumnClosing then
  // sees the finished bins.
  FoldAllOpen();
  const int closed = column_;
  host_.ColumnClosing(closed);
  const int w = std::max(1, dataColumns_);
  Advance how = Advance::Next;
  column_ = closed + 1;
  if (column_ >= w) {
    if (scrolling_) {
      // With w = 4, closing column 3 stays at index 3 here and returns to 0 when wrapping.
      // Rotation moves the oldest column to the end, where its storage is restarted.
      column_ = w - 1;
      std::rotate(columns_.begin(), columns_.begin() + 1, columns_.end());
      StartBins(columns_.back());
      comments_.erase(comments_.begin());
      comments_.emplace_back();
      how = Advance::Scrolled;
    } else {
      column_ = 0;
      how = Advance::Wrapped;
    }
  }
  NewBinsAt(column_);
  host_.ColumnAdvanced(closed, how);
}

namespace {

// Inserts `d` > 0 entries at `at`, or removes -d entries from `at`;
// the row then has exactly `width` entries.
template <typename Row, typename Fresh>
void ResizeRow(Row& row, int width, int at, Fresh fresh) {
  const int length = int(row.size());
  const int d = width - length;
  if (d > 0) {
    row.insert(row.begin() + std::min(at, length), size_t(d), fresh());
  } else if (d < 0) {
    const int from = std::min(at, length);
    // The removal stops at the row's end and the resize below trims the rest: shrinking 10 to 6 at
    // index 8 erases two entries and then cuts two more.
    row.erase(row.begin() + from, row.begin() + from + std::min(-d, length - from));
  }
  while (int(row.size()) < width) row.push_back(fresh());
  if (int(row.size()) > width) row.resize(size_t(width));
}

}  // namespace

void RasterModel::SetDataColumns(int columns) {
  // Pending samples belong to the column at the present index, so they are folded before columns
  // are inserted, removed or renumbered.
  FoldAllOpen();
  const int w = std::max(1, columns);
  dataColumns_ = w;
  const int length = RowLength();
  const int d = w - length;
  // Bins follow the cursor; when the cursor is at (or the removal would reach) the right
  // end, the columns at the right end go and the cursor starts again at column 0.
  int at = column_;
  int newColumn = column_;
  if (d > 0 && column_ >= length - 1) at = length;
  // The second test amounts to column_ >= w - 1. Shrinking 10 columns to 6 with the cursor at 7
  // removes columns 6 to 9 and restarts at 0.
  if (d < 0 && (column_ >= length - 1 || column_ - d >= length - 1)) {
    at = w;
    newColumn = 0;
  }
  if (newColumn >= w) newColumn = 0;
  ResizeRow(columns_, w, at, [this] {
    std::vector<Bin> column;
    StartBins(column);
    return column;
  });
  // Uses the same width and place as the bins, which keeps each comment with its column.
  ResizeRow(comments_, w, at, [] { return std::optional<CommentCopy>{}; });
  column_ = newColumn;
}

}  // namespace raster
