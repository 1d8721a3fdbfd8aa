// Eight writer processes against one consumer on one small transmit ring.
#include "XmtStress.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using instlib::testing::ChildProcess;

constexpr uint32_t kWriters = 8;

struct SharedRing {
  explicit SharedRing(uint32_t lastStart)
      : mapping(platform::SharedMapping::Create("stress-ring", qzXmtRingBytes(lastStart + qzXMT_MARGIN_WORDS))) {
    qzXmtRingInit(mapping.data(), lastStart + qzXMT_MARGIN_WORDS);
  }
  platform::testing::TestEnvironment env;  // before the mapping: its namespace names it
  platform::SharedMapping mapping;
};

// Writers map the ring by name, as another program would.
std::vector<std::unique_ptr<ChildProcess>> StartWriters(uint32_t count, bool expectRoom) {
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (uint32_t w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([w, count, expectRoom] {
      auto ring = platform::SharedMapping::Open("stress-ring", false);
      if (!ring) return 1;
      const uint64_t noRoom = stress::WritePackets(ring.data(), ring.size(), w, count);
      return expectRoom && noRoom ? 2 : 0;
    }));
  }
  return writers;
}

bool AllDone(std::vector<std::unique_ptr<ChildProcess>>& writers) {
  for (auto& w : writers)
    if (waitpid(w->pid(), nullptr, WNOHANG) == 0) return false;
  return true;
}

TEST(XmtStress, EightWriterProcessesEveryPacketOnceInOrderAcrossManyWraps) {
  constexpr uint32_t kPackets = 100000;
  SharedRing ring(8192);
  auto writers = StartWriters(kPackets, false);
  stress::Checker checker(kWriters);
  stress::Consume(ring.mapping.data(), ring.mapping.size(), checker, uint64_t(kWriters) * kPackets,
                  [&] { return AllDone(writers); });
  if (checker.taken() < uint64_t(kWriters) * kPackets)
    for (auto& w : writers) w->Kill(SIGKILL);  // they would wait for room for ever
  for (auto& w : writers) EXPECT_EQ(w->Wait(), 0);
  EXPECT_EQ(checker.taken(), uint64_t(kWriters) * kPackets);
  // ~9 words a packet in a lap of ~8,200 words: the ring went round about a thousand times.
}

TEST(XmtStress, ContendingWritersNeverSeeAFullRingThatHasRoom) {
  constexpr uint32_t kPackets = 20000;  // all of them fit at once: no consumer runs
  SharedRing ring(kWriters * kPackets * 16);
  auto writers = StartWriters(kPackets, true);
  for (auto& w : writers) EXPECT_EQ(w->Wait(), 0) << "a writer saw \"no room\" in a ring with room";
  stress::Checker checker(kWriters);
  stress::Consume(ring.mapping.data(), ring.mapping.size(), checker, uint64_t(kWriters) * kPackets, [] { return true; });
}

// A writer stopped between reserving and publishing for longer than the watchdog waits
// (stopped by a signal, or in a debugger), then continued, while others send on: its
// reservation is dropped, its late publication fails and queues the packet anew, and
// nothing phantom ever comes out of the ring, nor a "ring full" that is not.
TEST(XmtStress, AWriterStoppedPastTheWatchdogThenContinuedLeavesNoPhantomAndNoRefusal) {
  SharedRing ring(2000);
  ChildProcess stopped([] {
    auto mapping = platform::SharedMapping::Open("stress-ring", false);
    if (!mapping) return 1;
    uint32_t words[qzPKT_HEADER_WORDS + 16] = {};
    stress::FillPacket(words, 0, 0);
    const auto* packet = reinterpret_cast<const qzPKT_HEADER*>(words);
    const qzXmtSlot slot = qzXmtReserve(mapping.data(), mapping.size(), packet);
    if (!slot.words) return 2;
    ChildProcess::SignalReady();
    raise(SIGSTOP);
    if (qzXmtPublish(slot, packet, stress::StampOf(0))) return 3;  // the consumer dropped it meanwhile
    return qzXmtTryPut(mapping.data(), mapping.size(), packet, stress::StampOf(0)) == qzXmtPut::Published ? 0 : 4;
  });
  ASSERT_TRUE(stopped.WaitReady());
  uint8_t* data = ring.mapping.data();
  const size_t bytes = ring.mapping.size();
  auto consumer = std::make_unique<qzXmtConsumer>();
  stress::Checker checker(2);
  // Until the watchdog gives the stopped writer's slot up.
  while (consumer->dropped == 0) {
    EXPECT_EQ(qzXmtTake(data, bytes, consumer.get()), nullptr);
    usleep(10000);
  }
  kill(stopped.pid(), SIGCONT);
  EXPECT_EQ(stopped.Wait(), 0) << "2 no room, 3 published in place after the drop, 4 not queued anew";
  // Another writer sends enough to go round the ring many times.
  uint32_t words[qzPKT_HEADER_WORDS + 16] = {};
  uint64_t refusals = 0;
  for (uint32_t seq = 0; seq < 3000; ++seq) {
    stress::FillPacket(words, 1, seq);
    if (qzXmtTryPut(data, bytes, reinterpret_cast<const qzPKT_HEADER*>(words), stress::StampOf(seq)) != qzXmtPut::Published) {
      ++refusals;
      break;
    }
    while (const qzPKT_HEADER* p = qzXmtTake(data, bytes, consumer.get()))
      if (!checker.Check(p)) break;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(refusals, 0u);
  EXPECT_EQ(checker.next(), (std::vector<uint32_t>{1, 3000}));
  EXPECT_EQ(consumer->dropped, 1u);
}

}  // namespace
