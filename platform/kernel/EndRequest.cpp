/*
 * Keeps one process-wide flag that is set on a request and polled by waiting code.
 */
#include "platform/kernel/EndRequest.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

// Relaxed order suffices because the flag publishes no other data.
void NoteEndRequested() { requested.store(true, std::memory_order_relaxed); }

bool EndRequested() { return requested.load(std::memory_order_relaxed); }

namespace testing {
void ForgetEndRequested() { requested.store(false, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace platform
