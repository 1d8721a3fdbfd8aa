// The start-up script against the real simulated instrument, tick by tick.
#include "NexoraSim/engine/tests/pump/PumpTesting.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace pumptest;
using nexora::PumpMessage;

uint32_t TickOf(const RecordingHost& host, const std::string& text) {
  for (const StatusText& s : host.statusTexts)
    if (s.text == text) return s.tick;
  return 0;
}

struct StartupCase {
  const char* name;
  bool afterReset;          // replayed by the main window's instrument reset
  uint32_t resetTick;       // "Resetting Hardware" at this tick, 0 = none
  bool runLevel40AtTick200; // the instrument restarts its run at tick 201
};

class StartupScript : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupScript, RunsByTickNumberAgainstTheInstrument) {
  const StartupCase& c = GetParam();
  PumpBench bench;
  if (c.afterReset) {
    bench.Tick(201);
    std::lock_guard<std::mutex> lock(bench.host.mutex);
    bench.host.statusTexts.clear();
    bench.host.posts.clear();
  }
  if (c.afterReset) bench.pump->Window().resetRequested = true;

  bench.Tick(1);
  EXPECT_EQ(TickOf(bench.host, "Connecting Inst 1..."), 1u);
  bench.Tick(1);  // the run-level request went to the instrument in tick 1; its report arrives
  EXPECT_EQ(bench.sim.Image().sysinfo.runlevel, qzRUNLEVEL_RUNNING);
  EXPECT_EQ(qzGetStatusBuffer(0)->instrumentState[0], qzINSTRUMENT_RUNNING);

  bench.Tick(48);  // tick 50: the reset decision
  EXPECT_EQ(TickOf(bench.host, "Resetting Hardware Inst 1..."), c.resetTick);
  bench.Tick(1);
  EXPECT_EQ(bench.sim.Image().sysinfo.runlevel, c.resetTick ? 30u : qzRUNLEVEL_RUNNING);

  bench.Tick(150);  // to tick 201
  EXPECT_EQ(TickOf(bench.host, "Retreiving Config Inst 1..."), 100u);
  EXPECT_EQ(TickOf(bench.host, "Running"), 200u);
  const std::vector<uint32_t> complete = bench.host.PostTicks(nexora::kMsgConfigurationComplete);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_GT(complete[0], 100u);
  EXPECT_LT(complete[0], 110u);  // the whole dump within a few ticks of 768 packets
  EXPECT_EQ(bench.host.Posts(nexora::kMsgConfigurationComplete)[0].wParam, 1u);
  // A run started anew by run level 40 counts its ticks from tick 201 on.
  bench.Tick(1);
  EXPECT_EQ(bench.sim.TickCounter() <= 2, c.runLevel40AtTick200);
  EXPECT_TRUE(bench.host.Posts(nexora::kMsgStartupAfterPowerUp).empty());
  EXPECT_TRUE(bench.host.Posts(nexora::kMsgNoInstrumentRunning).empty());

  // The image learned the instrument's configuration from the dump.
  const qzCFGBUFF& image = bench.Image();
  const qzCFGBUFF& own = bench.sim.Image();
  EXPECT_EQ(std::memcmp(&image.procinfo[0], &own.procinfo[0], sizeof own.procinfo[0]), 0);
  uint32_t channels = 0;
  for (uint32_t k = 0; k < qzMAX_CHANS; ++k) {
    if (!qzIsRecordPresent(own.chaninfo[k])) continue;
    ++channels;
    EXPECT_EQ(std::memcmp(&image.chaninfo[k], &own.chaninfo[k], sizeof own.chaninfo[k]), 0) << "channel " << k + 1;
  }
  EXPECT_EQ(channels, 540u);
  EXPECT_EQ(std::memcmp(&image.ntrodeinfo, &own.ntrodeinfo, sizeof own.ntrodeinfo), 0);
}

INSTANTIATE_TEST_SUITE_P(Pump, StartupScript,
                         ::testing::Values(StartupCase{"FreshStart", false, 0, false},
                                           StartupCase{"AfterInstrumentReset", true, 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The channel records are cleared by the pump itself, at the tick that starts the
// replay, and come again with the configuration.
TEST(PumpStartup, AResetClearsTheChannelRecordsOnThePumpsTickAndTheyComeAgain) {
  PumpBench bench;
  bench.Tick(201);
  const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
  ASSERT_TRUE(qzIsRecordPresent(cfg->chaninfo[0]));
  bench.pump->Window().resetRequested = true;
  bench.Tick(1);
  EXPECT_FALSE(qzIsRecordPresent(cfg->chaninfo[0]));
  bench.Tick(200);
  EXPECT_TRUE(qzIsRecordPresent(cfg->chaninfo[0]));
}

// A reset starts clean: what programs queued for the instruments before it is dropped
// (and counted), not applied after the start-up's own requests; what comes after it is
// served.
TEST(PumpStartup, AResetDropsTheRequestsQueuedBeforeIt) {
  PumpBench bench;
  bench.BringUp();
  auto echoes = [&] {
    std::vector<uint32_t> values;
    for (const instlib::testing::Packet& p : bench.Published())
      if (instlib::testing::Header(p)->type == 0x6B) values.push_back(p[4]);
    return values;
  };
  echoes();
  for (uint32_t value : {41u, 42u, 43u, 44u, 45u})
    bench.SendGlobal(instlib::testing::MakePacket(qzCHID_CONFIG, 0xEB, 1, {value}));
  bench.pump->Window().resetRequested = true;
  bench.Tick(3);
  bench.SendGlobal(instlib::testing::MakePacket(qzCHID_CONFIG, 0xEB, 1, {46}));
  bench.Tick(3);
  EXPECT_EQ(echoes(), std::vector<uint32_t>{46});
  unsigned dropped = 0;
  ASSERT_EQ(qzGetDroppedPackets(&dropped, nullptr, 0), 0);
  EXPECT_EQ(dropped, 5u);
}

TEST(PumpStartup, AnInstrumentThatNeverAnswersIsGivenUpAtItsDeadline) {
  PumpBench bench;
  bench.pump->Window().instrumentsExpected = 2;
  // Nothing the instrument sends ever arrives.
  std::vector<uint8_t> lost(OutputRing::kMaxPacket);
  for (uint32_t tick = 1; tick <= 99; ++tick) {
    bench.Tick(1);
    while (bench.sim.PopOutput(lost.data())) {
    }
    bench.Silence();  // whatever run level was asked for
  }
  EXPECT_EQ(bench.Status().instrumentState[0], qzINSTRUMENT_UNANSWERED);
  bench.Tick(1);  // tick 100
  EXPECT_EQ(bench.Status().instrumentState[0], qzINSTRUMENT_SILENT);
  EXPECT_EQ(bench.pump->Window().instrumentsExpected.load(), 1u);
  EXPECT_EQ(TickOf(bench.host, "Retreiving Config Inst 1..."), 0u);
  // From now on it gets no generator call and no start-up step.
  const uint64_t simTicks = bench.sim.TickCounter();
  bench.Tick(150);
  EXPECT_EQ(bench.sim.TickCounter(), simTicks);
  EXPECT_EQ(TickOf(bench.host, "Running"), 0u);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgNoInstrumentRunning).size(), 1u);
}

TEST(PumpSupervision, HeartbeatsWatchdogAndTheNoInstrumentNotice) {
  PumpBench bench;
  bench.BringUp();  // tick 203
  // Every 50th heartbeat (one per running tick from tick 2 on) asks to stay awake.
  const size_t keepAwake = bench.host.Posts(nexora::kMsgKeepAwake).size();
  EXPECT_EQ(keepAwake, 4u);
  EXPECT_TRUE(bench.host.Posts(nexora::kMsgNetworkSilent).empty());
  // Silent from tick 201 on: the check at tick 256 still saw packets, the one at 512 none.
  // Other programs' packets looped back meanwhile do not count for the instrument.
  for (uint32_t tick = 204; tick <= 512; ++tick) {
    if (tick % 50 == 0) bench.SendLocal(instlib::testing::MakePacket(qzCHID_CONFIG, 0x6A, 1));
    bench.Tick();
  }
  EXPECT_EQ(bench.host.PostTicks(nexora::kMsgNetworkSilent), std::vector<uint32_t>{512});
  EXPECT_EQ(bench.host.rates.size(), 51u);
  EXPECT_EQ(bench.host.rates.back().tick, 510u);
  // A playback instrument pauses on purpose: it is never reported silent.
  bench.pump->SetKindFlags(qzINSTTYPE_PLAYER);
  bench.Tick(256);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgNetworkSilent).size(), 1u);

  bench.pump->SetKindFlags(0);
  // With no instrument answering or running: one notice until the window has handled it.
  bench.instance.SetInstrumentState(1, qzINSTRUMENT_ABSENT);
  bench.Tick(3);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgNoInstrumentRunning).size(), 1u);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgNoInstrumentRunning)[0].wParam, 4u);
  bench.pump->Window().noInstrumentPending = false;
  bench.Tick(1);
  EXPECT_EQ(bench.host.Posts(nexora::kMsgNoInstrumentRunning).size(), 2u);
}

}  // namespace
