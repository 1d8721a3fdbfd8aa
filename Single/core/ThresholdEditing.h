#pragma once
// The threshold the user gives Single: typed in physical units, dragged on the slider, or
// estimated from the channel's noise. Every level is in digital units; a channel whose
// scaling cannot convert gives nothing (nothing is sent).

#include "Single/display/core/ChannelScaling.h"

#include <cstdint>
#include <optional>
#include <string>

namespace single {

// A typed threshold: the text read as a decimal number (0 when it is none), held to
// +-limit, limit = the spike display range in physical units; the level to send.
std::optional<int32_t> TypedThresholdLevel(const std::string& text, int32_t spikeRange,
                                           const display::ChannelScaling& scaling);

// The threshold slider runs from -r to +r in physical units, upside down: position p is
// the level for -p.
std::optional<int32_t> SliderThresholdLevel(int position, const display::ChannelScaling& scaling);

// The estimate: rms x factor, held to the scaling's digital minimum and maximum, truncated.
int32_t RmsThresholdLevel(double rms, float factor, const display::ChannelScaling& scaling);

// The factor box's text as the multiplier handed to the main program (atof: the number
// it begins with, 0 for none).
float ParseFactor(const std::string& text);

}  // namespace single
