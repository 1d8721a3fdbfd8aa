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

bool Matches(const DrainResult& got, const CountingSink& sink, const Expected& want) {
  return got.check == want.check && got.read == want.read && sink.count == want.read &&
         got.resynced == want.resynced && got.stopped == want.stopped && (want.read == 0 || sink.first == want.first);
}

// One drain with a fresh sink; exit status `failure` when it does not match.
int Drain(ReceiveRingReader& reader, const Expected& want, int failure, unsigned stopAfter = 0) {
  CountingSink sink(stopAfter);
  return Matches(reader.Drain(sink), sink, want) ? 0 : failure;
}

// The client's script: each step waits for a tick, drains, checks, and tells the test.
int RunClient(unsigned instance) {
  if (qzOpen(0, instance) != qzRESULT_OK) return 1;
  ReceiveRingReader reader;  // the usual rules
  ChildProcess::SignalReady();

  // 1. 12,000 waiting packets are read as 5000, 5000, 2000, then nothing.
  if (!WaitForTick()) return 2;
  if (int r = Drain(reader, {0, 5000, false, false, 0}, 10)) return r;
  if (int r = Drain(reader, {0, 5000, false, false, 5000}, 11)) return r;
  if (int r = Drain(reader, {0, 2000, false, false, 10000}, 12)) return r;
  if (int r = Drain(reader, {0, 0, false, false, 0}, 13)) return r;
  ChildProcess::SignalReady();

  // 2. A sink that ends the drain after 4 packets; the next drain goes on from there.
  if (!WaitForTick()) return 3;
  if (int r = Drain(reader, {0, 4, false, true, 100}, 20, 4)) return r;
  if (int r = Drain(reader, {0, 6, false, false, 104}, 21)) return r;
  ChildProcess::SignalReady();

  // 3. The writer came round twice: nothing of the backlog is read, then the new packets.
  if (!WaitForTick()) return 4;
  if (int r = Drain(reader, {qzRESULT_OVERRUN, 0, true, false, 0}, 30)) return r;
  if (reader.HighestLevel() != qzLOC_CRITICAL) return 31;
  ChildProcess::SignalReady();
  if (!WaitForTick()) return 5;
  if (int r = Drain(reader, {0, 2, false, false, 300}, 32)) return r;
  ChildProcess::SignalReady();

  // 4. Three quarters of the ring behind: the reader skips to the writer.
  if (!WaitForTick()) return 6;
  if (int r = Drain(reader, {0, 0, true, false, 0}, 40)) return r;
  ChildProcess::SignalReady();
  if (!WaitForTick()) return 7;
  if (int r = Drain(reader, {0, 1, false, false, 500}, 41)) return r;
  ChildProcess::SignalReady();

  // 5. A packet the writer overwrote while it was being read: skip to the writer.
  if (!WaitForTick()) return 8;
  if (int r = Drain(reader, {0, 1, true, false, 600}, 50)) return r;
  ChildProcess::SignalReady();
  if (!WaitForTick()) return 9;
  if (int r = Drain(reader, {0, 1, false, false, 700}, 51)) return r;

  qzClose(0, instance);
  return 0;
}

// ---- the main program's side ----

uint32_t* RingWord(TestInstance& instance, size_t offset) { return platform::WordAt(instance.views().rec, offset); }

void MoveWriter(TestInstance& instance, size_t offset, uint32_t value) {
  platform::StoreRelease(RingWord(instance, offset), value);
}

TEST(ReceiveRingReaderTest, AClientDrainsWithinItsBudgetAndSkipsWhatItCannotReadAnyMore) {
  TestInstance instance;
  ChildProcess client([&] { return RunClient(instance.instance()); });
  ASSERT_TRUE(client.WaitReady()) << "client ended with " << client.Wait();

  InjectNumbered(instance, 0, 12000);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "budget, exit " << client.Wait();

  InjectNumbered(instance, 100, 10);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "sink stop, exit " << client.Wait();

  // As if the writer had written two whole rings since.
  MoveWriter(instance, qzREC_WRAP, platform::LoadAcquire(RingWord(instance, qzREC_WRAP)) + 2);
  InjectNumbered(instance, 200, 3);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "overrun, exit " << client.Wait();
  InjectNumbered(instance, 300, 2);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "after the overrun, exit " << client.Wait();

  // As if the writer had gone on for four fifths of the ring in this lap.
  const uint32_t index = platform::LoadAcquire(RingWord(instance, qzREC_INDEX));
  MoveWriter(instance, qzREC_INDEX, index + qzREC_DATA_WORDS / 5 * 4);
  InjectNumbered(instance, 400, 1);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "critical level, exit " << client.Wait();
  InjectNumbered(instance, 500, 1);
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "after the critical level, exit " << client.Wait();

  // The second of three packets no longer has a length a writer could have written.
  const uint32_t start = platform::LoadAcquire(RingWord(instance, qzREC_INDEX));
  InjectNumbered(instance, 600, 3);
  auto* second = reinterpret_cast<qzPKT_HEADER*>(instance.views().rec + qzREC_DATA +
                                                 size_t(start + qzPKT_HEADER_WORDS + 2) * 4);
  second->dlen = 0xFFFF;
  instance.Tick();
  ASSERT_TRUE(client.WaitReady()) << "overwritten packet, exit " << client.Wait();
  InjectNumbered(instance, 700, 1);
  instance.Tick();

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
