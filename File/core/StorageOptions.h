#pragma once
// The arithmetic of the storage options: the data rate of a recording from the spike load
// measured while idle and the continuously sampled channels, the size of a piece of a
// session, and the time a piece of a given size lasts. Integer arithmetic throughout, as
// the options window shows it.

#include <cstdint>
#include <vector>

namespace filecore {

// The spike load measured while idle: data packets (other than continuous ones) over
// heartbeats (100 per second). Usable from 600 heartbeats on.
struct SpikeLoad {
  uint32_t packets = 0;
  uint32_t heartbeats = 0;
  bool Usable() const { return heartbeats >= 600; }
};

// A continuously sampled analog input: its sample group (1 to 5 count) and whether its raw
// stream is on.
struct SampledChannel {
  uint32_t group = 0;
  bool raw = false;
};

// Bytes per second of a recording.
uint64_t RecordingBytesPerSecond(const SpikeLoad& load, uint32_t spikeLength, const std::vector<SampledChannel>& channels);
// The analog inputs of the attached instance whose sampling can be read.
std::vector<SampledChannel> SampledChannelsOfInstance();

// kB per second as the options window shows it.
inline uint32_t RateKilobytes(uint64_t bytesPerSecond) { return static_cast<uint32_t>(bytesPerSecond >> 10); }
// MB of a piece of `seconds` at `rateKb` kB/s (unsigned 32-bit, as the window computes it).
inline uint32_t PieceMegabytes(uint32_t rateKb, uint32_t seconds) { return (rateKb * seconds) >> 10; }
// Seconds of a piece of `megabytes` at `rateKb` kB/s; with no rate the megabytes in kB.
inline uint32_t PieceSeconds(uint32_t rateKb, uint32_t megabytes) {
  return rateKb == 0 ? megabytes << 10 : (megabytes << 10) / rateKb;
}

}  // namespace filecore
