// Which handler takes which packet, the drain over a real test instance's receive ring,
// the packet states' switch, and the sizing list's font steps.

#include "ListenerView/core/FontSize.h"
#include "ListenerView/core/ListenerPackets.h"
#include "ListenerView/core/PacketState.h"
#include "instlib/qzRecRing.h"
#include "instlib/qzRings.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Atomics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listener {
namespace {

using instlib::testing::MakePacket;
using instlib::testing::TestInstance;

TEST(RoutePacket, TheDispatchTable) {
  struct Case {
    uint16_t chid, type;
    PacketHandler handler;
  };
  const uint32_t total = 100;
  // With 100 channels, ids 1 to 100 go to Spike whatever their type, while 0 and 0x8000 are told
  // apart by type. Type 0x12 therefore means Group on id 0 but SysInfo on 0x8000.
  const Case cases[] = {
      {0, 0x12, PacketHandler::Group},           {0x8000, 0x00, PacketHandler::Heartbeat},
      {0x8000, 0x40, PacketHandler::ChanInfo},   {0x8000, 0x4F, PacketHandler::ChanInfo},
      {0x8000, 0x30, PacketHandler::GroupInfo},  {0x8000, 0xE2, PacketHandler::ChanSelection},
      {0x8000, 0x62, PacketHandler::ChanSelection}, {0x8000, 0x10, PacketHandler::SysInfo},
      {0x8000, 0x11, PacketHandler::SysInfo},    {0x8000, 0x12, PacketHandler::SysInfo},
      {0x8000, 0x13, PacketHandler::None},       {0x8000, 0x50, PacketHandler::None},
      {0x8001, 0x00, PacketHandler::None},       {0xFFFF, 0x00, PacketHandler::None},
      {1, 0x01, PacketHandler::Spike},           {99, 0x00, PacketHandler::Spike},
      // The last channel is a channel like the others.
      {100, 0x03, PacketHandler::Spike},         {101, 0x01, PacketHandler::None},
      {0x7FFF, 0x01, PacketHandler::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoutePacket(c.chid, c.type, total), c.handler) << std::hex << c.chid << " " << c.type;
  // With no channels, even channel 1 lies beyond the last one.
  EXPECT_EQ(RoutePacket(1, 1, 0), PacketHandler::None);
}

// Records which handler saw which packet (its first payload word).
struct Recorder : IListenerPackets {
  void ProcessPktGroup(const qzPKT_HEADER* p) override { Note("group", p); }
  void ProcessPktHeartbeat(const qzPKT_HEADER* p) override { Note("heartbeat", p); }
  void ProcessPktChanInfo(const qzPKT_HEADER* p) override { Note("chaninfo", p); }
  void ProcessPktGroupInfo(const qzPKT_HEADER* p) override { Note("groupinfo", p); }
  void ProcessPktChanSelection(const qzPKT_HEADER* p) override { Note("selection", p); }
  void ProcessPktSpike(const qzPKT_HEADER* p) override { Note("spike", p); }
  void ProcessPktSysInfo(const qzPKT_HEADER* p) override { Note("sysinfo", p); }
  void Note(const char* what, const qzPKT_HEADER* p) {
    seen.push_back(what);
    // The payload starts right behind the header; a packet without one is noted as 0 instead of
    // reading past it.
    numbers.push_back(p->dlen > 0 ? reinterpret_cast<const uint32_t*>(p + 1)[0] : 0);
  }
  std::vector<std::string> seen;
  std::vector<uint32_t> numbers;
};

class ListenerDrainTest : public ::testing::Test {
 protected:
  // Makes a new drain for each call but keeps the one reader, so a call goes on where the last one
  // stopped. The lambda supplies the channel total, 10, and the result counts packets read,
  // handled or not.
  unsigned Drain() {
    ListenerDrain drain(recorder, [] { return 10u; });
    return reader.Drain(drain).read;
  }
  // Injects heartbeats whose payload words run from first to first + count - 1, so the recorded
  // numbers show which packets arrived and in what order.
  void InjectNumbered(uint32_t first, uint32_t count) {
    for (uint32_t n = first; n < first + count; ++n) instance.Inject(MakePacket(0x8000, 0, 1, {n}));
  }
  TestInstance instance;
  Recorder recorder;
  instlib::client::ReceiveRingReader reader{ListenerDrainRules()};
};

TEST_F(ListenerDrainTest, EachPacketReachesItsHandlerAndEveryOneIsCounted) {
  instance.Inject(MakePacket(0, 5, 1, {1}));
  instance.Inject(MakePacket(0x8000, 0x40, 1, {2}));
  instance.Inject(MakePacket(0x8000, 0x13, 1, {3}));  // no handler, still read
  instance.Inject(MakePacket(10, 1, 1, {4}));
  instance.Inject(MakePacket(11, 1, 1, {5}));  // beyond the 10 channels
  instance.Inject(MakePacket(0x8000, 0x62, 1, {6}));
  // Six are read but four handled: numbers 3 and 5 have no handler and are missing from both lists
  // below.
  EXPECT_EQ(Drain(), 6u);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"group", "chaninfo", "spike", "selection"}));
  EXPECT_EQ(recorder.numbers, (std::vector<uint32_t>{1, 2, 4, 6}));
}

TEST_F(ListenerDrainTest, ABurstOf12000IsHandledAtMost5000AtATime) {
  InjectNumbered(0, 12000);
  EXPECT_EQ(Drain(), 5000u);
  // Numbering starts at 0, so the 5000th packet carries 4999. The rest follows as 5000 and 2000.
  EXPECT_EQ(recorder.numbers.back(), 4999u);
  EXPECT_EQ(Drain(), 5000u);
  EXPECT_EQ(Drain(), 2000u);
  EXPECT_EQ(recorder.numbers.back(), 11999u);
  EXPECT_EQ(Drain(), 0u);
}

TEST_F(ListenerDrainTest, AfterAnOverrunNothingIsHandledAndTheNextDrainReadsFromTheWriter) {
  InjectNumbered(0, 3);
  uint32_t* wrap = platform::WordAt(instance.views().rec, qzREC_WRAP);
  // Moves only the wrap count, leaving the reader's own place behind, which makes the reader see
  // itself as overrun.
  platform::StoreRelease(wrap, platform::LoadAcquire(wrap) + 2);  // the writer came round twice
  InjectNumbered(100, 2);
  // Packets 100 and 101 are given up along with 0 to 2: the overrun drain handles nothing and only
  // moves the reader to the writer's place. That is why 200 is the first number recorded.
  EXPECT_EQ(Drain(), 0u);
  EXPECT_TRUE(recorder.seen.empty());
  InjectNumbered(200, 2);
  EXPECT_EQ(Drain(), 2u);
  EXPECT_EQ(recorder.numbers, (std::vector<uint32_t>{200, 201}));
}

// A view with three states that log their Enter calls.
struct View;
// Enter is only declared here because View is still an incomplete type; its body stands below
// View, where the log can be reached.
struct LoggingState : PacketState<View> {
  explicit LoggingState(const char* name) : name(name) {}
  void Enter(int argument) override;
  const char* name;
};
struct Paused : LoggingState {
  Paused() : LoggingState("paused") {}
};
struct Waiting : LoggingState {
  Waiting() : LoggingState("waiting") {}
};
struct Running : LoggingState {
  Running() : LoggingState("running") {}
};
struct View {
  // Must stay declared before states: constructing the states already enters the paused one, which
  // writes to this log. Members are constructed in declaration order.
  std::vector<std::string> log;
  PacketStates<View, Paused, Waiting, Running> states{this};
};
void LoggingState::Enter(int argument) { m_pView->log.push_back(std::string(name) + " " + std::to_string(argument)); }

TEST(PacketStates, EverySwitchEntersTheNewStateEvenWhenItIsCurrent) {
  View view;
  EXPECT_EQ(view.log, std::vector<std::string>{"paused 0"});
  EXPECT_EQ(view.states.GetState(), kStatePaused);
  view.states.SetState(1);
  // The repeated switch is logged a second time, so Enter runs even though the state does not
  // change.
  view.states.SetState(1);
  EXPECT_EQ(view.states.GetState(), kStateWaiting);
  view.states.SetState(2);
  EXPECT_EQ(view.states.GetState(), kStateRunning);
  // Index 7 names none of the three states and falls back to paused.
  view.states.SetState(7);
  EXPECT_EQ(view.states.GetState(), kStatePaused);
  // The argument shows what each state is entered with: 1 for running, 0 for paused and waiting.
  EXPECT_EQ(view.log, (std::vector<std::string>{"paused 0", "waiting 0", "waiting 0", "running 1", "paused 0"}));
}

TEST(FontSize, StepsOfThreePointsNeverBelowTwo) {
  int size = kListFontInitial;
  std::vector<int> down;
  for (int i = 0; i < 4; ++i) down.push_back(size = DecreasedFontSize(size));
  // Sizes are tenths of a point and a step is 30: 85 gives 55, then 25, and the next step would
  // give -5 but is held at 20.
  EXPECT_EQ(down, (std::vector<int>{55, 25, 20, 20}));
  EXPECT_EQ(IncreasedFontSize(20), 50);
  // Growing is not capped at 10000.
  EXPECT_EQ(IncreasedFontSize(9985), 10015);
}

}  // namespace
}  // namespace listener
