/*
 * Waits for ring data on a worker thread and drains it into the packet sink. Channel packets only
 * raise a counter, while packets on the configuration channel bring heartbeats, spike options and
 * map names. Heartbeats of one instrument pace the window's updates through SpikeCounts.
 */
#include "Heatgrid/core/RateThread.h"

#include "ChannelGrid/core/GridServices.h"
#include "instlib/qzChanRecord.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"

#include <chrono>
#include <cstring>

namespace heatgrid {
namespace {
constexpr uint16_t kConfigChid = 0x8000;
}

RateChannels RateChannelsOf(const grid::GridChannels& channels) {
  RateChannels rate;
  rate.total = channels.total;
  // The list holds channel numbers, one above the index, as SpikeCounts::SetEnabled expects.
  for (uint32_t index = 0; index < channels.total && index < channels.frontEnd.size(); ++index)
    if (channels.frontEnd[index]) rate.frontEnd.push_back(index + 1);
  for (uint32_t i = 0; i < grid::kInstruments; ++i) {
    rate.systemBase[i] = channels.instruments[i].systemBase;
    // Time is counted in the heartbeats of one running instrument: the first.
    if (rate.clockInstrument < 0 && channels.instruments[i].running) rate.clockInstrument = int(i);
  }
  return rate;
}

bool RatePacketSink::OnPacket(const qzPKT_HEADER& packet) {
  if (packet.chid >= 1 && packet.chid <= channels_.total) {
    counts_.Count(packet.chid);
  } else if (packet.chid == kConfigChid) {
    if (packet.type == qzTYPE_HEARTBEAT) {
      if (int(packet.instrument) == channels_.clockInstrument) OnHeartbeat();
    } else if (packet.type == qzTYPE_CHANINFO_SPIKE_REPORT) {
      OnSpikeOptionsReport(packet);
    } else if (packet.type == qzTYPE_MAPFILE || packet.type == qzTYPE_MAPFILE_REPORT) {
      // The name is copied out of the ring here; the window reads it later.
      if (const auto name = grid::MapPacketName(&packet, qzPacketBytes(packet))) window_.MapAnnounced(*name);
    }
  }
  return true;
}

void RatePacketSink::OnHeartbeat() {
  if (--countdown_ > 0) return;
  countdown_ = kHeartbeats;
  // The window is woken only if no interval was waiting. A slow window thus gets one wake, and
  // later intervals just add up.
  if (counts_.IntervalPassed()) window_.UpdateDue();
}

void RatePacketSink::OnSpikeOptionsReport(const qzPKT_HEADER& packet) {
  // The report names the channel by its number within its own instrument.
  if (qzPacketBytes(packet) < qzPKT_HEADER_SIZE + sizeof(uint32_t) || packet.instrument >= grid::kInstruments) return;
  uint32_t local = 0;
  std::memcpy(&local, reinterpret_cast<const char*>(&packet) + qzPKT_HEADER_SIZE, sizeof local);
  // With base 8, local 3 is channel 11. The 64-bit sum keeps a huge local number from wrapping
  // back into the valid range.
  const uint64_t channel = uint64_t(channels_.systemBase[packet.instrument]) + local;
  if (local >= 1 && channel <= channels_.total) RefreshEnabled(uint32_t(channel));
}

void RatePacketSink::RefreshEnabled() {
  for (const uint32_t channel : channels_.frontEnd) RefreshEnabled(channel);
}

void RatePacketSink::RefreshEnabled(uint32_t channel) {
  uint32_t options = 0;
  // When the read fails, the channel keeps its previous flag.
  if (qzGetAinpSpikeOptions(channel, &options, nullptr, instance_) == 0)
    counts_.SetEnabled(channel, (options & qzSPKOPT_EXTRACT) != 0);
}

// The sink holds a reference to channels_, so channels_ must stay declared before sink_ to be
// built first and destroyed last.
RateThread::RateThread(RateChannels channels, SpikeCounts& counts, IRateWindow& window, unsigned instance)
    : channels_(std::move(channels)),
      sink_(channels_, counts, window, instance),
      window_(window),
      instance_(instance),
      reader_({}, instance) {}

bool RateThread::Start() {
  return worker_.Start([this] { Run(); });
}

void RateThread::Run() {
  while (!worker_.StopRequested()) {
    // Repeated on each pass, so the flags are refreshed even when no report arrives.
    sink_.RefreshEnabled();
    const int result = qzWaitForData(instance_);
    // A stop may have been requested during the wait; this second check ends the thread before it
    // calls the window or reads the ring again.
    if (worker_.StopRequested()) return;
    if (result == qzRESULT_NO_MAIN_PROGRAM) {
      // Called again on each pass while the wait keeps giving this result, so the window must
      // accept repeated calls.
      window_.MainProgramGone();
      worker_.SleepFor(std::chrono::milliseconds(qzWAIT_FOR_DATA_MS));
      continue;
    }
    if (result == qzRESULT_OK)
      reader_.Drain(sink_);
    else if (result != qzRESULT_TIMEOUT)
      worker_.SleepFor(std::chrono::milliseconds(qzWAIT_FOR_DATA_MS));  // not attached: no busy loop
  }
}

}  // namespace heatgrid
