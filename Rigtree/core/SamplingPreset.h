#pragma once
// The sampling preset a channel's continuous filter and group match, found without
// touching the instrument: a browser only displays, it never switches a channel's
// sampling (the preset getter of the instrument library sets preset 0 on a mismatch).

#include <cstdint>
#include <optional>

namespace rigtree {

// The first preset 0..8 with this filter and group; none when nothing matches.
std::optional<uint32_t> FindSamplingPreset(uint32_t filter, uint32_t group);
// The label of the channel's preset; "" when its sampling cannot be read or matches none.
const char* ChannelPresetLabel(uint32_t chan);

}  // namespace rigtree
