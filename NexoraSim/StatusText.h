#pragma once
// What the status line says about the running instruments.

#include <cstdint>
#include <string>
#include <vector>

namespace nexora {

// Rewrites "Running" in the text: with the multi-instrument flag, by the running
// instruments' channel counts (the one with exactly 28 channels is the NSP, every other
// a hub); without it, by the number of opened instruments when that is not 1.
std::string ComposeStatusText(const std::string& text, bool multiInstrument,
                              const std::vector<uint32_t>& runningChanCounts, uint32_t openedInstruments);

// The same from the instance's status buffer and configuration image.
std::string StatusTextFor(const std::string& text, unsigned instance, uint32_t openedInstruments);

}  // namespace nexora
