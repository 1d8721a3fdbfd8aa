#pragma once
// What the channel grid knows of the instance's channels, read once when the grid is
// built: the channel count, which channels are front-end inputs (they get a cell), their
// labels and numbering, and the instruments with their channel counts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace grid {

constexpr uint32_t kInstruments = 3;

struct InstrumentInfo {
  bool running = false;
  uint32_t chanCount = 0;   // 0 when its record is missing
  uint32_t systemBase = 0;  // system channel number = systemBase + local number
};

struct GridChannels {
  uint32_t total = 0;                // N: every per-channel table has N entries
  std::vector<bool> frontEnd;        // index = channel - 1
  std::vector<std::string> labels;   // at most 16 bytes each
  std::vector<uint32_t> proc;        // the channel's instrument, 1..3 (0 unknown)
  std::vector<uint32_t> local;       // its number within that instrument
  std::array<InstrumentInfo, kInstruments> instruments{};
  bool multiInstrument = false;

  uint32_t FrontEndCount() const;
  uint32_t RunningCount() const;
  // The block [first, end) of channel indices that running instrument 1..3 covers in the
  // grid's tables: running instruments in order, each as many as its channel count.
  // An empty block for an instrument that is not running.
  std::pair<uint32_t, uint32_t> Block(uint32_t instrument) const;
};

// Reads the channels of an open instance (0: the first one this process opened).
GridChannels ReadGridChannels(unsigned instance = 0);

// A grid of `count` front-end channels on one running instrument, labelled "chan%d"
// (tests and tools without an instance).
GridChannels SingleInstrumentChannels(uint32_t count);

}  // namespace grid
