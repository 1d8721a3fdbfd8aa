/*
 * Sorts incoming packets for the n-trode shown and passes what concerns it to the view: spikes to
 * their window and the plots, previews of the first channel, and reports of its channels. Show
 * sets the members and caches the other methods rely on and resets the countdowns. Heartbeats
 * drive those countdowns, for preview requests and for clearing idle windows. A possible change of
 * membership is not acted on here but scheduled with the view.
 */
#include "nTrode/core/NTrodePump.h"

#include "instlib/qzLib.h"

#include <cstddef>

namespace ntrode {
namespace {

constexpr uint16_t kConfiguration = 0x8000;
constexpr uint16_t kHeartbeat = 0x00;
constexpr uint16_t kPreview = 0x02;
constexpr uint16_t kSpikeLengthReport = 0x11;
constexpr uint16_t kNTrodeReport = 0x27;
constexpr uint16_t kFirstChannelReport = 0x40;
constexpr uint16_t kLastChannelReport = 0x4F;

// dlen counts 32-bit words after the header, hence the factor 4.
size_t PacketBytes(const qzPKT_HEADER& packet) { return sizeof(qzPKT_HEADER) + 4u * packet.dlen; }

// Answers null for a packet too short to hold the needed bytes. Callers pass the offset of a later
// field to accept packets that end before it.
template <typename Record>
const Record* As(const qzPKT_HEADER& packet, size_t needed = sizeof(Record)) {
  return PacketBytes(packet) >= needed ? reinterpret_cast<const Record*>(&packet) : nullptr;
}

// Whole-channel, label and n-trode-group reports may change which channels form the n-trode.
bool ChangesMembership(uint16_t type) { return type == 0x40 || type == 0x41 || type == 0x4D; }

}  // namespace

uint32_t NTrodePump::SystemChannel(uint8_t instrument, uint32_t local) const {
  // The packet counts instruments from 0, the library from 1. A result outside the channel table
  // becomes 0, which callers treat as no channel.
  const uint32_t system = qzGetSystemChan(uint32_t(instrument) + 1, local);
  return system >= 1 && system <= kChannelCount ? system : 0;
}

void NTrodePump::Show(const NTrodeMembers& members, const SiteCaches& caches) {
  members_ = members;
  caches_ = caches;
  firstChannel_ = members.siteCount > 0 ? members.channels[0] : 0;
  // At 0 the next heartbeat asks for a preview at once. The idle countdowns at 0 are off until a
  // window's first spike.
  previewCountdown_ = 0;
  idle_.fill(0);
  eventPoints_.Reset();
}

void NTrodePump::SetFirstChannel(uint32_t channel) { firstChannel_ = channel; }

// Answers false only for an n-trode report while an n-trode is shown. With none shown, such a
// report is still the one packet that matters, since it may bring an n-trode to show.
bool NTrodePump::OnPacket(const qzPKT_HEADER& packet) {
  const uint16_t chid = packet.chid;
  if (members_.number < 0) {
    if (chid == kConfiguration && packet.type == kNTrodeReport) view_.ScheduleReevaluation();
    return true;
  }
  if (chid == kConfiguration) return OnConfiguration(packet);
  if (chid == 0) return true;
  // Below 0x8000 the id is a channel number within its instrument. Above it the low 15 bits are:
  // 0x8005 is channel 5.
  if (chid < kConfiguration) {
    const uint32_t system = SystemChannel(packet.instrument, chid);
    if (system == 0 || SystemNTrodeOf(system, instance_) != uint32_t(members_.number)) return true;
    if (const auto* spike = As<qzPKT_SPIKE>(packet, offsetof(qzPKT_SPIKE, nPeak))) OnSpike(*spike, system);
    return true;
  }
  if (packet.type == kPreview && firstChannel_ != 0 && SystemChannel(packet.instrument, chid & 0x7FFFu) == firstChannel_)
    if (const auto* preview = As<qzPKT_PREVIEW>(packet, offsetof(qzPKT_PREVIEW, pcaState)))
      view_.AddPreview(*preview, packet.time % kSampleRate == 0);
  return true;
}

bool NTrodePump::OnConfiguration(const qzPKT_HEADER& packet) {
  const uint16_t type = packet.type;
  if (type == kHeartbeat) {
    // Heartbeats of other instruments are ignored; counting them too would make the countdowns run
    // faster.
    if (firstChannel_ != 0 && uint32_t(packet.instrument) + 1 == qzGetChanProc(firstChannel_, instance_)) OnHeartbeat();
  } else if (type >= kFirstChannelReport && type <= kLastChannelReport) {
    OnChannelReport(packet);
    if (ChangesMembership(type)) view_.ScheduleReevaluation();
  } else if (type == kSpikeLengthReport) {
    view_.ReapplySpikeRanges();
  } else if (type == kNTrodeReport) {
    view_.ScheduleReevaluation();
    return false;
  }
  return true;
}

void NTrodePump::OnHeartbeat() {
  if (previewCountdown_ != 0) {
    --previewCountdown_;
  } else if (continuousShown) {
    view_.RequestPreview();
    // The countdown is used up before the next request, so a value of 3 would mean a request on
    // every fourth heartbeat. It rests at 0 while the continuous part is hidden, so showing it
    // brings a request on the next heartbeat.
    previewCountdown_ = kHeartbeatsPerRequest;
  }
  for (int window = 0; window < kMaxSites; ++window) {
    uint32_t& countdown = idle_[size_t(window)];
    if (countdown == 0) continue;
    if (--countdown == 0) {
      view_.ClearIdleWindow(window);
      // Restarted rather than left at 0, which would switch the countdown off until the next
      // spike.
      countdown = kIdleRestart;
    }
  }
}

void NTrodePump::OnChannelReport(const qzPKT_HEADER& packet) {
  const auto* report = As<qzPKT_CHANINFO>(packet);
  if (!report) return;
  const uint32_t system = SystemChannel(packet.instrument, report->chan);
  if (system == 0) return;
  for (int window = 0; window < members_.siteCount; ++window)
    if (members_.channels[size_t(window)] == system) view_.ApplyChannelReport(window, *report, packet.type);
}

void NTrodePump::OnSpike(const qzPKT_SPIKE& spike, uint32_t system) {
  const uint32_t unit = display::SpikeUnit(spike);
  if (unit == display::kNoiseUnit && !filter.showNoise) return;
  // The place table may be older than the channel's group (a regrouping is only taken a
  // second later): a spike counts only where its place is a window showing its channel.
  const int window = positions_.Of(system);
  if (window < 0 || window >= members_.siteCount || members_.channels[size_t(window)] != system) return;
  if (filter.Shows(unit)) {
    // Checked before drawing, so a window that has reached the chosen count starts afresh with
    // this spike.
    if (view_.DrawnCount(window) >= spikeCount) view_.RestartWindow(window);
    view_.DrawSpike(window, spike, unit);
  }
  // Outside the filter on purpose of order: a spike of a hidden unit still counts as activity and
  // feeds the plots, while noise that is not shown has already returned above.
  idle_[size_t(window)] = kIdleCount;
  view_.AddPlotPoints(
      eventPoints_.FirstOfEvent(LivePoints(spike, caches_, members_.siteCount, feature), spike.header.time));
}

// Label and feature space are left out of the comparison, so a report that changes only these does
// not cause a switch; the whole-struct comparison would include them.
bool NeedsSwitch(int taken, const NTrodeMembers& shown, const NTrodeMembers& now) {
  if (taken != shown.number) return true;
  return shown.siteCount != now.siteCount || shown.channels != now.channels;
}

}  // namespace ntrode
