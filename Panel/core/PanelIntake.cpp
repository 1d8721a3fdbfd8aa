/*
 * Turns packets from the receive ring into calls on the host. OnWait drains the ring, and each
 * packet comes back through OnPacket to HandlePacket, which sorts it by channel id and type:
 * spikes go to DrawSpike, heartbeats run the two countdowns, and channel reports update the stored
 * display maxima and n-trode groups before the host is told. Both tables are indexed by system
 * channel minus one, so a channel number is checked before it is used.
 */
#include "Panel/core/PanelIntake.h"

#include "ChannelGrid/core/GridServices.h"
#include "Panel/core/SpikeScaling.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstring>

namespace panel {
namespace {

constexpr uint16_t kTypeHeartbeat = 0x00;
constexpr uint16_t kTypeSpikeLength = 0x11;
constexpr uint16_t kTypeChanFirst = 0x40, kTypeChanLast = 0x4F;
constexpr uint16_t kTypeChanFull = 0x40, kTypeChanLabel = 0x41, kTypeChanDisplay = 0x42;
constexpr uint16_t kTypeChanNoEnable = 0x4A, kTypeChanNTrode = 0x4D;
constexpr uint16_t kTypeSelection = 0x62, kTypeSelectionLocal = 0xE2;
constexpr uint16_t kTypeMapFile = 0x68, kTypeMapFileLocal = 0xE8;

// A field of a packet when all its bytes are present.
template <typename T>
bool ReadField(const void* packet, std::size_t size, std::size_t offset, T& value) {
  // A field cut off by the packet's end counts as absent and leaves `value` untouched.
  if (offset + sizeof(T) > size) return false;
  std::memcpy(&value, static_cast<const uint8_t*>(packet) + offset, sizeof(T));
  return true;
}

}  // namespace

int FindClockInstrument(const grid::GridChannels& channels) {
  for (uint32_t i = 0; i < grid::kInstruments; ++i)
    if (channels.instruments[i].running) return int(i);
  // With -1, HandlePacket counts no heartbeats, so neither the timed clear nor the load report
  // happens.
  return -1;
}

PanelIntake::PanelIntake(grid::GridChannels channels, std::vector<int32_t> dispMax, std::vector<uint32_t> ntrode,
                         int clockInstrument, IPanelHost& host)
    : channels_(std::move(channels)),
      dispMax_(std::move(dispMax)),
      ntrode_(std::move(ntrode)),
      clockInstrument_(clockInstrument),
      host_(host) {
  // Both tables get exactly one entry per channel, so any channel up to the total can index them.
  // Missing maxima become 1, the smallest that SpikeScaling accepts.
  dispMax_.resize(channels_.total, 1);
  ntrode_.resize(channels_.total, 0);
}

int32_t PanelIntake::DispMax(uint32_t channel) const {
  return channel >= 1 && channel <= dispMax_.size() ? dispMax_[channel - 1] : 0;
}

uint32_t PanelIntake::NTrode(uint32_t channel) const {
  return channel >= 1 && channel <= ntrode_.size() ? ntrode_[channel - 1] : 0;
}

uint32_t PanelIntake::SystemChan(uint32_t instrumentByte, uint32_t local) const {
  if (instrumentByte >= grid::kInstruments || local == 0) return 0;
  const grid::InstrumentInfo& info = channels_.instruments[instrumentByte];
  // A channel count of 0 switches this check off; the total below still limits the result. With
  // base 128, local channel 5 becomes 133.
  if (info.chanCount != 0 && local > info.chanCount) return 0;
  const uint64_t chan = uint64_t(info.systemBase) + local;
  return chan <= channels_.total ? uint32_t(chan) : 0;
}

void PanelIntake::ChooseClearEntry(int entry) {
  // The next heartbeat brings this to 0, so a timed entry clears the cells at once and then
  // reloads: entry 1 (5 s) gives 500 heartbeats.
  clearCountdown_ = 1;
  if (entry >= 0 && entry < int(std::size(kClearPeriods))) {
    clearPeriod_ = kClearPeriods[entry];
    clearTimerOn_ = true;
  } else if (entry == kClearNeverEntry) {
    clearTimerOn_ = false;
  }
}

void PanelIntake::SetClearTimer(int periodSeconds, bool on) {
  // The countdown is left alone: one that is under way finishes before the new period applies.
  clearPeriod_ = std::max(1, periodSeconds);
  clearTimerOn_ = on;
}

void PanelIntake::OnWait(int code) {
  if (code == 2) {
    host_.MainProgramGone();
    return;
  }
  if (code != 0) return;
  const instlib::client::DrainResult result = reader_.Drain(*this);
  // Noted after the drain, so a load report sent during it covers earlier drains only.
  NoteLevel(result.level);
}

bool PanelIntake::OnPacket(const qzPKT_HEADER& packet) {
  HandlePacket(&packet, qzPacketBytes(packet));
  return true;
}

void PanelIntake::HandlePacket(const void* packet, std::size_t size) {
  if (size < qzPKT_HEADER_SIZE) return;
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  // From here on `size` is the smaller of what arrived and what the header claims, and every later
  // read is bounded by it.
  size = std::min<std::size_t>(size, qzPacketBytes(header));
  if (header.chid != 0 && header.chid < qzCHID_CONFIG) {
    if (header.chid <= channels_.total && channels_.frontEnd[header.chid - 1u])
      host_.DrawSpike(header.chid, packet, size);
    return;
  }
  if (header.chid != qzCHID_CONFIG) return;
  switch (header.type) {
    case kTypeHeartbeat:
      if (clockInstrument_ >= 0 && header.instrument == clockInstrument_) OnHeartbeat();
      break;
    case kTypeSelection:
    case kTypeSelectionLocal:
      host_.ApplySelection(packet, size);
      break;
    case kTypeSpikeLength: {
      uint32_t length = 0;
      if (ReadField(packet, size, offsetof(qzPKT_SYSINFO, spikelen), length) && length >= 2 &&
          length <= kMostSpikeSamples)
        host_.SpikeLengthChanged(length);
      break;
    }
    case kTypeMapFile:
    case kTypeMapFileLocal:
      if (std::optional<std::string> name = grid::MapPacketName(packet, size)) host_.MapAnnounced(*name);
      break;
    default:
      if (header.type >= kTypeChanFirst && header.type <= kTypeChanLast) OnChannelReport(packet, size, header.type);
      break;
  }
}

void PanelIntake::OnHeartbeat() {
  if (clearCountdown_ > 0) --clearCountdown_;
  // While the timer is off the countdown rests at 0, so switching it on clears at the next
  // heartbeat.
  if (clearCountdown_ == 0 && clearTimerOn_) {
    clearCountdown_ = clearPeriod_ * kHeartbeatsPerSecond;
    host_.ClearCells();
  }
  if (--statusCountdown_ <= 0) {
    statusCountdown_ = kHeartbeatsPerSecond;
    host_.ReportLoad(worstLevel_);
    if (worstLevel_ == 3) host_.LogCriticalLoad();
    // Each report covers only the levels noted since the one before.
    worstLevel_ = 0;
  }
}

void PanelIntake::OnChannelReport(const void* packet, std::size_t size, uint16_t type) {
  qzPKT_HEADER header;
  std::memcpy(&header, packet, sizeof header);
  uint32_t local = 0;
  if (!ReadField(packet, size, offsetof(qzPKT_CHANINFO, chan), local)) return;
  const uint32_t chan = SystemChan(header.instrument, local);
  if (chan == 0 || !channels_.frontEnd[chan - 1]) return;
  int32_t dispMax = 0;
  // Compared with the stored value, so a repeated report does not rescale the cell again.
  if (ReadField(packet, size, offsetof(qzPKT_CHANINFO, spkdispmax), dispMax) && dispMax != dispMax_[chan - 1]) {
    dispMax_[chan - 1] = dispMax;
    host_.ChannelScaleChanged(chan, dispMax);
  }
  if (type == kTypeChanFull || type == kTypeChanDisplay) host_.UpdateScaleDisplay();
  uint32_t group = 0;
  if ((type == kTypeChanFull || type == kTypeChanNTrode) &&
      ReadField(packet, size, offsetof(qzPKT_CHANINFO, spkgroup), group)) {
    // Stored before the enabled state is worked out below, which reads it: a channel in group 3
    // counts as enabled even with the extract bit clear.
    ntrode_[chan - 1] = group;
    host_.ChannelNTrode(chan, group);
  }
  uint32_t options = 0;
  if (type != kTypeChanNoEnable && ReadField(packet, size, offsetof(qzPKT_CHANINFO, spkopts), options))
    host_.ChannelEnabled(chan, ntrode_[chan - 1] != 0 || (options & qzSPKOPT_EXTRACT) != 0);
  char label[sizeof(qzPKT_CHANINFO::label)];
  // The label may fill its whole array without a terminator, hence the bounded length.
  if ((type == kTypeChanFull || type == kTypeChanLabel) &&
      ReadField(packet, size, offsetof(qzPKT_CHANINFO, label), label))
    host_.ChannelLabel(chan, std::string(label, strnlen(label, sizeof label)));
}

}  // namespace panel
