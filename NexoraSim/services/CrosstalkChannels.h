#pragma once
// "Disable Crosstalking Channels": the channels that the crosstalk test lists in its
// result are switched off, and the displays of the PC select them.

#include <cstdint>
#include <string>
#include <vector>

namespace nexora {

// The channel numbers listed after "The following channels have crosstalk:". Each number
// starts at a digit and its token runs to the next blank or tab; numbers outside
// 1..596, and numbers too long to read, are skipped. Empty without the marker.
std::vector<uint32_t> ParseCrosstalkChannels(const std::string& result);

// Continuous sampling off (filter 0, group 0) and spike extraction off.
void DisableChannel(uint32_t chan, unsigned instance);

// Disables every listed channel and sends one channel-selection packet of instrument 1
// with exactly those channels selected to the programs of the PC. Nothing at all when
// the result has no list. -> the channels disabled.
std::vector<uint32_t> DisableCrosstalkChannels(const std::string& result, unsigned instance);

}  // namespace nexora
