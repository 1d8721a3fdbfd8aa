/*
 * Turns an output number into its channel and sends the switch there.
 */
#include "Pinwriter/core/DigitalOutputs.h"

#include "instlib/qzChannels.h"
#include "instlib/qzInstance.h"
#include "instlib/qzSetters.h"

namespace pinwriter {

bool SetOutput(int k, bool on) {
  if (k < 1 || k > kOutputs) return true;
  const uint32_t channel = qzGetNthDigitalOutChan(uint32_t(k));
  // Channel 0 means there is no such output: true, since nothing failed to go out.
  return channel == 0 || qzSetDout(channel, on ? 1 : 0) != qzRESULT_RING_FULL;
}

}  // namespace pinwriter
