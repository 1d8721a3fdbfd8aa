// Destroying the oscilloscope display while its render thread is busy: the thread is
// joined before anything it reads goes, and every queued vertex list is released.

#include "Oscilloscope/display/tests/ScopeDisplayTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace scope {
namespace {

TEST(ScopeDisplayLifetime, DestroyingWhileCommandsAreQueuedReleasesEveryListAndJoinsTheThread) {
  platform::testing::TestEnvironment env;
  const long live = LiveVertexLists();
  for (int round = 0; round < 3; ++round) {
    auto d = std::make_unique<testing::ScopeDisplay>();
    ASSERT_TRUE(d->created);
    platform::ui::testing::PumpUntil([&] { return d->control.CommandsExecuted() > 0; }, 10000);
    d->control.SetPointsPerStep(20, TRUE);
    for (int step = 0; step < 3000; ++step) {
      d->Step(0, 20, step % 100, -(step % 100));
      d->Step(1, 20, step % 50, -(step % 50));
      d->control.Flush();
    }
    EXPECT_GT(d->control.Queues().DrawSize(), 0);
    if (round == 1) d->host.DestroyWindow();  // the window goes first
    d.reset();
    EXPECT_EQ(LiveVertexLists(), live) << round;
  }
}

}  // namespace
}  // namespace scope
