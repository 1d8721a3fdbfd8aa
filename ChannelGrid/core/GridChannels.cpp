/*
 * Fills the channel tables a grid is built on, either from an instance or, without one, with
 * made-up channels on one instrument. The reader takes the total first, then a record per
 * instrument, then one entry per channel in each table, so the four tables end up equally long.
 * The counting methods and Block work on the filled tables and don't ask the instance again.
 */
#include "ChannelGrid/core/GridChannels.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/qzSystemRecords.h"

#include <algorithm>
#include <cstring>

namespace grid {

uint32_t GridChannels::FrontEndCount() const { return uint32_t(std::count(frontEnd.begin(), frontEnd.end(), true)); }

uint32_t GridChannels::RunningCount() const {
  return uint32_t(std::count_if(instruments.begin(), instruments.end(), [](const auto& i) { return i.running; }));
}

// Adds up the counts of the running instruments before the asked one: with 1 and 3 running at 128
// and 64 channels, Block(3) is {128, 192} and Block(2) falls through to {192, 192}.
std::pair<uint32_t, uint32_t> GridChannels::Block(uint32_t instrument) const {
  uint32_t first = 0;
  for (uint32_t i = 1; i <= kInstruments; ++i) {
    const InstrumentInfo& info = instruments[i - 1];
    if (!info.running) continue;
    if (i == instrument) return {first, first + info.chanCount};
    first += info.chanCount;
  }
  return {first, first};
}

GridChannels ReadGridChannels(unsigned instance) {
  GridChannels channels;
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  // Without a status buffer the result has total 0 and empty tables.
  if (!status) return channels;
  channels.total = std::min<uint32_t>(qzReadChanCounts(status).total, qzMAX_CHANS);
  channels.multiInstrument = qzIsMultiInstrument(status);
  for (uint32_t i = 1; i <= kInstruments; ++i) {
    InstrumentInfo& info = channels.instruments[i - 1];
    info.running = qzGetInstrumentState(i) == qzINSTRUMENT_RUNNING;
    qzPKT_PROCINFO proc{};
    if (qzGetProcInfo(i, &proc.idcode, instance) == 0) info.chanCount = proc.chancount;  // from the code on
    const uint32_t first = qzGetSystemChan(i, 1);
    // First channel 129 gives base 128; the test keeps 0 from wrapping round to a huge unsigned
    // number.
    info.systemBase = first > 0 ? first - 1 : 0;
  }
  for (uint32_t chan = 1; chan <= channels.total; ++chan) {
    char label[17] = {};
    qzGetChanLabel(chan, label, nullptr, nullptr, instance);
    channels.frontEnd.push_back(qzIsChanFrontEnd(chan, instance));
    // A 16-byte label may have no terminator, so the length is bounded.
    channels.labels.emplace_back(label, strnlen(label, 16));
    channels.proc.push_back(qzGetChanProc(chan, instance));
    channels.local.push_back(qzGetLocalChan(chan, instance));
  }
  return channels;
}

GridChannels SingleInstrumentChannels(uint32_t count) {
  GridChannels channels;
  channels.total = count;
  channels.frontEnd.assign(count, true);
  for (uint32_t chan = 1; chan <= count; ++chan) {
    channels.labels.push_back("chan" + std::to_string(chan));
    channels.proc.push_back(1);
    channels.local.push_back(chan);
  }
  channels.instruments[0] = {true, count, 0};
  return channels;
}

}  // namespace grid
