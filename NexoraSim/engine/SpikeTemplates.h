#pragma once
// The stored spike shapes of the simulated instrument: shape 0 is silence (noise
// only), shapes 1 to 3 are three spike waveforms in microvolts.

#include <cstdint>

constexpr int kSpikeTemplateCount = 4;
constexpr int kSpikeTemplateLength = 160;

extern const int16_t kSpikeTemplates[kSpikeTemplateCount][kSpikeTemplateLength];
