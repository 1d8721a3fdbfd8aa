// Readers in other processes taking up the writer's position while it writes without
// pause, on a ring in real shared memory: every packet they read afterwards is whole
// and the one their count says. A reader lapped while it was not running may find
// itself out of step, never hand out a wrong packet.
#include "RecStress.h"
#include "instlib/qzRecRing.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Atomics.h"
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
// Only keeps a broken run from hanging.
constexpr int64_t kLimitNs = 120000000000;
constexpr int kReaders = 2;
constexpr uint32_t kEnoughResyncs = 20;

enum ChildResult { kInStep = 0, kMapFailed = 1, kNotInStep = 2, kTooFew = 3 };

// What the processes tell each other, beside the ring: the writer has begun and has
// finished, and how often each reader has taken up its position. The run is the writer's
// (each process starts when a loaded machine lets it), and it lasts until every reader has
// done enough.
enum ControlWord { kWriting = 0, kFinished = 1, kResyncsOfReader = 2 };
constexpr size_t kControlBytes = sizeof(uint32_t) * (kResyncsOfReader + kReaders);

uint32_t* Word(uint8_t* control, int word) { return platform::WordAt(control, sizeof(uint32_t) * word); }

bool ReadersHaveDoneEnough(uint8_t* control) {
  for (int r = 0; r < kReaders; ++r)
    if (platform::LoadAcquire(Word(control, kResyncsOfReader + r)) < kEnoughResyncs) return false;
  return true;
}

int Write(uint8_t* ring, uint8_t* control) {
  uint32_t words[qzPKT_HEADER_WORDS + 16] = {};
  const int64_t start = platform::MonotonicNs();
  const auto done = [&] {
    const int64_t now = platform::MonotonicNs();
    return now > start + kLimitNs || (now > start + kRunNs && ReadersHaveDoneEnough(control));
  };
  for (uint32_t seq = 0; seq % 1024 != 0 || !done(); ++seq) {
    recstress::Fill(words, seq);
    if (qzRecRingWrite(ring, kDataWords, reinterpret_cast<const qzPKT_HEADER*>(words)) != 0) return kNotInStep;
    if (seq == 0) platform::StoreRelease(Word(control, kWriting), 1);
  }
  platform::StoreRelease(Word(control, kFinished), 1);
  return kInStep;
}

// Takes up the writer's position and reads the packet there, again and again, while the
// writer writes.
int ResyncAndRead(const uint8_t* ring, uint8_t* control, int number) {
  const int64_t limit = platform::MonotonicNs() + kLimitNs;
  const auto writing = [&] {
    return platform::LoadAcquire(Word(control, kFinished)) == 0 && platform::MonotonicNs() < limit;
  };
  while (platform::LoadAcquire(Word(control, kWriting)) == 0 && writing()) sched_yield();
  uint32_t resyncs = 0;
  while (writing()) {
    qzRecReader reader{};
    qzRecRingResync(ring, &reader, kDataWords);
    platform::StoreRelease(Word(control, kResyncsOfReader + number), ++resyncs);
    const uint32_t expected = reader.packetsRead;
    const qzPKT_HEADER* p = nullptr;
    while (!(p = qzRecRingNext(ring, kDataWords, &reader)) && !reader.lostStep && writing()) sched_yield();
    // The writer was past the packet before it could be read: not a wrong packet.
    if (p && !recstress::IsPacket(p, expected)) return kNotInStep;
  }
  return resyncs >= kEnoughResyncs ? kInStep : kTooFew;
}

TEST(RecStress, ReadersInOtherProcessesTakingUpTheWritersPositionStayInStep) {
  platform::testing::TestEnvironment env;
  auto mapping = platform::SharedMapping::Create("rec-stress-ring", qzRecRingBytes(kDataWords));
  ASSERT_TRUE(mapping);
  auto control = platform::SharedMapping::Create("rec-stress-control", kControlBytes);
  ASSERT_TRUE(control);
  std::vector<std::unique_ptr<ChildProcess>> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.push_back(std::make_unique<ChildProcess>([r] {
      auto ring = platform::SharedMapping::Open("rec-stress-ring", true);
      auto told = platform::SharedMapping::Open("rec-stress-control", false);
      return ring && told ? ResyncAndRead(ring.data(), told.data(), r) : int(kMapFailed);
    }));
  ChildProcess writer([] {
    auto ring = platform::SharedMapping::Open("rec-stress-ring", false);
    auto told = platform::SharedMapping::Open("rec-stress-control", false);
    return ring && told ? Write(ring.data(), told.data()) : int(kMapFailed);
  });
  EXPECT_EQ(writer.Wait(), kInStep);
  for (auto& r : readers)
    EXPECT_EQ(r->Wait(), kInStep) << "1 mapping failed, 2 a packet not whole or not the one the count says, "
                                     "3 too few resyncs";
}

}  // namespace
