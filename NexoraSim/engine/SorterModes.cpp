/*
 * Reads and writes the sorter's two adaptive steps, derives new modes and menu states from them,
 * and sends requests to the instruments. The mode changes work on a copy and send nothing: a
 * caller reads the status, passes it through one of them and writes the result back. The menu and
 * question decisions depend on their arguments alone, while the PCA and stop requests go out
 * directly.
 */
#include "NexoraSim/engine/SorterModes.h"

#include "NexoraSim/engine/InstrumentStates.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzLimits.h"
#include "instlib/qzMessageRecords.h"
#include "instlib/qzPacket.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"

#include <cmath>

namespace nexora {

std::optional<SorterStatus> ReadSorterStatus(unsigned instance) {
  SorterStatus status;
  if (qzGetSSStatus(&status.unitStats, &status.numUnits, instance) != 0) return std::nullopt;
  return status;
}

int WriteSorterStatus(const SorterStatus& status, unsigned instance) {
  return qzSetSSStatus(&status.unitStats, &status.numUnits, instance);
}

SorterStatus ToggledContinuousSorting(SorterStatus status) {
  if (status.numUnits.mode != kAdaptContinuous) {
    status.unitStats.mode = kAdaptContinuous;
    status.numUnits.mode = kAdaptContinuous;
  } else {
    // Only the unit count is locked here; the unit statistics keep their mode.
    status.numUnits.mode = kAdaptOff;
  }
  return status;
}

SorterStatus ToggledUnitStatisticsLock(SorterStatus status) {
  // Timed counts as unlocked here, so modes 1 and 2 both go to 0, and only 0 goes to 1.
  status.unitStats.mode = status.unitStats.mode != kAdaptOff ? kAdaptOff : kAdaptContinuous;
  return status;
}

SorterStatus WithUnitCountLocked(SorterStatus status) {
  status.numUnits.mode = kAdaptOff;
  return status;
}

SorterStatus WithAdaptationStopped(SorterStatus status) {
  status.unitStats.mode = kAdaptOff;
  status.numUnits.mode = kAdaptOff;
  return status;
}

SorterStatus WithTimedSorting(SorterStatus status) {
  status.numUnits.mode = kAdaptTimed;
  return status;
}

SortingMenuState MenuStateFor(const SorterStatus& status) {
  SortingMenuState menu;
  const qzAdaptControl& stats = status.unitStats;
  switch (stats.mode) {
    case kAdaptOff:
      menu.lockUnitStatisticsChecked = true;
      break;
    case kAdaptContinuous:
      menu.lockUnitStatisticsChecked = false;
      break;
    case kAdaptTimed:
      // With a time-out of 10 minutes, 3 elapsed sets the check and 12 clears it; at exactly 10
      // neither test holds and the check is left as it is.
      if (stats.elapsedMinutes < stats.timeOutMinutes) menu.lockUnitStatisticsChecked = true;
      if (stats.elapsedMinutes > stats.timeOutMinutes) menu.lockUnitStatisticsChecked = false;
      break;
    default:
      break;
  }
  const qzAdaptControl& units = status.numUnits;
  menu.continuousSortingChecked = units.mode != kAdaptOff && units.mode != kAdaptTimed;
  // The run still counts as in progress when elapsed equals the time-out, matching
  // EndsOpenSortQuestion, which needs elapsed to be greater.
  const bool timedRun = units.mode == kAdaptTimed && units.elapsedMinutes <= units.timeOutMinutes;
  menu.sortingCommandsEnabled = !timedRun;
  return menu;
}

FirstStatusAction FirstStatusActionFor(const qzAdaptControl& numUnits, uint32_t autoalg) {
  // Elapsed time is tested first, whatever the mode, so a phase under way is never asked about.
  // With 0 elapsed, an autoalg of 3 asks, while 0 or 5 does nothing.
  if (numUnits.elapsedMinutes != 0.0f) return FirstStatusAction::kShowProgress;
  return autoalg >= 1 && autoalg <= 4 ? FirstStatusAction::kAsk : FirstStatusAction::kNothing;
}

bool EndsOpenSortQuestion(const qzAdaptControl& numUnits) {
  return numUnits.mode == kAdaptTimed && numUnits.elapsedMinutes > numUnits.timeOutMinutes;
}

uint32_t RequestPcaRecalculation(uint32_t methodMask, unsigned instance) {
  uint32_t count = 0;
  for (uint32_t chan = 1; chan <= qzMAX_CHANS; ++chan) {
    if (!qzIsChanSortingMethod(chan, methodMask, instance)) continue;
    ++count;
    // The loop's channel number spans the whole instance, so it is split into the instrument and
    // that instrument's own channel number. The count covers requests made, whatever the call
    // returns.
    qzRecalcPca(qzGetChanProc(chan, instance), qzGetLocalChan(chan, instance), 0, instance);
  }
  return count;
}

void RequestPcaRecalculationEverywhere(unsigned instance) {
  // Channel 0 stands for all channels of the instrument, so one request each is enough.
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument)
    if (IsInstrumentRunning(instance, instrument)) qzRecalcPca(instrument, 0, 0, instance);
}

void SendStopRecording(unsigned instance, uint32_t options) {
  for (uint32_t instrument = 1; instrument <= qzMAX_INSTRUMENTS; ++instrument) {
    if (!IsInstrumentRunning(instance, instrument)) continue;
    qzPKT_FILECFG stop{};
    stop.header.chid = qzCHID_CONFIG;
    stop.header.type = qzTYPE_FILECFG_SET;
    stop.header.dlen = static_cast<uint16_t>((sizeof stop - qzPKT_HEADER_SIZE) / 4);
    // The packet header counts instruments from 0, the loop from 1: instrument 1 is sent as 0.
    stop.header.instrument = static_cast<uint8_t>(instrument - 1);
    stop.options = options;
    qzSendPacket(&stop.header, instance);
  }
}

bool AcceptableRmsMultiplier(float multiplier) { return std::isfinite(multiplier); }

}  // namespace nexora
