#pragma once
// The command queue between a feature-space control's window thread and its render
// thread, the render thread's loop, and the rule that drops frames asked for too soon.
// No OpenGL here: the loop hands each command to an executor.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace display {

enum GLCommandKind : int32_t {
  kGLRender = 1,
  kGLResize = 2,
  kGLRebuildPointSphere = 3,
  kGLPick = 4,
  kGLClearOverlay = 5,
  kGLPan = 6,
  kGLFitLasso = 7,
  kGLManipulate = 8,
  kGLCluster = 9,
  kGLFullScreen = 10,
};

struct GLCommand {
  int32_t kind = 0;
  int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;
};
static_assert(sizeof(GLCommand) == 28);

// First in, first out, bounded; an auto-reset wake.
class GLCommandQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // Appends and wakes the render thread; false (the command dropped) when full.
  bool Push(const GLCommand& command);
  // The front command, or kind 0 when the queue is empty.
  GLCommand Pop();
  std::size_t Size() const;
  // Waits until woken or the time-out; the wake is consumed.
  void Wait(std::chrono::milliseconds timeout);
  void Wake();

 private:
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<GLCommand> commands_;
  bool signalled_ = false;
};

class IRenderExecutor {
 public:
  virtual void Execute(const GLCommand& command) = 0;

 protected:
  ~IRenderExecutor() = default;
};

// The render thread's loop: wait (at most the time-out), then drain the queue in order,
// handing kinds 1 to 10 to the executor and dropping any other; until the stop flag is
// set (which also ends a drain).
void RunRenderLoop(GLCommandQueue& queue, const std::atomic<bool>& stop, IRenderExecutor& executor,
                   std::chrono::milliseconds wait = std::chrono::milliseconds(1000));

// Frame timing on the millisecond tick count: a render asked for sooner than its
// minimum interval after the last frame's end is dropped; a minimised main window
// draws nothing and records no time.
class FrameGate {
 public:
  bool Begin(uint32_t now, uint32_t minInterval, bool minimised) const {
    return !minimised && now - lastFrameEnd >= minInterval;
  }
  void End(uint32_t start, uint32_t end) {
    lastFrameEnd = end;
    lastFrameDuration = end - start;
  }
  uint32_t lastFrameEnd = 0;
  uint32_t lastFrameDuration = 0;
};

}  // namespace display
