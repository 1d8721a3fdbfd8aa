/*
 * Checks the command queue between a producer and the render loop, and the gate that limits the
 * frame rate. RunRenderLoop pops commands and hands the known kinds to an executor until the stop
 * flag is set; a recorder stands in for real drawing.
 */
#include "Single/display/core/RenderQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace display {
namespace {

struct Recorder : IRenderExecutor {
  void Execute(const GLCommand& command) override {
    kinds.push_back(command.kind);
    // Stopping from inside Execute makes the end of the loop exact without a second thread. A test
    // that sets stopAfter must set stop too, as the pointer is null by default.
    if (stopAfter && kinds.size() == stopAfter) stop->store(true);
  }
  std::vector<int> kinds;
  std::size_t stopAfter = 0;
  std::atomic<bool>* stop = nullptr;
};

TEST(RenderQueue, CommandsRunInOrderAndUnknownKindsAreConsumed) {
  GLCommandQueue queue;
  std::atomic<bool> stop{false};
  Recorder recorder;
  recorder.stop = &stop;
  recorder.stopAfter = 3;
  for (int kind : {1, 0, 2, 11, 4, 1}) queue.Push(GLCommand{kind});
  RunRenderLoop(queue, stop, recorder);
  // Kinds 0 and 11 leave the queue without reaching the executor, and the last 1 is never popped.
  EXPECT_EQ(recorder.kinds, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(queue.Size(), 1u);  // the stop ended the drain
}

TEST(RenderQueue, TheQueueIsBoundedAndAValueInitialisedCommandIsAllZero) {
  GLCommandQueue queue;
  for (std::size_t i = 0; i < GLCommandQueue::kCapacity; ++i) ASSERT_TRUE(queue.Push({kGLRender}));
  EXPECT_FALSE(queue.Push({kGLRender}));
  // Popping an empty queue returns a zeroed command, whose kind 0 the loop passes over.
  const GLCommand empty = GLCommandQueue().Pop();
  EXPECT_EQ(empty.kind, 0);
  EXPECT_EQ(empty.p6, 0);
}

TEST(RenderQueue, TheLoopEndsPromptlyWhenStoppedWhileWaiting) {
  GLCommandQueue queue;
  std::atomic<bool> stop{false};
  Recorder recorder;
  std::thread thread([&] { RunRenderLoop(queue, stop, recorder, std::chrono::milliseconds(60000)); });
  queue.Push({kGLRender});
  while (queue.Size() != 0) std::this_thread::yield();
  // The flag must be set before Wake, or the loop could wake, see no stop and wait again.
  stop.store(true);
  queue.Wake();
  thread.join();  // a minute's wait would show here as a hang
  // Read only after the join, since the recorder has no lock.
  EXPECT_EQ(recorder.kinds, (std::vector<int>{1}));
}

TEST(FrameGate, RendersTooSoonAreDroppedAndAMinimisedWindowDrawsNothing) {
  FrameGate gate;
  ASSERT_TRUE(gate.Begin(1000, 20, false));
  gate.End(1000, 1005);
  EXPECT_FALSE(gate.Begin(1010, 20, false));  // the second of two renders inside 20 ms
  EXPECT_TRUE(gate.Begin(1010, 0, false));
  // Exactly 20 ms after the last frame's end at 1005 is enough.
  EXPECT_TRUE(gate.Begin(1025, 20, false));
  EXPECT_FALSE(gate.Begin(5000, 0, true));
  EXPECT_EQ(gate.lastFrameEnd, 1005u);
  EXPECT_EQ(gate.lastFrameDuration, 5u);
  FrameGate wrapped;
  wrapped.End(0xFFFFFFF0u, 0xFFFFFFF8u);
  // In unsigned 32-bit arithmetic 20 - 0xFFFFFFF8 is 28, which is past the 20 ms limit.
  EXPECT_TRUE(wrapped.Begin(20, 20, false));  // across the tick count's wrap
}

}  // namespace
}  // namespace display
