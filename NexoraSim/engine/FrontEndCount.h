#pragma once
// The process-wide number of front-end channel records that the simulated instrument
// lays out when it is opened: 512 unless the command line chose another count.

#include <cstdint>

namespace nexora {

constexpr uint32_t kDefaultFrontEndChannels = 512;

// A count can be laid out when it fills whole banks of 32 and at most 512 channels.
constexpr bool IsValidFrontEndCount(uint32_t count) {
  return count >= 32 && count <= kDefaultFrontEndChannels && count % 32 == 0;
}

uint32_t FrontEndChannelCount();

// Changes the count for the next open; refuses (false, count unchanged) a count that
// cannot be laid out.
bool SetFrontEndChannelCount(uint32_t count);

}  // namespace nexora
