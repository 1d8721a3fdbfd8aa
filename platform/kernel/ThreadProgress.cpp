#include "platform/kernel/ThreadProgress.h"

namespace platform {
namespace {

thread_local std::atomic<unsigned> stepsOfThisThread{0};

}  // namespace

void NoteProgress() { stepsOfThisThread.fetch_add(1, std::memory_order_relaxed); }

const std::atomic<unsigned>& ProgressOfThisThread() { return stepsOfThisThread; }

}  // namespace platform
