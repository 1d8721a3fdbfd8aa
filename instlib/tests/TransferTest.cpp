// Packets between a creator and attached programs through every ring of a real
// instance, and the signal wait, each side in its own process.
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "instlib/testing/ChildProcess.h"
#include "instlib/testing/TestInstance.h"
#include "instlib/qzXmtRing.h"
#include "platform/kernel/Atomics.h"
#include "platform/kernel/EndRequest.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using instlib::testing::ChildProcess;
using instlib::testing::Header;
using instlib::testing::MakePacket;
using instlib::testing::Packet;
using instlib::testing::RunInChild;
using instlib::testing::TestInstance;

uint32_t Payload(const Packet& p, size_t i) { return p[qzPKT_HEADER_WORDS + i]; }

TEST(Transfer, CreatorAndClientExchangePacketsThroughEveryRing) {
  TestInstance instance;
  instance.Inject(MakePacket(0, 5, 2, {}, 12345));  // the instrument's clock
  ChildProcess client([] {
    if (qzOpen(0, 0) != 0) return 1;
    uint64_t now = 0;
    if (qzGetRecBufferTime(&now, 0) != 0 || now != 12345) return 2;
    Packet global = MakePacket(0x8000, qzTYPE_SS_DETECT_SET, 2, {11, 12});
    Packet local = MakePacket(0x8000, qzTYPE_MAPFILE, 1, {21});
    if (qzSendPacket(Header(global), 0) != 0 || qzSendLocalPacket(Header(local), 0) != 0) return 3;
    if (Header(global)->time != 12345) return 4;
    ChildProcess::SignalReady();
    // The creator loops the local packet back and answers the request.
    std::vector<Packet> seen;
    while (seen.size() < 2) {
      const int wait = qzWaitForData(0);
      if (wait != 0 && wait != qzRESULT_TIMEOUT) return 5;
      unsigned level = 9;
      if (qzCheckRecBuffer(&level, nullptr, 0) != 0 || level != 0) return 6;
      while (const qzPKT_HEADER* p = qzGetNextRecPacket(0)) seen.push_back(instlib::testing::CopyPacket(p));
    }
    if (Header(seen[0])->type != qzTYPE_MAPFILE || Payload(seen[0], 0) != 21) return 7;
    if (Header(seen[1])->type != qzTYPE_SS_DETECT_REPORT || Payload(seen[1], 1) != 12) return 8;
    return 0;
  });
  ASSERT_TRUE(client.WaitReady());
  auto global = instance.DrainGlobal();
  auto local = instance.DrainLocal();
  ASSERT_EQ(global.size(), 1u);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(Header(global[0])->time, 12345u);
  EXPECT_EQ(Payload(global[0], 1), 12u);
  instance.Inject(local[0]);
  Packet report = global[0];
  Header(report)->type = qzReportType(Header(report)->type);
  instance.Inject(report);
  instance.Tick();
  EXPECT_EQ(client.Wait(), 0);
}

TEST(Transfer, ResultCodesOfTheRingOperations) {
  Packet p = MakePacket(0x8000, qzTYPE_COMMENT_SET, 1);
  uint64_t time = 0;
  unsigned level = 0;
  EXPECT_EQ(qzSendPacket(Header(p), 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzSendLocalPacket(Header(p), 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzSendPacketToAllInstruments(Header(p), 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzGetNextRecPacket(0), nullptr);
  EXPECT_EQ(qzCheckRecBuffer(&level, nullptr, 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzResyncRecBuffer(0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzGetRecBufferTime(&time, 0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzWaitForData(0), qzRESULT_NOT_OPEN);
  EXPECT_EQ(qzWriteRecPacket(Header(p), 0), qzRESULT_NOT_OPEN);

  TestInstance instance;
  Packet tooLong = MakePacket(0x8000, qzTYPE_COMMENT_SET, 0xFFFF);
  EXPECT_EQ(qzSendPacket(Header(tooLong), 0), qzRESULT_BAD_INDEX);
  EXPECT_EQ(qzSendLocalPacket(Header(tooLong), 0), qzRESULT_BAD_INDEX);
  EXPECT_EQ(qzWriteRecPacket(Header(tooLong), 0), qzRESULT_BAD_INDEX);
  // Queued while the newest receive time is 0: time 1.
  ASSERT_EQ(qzSendPacket(Header(p), 0), 0);
  EXPECT_EQ(Header(p)->time, 1u);
  EXPECT_EQ(Header(instance.DrainGlobal().at(0))->time, 1u);
  // The pump's operations belong to the creator only.
  EXPECT_EQ(RunInChild([] {
              Packet q = MakePacket(1, 0, 1);
              if (qzOpen(0, 0) != 0) return 1;
              return qzWriteRecPacket(Header(q), 0) == qzRESULT_NOT_OPEN && qzPulseSignalEvent(0) == qzRESULT_NOT_OPEN &&
                             qzTakeGlobalPacket(0) == nullptr
                         ? 0
                         : 2;
            }),
            0);
}

// A request for the instruments that finds no room after the retries is refused and
// counted, for the program to tell its operator; taking the count starts it again.
TEST(Transfer, RequestsAFullRingRefusesAreCountedUntilTaken) {
  TestInstance instance;
  EXPECT_EQ(qzTakeUnsentRequests(), 0u);
  // The consumer one word ahead of the writers: the ring is full.
  uint32_t* tail = platform::WordAt(instance.views().xmtGlobal, qzXMT_TAIL);
  const uint32_t head = platform::LoadAcquire(platform::WordAt(instance.views().xmtGlobal, qzXMT_HEAD));
  platform::StoreRelease(tail, head + 1);
  Packet p = MakePacket(0x8000, qzTYPE_COMMENT_SET, 1);
  EXPECT_EQ(qzSendPacket(Header(p), 0), qzRESULT_RING_FULL);
  instance.SetInstrumentState(1, 3);
  EXPECT_EQ(qzSendPacketToAllInstruments(Header(p), 0), qzRESULT_RING_FULL);
  EXPECT_EQ(qzSendPacketNoWait(Header(p), 0), qzRESULT_RING_FULL);  // its caller tells it
  EXPECT_EQ(qzSendLocalPacket(Header(p), 0), 0);                    // another ring
  EXPECT_EQ(qzCountUnsentRequests(), 2u);
  EXPECT_EQ(qzTakeUnsentRequests(), 2u);
  EXPECT_EQ(qzTakeUnsentRequests(), 0u);

  platform::StoreRelease(tail, head);
  EXPECT_EQ(qzSendPacket(Header(p), 0), 0);
  EXPECT_EQ(qzCountUnsentRequests(), 0u);
}

// Refusals counted as the operator's changes: the requests of one change count once
// however many the ring refused, and again once the count was taken meanwhile; a scope
// held inside another belongs to the outer change; what a program sends again by itself,
// and requests for previews, never count; a request outside any change counts alone.
TEST(Transfer, RefusedRequestsCountAsTheChangesTheyBelongTo) {
  TestInstance instance;
  instance.SetInstrumentState(1, 3);
  uint32_t* tail = platform::WordAt(instance.views().xmtGlobal, qzXMT_TAIL);
  platform::StoreRelease(tail, platform::LoadAcquire(platform::WordAt(instance.views().xmtGlobal, qzXMT_HEAD)) + 1);
  Packet p = MakePacket(0x8000, qzTYPE_COMMENT_SET, 1);
  const auto refused = [&] { return qzSendPacket(Header(p), 0) == qzRESULT_RING_FULL; };

  {
    qzChange typed;
    const qzRequestsOfChange ofTyped(typed);
    ASSERT_TRUE(refused());
    ASSERT_TRUE(refused());
    {
      qzChange passedOn;
      const qzRequestsOfChange ofPassedOn(passedOn);
      ASSERT_TRUE(refused());
    }
    ASSERT_TRUE(refused());
    EXPECT_EQ(qzTakeUnsentRequests(), 1u);
    ASSERT_TRUE(refused());
    ASSERT_TRUE(refused());
    EXPECT_EQ(qzCountUnsentRequests(), 1u) << "refused again after it was told";
  }
  EXPECT_EQ(qzTakeUnsentRequests(), 1u);
  {
    const qzRepeatedRequests again;
    ASSERT_TRUE(refused());
    qzChange change;
    const qzRequestsOfChange ofChange(change);
    ASSERT_TRUE(refused());
  }
  EXPECT_EQ(qzRequestPreview(0, 0x83, 0), qzRESULT_RING_FULL);
  EXPECT_EQ(qzCountUnsentRequests(), 0u);
  ASSERT_TRUE(refused());
  ASSERT_TRUE(refused());
  EXPECT_EQ(qzTakeUnsentRequests(), 2u);
}

TEST(Transfer, SendingToAllInstrumentsReachesOnlyRunningOnes) {
  TestInstance instance;
  Packet p = MakePacket(0x8000, qzTYPE_SS_DETECT_SET, 2);
  EXPECT_EQ(qzSendPacketToAllInstruments(Header(p), 0), 0);  // none runs: nothing sent
  EXPECT_TRUE(instance.DrainGlobal().empty());
  instance.SetInstrumentState(1, 3);
  instance.SetInstrumentState(2, 1);
  instance.SetInstrumentState(3, 3);
  EXPECT_EQ(qzSendPacketToAllInstruments(Header(p), 0), 0);
  auto sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Header(sent[0])->instrument, 0);
  EXPECT_EQ(Header(sent[1])->instrument, 2);
}

TEST(Transfer, AClientSendsAPacketStraightFromTheReceiveRing) {
  TestInstance instance;
  ChildProcess client([] {
    signal(SIGSEGV, SIG_DFL);
    if (qzOpen(0, 0) != 0) return 1;
    ChildProcess::SignalReady();
    const qzPKT_HEADER* p = nullptr;
    while (!p) {
      if (qzWaitForData(0) == qzRESULT_NO_MAIN_PROGRAM) return 2;
      p = qzGetNextRecPacket(0);
    }
    // The packet lies in this program's read-only view: nothing is written into it.
    auto* inRing = const_cast<qzPKT_HEADER*>(p);
    const int toOne = qzSendPacket(inRing, 0);
    return toOne != 0 ? 10 + toOne : qzSendPacketToAllInstruments(inRing, 0);
  });
  ASSERT_TRUE(client.WaitReady());
  instance.SetInstrumentState(2, 3);
  instance.Inject(MakePacket(0x8000, qzTYPE_COMMENT_REPORT, 3, {1, 2, 3}, 500));
  instance.Tick();
  EXPECT_EQ(client.Wait(), 0);
  auto sent = instance.DrainGlobal();
  ASSERT_EQ(sent.size(), 2u);
  for (const Packet& p : sent) {
    EXPECT_EQ(Header(p)->type, qzTYPE_COMMENT_REPORT);
    EXPECT_EQ(Header(p)->time, 500u);
    EXPECT_EQ(Payload(p, 2), 3u);
  }
  EXPECT_EQ(Header(sent[1])->instrument, 1);
}

TEST(Transfer, TheWaitTellsTimeOutFromAMainProgramThatClosedOrDied) {
  {
    TestInstance instance;
    ChildProcess client([] {
      if (qzOpen(0, 0) != 0 || qzWaitForData(0) != qzRESULT_TIMEOUT) return 1;
      ChildProcess::SignalReady();
      usleep(100000);  // busy while the tick comes: it is not lost
      return qzWaitForData(0);
    });
    ASSERT_TRUE(client.WaitReady());
    instance.Tick();
    EXPECT_EQ(client.Wait(), 0);
  }
  platform::testing::TestEnvironment env;
  for (bool killed : {false, true}) {
    ChildProcess creator([killed] {
      if (qzOpen(1, 1) != 0) return 1;
      ChildProcess::SignalReady();
      usleep(300000);
      if (killed) raise(SIGKILL);
      qzClose(1, 1);
      return 0;
    });
    ASSERT_TRUE(creator.WaitReady());
    ASSERT_EQ(qzOpen(0, 1), 0);
    int result;
    while ((result = qzWaitForData(1)) == qzRESULT_TIMEOUT) {
    }
    EXPECT_EQ(result, qzRESULT_NO_MAIN_PROGRAM) << (killed ? "killed" : "closed");
    creator.Wait();
    qzClose(0, 1);
    // No stale name blocks the next creator.
    ASSERT_EQ(qzOpen(1, 1), 0);
    qzClose(1, 1);
  }
}

// A program waits for the main program to take what is queued (the main program held
// still: it never will before the wait's deadline) and is asked to end: the wait gives up
// at once, as the window thread that waits must hear the request.
TEST(Transfer, AWaitForQueuedRequestsGivesUpWhenTheProgramIsAskedToEnd) {
  TestInstance instance;  // nobody moves its queue or its clock
  ChildProcess client([] {
    if (qzOpen(0, 0) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = [](int) { platform::NoteEndRequested(); };  // as the window layer notes it
    sigaction(SIGTERM, &action, nullptr);
    Packet request = MakePacket(0x8000, qzTYPE_SS_DETECT_SET, 2, {11, 12});
    if (qzSendPacket(Header(request), 0) != 0) return 2;
    ChildProcess::SignalReady();
    constexpr unsigned kTenMinutes = 600000;
    return qzWaitForQueuedRequests(kTenMinutes, 0) == qzRESULT_TIMEOUT ? 0 : 3;
  });
  ASSERT_TRUE(client.WaitReady());
  client.Kill(SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (client.Running() && std::chrono::steady_clock::now() < deadline) usleep(10000);
  if (client.Running()) {
    client.Kill(SIGKILL);
    FAIL() << "the wait did not hear the request to end";
  }
  EXPECT_EQ(client.Wait(), 0);
}

// A program waits for the main program to take what is queued, and the main program, on a
// loaded machine, takes the requests one by one and writes the answers' data slowly: each
// step comes well within the wait's limit, all of them together long after it. The wait is
// for a main program that goes forward, and it goes on to the end.
TEST(Transfer, AWaitForQueuedRequestsWaitsForAMainProgramThatTakesThemSlowly) {
  TestInstance instance;
  instance.Inject(MakePacket(0, 5, 2, {}, 1000));
  constexpr int kRequests = 6;
  constexpr unsigned kLimitMs = 2000;
  constexpr auto kStep = std::chrono::milliseconds(kLimitMs / 4);
  ChildProcess client([] {
    if (qzOpen(0, 0) != 0) return 1;
    for (uint32_t n = 0; n < kRequests; ++n) {
      Packet request = MakePacket(0x8000, qzTYPE_SS_DETECT_SET, 2, {11, n});
      if (qzSendPacket(Header(request), 0) != 0) return 2;
    }
    ChildProcess::SignalReady();
    return qzWaitForQueuedRequests(kLimitMs, 0);
  });
  ASSERT_TRUE(client.WaitReady());
  for (int n = 0; n < kRequests; ++n) {
    std::this_thread::sleep_for(kStep);
    ASSERT_NE(qzTakeGlobalPacket(0), nullptr);
  }
  for (uint64_t time = 1300; client.Running() && time <= 1000 + 4 * 300; time += 300) {
    std::this_thread::sleep_for(kStep);
    instance.Inject(MakePacket(0, 5, 2, {}, time));
  }
  EXPECT_EQ(client.Wait(), qzRESULT_OK);
}

// The main program killed and a new one started for the same instance while a program
// was busy: the program learns that its instance is gone (the new main program holds
// the lock, but the old one's marker was never cleared) and sends nothing into the
// rings that nobody reads any more.
TEST(Transfer, AProgramLearnsItsInstanceIsGoneAfterAKillAndAFastRestart) {
  platform::testing::TestEnvironment env;
  auto startCreator = [] {
    return std::make_unique<ChildProcess>([] {
      if (qzOpen(1, 1) != 0) return 1;
      ChildProcess::SignalReady();
      pause();
      return 0;
    });
  };
  auto first = startCreator();
  ASSERT_TRUE(first->WaitReady());
  ChildProcess client([] {
    if (qzOpen(0, 1) != 0) return 1;
    ChildProcess::SignalReady();
    usleep(600000);  // busy while the main program is killed and started again
    for (int wait = 0; wait < 12; ++wait) {
      const int result = qzWaitForData(1);
      if (result == qzRESULT_NO_MAIN_PROGRAM) {
        auto p = MakePacket(0x8000, 0xE5, 1, {7});
        return qzSendPacket(Header(p), 1) == qzRESULT_NO_MAIN_PROGRAM ? 0 : 2;
      }
      if (result != qzRESULT_TIMEOUT) return 3;
    }
    return 4;
  });
  ASSERT_TRUE(client.WaitReady());
  first->Kill(SIGKILL);
  first->Wait();
  auto second = startCreator();
  ASSERT_TRUE(second->WaitReady());
  EXPECT_EQ(client.Wait(), 0) << "2 it still sends, 3 an unexpected result, 4 it waited on and on";
  second->Kill(SIGKILL);
  second->Wait();
}

// The local ring of a real instance with its head overwritten behind the tail: the
// consumer's drop over the ring's far end touches no page that nobody wrote (the whole
// ring would commit 111 MiB of shared memory), and the ring works on.
TEST(Transfer, ADropOverADamagedSpanTouchesNoPageNobodyWrote) {
  TestInstance instance;
  uint8_t* ring = instance.views().xmtLocal;
  auto packet = MakePacket(0x8000, 0xE5, 3, {1});
  qzXmtConsumer consumer{};
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(qzSendLocalPacket(Header(packet), 0), 0);
    ASSERT_NE(qzXmtTake(ring, qzXMT_LOCAL_BYTES, &consumer), nullptr);
  }
  const uint64_t before = instance.environment().CommittedBytes("XmtLocal");
  platform::StoreRelease(platform::WordAt(ring, qzXMT_HEAD), 20);  // behind the tail at 210
  EXPECT_EQ(qzXmtTake(ring, qzXMT_LOCAL_BYTES, &consumer), nullptr);
  consumer.watchedSinceNs -= qzXMT_STUCK_SLOT_NS;  // as if a second went by
  EXPECT_EQ(qzXmtTake(ring, qzXMT_LOCAL_BYTES, &consumer), nullptr);
  EXPECT_EQ(consumer.dropped, 1u);
  unsigned global = 9, local = 0;
  EXPECT_EQ(RunInChild([] {  // any program sees the count
              unsigned g = 9, l = 0;
              return qzOpen(0, 0) == 0 && qzGetDroppedPackets(&g, &l, 0) == 0 && g == 0 && l == 1 ? 0 : 1;
            }),
            0);
  ASSERT_EQ(qzGetDroppedPackets(&global, &local, 0), 0);
  EXPECT_EQ(global, 0u);
  EXPECT_EQ(local, 1u);
  EXPECT_LT(instance.environment().CommittedBytes("XmtLocal"), before + (1u << 20));
  ASSERT_EQ(qzSendLocalPacket(Header(packet), 0), 0);
  EXPECT_NE(qzXmtTake(ring, qzXMT_LOCAL_BYTES, &consumer), nullptr);
}

}  // namespace
