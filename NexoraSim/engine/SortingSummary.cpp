/*
 * Builds the two texts that report a sorting phase and gathers the counts for the first.
 * SortingSummaryText puts the run time, the outcome's line and the average units per channel
 * together, taking its counts as arguments. FrontEndChannelsOf and CountDefinedUnits can supply
 * those counts, in that order, since the second needs the channel count. SortingEventLine needs
 * only the outcome and the time.
 */
#include "NexoraSim/engine/SortingSummary.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzChannels.h"
#include "instlib/qzLimits.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Atomics.h"

#include <cstdio>

namespace nexora {

namespace {

// The format may hold literal text beside the date fields, so a literal percent sign in it must be
// doubled. The result, with its terminator, has to fit in 128 bytes.
std::string Format(const char* format, const std::tm& local) {
  char text[128];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);  // empty when the format does not fit
}

// An unknown outcome gives an empty string, never null, because the caller appends the result
// unchecked.
const char* SummaryLine(int outcome) {
  switch (outcome) {
    case kSortingCompleted: return "  Spike Sorting completed normally\r\n";
    case kSortingLocked: return "  Spike Sorting was locked\r\n";
    case kSortingAndStatisticsLocked: return "  Spike Sort AND Unit Stats Locked\r\n";
    case kSortingLoadedFromRules: return "  Spike Sorting was loaded from a previously saved model\r\n";
    default: return "";
  }
}

// Null marks an unknown outcome, which lets SortingEventLine return an empty line instead of a
// time stamp with no event.
const char* EventText(int outcome) {
  switch (outcome) {
    case kSortingCompleted: return "Spike Sorting completed normally!\r\n";
    case kSortingLocked: return "Spike Sorting was locked!\r\n";
    case kSortingAndStatisticsLocked: return "Spike Sort 'AND' Unit Stats were locked!\r\n";
    case kSortingLoadedFromRules: return "Spike Sorting loaded from previous model!\r\n";
    default: return nullptr;
  }
}

}  // namespace

std::string SortingSummaryText(int outcome, const std::tm& local, uint32_t frontEndChannels, uint32_t unitsDefined) {
  std::string text = "Auto Spike Sorting Summary\r\n";
  text += Format("  Auto spike sorting was last run %m/%d/%Y at %H:%M:%S\r\n", local);
  text += SummaryLine(outcome);
  // No front-end channel: an average of 0 units rather than a division by zero.
  const double average = frontEndChannels ? double(unitsDefined) / double(frontEndChannels) : 0.0;
  char counts[96];
  // The line carries no line break at its end. For example, 4 channels with 6 units read as an
  // average of 1.50 Units.
  std::snprintf(counts, sizeof counts, "  %u Channels Sorted into an average %0.2f Units", frontEndChannels, average);
  return text + counts;
}

std::string SortingEventLine(int outcome, const std::tm& local) {
  const char* event = EventText(outcome);
  if (!event) return {};
  return Format("%m/%d/%Y\t%H:%M:%S\t", local) + "Nexora: " + "Auto Spike Sorting initiated calculations!\t" + event;
}

uint32_t CountDefinedUnits(uint32_t frontEndChannels, unsigned instance) {
  uint32_t units = 0;
  // Channels and units count from 1. The second bound keeps a channel count above qzMAX_CHANS from
  // querying channels that do not exist.
  for (uint32_t chan = 1; chan <= frontEndChannels && chan <= qzMAX_CHANS; ++chan)
    for (uint32_t unit = 1; unit <= qzMAX_UNITS; ++unit) units += qzIsUnitDefined(chan, unit, instance) ? 1 : 0;
  return units;
}

uint32_t FrontEndChannelsOf(unsigned instance) {
  const qzSTATUSBUFF* status = qzGetStatusBuffer(instance);
  return status ? platform::LoadRelaxed(&status->counts.frontEnd) : 0;
}

}  // namespace nexora
