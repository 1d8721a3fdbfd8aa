// The window thread drawing steps, moving the trigger line and resizing the display while
// its render thread executes and presents, also under ThreadSanitizer.

#include "Oscilloscope/display/tests/ScopeDisplayTestHost.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace scope {
namespace {

TEST(ScopeDisplayStress, StepsTriggerChangesAndResizesWhileTheRenderThreadDraws) {
  platform::testing::TestEnvironment env;
  const long live = LiveVertexLists();
  {
    testing::ScopeDisplay d;
    ASSERT_TRUE(d.created);
    d.control.SetTraceRange(0, 30.1f, 1.0f);
    d.control.SetTraceRange(1, 30.1f, 1.0f);
    d.control.SetPointsPerStep(10, TRUE);
    for (int step = 0; step < 2000; ++step) {
      d.Step(0, 10, step % 100, -(step % 100));
      d.Step(1, 10, step % 40, -(step % 40));
      d.control.Flush();
      if (step % 100 == 0) {
        d.control.SetTriggerLevel(step % 300);
        d.control.SetTriggerFlags(step % 200 == 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      if (step % 500 == 250) d.control.MoveWindow(10, 10, 351 + step % 100, 301);
    }
    const QImage frame = d.Frame();
    EXPECT_FALSE(frame.isNull());
    EXPECT_GT(d.control.CommandsExecuted(), 0);
  }
  EXPECT_EQ(LiveVertexLists(), live);
}

}  // namespace
}  // namespace scope
