#pragma once
// Which steps of the echo of a channel report run, by the report's type (0x40..0x4F).

#include <cstdint>

namespace single {

enum EchoStep : uint32_t {
  kEchoThreshold = 1u << 0,       // 0x40, 0x4A
  kEchoAutoThreshold = 1u << 1,   // 0x40, 0x4F
  kEchoSpikeFilter = 1u << 2,     // 0x40, 0x49
  kEchoRangesChanged = 1u << 3,   // 0x40, 0x46
  kEchoRangesAll = 1u << 4,       // 0x40, 0x42
  kEchoSampling = 1u << 5,        // 0x40, 0x48
  kEchoLncOptions = 1u << 6,      // 0x40, 0x47
  kEchoSpikeOptions = 1u << 7,    // 0x40, 0x49 (with the mode switch)
  kEchoSpikeOptionsAll = 1u << 8, // 0x40, 0x4D
  kEchoHoops = 1u << 9,           // 0x40, 0x4B
  kEchoSamplingList = 1u << 10,   // 0x40, 0x47
  kEchoClearHistograms = 1u << 11,  // all but 0x4A and 0x4F
  kEchoRebuildList = 1u << 12,    // 0x40, 0x41: a second later, for any channel
  kEchoUnitLabels = 1u << 13,     // 0x4C: unit labels and unit boundaries
};

uint32_t EchoSteps(uint16_t type);

}  // namespace single
