#include "platform/kernel/ThreadProgress.h"

namespace platform {
namespace {

thread_local std::atomic<unsigned> stepsOfThisThread{0};

// The threads doing awaited work, by slot; 0: a free slot. Plain words, read in signal handlers.
std::atomic<pid_t> awaitedThreads[ForwardLooks::kAwaitedSlots];

}  // namespace

void NoteProgress() { stepsOfThisThread.fetch_add(1, std::memory_order_relaxed); }

const std::atomic<unsigned>& ProgressOfThisThread() { return stepsOfThisThread; }

AwaitedWork::AwaitedWork() {
  const pid_t self = ThisThreadId();
  for (int slot = 0; slot < ForwardLooks::kAwaitedSlots; ++slot) {
    pid_t free = 0;
    if (awaitedThreads[slot].compare_exchange_strong(free, self)) {
      slot_ = slot;
      return;
    }
  }
}

AwaitedWork::~AwaitedWork() {
  if (slot_ >= 0) awaitedThreads[slot_].store(0);
}

ForwardLooks::ForwardLooks(pid_t thread, const std::atomic<unsigned>* steps)
    : thread_(thread), steps_(steps), stepsSeen_(steps ? steps->load(std::memory_order_relaxed) : 0) {}

bool ForwardLooks::Look() {
  bool forward = false;
  if (steps_) {
    const unsigned steps = steps_->load(std::memory_order_relaxed);
    forward = steps != stepsSeen_;
    stepsSeen_ = steps;
  }
  RunState now;
  if (ReadThreadRunState(thread_, now)) {
    forward = forward || now.Busy() || (seen_ && now.RanSince(last_));
    last_ = now;
    seen_ = true;
  }
  // Every look reads the awaited work, so that its state is the one of the previous look.
  return LookAtAwaitedWork() || forward;
}

bool ForwardLooks::LookAtAwaitedWork() {
  bool forward = false;
  for (int slot = 0; slot < kAwaitedSlots; ++slot) {
    const pid_t thread = awaitedThreads[slot].load();
    RunState now;
    if (thread == 0 || !ReadThreadRunState(thread, now)) {
      awaited_[slot] = 0;
      continue;
    }
    forward = forward || now.Busy() || (awaited_[slot] == thread && now.RanSince(awaitedLast_[slot]));
    // Work that began since the previous look went forward to begin.
    forward = forward || awaited_[slot] != thread;
    awaited_[slot] = thread;
    awaitedLast_[slot] = now;
  }
  return forward;
}

}  // namespace platform
