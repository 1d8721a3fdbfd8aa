#pragma once
// What the lists read of the attached instance beside the getters: the running
// processors with their channel bases, channel labels and locations.

#include <array>
#include <cstdint>
#include <string>

namespace rigtree {

struct ProcessorInfo {
  bool readable = false;  // the processor record is present
  bool running = false;   // instrument state 3
  uint32_t chanCount = 0, groupCount = 0, filterCount = 0;
  // Sum of the channel counts of the running processors before this one.
  uint32_t base = 0;
};

// Processors 1 to 3 (index p - 1) as they are now.
struct Processors {
  std::array<ProcessorInfo, 3> proc{};
  static Processors Read();
  const ProcessorInfo& operator[](uint32_t p) const { return proc[p - 1]; }
  // 0 when none runs.
  uint32_t FirstRunning() const;
  bool AnyRunning() const { return FirstRunning() != 0; }
  // The running processor whose block (base, base + count] holds `id`, 0 when none.
  uint32_t RunningProcOf(uint32_t id) const;
};

// The channel's label, at most 16 characters; "" when it cannot be read.
std::string ChanLabel(uint32_t chan);
// Whether the label can be read at all.
bool ReadChanLabel(uint32_t chan, std::string& label);
// "Bank %d, Pin %d", "" when the location cannot be read.
std::string FormatLocation(uint32_t chan);
uint32_t TotalChannels();

}  // namespace rigtree
