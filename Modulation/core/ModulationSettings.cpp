/*
 * Replaces unusable stored settings by their defaults and turns the window count into slot length,
 * refresh interval and heartbeat count.
 */
#include "Modulation/core/ModulationSettings.h"

namespace modulation {

namespace {

constexpr bool Within(uint32_t value, uint32_t lowest, uint32_t highest) { return value >= lowest && value <= highest; }

}  // namespace

Settings ValidSettings(const Settings& stored) {
  const Settings defaults;
  Settings valid = stored;
  if (!Within(stored.lowHz, 0, kMaxLowHz)) valid.lowHz = defaults.lowHz;
  if (!Within(stored.highHz, kMinHighHz, kMaxHighHz)) valid.highHz = defaults.highHz;
  // Needed after the single checks: 30 to 20 Hz passes both limits, yet its ends only make sense
  // replaced together.
  if (!IsFrequencyRangeAccepted(valid.lowHz, valid.highHz)) {
    valid.lowHz = defaults.lowHz;
    valid.highHz = defaults.highHz;
  }
  if (!Within(stored.bins, kMinBins, kMaxBins)) valid.bins = defaults.bins;
  if (!Within(stored.windows, kMinWindows, kMaxWindows)) valid.windows = defaults.windows;
  return valid;
}

SlotTiming TimingForWindows(uint32_t windows) {
  const int w = Within(windows, kMinWindows, kMaxWindows) ? int(windows) : 1;
  SlotTiming timing;
  timing.slotMs = kWindowMs * w;
  // Integer division: 6 windows give 3 slots of 300 ms, so a refresh comes every 900 ms.
  timing.slotsPerRefresh = 20 / w;
  timing.heartbeatsPerSlot = timing.slotMs / kHeartbeatMs;
  return timing;
}

}  // namespace modulation
