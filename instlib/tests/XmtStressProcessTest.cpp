// Eight writer processes against one consumer on one small transmit ring.
#include "XmtStress.h"
#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <csignal>
#include <memory>
#include <sys/wait.h>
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

}  // namespace
