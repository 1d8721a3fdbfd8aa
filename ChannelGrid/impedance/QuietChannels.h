#pragma once
// What both electrode tests do to an instrument before they measure: every sampling
// channel of its block stops sampling, extracting spikes, cancelling line noise and
// referencing, and its adaptive filter goes off, so only the measured channels fill the
// sample group and nothing alters their samples.

#include <cstdint>

namespace impedance {

// Channels lo + 1 .. hi (system numbers) of `instrument`.
void QuietInstrumentChannels(uint32_t instrument, uint32_t lo, uint32_t hi);

}  // namespace impedance
