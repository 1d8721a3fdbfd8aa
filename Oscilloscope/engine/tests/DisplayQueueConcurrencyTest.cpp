// The display's window thread queueing steps while a render thread drains them, as the
// display window runs them: every vertex list is released exactly once by whichever side
// ends up with it, and the trigger-line flag is read without a data race.

#include "Oscilloscope/engine/ScopeDisplayModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace scope {
namespace {

TEST(DisplayQueueConcurrency, StepsQueuedWhileTheRenderThreadDrainsReleaseEveryList) {
  const long live = LiveVertexLists();
  std::atomic<bool> stop{false};
  std::atomic<long> executed{0}, visibleSeen{0};
  {
    ScopeDisplayModel display;
    display.Resize(401, 301);
    display.SetPointsPerStep(20.0f, TRUE);
    std::thread render([&] {
      while (!stop.load()) {
        if (auto command = display.Queues().TakeNext()) {
          if (command->type == ScopeCommandType::Polyline && command->count > 0)
            executed.fetch_add(command->vertices[0].x >= 0 ? 1 : 0);
          if (display.TriggerLineVisible()) visibleSeen.fetch_add(1);
        } else {
          std::this_thread::yield();
        }
      }
    });
    for (int step = 0; step < 20000; ++step) {
      for (int t = 0; t < 2; ++t) {
        display.Trace(t).m_nSweepPixels = display.Trace(t).m_nSweepSamples = 20;
        display.Trace(t).BeginVertices(40);
        for (int c = 0; c < 20; ++c) display.AddColumn(t, step % 50, -(step % 50));
      }
      display.Flush();
      if (step % 1000 == 0) display.SetTriggerFlags(step % 2000 == 0);
      if (step % 3000 == 0) display.ClearTraces();
    }
    stop.store(true);
    render.join();
  }
  EXPECT_GT(executed.load(), 0);
  EXPECT_EQ(LiveVertexLists(), live);
}

}  // namespace
}  // namespace scope
