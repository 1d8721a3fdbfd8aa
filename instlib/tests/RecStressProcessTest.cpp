// Readers in other processes taking up the writer's position while it writes without
// pause, on a ring in real shared memory: every packet they read afterwards is whole
// and the one their count says. A reader lapped while it was not running may find
// itself out of step, never hand out a wrong packet.
#include "RecStress.h"
#include "instlib/qzRecRing.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <sched.h>
#include <vector>

namespace {

using instlib::testing::ChildProcess;

constexpr uint32_t kDataWords = 1u << 23;  // 32 MiB: many laps in the run
constexpr int64_t kRunNs = 1500000000;

enum ChildResult { kInStep = 0, kMapFailed = 1, kNotInStep = 2, kTooFew = 3 };

int Write(uint8_t* ring) {
  uint32_t words[qzPKT_HEADER_WORDS + 16] = {};
  const int64_t end = platform::MonotonicNs() + kRunNs;
  for (uint32_t seq = 0; seq % 1024 != 0 || platform::MonotonicNs() < end; ++seq) {
    recstress::Fill(words, seq);
    if (qzRecRingWrite(ring, kDataWords, reinterpret_cast<const qzPKT_HEADER*>(words)) != 0) return kNotInStep;
  }
  return kInStep;
}

// Takes up the writer's position and reads the packet there, again and again.
int ResyncAndRead(const uint8_t* ring) {
  const int64_t end = platform::MonotonicNs() + kRunNs;
  uint32_t resyncs = 0;
  while (platform::MonotonicNs() < end) {
    qzRecReader reader{};
    qzRecRingResync(ring, &reader, kDataWords);
    ++resyncs;
    const uint32_t expected = reader.packetsRead;
    const qzPKT_HEADER* p = nullptr;
    while (!(p = qzRecRingNext(ring, kDataWords, &reader)) && !reader.lostStep && platform::MonotonicNs() < end)
      sched_yield();
    // The writer was past the packet before it could be read: not a wrong packet.
    if (p && !recstress::IsPacket(p, expected)) return kNotInStep;
  }
  // On a loaded machine a reader may wait long for each next packet; a few dozen resyncs
  // during the writer's run still show the position taken up while it writes.
  return resyncs > 20 ? kInStep : kTooFew;
}

TEST(RecStress, ReadersInOtherProcessesTakingUpTheWritersPositionStayInStep) {
  platform::testing::TestEnvironment env;
  auto mapping = platform::SharedMapping::Create("rec-stress-ring", qzRecRingBytes(kDataWords));
  ASSERT_TRUE(mapping);
  std::vector<std::unique_ptr<ChildProcess>> readers;
  for (int r = 0; r < 2; ++r)
    readers.push_back(std::make_unique<ChildProcess>([] {
      auto ring = platform::SharedMapping::Open("rec-stress-ring", true);
      return ring ? ResyncAndRead(ring.data()) : int(kMapFailed);
    }));
  ChildProcess writer([] {
    auto ring = platform::SharedMapping::Open("rec-stress-ring", false);
    return ring ? Write(ring.data()) : int(kMapFailed);
  });
  EXPECT_EQ(writer.Wait(), kInStep);
  for (auto& r : readers)
    EXPECT_EQ(r->Wait(), kInStep) << "1 mapping failed, 2 a packet not whole or not the one the count says, "
                                     "3 too few resyncs";
}

}  // namespace
