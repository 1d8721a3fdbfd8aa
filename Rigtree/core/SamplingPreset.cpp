/*
 * Walks the preset table from 0 upward and turns the first match into a label; a failed channel
 * read and a missing match both end in an empty text.
 */
#include "Rigtree/core/SamplingPreset.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"

namespace rigtree {

std::optional<uint32_t> FindSamplingPreset(uint32_t filter, uint32_t group) {
  for (uint32_t preset = 0; preset < qzSAMPLING_PRESET_COUNT; ++preset)
    if (qzGetSamplingPresetFilter(preset) == filter && qzGetSamplingPresetGroup(preset) == group) return preset;
  return std::nullopt;
}

const char* ChannelPresetLabel(uint32_t chan) {
  uint32_t filter = 0, group = 0;
  if (qzGetAinpSampling(chan, &filter, &group) != 0) return "";
  const std::optional<uint32_t> preset = FindSamplingPreset(filter, group);
  // Tests the optional and not the number, since preset 0 is a valid match.
  return preset ? qzGetSamplingPresetLabel(*preset) : "";
}

}  // namespace rigtree
