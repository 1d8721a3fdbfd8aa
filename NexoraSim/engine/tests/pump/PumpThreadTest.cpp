// The pump on its thread while the main window changes the words it shares with it and
// other programs queue packets; the sorting-change lines go out through the logger
// thread. Also run under ThreadSanitizer.
#include "NexoraSim/engine/PumpThread.h"
#include "NexoraSim/engine/SortChangeLog.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"
#include "platform/kernel/Atomics.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using namespace pumptest;

TEST(PumpThread, RunsBesideTheWindowThreadAndTheLogger) {
  PumpBench bench;
  const std::string path = bench.instance.environment().folder() + "/SpikeSortLog.log";
  nexora::SortChangeLog log(path, 0);
  bench.pump->SetSortChangeLog(&log);
  nexora::PumpThread thread(*bench.pump);
  ASSERT_TRUE(thread.Start(0));
  EXPECT_FALSE(thread.Start(0));

  nexora::PumpWindowState& window = bench.pump->Window();
  for (uint32_t k = 0; k < 40; ++k) {
    // What the window thread does meanwhile.
    window.dataLossReportState = k % 2;
    window.noInstrumentPending = false;
    if (k == 20) window.resetRequested = true;
    log.SetRule(k < 10 ? 0 : 2);
    bench.host.Posts(nexora::kMsgKeepAwake);
    // Another program reports a unit model.
    qzPKT_SS_MODEL model{};
    model.chan = k;
    model.unit = 1;
    bench.SendLocal(RecordPacket(model, qzTYPE_SS_MODEL_REPORT));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // Every queued report taken before the thread stops (bounded: a loaded machine skips ticks).
  const auto* consumed = platform::WordAt(bench.instance.views().xmtLocal, qzXMT_CONSUMED);
  for (int wait = 0; wait < 1000 && platform::LoadAcquire(consumed) < 40; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  thread.Stop();
  EXPECT_FALSE(thread.Running());
  bench.pump->SetSortChangeLog(nullptr);
  log.Flush();

  EXPECT_GT(bench.pump->TickCount(), 0u);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Channel  40  Unit 1 now"), std::string::npos);
}

}  // namespace
