// The client's receive-ring reader in a second real process attached to a real
// instance. This test process plays the main program: it writes the packets, ends the
// ticks, and moves the writer's words as a writer that ran far ahead would leave them.
// The client drains after each tick and checks what it read; it reports the first
// check that failed through its exit status, and says it is done with each step.

#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzRings.h"
#include "instlib/testing/ChildProcess.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using instlib::client::DrainResult;
using instlib::client::DrainRules;
using instlib::client::IPacketSink;
using instlib::client::ReceiveRingReader;
using instlib::testing::ChildProcess;
using instlib::testing::MakePacket;
using instlib::testing::TestInstance;

// Packets carry their number in the first payload word.
void InjectNumbered(TestInstance& instance, uint32_t first, uint32_t count) {
  for (uint32_t n = first; n < first + count; ++n) instance.Inject(MakePacket(uint16_t(1 + n % 8), 0, 2, {n}));
}

uint32_t NumberOf(const qzPKT_HEADER& packet) { return reinterpret_cast<const uint32_t*>(&packet + 1)[0]; }

// Counts the packets and remembers the numbers of the first one; ends the drain after
// `stopAfter` packets when that is not 0.
struct CountingSink : IPacketSink {
  explicit CountingSink(unsigned stop = 0) : stopAfter(stop) {}
  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (count++ == 0) first = NumberOf(packet);
    last = NumberOf(packet);
    return stopAfter == 0 || count < stopAfter;
  }
  unsigned stopAfter;
  unsigned count = 0;
  uint32_t first = 0, last = 0;
};

// ---- the client (second process) ----

// Waits for the next tick of the main program.
bool WaitForTick() {
  for (int slice = 0; slice < 80; ++slice) {
    const int code = qzWaitForData(0);
    if (code == qzRESULT_OK) return true;
    if (code != qzRESULT_TIMEOUT) return false;
  }
  return false;
}

struct Expected {
  int check;
  unsigned read;
  bool resynced;
  bool stopped;
  uint32_t first;  // number of the first packet read (when any is read)
};

// One drain of the client, with a sink that ends it after `stopAfter` packets (0: never).
struct DrainCheck {
  Expected want;
  unsigned stopAfter = 0;
};

bool Matches(const DrainResult& got, const CountingSink& sink, const Expected& want) {
  return got.check == want.check && got.read == want.read && sink.count == want.read &&
         got.resynced == want.resynced && got.stopped == want.stopped && (want.read == 0 || sink.first == want.first);
}

// ---- the main program's side ----

uint32_t* RingWord(TestInstance& instance, size_t offset) { return platform::WordAt(instance.views().rec, offset); }

void MoveWriter(TestInstance& instance, size_t offset, uint32_t value) {
  platform::StoreRelease(RingWord(instance, offset), value);
}

// One step of the script: what the main program writes before its tick, and what the
// client's drains after the tick must find.
struct Step {
  const char* what;
  std::function<void(TestInstance&)> write;
  std::vector<DrainCheck> drains;
};

std::vector<Step> Script() {
  return {
      {"12,000 waiting packets are read as 5000, 5000, 2000, then nothing",
       [](TestInstance& i) { InjectNumbered(i, 0, 12000); },
       {{{0, 5000, false, false, 0}}, {{0, 5000, false, false, 5000}}, {{0, 2000, false, false, 10000}},
        {{0, 0, false, false, 0}}}},
      {"a sink ends the drain after 4 packets; the next drain goes on from there",
       [](TestInstance& i) { InjectNumbered(i, 100, 10); },
       {{{0, 4, false, true, 100}, 4}, {{0, 6, false, false, 104}}}},
      {"the writer came round twice: nothing of the backlog is read",
       [](TestInstance& i) {
         MoveWriter(i, qzREC_WRAP, platform::LoadAcquire(RingWord(i, qzREC_WRAP)) + 2);
         InjectNumbered(i, 200, 3);
       },
       {{{qzRESULT_OVERRUN, 0, true, false, 0}}}},
      {"after the overrun the new packets are read",
       [](TestInstance& i) { InjectNumbered(i, 300, 2); },
       {{{0, 2, false, false, 300}}}},
      {"four fifths of the ring behind: the reader skips to the writer",
       [](TestInstance& i) {
         MoveWriter(i, qzREC_INDEX, platform::LoadAcquire(RingWord(i, qzREC_INDEX)) + qzREC_DATA_WORDS / 5 * 4);
         InjectNumbered(i, 400, 1);
       },
       {{{0, 0, true, false, 0}}}},
      {"after the skip the new packets are read",
       [](TestInstance& i) { InjectNumbered(i, 500, 1); },
       {{{0, 1, false, false, 500}}}},
      {"the second of three packets no longer has a length a writer could have written",
       [](TestInstance& i) {
         const uint32_t start = platform::LoadAcquire(RingWord(i, qzREC_INDEX));
         InjectNumbered(i, 600, 3);
         reinterpret_cast<qzPKT_HEADER*>(i.views().rec + qzREC_DATA + size_t(start + qzPKT_HEADER_WORDS + 2) * 4)
             ->dlen = 0xFFFF;
       },
       {{{0, 1, true, false, 600}}}},
      {"after the skip the new packets are read",
       [](TestInstance& i) { InjectNumbered(i, 700, 1); },
       {{{0, 1, false, false, 700}}}},
  };
}

// ---- the client (second process) ----

// The client's side of the script: after each tick its drains, checked in order, and a
// word to the test. Exit status 10 x step + drain for the first drain that differs.
int RunClient(unsigned instance, const std::vector<Step>& script) {
  if (qzOpen(0, instance) != qzRESULT_OK) return 1;
  ReceiveRingReader reader;  // the usual rules
  ChildProcess::SignalReady();
  for (size_t step = 0; step < script.size(); ++step) {
    if (!WaitForTick()) return 2;
    for (size_t d = 0; d < script[step].drains.size(); ++d) {
      const DrainCheck& check = script[step].drains[d];
      CountingSink sink(check.stopAfter);
      if (!Matches(reader.Drain(sink), sink, check.want)) return int(10 * (step + 1) + d);
    }
    ChildProcess::SignalReady();
  }
  if (reader.HighestLevel() != qzLOC_CRITICAL) return 3;
  qzClose(0, instance);
  return 0;
}

TEST(ReceiveRingReaderTest, AClientDrainsWithinItsBudgetAndSkipsWhatItCannotReadAnyMore) {
  TestInstance instance;
  const std::vector<Step> script = Script();
  ChildProcess client([&] { return RunClient(instance.instance(), script); });
  ASSERT_TRUE(client.WaitReady()) << "client ended with " << client.Wait();
  for (const Step& step : script) {
    step.write(instance);
    instance.Tick();
    ASSERT_TRUE(client.WaitReady()) << step.what << ": exit " << client.Wait();
  }
  EXPECT_EQ(client.Wait(), 0);
}

TEST(ReceiveRingReaderTest, NothingIsReadFromAnInstanceThatIsNotOpen) {
  platform::testing::TestEnvironment environment;
  CountingSink sink;
  ReceiveRingReader reader({}, 2);
  const DrainResult result = reader.Drain(sink);
  EXPECT_EQ(result.check, qzRESULT_NOT_OPEN);
  EXPECT_EQ(result.read, 0u);
  EXPECT_EQ(sink.count, 0u);
}

TEST(ReceiveRingReaderTest, AListenerStopsQuietlyAtAPacketItCannotRead) {
  // The listener windows' rules, in this process: a packet that cannot be read ends the
  // drain without a skip of the reader's own (the library has already moved it).
  TestInstance instance;
  ASSERT_EQ(qzResyncRecBuffer(0), 0);
  const DrainRules listener{.resyncAtCriticalLevel = false, .resyncWhenShort = false, .readOnAfterOverrun = true};
  ReceiveRingReader reader(listener);
  const uint32_t start = platform::LoadAcquire(RingWord(instance, qzREC_INDEX));
  InjectNumbered(instance, 0, 3);
  reinterpret_cast<qzPKT_HEADER*>(instance.views().rec + qzREC_DATA + size_t(start + qzPKT_HEADER_WORDS + 2) * 4)
      ->dlen = 0xFFFF;
  CountingSink sink;
  const DrainResult result = reader.Drain(sink);
  EXPECT_EQ(result.pending, 3u);
  EXPECT_EQ(result.read, 1u);
  EXPECT_FALSE(result.resynced);
  InjectNumbered(instance, 10, 2);
  CountingSink next;
  EXPECT_EQ(reader.Drain(next).read, 2u);
  EXPECT_EQ(next.first, 10u);
}

}  // namespace
