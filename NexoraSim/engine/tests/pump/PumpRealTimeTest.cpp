// The pump on its own 10 ms thread with a client program attached that reads every
// packet it publishes.
#include "NexoraSim/engine/PumpThread.h"
#include "NexoraSim/engine/tests/pump/PumpTesting.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Atomics.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace pumptest;
using instlib::testing::ChildProcess;

// Run long enough for the start-up, the configuration dump and some thousand ticks of
// data. Far below what the receive ring holds, so a client on a loaded machine that
// falls behind for a while must still never be overrun.
constexpr auto kRunTime = std::chrono::seconds(10);

enum ClientResult { kClientOk = 0, kAttachFailed = 1, kOverrun = 2, kCountDiffers = 3, kImageDiffers = 4 };

// Reads every packet until told to stop, then checks the count and the image.
int RunClient(const std::string& doneFile) {
  if (qzOpen(0, 0) != 0) return kAttachFailed;
  ChildProcess::SignalReady();
  uint32_t count = 0;
  bool overrun = false;
  std::map<size_t, std::vector<uint8_t>> lastReport;  // by offset of its slot in the image
  auto read = [&] {
    unsigned level = 0;
    if (qzCheckRecBuffer(&level, nullptr, 0) == qzRESULT_OVERRUN) overrun = true;
    while (const qzPKT_HEADER* p = qzGetNextRecPacket(0)) {
      ++count;
      if (p->chid != qzCHID_CONFIG) continue;
      const auto* bytes = reinterpret_cast<const uint8_t*>(p);
      std::vector<uint8_t> copy(bytes, bytes + qzPacketBytes(*p));
      if (p->type >= 0x40 && p->type <= 0x4F) {
        const auto* chan = reinterpret_cast<const qzPKT_CHANINFO*>(p);
        lastReport[offsetof(qzCFGBUFF, chaninfo) + (chan->chan - 1) * sizeof(qzPKT_CHANINFO)] = copy;
      } else if (p->type >= 0x10 && p->type <= 0x1F) {
        lastReport[offsetof(qzCFGBUFF, sysinfo)] = copy;
      } else if (p->type == qzTYPE_PROCINFO_REPORT) {
        lastReport[offsetof(qzCFGBUFF, procinfo)] = copy;
      }
    }
  };
  for (bool done = false; !done;) {
    qzWaitForData(0);
    done = std::filesystem::exists(doneFile);  // the pump stopped before the file was made
    read();
  }
  if (overrun) return kOverrun;
  const qzSlotViews* views = qzGetSlotViews(0);
  if (count != platform::LoadAcquire(platform::WordAt(views->rec, qzREC_WRITTEN))) return kCountDiffers;
  if (lastReport.size() < 500) return kImageDiffers;  // the dump was not seen
  for (const auto& [offset, report] : lastReport)
    if (std::memcmp(views->cfg + offset, report.data(), report.size()) != 0) return kImageDiffers;
  return kClientOk;
}

TEST(PumpRealTime, AnAttachedClientReadsEveryPacketTheThreadPublishes) {
  PumpBench bench;
  const std::string doneFile = bench.instance.environment().folder() + "/stop-reading";
  ChildProcess client([&doneFile] { return RunClient(doneFile); });
  ASSERT_TRUE(client.WaitReady());

  nexora::PumpThread thread(*bench.pump);
  ASSERT_TRUE(thread.Start(0));
  std::this_thread::sleep_for(kRunTime);
  thread.Stop();
  std::ofstream(doneFile) << "done";
  qzPulseSignalEvent(0);

  EXPECT_EQ(client.Wait(), kClientOk);
  const uint32_t written = platform::LoadAcquire(platform::WordAt(bench.instance.views().rec, qzREC_WRITTEN));
  EXPECT_EQ(bench.pump->PacketsMoved(1), written);
  EXPECT_GT(written, 100u * 10u);  // at least a heartbeat per tick
  EXPECT_GT(bench.pump->TickCount(), 300u);  // the start-up ran its course
  EXPECT_EQ(bench.host.Posts(nexora::kMsgConfigurationComplete).size(), 1u);
}

}  // namespace
