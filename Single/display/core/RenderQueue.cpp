/*
 * Carries commands to a render loop through a bounded deque guarded by one mutex. Push and Wake
 * set signalled_ under that mutex before notifying, so a wake that comes before Wait is kept, and
 * Wait clears it. The loop then pops until the queue is empty.
 */
#include "Single/display/core/RenderQueue.h"

namespace display {

bool GLCommandQueue::Push(const GLCommand& command) {
  {
    std::lock_guard lock(mutex_);
    if (commands_.size() >= kCapacity) return false;
    commands_.push_back(command);
    signalled_ = true;
  }
  woken_.notify_one();
  return true;
}

GLCommand GLCommandQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (commands_.empty()) return {};
  GLCommand command = commands_.front();
  commands_.pop_front();
  return command;
}

std::size_t GLCommandQueue::Size() const {
  std::lock_guard lock(mutex_);
  return commands_.size();
}

void GLCommandQueue::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  woken_.wait_for(lock, timeout, [this] { return signalled_; });
  signalled_ = false;
}

void GLCommandQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  woken_.notify_one();
}

void RunRenderLoop(GLCommandQueue& queue, const std::atomic<bool>& stop, IRenderExecutor& executor,
                   std::chrono::milliseconds wait) {
  while (!stop.load(std::memory_order_acquire)) {
    queue.Wait(wait);
    // Popping at least once does no harm after a time-out: an empty queue yields kind 0, which the
    // range test drops.
    do {
      if (stop.load(std::memory_order_acquire)) return;
      const GLCommand command = queue.Pop();
      if (command.kind >= kGLRender && command.kind <= kGLFullScreen) executor.Execute(command);
    } while (queue.Size() != 0);
  }
}

}  // namespace display
