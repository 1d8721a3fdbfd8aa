// Any bytes as a stream of ring packets into the rate thread's intake: each packet is a
// 16-byte header followed by its payload, handed over in a buffer of exactly the length
// its header gives (as the ring holds it), zero-filled past the end of the input. Two
// instruments of 8 channels; no instance is open, so spike-options reads fail quietly.
#include "Heatgrid/core/RateThread.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class QuietWindow : public heatgrid::IRateWindow {
 public:
  void UpdateDue() override { ++updates; }
  void MapAnnounced(const std::string& path) override {
    if (path.size() > 512) std::abort();
  }
  void MainProgramGone() override {}
  unsigned updates = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  heatgrid::RateChannels channels;
  channels.total = 16;
  for (uint32_t c = 1; c <= 16; ++c) channels.frontEnd.push_back(c);
  channels.systemBase = {0, 8, 16};
  channels.clockInstrument = 0;
  heatgrid::SpikeCounts counts(channels.total);
  QuietWindow window;
  heatgrid::RatePacketSink sink(channels, counts, window);
  size_t at = 0;
  while (at + sizeof(qzPKT_HEADER) <= size) {
    qzPKT_HEADER header;
    std::memcpy(&header, data + at, sizeof header);
    std::vector<uint32_t> packet((qzPacketBytes(header) + 3) / 4, 0);
    const size_t present = std::min<size_t>(qzPacketBytes(header), size - at);
    std::memcpy(packet.data(), data + at, present);
    sink.OnPacket(*reinterpret_cast<const qzPKT_HEADER*>(packet.data()));
    at += present;
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < channels.total; ++i) total += counts.Take(i);
  if (total > size / sizeof(qzPKT_HEADER)) std::abort();
  return 0;
}
