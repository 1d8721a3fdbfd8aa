/*
 * An event kept in two shared 32-bit words: a generation at offset 0, raised by each pulse and
 * slept on by waiters, and a state at offset 4, non-zero from Set until Reset. Each waiter keeps
 * the last generation it saw, so a pulse that falls between two waits is still noticed by the
 * next.
 */
#include "platform/kernel/SharedEvent.h"

#include "platform/kernel/Atomics.h"
#include "platform/kernel/Clock.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Sleeps while *word == expected, at most `ns`. The word is shared between processes.
void FutexWait(const uint32_t* word, uint32_t expected, int64_t ns) {
  const timespec relative = ToTimespec(ns);
  // The result is not needed, since Wait checks both words again after each return.
  syscall(SYS_futex, word, FUTEX_WAIT, expected, &relative, nullptr, 0);
}

void FutexWakeAll(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace

SharedEvent SharedEvent::Create(std::string_view name) {
  return SharedEvent(SharedMapping::Create(name, kObjectSize));
}

SharedEvent SharedEvent::Open(std::string_view name, bool waitOnly) {
  return SharedEvent(SharedMapping::Open(name, waitOnly, kObjectSize));
}

uint32_t* SharedEvent::generation() const { return WordAt(mapping_.data(), 0); }
uint32_t* SharedEvent::state() const { return WordAt(mapping_.data(), 4); }

void SharedEvent::Pulse() {
  FetchAdd(generation(), 1, std::memory_order_release);
  FutexWakeAll(generation());
}

void SharedEvent::Set() {
  // Stored before the generation moves, so a waiter that sees the new generation also sees the
  // state.
  StoreRelease(state(), 1);
  Pulse();
}

void SharedEvent::Reset() { StoreRelease(state(), 0); }

uint32_t SharedEvent::Generation() const { return mapping_ ? LoadAcquire(generation()) : 0; }

WaitResult SharedEvent::Wait(uint32_t& seen, unsigned timeoutMs) const {
  if (!mapping_) return WaitResult::TimedOut;
  const int64_t deadline = MonotonicNs() + int64_t(timeoutMs) * 1000000;
  for (;;) {
    const uint32_t now = LoadAcquire(generation());
    if (now != seen) {
      // Pulses missed meanwhile count as one: with seen at 3 and the generation at 6, one wait
      // returns and the next sleeps, unless the state is set.
      seen = now;
      return WaitResult::Signalled;
    }
    if (LoadAcquire(state()) != 0) return WaitResult::Signalled;
    // Taken anew on each round, so early wake-ups do not lengthen the wait. With a time-out of 0
    // both words are still checked once.
    const int64_t left = deadline - MonotonicNs();
    if (left <= 0) return WaitResult::TimedOut;
    // Returns on a pulse, a time-out, a signal or a generation that moved meanwhile.
    FutexWait(generation(), seen, left);
  }
}

}  // namespace platform
