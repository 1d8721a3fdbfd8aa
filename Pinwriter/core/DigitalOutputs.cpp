#include "Pinwriter/core/DigitalOutputs.h"

#include "instlib/qzChannels.h"
#include "instlib/qzSetters.h"

namespace pinwriter {

void SetOutput(int k, bool on) {
  if (k < 1 || k > kOutputs) return;
  if (const uint32_t channel = qzGetNthDigitalOutChan(uint32_t(k))) qzSetDout(channel, on ? 1 : 0);
}

}  // namespace pinwriter
