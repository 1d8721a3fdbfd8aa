/*
 * Turns the type of a channel report into a mask of the display steps to run, with 0 for a type
 * outside 0x40..0x4F.
 */
#include "Single/core/ChannelEcho.h"

namespace single {

uint32_t EchoSteps(uint16_t type) {
  if (type < 0x40 || type > 0x4F) return 0;
  uint32_t steps = 0;
  const bool all = type == 0x40;
  if (all || type == 0x4A) steps |= kEchoThreshold;
  if (all || type == 0x4F) steps |= kEchoAutoThreshold;
  if (all || type == 0x49) steps |= kEchoSpikeFilter | kEchoSpikeOptions;
  if (all || type == 0x46) steps |= kEchoRangesChanged;
  if (all || type == 0x42) steps |= kEchoRangesAll;
  if (all || type == 0x48) steps |= kEchoSampling;
  if (all || type == 0x47) steps |= kEchoLncOptions | kEchoSamplingList;
  if (all || type == 0x4D) steps |= kEchoSpikeOptionsAll;
  if (all || type == 0x4B) steps |= kEchoHoops;
  // A type without a step of its own, such as 0x43, still clears the histograms.
  if (type != 0x4A && type != 0x4F) steps |= kEchoClearHistograms;
  if (all || type == 0x41) steps |= kEchoRebuildList;
  // Not part of 0x40, which sets every other step.
  if (type == 0x4C) steps |= kEchoUnitLabels;
  return steps;
}

}  // namespace single
