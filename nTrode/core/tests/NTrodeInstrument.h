#pragma once
// A test instance with a small instrument of front ends grouped into n-trodes: the
// n-trode records and the channels' groups are stored as the main program stores the
// reports, and spikes are written into the channels' caches as the pump writes them.

#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzSpikeCache.h"
#include "instlib/testing/TestInstance.h"
#include "utilities/testing/SmallInstrument.h"

#include <cstring>
#include <initializer_list>

namespace ntrode::testing {

using instlib::testing::Packet;

class NTrodeInstrument {
 public:
  explicit NTrodeInstrument(uint32_t channels = 8, unsigned instanceNumber = 0) : instance(instanceNumber) {
    for (uint32_t c = 0; c < channels; ++c) {
      qzPKT_CHANINFO& chan = instrument.Chan(instrument.AddFrontEnd());
      chan.spkdispmax = 32764 / 4;
      chan.smpdispmax = 32764;
      std::snprintf(chan.label, sizeof chan.label, "elec%u", c + 1);
    }
    cfg()->sysinfo.spikelen = 48;
    cfg()->sysinfo.sysfreq = 30000;
  }

  qzCFGBUFF* cfg() { return reinterpret_cast<qzCFGBUFF*>(instance.views().cfg); }

  // N-trode n of instrument 1 with its label, feature space and member channels.
  void AddNTrode(uint32_t n, const char* label, std::initializer_list<uint32_t> channels, uint16_t featureSpace = 0) {
    qzPKT_NTRODEINFO& record = cfg()->ntrodeinfo[n - 1];
    record = {};
    record.header.chid = 0x8000;
    record.header.type = 0x27;
    record.header.dlen = (sizeof record - 16) / 4;
    record.ntrode = n;
    std::strncpy(record.label, label, sizeof record.label - 1);
    record.featurespace = featureSpace;
    uint16_t site = 0;
    for (uint32_t channel : channels) {
      if (site < 4) record.chan[site] = uint16_t(channel);
      ++site;
      cfg()->chaninfo[channel - 1].spkgroup = n;
    }
    record.site = site > 4 ? 4 : site;
  }

  qzSPKCACHE* Cache(uint32_t channel) {
    qzSPKCACHE* cache = nullptr;
    qzGetSpikeCache(channel, &cache, instance.instance());
    return cache;
  }

  // A spike packet of a channel of instrument 1 with its unit, time and features.
  static qzPKT_SPIKE Spike(uint32_t channel, uint16_t unit, uint64_t time, int16_t peak, int16_t valley) {
    qzPKT_SPIKE spike{};
    spike.header.chid = uint16_t(channel);
    spike.header.type = unit;
    spike.header.dlen = qzSpikeDlen(48);
    spike.header.time = time;
    spike.nPeak = peak;
    spike.nValley = valley;
    for (int i = 0; i < 48; ++i) spike.wave[i] = int16_t(i < 10 ? -40 * i : -400 + 20 * (i - 10));
    return spike;
  }
  // Writes a spike into its channel's cache as the pump does.
  void Cache(const qzPKT_SPIKE& spike) {
    qzSPKCACHE* cache = Cache(uint32_t(spike.header.chid));
    cache->spikes[cache->nextSlot] = spike;
    cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
    ++cache->spikesWritten;
  }

  instlib::testing::TestInstance instance;
  utilities::testing::SmallInstrument instrument{instance};
};

}  // namespace ntrode::testing
