// The main program's engine on its own: it creates the instance, brings the simulated
// instrument up through the pump on its thread, and ends in order - the pump's thread
// and the PCA worker first, then the window's last use, the cleared marker that an
// attached program sees, and the instance's objects gone. Also under ThreadSanitizer.

#include "NexoraSim/engine/InstanceEngine.h"
#include "NexoraSim/engine/PCAEllipsoidThread.h"
#include "NexoraSim/engine/Pump.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using instlib::testing::ChildProcess;
using nexora::InstanceEngine;
using namespace std::chrono_literals;

class EngineHost : public pumptest::RecordingHost, public nexora::IEngineHost {
 public:
  void Post(nexora::PumpMessage message) override { RecordingHost::Post(message); }
  void SetStatusText(uint32_t instrument, std::string text) override {
    RecordingHost::SetStatusText(instrument, std::move(text));
  }
  void UpdateRateChart(const nexora::RateSample& sample) override { RecordingHost::UpdateRateChart(sample); }
  void CountChannelKinds(uint32_t instrument) override { RecordingHost::CountChannelKinds(instrument); }
  void LaunchProgram(int program, std::vector<std::string> arguments) override {
    RecordingHost::LaunchProgram(program, std::move(arguments));
  }
  void StartImpedanceTest() override { RecordingHost::StartImpedanceTest(); }
  void SetRecordingWatch(bool running) override { RecordingHost::SetRecordingWatch(running); }
  void PcaProgressStep() override { ++pcaSteps; }
  std::atomic<int> pcaSteps{0};
};

bool WaitFor(const std::function<bool()>& condition) {
  for (int wait = 0; wait < 3000; ++wait) {  // generous: a loaded machine skips ticks
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// An attached program: it ends with 0 once its wait for data says the main program has gone.
int WaitForTheMainProgramToGo(unsigned instance) {
  if (qzOpen(0, instance) != qzRESULT_OK) return 1;
  ChildProcess::SignalReady();
  for (int slice = 0; slice < 240; ++slice)
    if (qzWaitForData(0) == qzRESULT_NO_MAIN_PROGRAM) return 0;
  return 2;
}

TEST(InstanceEngine, OwnsTheInstancesLifeAndEndsItInOrder) {
  platform::testing::TestEnvironment environment;
  EngineHost host;
  InstanceEngine engine(0);
  ASSERT_EQ(engine.Open(), qzRESULT_OK);
  EXPECT_FLOAT_EQ(qzGetRmsMultiplier(0), qzDEFAULT_RMS_MULTIPLIER);
  EXPECT_EQ(engine.OpenInstruments(0), 1u);
  EXPECT_EQ(qzGetInstrumentState(2), uint32_t(qzINSTRUMENT_ABSENT));
  engine.CreateWork(host, 0, environment.folder() + "/SpikeSortLog.log", 2);
  ASSERT_NE(engine.GetPump(), nullptr);
  ASSERT_NE(engine.SortLog(), nullptr);
  ASSERT_NE(engine.PcaWorker(), nullptr);
  ASSERT_TRUE(engine.StartPump());
  // The start-up script runs to its end at tick 200.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> texts = host.Texts();
    return std::find(texts.begin(), texts.end(), "Running") != texts.end();
  }));
  EXPECT_EQ(qzGetInstrumentState(1), uint32_t(qzINSTRUMENT_RUNNING));
  // "Running" is posted at tick 200; on a loaded machine the next tick may not have run yet.
  ASSERT_TRUE(WaitFor([&] { return engine.GetPump()->TickCount() > 200; }));

  ChildProcess client([] { return WaitForTheMainProgramToGo(0); });
  ASSERT_TRUE(client.WaitReady());

  bool openWhileClosing = false;
  uint32_t ticksAtLastUse = 0;
  EXPECT_TRUE(engine.Close([&] {
    openWhileClosing = qzGetSlotViews(0) != nullptr;
    ticksAtLastUse = engine.GetPump()->TickCount();
    std::this_thread::sleep_for(50ms);  // a tick would run meanwhile if the thread were alive
    EXPECT_EQ(engine.GetPump()->TickCount(), ticksAtLastUse) << "the pump's thread ended first";
    EXPECT_FALSE(engine.PcaWorker()->WorkerRunning());
  }));
  EXPECT_TRUE(openWhileClosing);
  EXPECT_GT(ticksAtLastUse, 200u);
  EXPECT_EQ(client.Wait(), 0) << "the attached program saw the main program go";
  EXPECT_FALSE(engine.IsOpen());
  EXPECT_EQ(engine.GetPump(), nullptr);
  EXPECT_TRUE(environment.SharedObjects().empty());
  EXPECT_FALSE(engine.Close()) << "a second close has nothing left to do";
}

TEST(InstanceEngine, AnInstanceHeldByAnotherMainProgramIsLeftAlone) {
  platform::testing::TestEnvironment environment;
  ChildProcess holder([] {
    if (qzOpen(1, 1) != qzRESULT_OK) return 1;
    ChildProcess::SignalReady();
    for (;;) std::this_thread::sleep_for(1h);
  });
  ASSERT_TRUE(holder.WaitReady());
  InstanceEngine engine(1);
  EXPECT_EQ(engine.Open(), qzRESULT_MUTEX);
  EXPECT_FALSE(engine.IsOpen());
  EXPECT_FALSE(engine.StartPump()) << "no pump without its work";
  bool called = false;
  EXPECT_FALSE(engine.Close([&] { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(qzCheckMutex(platform::InstanceName("qzSharedDataMutex", 1).c_str()), 0) << "still held by its program";
}

}  // namespace
