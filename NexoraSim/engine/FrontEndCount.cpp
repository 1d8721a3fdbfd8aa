/*
 * Holds the front-end count in one process-wide atomic; the setter checks each value first, so
 * readers only see valid counts.
 */
#include "NexoraSim/engine/FrontEndCount.h"

#include <atomic>

namespace nexora {
namespace {
std::atomic<uint32_t> g_frontEndCount{kDefaultFrontEndChannels};
}

uint32_t FrontEndChannelCount() { return g_frontEndCount.load(std::memory_order_relaxed); }

bool SetFrontEndChannelCount(uint32_t count) {
  if (!IsValidFrontEndCount(count)) return false;
  g_frontEndCount.store(count, std::memory_order_relaxed);
  return true;
}

}  // namespace nexora
