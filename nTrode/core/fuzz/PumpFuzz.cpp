// Any bytes as one packet of the receive ring, which holds a packet's header and its
// dlen words and no more, handed to NTrode's pump showing a tetrode (channels 1 to 4 of
// instrument 1) of a test instance, with noise shown: nothing is read beyond the packet,
// every window is a site of the n-trode and every point lies in one of its six plots.
#include "instlib/qzConfigImage.h"
#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "Single/display/core/SpikeSelection.h"
#include "nTrode/core/NTrodePump.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ReadingView : ntrode::INTrodeView {
  uint32_t sum = 0;
  void Touch(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
  }
  static void CheckWindow(int window) {
    if (window < 0 || window > 3) std::abort();
  }
  uint32_t DrawnCount(int window) override {
    CheckWindow(window);
    return sum & 0x7F;
  }
  void RestartWindow(int window) override { CheckWindow(window); }
  void DrawSpike(int window, const qzPKT_SPIKE& spike, uint32_t) override {
    CheckWindow(window);
    Touch(&spike, offsetof(qzPKT_SPIKE, nPeak));
    Touch(spike.wave, size_t(display::ReadableSamples(spike, 128)) * 2);
  }
  void AddPlotPoints(const std::vector<ntrode::PlotPoint>& points) override {
    for (const ntrode::PlotPoint& p : points)
      if (p.plot < 0 || p.plot > 5) std::abort();
  }
  void ClearIdleWindow(int window) override { CheckWindow(window); }
  void RequestPreview() override {}
  void AddPreview(const qzPKT_PREVIEW& preview, bool) override { Touch(&preview, offsetof(qzPKT_PREVIEW, pcaState)); }
  void ScheduleReevaluation() override {}
  void ApplyChannelReport(int window, const qzPKT_CHANINFO& report, uint16_t) override {
    CheckWindow(window);
    Touch(&report, sizeof report);
  }
  void ReapplySpikeRanges() override {}
};

// A test instance whose instrument 1 has channels 1 to 4 in n-trode 1.
struct Tetrode {
  Tetrode() {
    auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
    cfg->procinfo[0].header.chid = 0x8000;
    cfg->procinfo[0].proc = 1;
    cfg->procinfo[0].chancount = 8;
    for (uint32_t c = 1; c <= 8; ++c) {
      qzPKT_CHANINFO& chan = cfg->chaninfo[c - 1];
      chan.header.chid = 0x8000;
      chan.chan = c;
      chan.proc = 1;
      chan.spkgroup = c <= 4 ? 1 : 0;
    }
    cfg->ntrodeinfo[0].header.chid = 0x8000;
    cfg->ntrodeinfo[0].ntrode = 1;
    cfg->ntrodeinfo[0].site = 4;
    members = ntrode::ReadNTrode(1, 0);
    for (int k = 0; k < members.siteCount; ++k) {
      qzSPKCACHE* cache = nullptr;
      qzGetSpikeCache(members.channels[size_t(k)], &cache, 0);
      caches[size_t(k)] = cache;
    }
  }
  platform::testing::TestEnvironment environment;
  instlib::testing::TestInstance instance;
  ntrode::NTrodeMembers members;
  ntrode::SiteCaches caches{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tetrode* tetrode = new Tetrode;
  if (size < sizeof(qzPKT_HEADER)) return 0;
  qzPKT_HEADER header;
  std::memcpy(&header, data, sizeof header);
  header.dlen = uint16_t(std::min<size_t>(header.dlen, (size - sizeof header) / 4));
  std::vector<uint8_t> packet(sizeof header + 4u * header.dlen);
  std::memcpy(packet.data(), data, packet.size());
  std::memcpy(packet.data(), &header, sizeof header);

  ReadingView view;
  ntrode::NTrodePump pump(view, 0);
  pump.Positions().Recompute(0);
  pump.Show(tetrode->members, tetrode->caches);
  pump.filter = {0xFFFFFFFFu, true};
  pump.spikeCount = 5;
  pump.OnPacket(*reinterpret_cast<const qzPKT_HEADER*>(packet.data()));
  // The packet also lands in its channel's cache, as the main program would put it.
  if (header.chid >= 1 && header.chid <= 4 && packet.size() <= sizeof(qzPKT_SPIKE)) {
    qzSPKCACHE* cache = const_cast<qzSPKCACHE*>(tetrode->caches[header.chid - 1u]);
    if (cache && cache->slotCount != 0) {
      std::memset(&cache->spikes[cache->nextSlot], 0, sizeof(qzPKT_SPIKE));
      std::memcpy(&cache->spikes[cache->nextSlot], packet.data(), packet.size());
      cache->nextSlot = (cache->nextSlot + 1) % cache->slotCount;
      ++cache->spikesWritten;
    }
  }
  return 0;
}
