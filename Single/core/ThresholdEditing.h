#pragma once
// The threshold the user gives Single: typed in physical units, dragged on the slider, or
// estimated from the channel's noise. Every level is in digital units; a channel whose
// scaling cannot convert gives nothing (nothing is sent).

#include "Single/display/core/ChannelScaling.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace single {

// The threshold box's text as a whole number, with blanks around it allowed; a number too
// large for 64 bits reads as the largest one of its sign. Nothing for a text that is no
// whole number ("", "-", "12-3", "abc"): such a box sets no threshold.
std::optional<int64_t> TypedWholeNumber(std::string_view text);

// A typed threshold held to +-limit, limit = the spike display range in physical units;
// the level to send.
std::optional<int32_t> TypedThresholdLevel(int64_t typed, int32_t spikeRange, const display::ChannelScaling& scaling);

// The threshold slider runs from -r to +r in physical units, upside down: position p is
// the level for -p.
std::optional<int32_t> SliderThresholdLevel(int position, const display::ChannelScaling& scaling);

// The estimate: rms x factor, held to the scaling's digital minimum and maximum, truncated.
int32_t RmsThresholdLevel(double rms, float factor, const display::ChannelScaling& scaling);

}  // namespace single
