/*
 * Estimates how many bytes a recording takes per second from the spike load and the sampled
 * channels, a list that can be read from the attached instance.
 */
#include "File/core/StorageOptions.h"

#include "instlib/qzLib.h"

namespace filecore {

namespace {

// Each group is a whole multiple of 1024, and an unknown group adds nothing.
uint64_t GroupBytes(uint32_t group) {
  switch (group) {
    case 1: return 1024;
    case 2: return 2048;
    case 3: return 4096;
    case 4: return 20480;
    case 5: return 61440;
    default: return 0;
  }
}

constexpr uint64_t kRawBytes = 61440;

}  // namespace

uint64_t RecordingBytesPerSecond(const SpikeLoad& load, uint32_t spikeLength, const std::vector<SampledChannel>& channels) {
  uint64_t rate = 0;
  // Without heartbeats the spike share is left out, which avoids dividing by zero.
  if (load.heartbeats != 0)
    rate = uint64_t{load.packets} * 100 / load.heartbeats * (uint64_t{spikeLength} + 8) * 2;
  for (const SampledChannel& channel : channels) rate += GroupBytes(channel.group) + (channel.raw ? kRawBytes : 0);
  return rate;
}

std::vector<SampledChannel> SampledChannelsOfInstance() {
  std::vector<SampledChannel> channels;
  uint32_t total = 0;
  if (qzGetChanCount(&total) != 0) return channels;
  // Channels count from 1, so the total itself is included.
  for (uint32_t chan = 1; chan <= total && chan <= qzMAX_CHANS; ++chan) {
    if (!qzIsChanAinp(chan)) continue;
    uint32_t filter = 0, group = 0;
    if (qzGetAinpSampling(chan, &filter, &group) != 0) continue;
    channels.push_back({group, qzIsRawStreamEnabled(chan)});
  }
  return channels;
}

}  // namespace filecore
