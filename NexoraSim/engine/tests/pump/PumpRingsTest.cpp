// The receive loop and the transmit rings: loop-back timing, the per-turn limits,
// requests for instruments that cannot take them, and a damaged transmit ring.
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include "instlib/testing/ChildProcess.h"
#include "platform/kernel/Atomics.h"

#include <cstring>
#include <unistd.h>

namespace {

using namespace pumptest;
using instlib::testing::ChildProcess;
using instlib::testing::Header;
using instlib::testing::MakePacket;
using instlib::testing::Packet;

constexpr uint16_t kPcMessage = 0x6A;  // a message between programs the pump only publishes

uint32_t LocalConsumed(PumpBench& bench) {
  return platform::LoadAcquire(platform::WordAt(bench.instance.views().xmtLocal, qzXMT_CONSUMED));
}

TEST(PumpRings, LoopedBackPacketsCarryTheNewestTimeAndWaitBehindAFullTurn) {
  PumpBench bench;
  bench.BringUp();
  uint64_t newest = 0;
  qzGetRecBufferTime(&newest, 0);

  // A local packet alone is looped back at once, stamped with the ring's newest time.
  bench.SendLocal(MakePacket(qzCHID_CONFIG, kPcMessage, 1, {}, 0));
  bench.Tick();
  std::vector<Packet> published = bench.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(Header(published[0])->time, newest);

  // 800 instrument packets fill a whole turn: the 20 local ones wait, 16 of them are
  // dropped at the end of the turn, and the rest come after the instrument's packets.
  for (uint32_t k = 0; k < 800; ++k) bench.FromInstrument(MakePacket(qzCHID_GROUP, 1, 1, {k}, 9000 + k));
  const uint32_t consumed = LocalConsumed(bench);
  for (uint32_t k = 0; k < 20; ++k) bench.SendLocal(MakePacket(qzCHID_CONFIG, kPcMessage, 1, {k}));
  bench.Tick();
  published = bench.Published();
  ASSERT_EQ(published.size(), nexora::Pump::kReceivePasses);
  for (const Packet& p : published) EXPECT_EQ(Header(p)->chid, qzCHID_GROUP);
  EXPECT_EQ(LocalConsumed(bench), consumed + nexora::Pump::kLocalDropsPerTurn);

  bench.Tick();
  published = bench.Published();
  ASSERT_EQ(published.size(), 32u + 4u);
  EXPECT_EQ(Header(published[31])->time, 9000u + 799u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Header(published[32 + k])->type, kPcMessage);
    EXPECT_EQ(published[32 + k][4], 16 + k);
    EXPECT_EQ(Header(published[32 + k])->time, 9000u + 799u);
  }
}

// A program sends local packets at a steady pace while the pump turns: every packet
// whose send was accepted is published, once and in order. The sender stays at most a
// third of a turn ahead of what the pump took, as a program that waits for room does, so
// no turn can use all its passes whatever the machine's load stalls: the drop step of a
// turn, which sheds only what a full turn left waiting, must never shed one of them.
TEST(PumpRings, EveryAcceptedLocalPacketOfAPacedSenderIsPublished) {
  constexpr uint32_t kPackets = 20000;
  constexpr uint32_t kMostAhead = nexora::Pump::kReceivePasses / 3;
  PumpBench bench;
  bench.BringUp();
  ChildProcess sender([] {
    if (qzOpen(0, 0) != 0) return 1;
    const uint32_t* consumed = platform::WordAt(qzGetSlotViews(0)->xmtLocal, qzXMT_CONSUMED);
    ChildProcess::SignalReady();
    const uint32_t first = platform::LoadAcquire(consumed);
    for (uint32_t seq = 0; seq < kPackets; ++seq) {
      while (seq - (platform::LoadAcquire(consumed) - first) >= kMostAhead) usleep(40);
      Packet p = MakePacket(qzCHID_CONFIG, kPcMessage, 1, {seq});
      if (qzSendLocalPacket(Header(p), 0) != 0) return 2;
      if (seq % 8 == 7) usleep(40);
    }
    return 0;
  });
  ASSERT_TRUE(sender.WaitReady());
  uint32_t next = 0, wrong = 0, fullTurns = 0;
  auto collect = [&] {
    bench.Tick();
    const std::vector<Packet> published = bench.Published();
    fullTurns += published.size() >= nexora::Pump::kReceivePasses;
    for (const Packet& p : published) {
      if (Header(p)->type != kPcMessage) continue;
      if (p[4] != next) ++wrong;  // lost, doubled or out of order
      next = p[4] + 1;
    }
  };
  while (sender.Running()) collect();
  for (int k = 0; k < 10; ++k) collect();
  EXPECT_EQ(sender.Wait(), 0) << "1 no attach, 2 a send was refused";
  EXPECT_EQ(next, kPackets);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(fullTurns, 0u);
}

// Requests for instruments that are absent, silent, out of range or have no simulated
// instrument are taken out and dropped; the requests behind them are served.
TEST(PumpRings, RequestsForInstrumentsThatCannotTakeThemAreDropped) {
  PumpBench bench;
  bench.BringUp();
  bench.instance.SetInstrumentState(2, qzINSTRUMENT_RUNNING);  // a state word with no instrument behind it
  bench.instance.SetInstrumentState(3, qzINSTRUMENT_SILENT);
  for (uint8_t target : {1, 2, 5}) bench.SendGlobal(MakePacket(qzCHID_CONFIG, 0xEA, 1, {target}, 0, target));
  bench.SendGlobal(MakePacket(qzCHID_CONFIG, 0xEB, 1, {7}, 0, 0));  // instrument 1 echoes it
  bench.Tick();  // four requests per turn: all four taken
  bench.Tick();
  const std::vector<Packet> published = bench.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(Header(published[0])->type, 0x6B);
  EXPECT_EQ(published[0][4], 7u);
  EXPECT_EQ(qzTakeGlobalPacket(0), nullptr);
}

uint32_t GlobalConsumed(PumpBench& bench) {
  return platform::LoadAcquire(platform::WordAt(bench.instance.views().xmtGlobal, qzXMT_CONSUMED));
}

// A burst of requests, each answered by a channel report and the reports of the sample
// groups, is handed to the instrument as fast as the receive loop moves the answers: a
// change queued behind it takes effect a few hundred ticks later (at four requests a
// turn it would wait 5,000), and no answer is lost on the way.
TEST(PumpRings, AChangeQueuedBehindABurstOfRequestsWaitsOnlyForTheirAnswers) {
  constexpr uint32_t kBurst = 20000;
  PumpBench bench;
  bench.BringUp();
  for (uint32_t k = 0; k < kBurst; ++k) ASSERT_EQ(qzSetAinpSampling(1 + k % 512, 6, 0, 0), 0);
  char label[16] = "after the burst";
  ASSERT_EQ(qzSetChanLabel(2, label, 0, nullptr, 0), 0);

  uint32_t ticks = 0, samplingReports = 0;
  while (std::strcmp(bench.Image().chaninfo[1].label, label) != 0 && ticks < 1000) {
    bench.Tick();
    ++ticks;
    bench.ForEachPublished([&](const qzPKT_HEADER& p) {
      samplingReports += p.chid == qzCHID_CONFIG && p.type == qzTYPE_CHANINFO_SAMPLING_REPORT;
    });
  }
  EXPECT_STREQ(bench.Image().chaninfo[1].label, label);
  EXPECT_LE(ticks, kBurst / 40) << "each turn takes as many requests as the next turn's receive loop can answer";
  EXPECT_EQ(samplingReports, kBurst);
}

// Beyond the four requests of every turn, the pump takes more only while their answers
// can follow at once: not after a turn that used all its passes, and not once the
// instrument's output holds the answer limit (here a whole configuration).
TEST(PumpRings, TheHandOverBeyondFourWaitsForTheAnswersToBeMoved) {
  PumpBench bench;
  bench.BringUp();
  for (uint32_t k = 0; k < 800; ++k) bench.FromInstrument(MakePacket(qzCHID_GROUP, 1, 1, {k}, 9000 + k));
  for (uint32_t k = 0; k < 50; ++k) bench.SendGlobal(MakePacket(qzCHID_CONFIG, 0xEB, 1, {k}));
  uint32_t consumed = GlobalConsumed(bench);
  bench.Tick();  // the receive loop used all its passes
  EXPECT_EQ(GlobalConsumed(bench), consumed + nexora::Pump::kGlobalPerTurn);
  bench.Tick();
  EXPECT_EQ(GlobalConsumed(bench), consumed + 50);
  bench.Tick();
  std::vector<Packet> echoes;
  for (const Packet& p : bench.Published())
    if (Header(p)->type == 0x6B) echoes.push_back(p);
  ASSERT_EQ(echoes.size(), 50u);
  for (uint32_t k = 0; k < 50; ++k) EXPECT_EQ(echoes[k][4], k);

  for (uint32_t k = 0; k < 4; ++k) bench.SendGlobal(MakePacket(qzCHID_CONFIG, 0xEB, 1, {k}));
  bench.SendGlobal(MakePacket(qzCHID_CONFIG, qzTYPE_CONFIG_ALL_REQUEST, 0));
  for (uint32_t k = 0; k < 20; ++k) bench.SendGlobal(MakePacket(qzCHID_CONFIG, 0xEB, 1, {k}));
  consumed = GlobalConsumed(bench);
  bench.Tick();
  EXPECT_EQ(GlobalConsumed(bench), consumed + 5) << "the configuration fills the answer limit";
  EXPECT_GE(bench.sim.OutputPackets(), nexora::Pump::kAnswerPacketLimit);
}

// After a failed protocol check the main window stops the pump: nothing more is published.
TEST(PumpRings, TheStopFlagEndsEveryTickAtItsFirstPacket) {
  PumpBench bench;
  bench.BringUp();
  bench.pump->Window().stop = true;
  bench.FromInstrument(MakePacket(qzCHID_GROUP, 1, 1));
  bench.SendLocal(MakePacket(qzCHID_CONFIG, kPcMessage, 1));
  bench.Tick(3);
  EXPECT_TRUE(bench.Published().empty());
}

TEST(PumpRings, ADamagedLocalSlotIsDroppedAndTheRingStaysUsable) {
  PumpBench bench;
  bench.BringUp();
  bench.SendLocal(MakePacket(qzCHID_CONFIG, kPcMessage, 1, {1}));
  // Another program overwrites the length of the queued packet with an impossible one.
  uint8_t* ring = bench.instance.views().xmtLocal;
  const uint32_t tail = platform::LoadAcquire(platform::WordAt(ring, qzXMT_TAIL));
  reinterpret_cast<qzPKT_HEADER*>(ring + qzXMT_DATA + size_t(tail) * 4)->dlen = 60000;
  bench.Tick();
  EXPECT_TRUE(bench.Published().empty());

  bench.SendLocal(MakePacket(qzCHID_CONFIG, kPcMessage, 1, {2}));
  bench.Tick();
  const std::vector<Packet> published = bench.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0][4], 2u);
}

}  // namespace
