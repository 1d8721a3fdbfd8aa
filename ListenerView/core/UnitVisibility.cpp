/*
 * Decides whether a unit of a channel belongs in a unit list, and reads what that decision needs
 * from the library for one instance. IsUnitShown sees the configuration only through IUnitConfig,
 * so it works the same on a live instance or a made-up configuration.
 */
#include "ListenerView/core/UnitVisibility.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"

namespace listener {

bool InstanceUnitConfig::SpikeExtraction(uint32_t channel) const { return qzIsSpikeExtractionEnabled(channel, instance_); }

bool InstanceUnitConfig::UnitDefined(uint32_t channel, uint32_t unit) const {
  return qzIsUnitDefined(channel, unit, instance_);
}

bool InstanceUnitConfig::AnalogInput(uint32_t channel) const { return qzIsChanAinp(channel, instance_); }

uint32_t InstanceUnitConfig::NTrodeGroup(uint32_t channel) const {
  uint32_t group = 0;
  // A failed query reads as group 0, which IsUnitShown takes as no n-trode.
  return qzGetChanNTrodeGroup(channel, &group, instance_) == 0 ? group : 0;
}

bool InstanceUnitConfig::NTrodeUnitValid(uint32_t ntrode, uint32_t featureSpace, uint32_t unit) const {
  qzMANUALUNITMAPPING ellipses[qzMAX_UNITS] = {};
  // Refuses unit 0, whose index unit - 1 would wrap around and miss the array.
  if (unit < 1 || unit > qzMAX_UNITS) return false;
  return qzGetNTrodeEllipses(ntrode, featureSpace, ellipses, instance_) == 0 && ellipses[unit - 1].valid != 0;
}

bool IsUnitShown(uint32_t channel, uint32_t unit, const UnitListOptions& options, const IUnitConfig& config) {
  bool shown = false;
  if (config.SpikeExtraction(channel))
    shown = unit == 0 ? options.unclassifiedUnits : config.UnitDefined(channel, unit);
  // This can only add: an analog input then shows unit 0 even with unclassifiedUnits off.
  if (options.allUnits && config.AnalogInput(channel)) shown = true;
  if (shown || unit == 0) return shown;
  const uint32_t ntrode = config.NTrodeGroup(channel);
  if (ntrode == 0) return false;
  for (uint32_t space = 0; space < kFeatureSpaces; ++space)
    if (config.NTrodeUnitValid(ntrode, space, unit)) return true;
  return false;
}

}  // namespace listener
