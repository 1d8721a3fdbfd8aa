/*
 * Walks one instrument's channels, changing the settings of those that can sample, then turns off
 * the instrument's adaptive filter. Options are read before they are written, so only the chosen
 * bits change.
 */
#include "ChannelGrid/impedance/QuietChannels.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

namespace impedance {
namespace {

constexpr uint32_t kClearedAinpOptions = 0x77;  // line-noise cancellation and referencing
constexpr uint32_t kNoSamplingPreset = 0;

}  // namespace

void QuietInstrumentChannels(uint32_t instrument, uint32_t lo, uint32_t hi) {
  // With lo 128 and hi 256 this visits 129 to 256.
  for (uint32_t chan = lo + 1; chan <= hi; ++chan) {
    uint32_t caps = 0;
    if (qzGetAinpCaps(chan, &caps, nullptr, nullptr) != 0 || (caps & qzAINP_SAMPLING) == 0) continue;
    qzSetAinpSamplingPreset(chan, kNoSamplingPreset);
    uint32_t spikeOptions = 0, spikeFilter = 0;
    // The filter goes back as it was read; when the read fails, nothing is written.
    if (qzGetAinpSpikeOptions(chan, &spikeOptions, &spikeFilter) == 0)
      qzSetAinpSpikeOptions(chan, spikeOptions & ~qzSPKOPT_EXTRACT, spikeFilter);
    uint32_t options = 0, lncRate = 0, reference = 0;
    if (qzGetAinpOptions(chan, &options, &lncRate, &reference) == 0)
      qzSetAinpOptions(chan, options & ~kClearedAinpOptions, lncRate, reference);
  }
  const uint32_t adaptiveOff = 0;
  qzSetAdaptFilter(instrument, &adaptiveOff, nullptr, nullptr, nullptr);
}

}  // namespace impedance
