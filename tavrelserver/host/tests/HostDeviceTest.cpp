// The device layer with a hand-moved counter: option parsing, the source kinds, one pass
// after another of DeviceOnIdle, output-to-input routing and the upsampling lock.

#include "tavrelserver/host/tests/HostTestSupport.h"

#include "tavrelserver/host/deviceLayer.h"
#include "tavrelserver/host/links/ftdiSimulator.h"
#include "tavrelserver/host/playback/playbackState.h"
#include "tavrelserver/tests/RecordingWriter.h"
#include "tavrelserver/host/upsampling.h"

#include <cstring>
#include <vector>

namespace {

using hosttest::Host;
using hosttest::Printed;

// Steps the device layer by hand: Advance moves the counter, DeviceOnIdle makes one pass, and its
// return value tells whether that pass took a sample event, so rates, waits and lock points can be
// checked as counts. StartSource brings a source up through DeviceInit, DeviceRestart and
// DeviceStart, with the run level set around them as the processor would have it. The tests share
// global state with the layer (g_params, g_playback, the shared memory block, the sleep time and
// the routes), so a test sets what it depends on before it starts. Option parsing and routing are
// checked without a running source.
class Device : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    ASSERT_EQ(InitAudioOut("none"), 0);
    // The sleep time is a global that one test raises to 3, and it changes how fast passes count
    // towards the upsampling lock, so each test starts from 0.
    SetSleepTime(0);
    recording = tavreltest::WriteSignalRecording(env.folder(), 4, 1);
  }
  // The recording is closed and the playback paused again before the host goes down, since
  // g_playback outlives the test.
  void TearDown() override {
    FileShutdown();
    g_playback.paused = true;
    Host::TearDown();
  }
  // Opens the source of `kind` and starts it as the soft reset does.
  void StartSource(uint16_t kind, float speed) {
    g_params.deviceType = kind;
    g_params.speed = speed;
    // DeviceInit answers 1 for success and 0 for failure. The player alone is given a file here;
    // the other kinds get a null path.
    Printed([&] { ASSERT_EQ(DeviceInit(kind == NSP_DEVICE_PLAYER ? recording.c_str() : nullptr), 1); });
    // The restart runs at the soft reset level and the running level is set after DeviceStart,
    // because no processor loop is here to move the level on.
    nspmem->sysinfo.runlevel = qzRUNLEVEL_SOFTRESET;
    DeviceRestart(false);
    if (kind == NSP_DEVICE_PLAYER) {  // as a controller's resume does
      g_playback.paused = false;
      DeviceSetRunning(true);
    }
    DeviceStart();
    nspmem->sysinfo.runlevel = qzRUNLEVEL_RUNNING;
  }

  std::string recording;
};

TEST_F(Device, KindsAreTakenInAnyCaseAndTheLinkKindsForgetTheFile) {
  struct Case {
    const char* text;
    int result;
    uint16_t kind;
    bool keepsFile;
    const char* printed;
  };
  const Case cases[] = {
      {"Tavrel", 0, NSP_DEVICE_PLAYER, true, ""},
      {"halvix", 0, NSP_DEVICE_HALVIX, false, "Running in Halvix Direct mode.\n"},
      {"EMULATOR", 0, NSP_DEVICE_EMULATOR, true, ""},
      {"Skyvo", 0, NSP_DEVICE_SKYVO, false, "Running in Skyvo mode.\n"},
      {"lsl", 0, NSP_DEVICE_LSL, false, "Running in LSL mode.\n"},
      {"Tavrel2", 1, NSP_DEVICE_PLAYER, true, "Device type Tavrel2 not supported!\n"},
      {"", 1, NSP_DEVICE_PLAYER, true, "Device type  not supported!\n"},
  };
  for (const Case& c : cases) {
    // Both values are set afresh for each case, so a refused text such as "Tavrel2" must leave the
    // player kind and the file as they were, while a link kind must clear the file.
    g_params.deviceType = NSP_DEVICE_PLAYER;
    g_params.fileName = "set.ns5";
    int result = -1;
    EXPECT_EQ(Printed([&] { result = SetDevicePlay(c.text); }), c.printed) << c.text;
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(g_params.deviceType, c.kind) << c.text;
    EXPECT_EQ(g_params.fileName != nullptr, c.keepsFile) << c.text;
  }
  // The parameters are global, so the literal's name is taken out before another test can open it.
  g_params.fileName = nullptr;
}

TEST_F(Device, RoutesNameAnInputAndAnOutputOrAreRefusedWhole) {
  struct Case {
    const char* text;
    int output;  // the entry it sets (0-based), -1 for a refusal
    uint16_t input;
  };
  // Inputs run from 1 to 16 and are stored 1-based. Entries 0 to 3 are aout1 to aout4, and 4 and 5
  // are audout1 and audout2, so "AIN16=AUDOUT2" puts 16 into entry 5.
  const Case cases[] = {
      {"ain3=aout2", 1, 3},   {"AIN16=AUDOUT2", 5, 16}, {" ain1 = aout4", 3, 1}, {"ain02=audout1", 4, 2},
      {"ain17=aout1", -1, 0}, {"ain3=aout5", -1, 0},    {"ain3", -1, 0},         {"ain3=aout1=x", -1, 0},
      {"ain0=aout1", -1, 0},  {"ain3x=aout1", -1, 0},   {"aout1=ain3", -1, 0},   {"ain3=audout3", -1, 0},
      {"ain=aout1", -1, 0},   {"", -1, 0},              {"ain99999999999=aout1", -1, 0},
  };
  for (const Case& c : cases) {
    // Routes stay set from one case to the next, so the table is copied first: a good text may
    // change its own entry alone, a refused one nothing.
    std::vector<uint16_t> before;
    for (int k = 0; k < DEVICE_ROUTES; ++k) before.push_back(DeviceRouteOf(k));
    // DeviceRoute takes a writable buffer, so it gets a copy of the literal, with the terminating
    // zero included by the + 1.
    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    int result = -1;
    const std::string printed = Printed([&] { result = DeviceRoute(text.data()); });
    EXPECT_EQ(result, c.output < 0 ? 1 : 0) << c.text;
    EXPECT_EQ(printed, c.output < 0 ? "Invalid route option format\n" : "") << c.text;
    for (int k = 0; k < DEVICE_ROUTES; ++k)
      EXPECT_EQ(DeviceRouteOf(k), k == c.output ? c.input : before[k]) << c.text << " entry " << k;
  }
  EXPECT_EQ(Printed([] { EXPECT_EQ(DeviceRoute(nullptr), 1); }), "");

  // Sleep values.
  for (uint32_t ms : {0u, 1u, 3u}) EXPECT_EQ(SetSleepTime(ms), 0);
  for (uint32_t ms : {4u, 0xFFFFFFFFu})
    EXPECT_EQ(Printed([&] { EXPECT_EQ(SetSleepTime(ms), -1); }),
              "Sleep interval can only be a positive integer below 3ms\n");
}

TEST_F(Device, PlaybackWritesOneRecordPerSampleEventAtTheSpeedWhileTheRealTimeClocksKeepTheirRates) {
  StartSource(NSP_DEVICE_PLAYER, 2.0f);
  EXPECT_TRUE(DeviceIsRunning());
  // 100 ms of the counter in 5 us steps, one pass per step.
  int sampleEvents = 0;
  // 20,000 steps of 5 us make 100 ms. At speed 2 the 30 kHz samples give 6,000 events, while the
  // real-time clock keeps to 3,000 and the 8 kHz audio clock to 800. A step is shorter than the
  // 16.7 us between samples, so one pass per step keeps up.
  for (int step = 0; step < 20000; ++step) {
    Advance(5000);
    sampleEvents += DeviceOnIdle();
  }
  EXPECT_NEAR(sampleEvents, 6000, 1);
  EXPECT_EQ(nspmem->ring.write, uint32_t(sampleEvents));  // a record for every event
  EXPECT_NEAR(double(g_params.realTimeTicks), 3000, 1);
  EXPECT_NEAR(double(deviceTimerAudio.eventsDone), 800, 1);
  EXPECT_EQ(g_nRingOverruns, 0u);
}

TEST_F(Device, APausedPlaybackInStandbyWritesNothingAndLeavesTheWaitingToTheLoop) {
  StartSource(NSP_DEVICE_PLAYER, 1.0f);
  DeviceSetRunning(false);  // no controller has resumed it
  nspmem->sysinfo.runlevel = 30;
  const uint64_t before = hosttest::g_now;
  for (int pass = 0; pass < 20; ++pass) EXPECT_EQ(DeviceOnIdle(), 0);
  EXPECT_EQ(hosttest::g_now, before);           // a pass never sleeps: the loop waits on its socket
  EXPECT_EQ(DeviceNsUntilDue(10), UINT64_MAX);  // nothing is due while it does not run
  EXPECT_EQ(nspmem->ring.write, 0u);
  EXPECT_EQ(g_params.realTimeTicks, 0u);
}

TEST_F(Device, TheLoopLearnsHowLongItMaySleepUntilABatchOfSamplesIsDue) {
  StartSource(NSP_DEVICE_PLAYER, 1.0f);
  DeviceSetRunning(true);
  nspmem->sysinfo.runlevel = 50;
  // Ten samples at 30 kHz take 333,333 ns; the tolerance of 2 ns covers rounding to whole
  // nanoseconds.
  EXPECT_NEAR(double(DeviceNsUntilDue(10)), 1e9 * 10 / 30000, 2.0);
  Advance(200000);  // six samples due
  EXPECT_NEAR(double(DeviceNsUntilDue(10)), 1e9 * 10 / 30000 - 200000, 2.0);
  EXPECT_EQ(DeviceNsUntilDue(6), 0u);
  // A pass takes one sample event even when several are due, so the backlog of six needs six
  // passes and the seventh finds nothing.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(DeviceOnIdle(), 1);
  EXPECT_EQ(DeviceOnIdle(), 0);
  // The wait counts from the events already taken: the seventh sample is due at 233,333 ns and the
  // counter stands at 200,000, which leaves 33,333.
  EXPECT_NEAR(double(DeviceNsUntilDue(1)), 1e9 * 7 / 30000 - 200000, 2.0);
  StartSource(NSP_DEVICE_PLAYER, 0.0f);  // as fast as it can: never a wait
  DeviceSetRunning(true);
  EXPECT_EQ(DeviceNsUntilDue(10), 0u);
}

TEST_F(Device, RoutedOutputsOfAnEarlierRecordBecomeInputsOfTheNextOneProcessed) {
  char first[] = "ain3=aout1";
  char second[] = "ain3=aout2";  // a later output naming the same input wins
  char audio[] = "ain16=audout2";
  ASSERT_EQ(DeviceRoute(first) + DeviceRoute(second) + DeviceRoute(audio), 0);
  const uint32_t spikeLength = nspmem->sysinfo.spikelen;
  const uint32_t next = 40;  // the record processed next; the earlier one wraps around the ring
  // The unsigned subtraction may go below zero, and the mask brings it back into the ring. With a
  // spike length of 48 the distance is 112, and 40 - 112 lands 72 records before the ring's end.
  const uint32_t earlier = (next - (2 * spikeLength + 16)) & NSP_RING_MASK;
  nspmem->ring.filter = next;
  for (uint16_t& word : nspmem->records[next].ainp) word = 0x8000;  // inputs and outputs at zero
  for (uint16_t& word : nspmem->records[earlier].aout) word = 0x8000;
  for (uint16_t& word : nspmem->records[earlier].audout) word = 0x8000;
  // Three different values show which output reached an input: 0x1111 in ainp[2] would mean that
  // the earlier route had won.
  nspmem->records[earlier].aout[0] = 0x1111;
  nspmem->records[earlier].aout[1] = 0x2222;
  nspmem->records[earlier].audout[1] = 0x3333;
  nspmem->records[next].ainp[0] = nspmem->records[next].ainp[2] = nspmem->records[next].ainp[15] = 0x8000;

  // Nothing waits: the record at the processing index is the one the source fills next.
  NspStoreWriteIndex(next);
  DeviceSampleOverride();
  EXPECT_EQ(nspmem->records[next].ainp[2], 0x8000);
  EXPECT_EQ(nspmem->records[next].ainp[15], 0x8000);

  // With the write index three past the processing index, the record at `next` is already filled,
  // so the override may change its inputs.
  NspStoreWriteIndex(next + 3);
  DeviceSampleOverride();
  EXPECT_EQ(nspmem->records[next].ainp[2], 0x2222);
  EXPECT_EQ(nspmem->records[next].ainp[15], 0x3333);
  EXPECT_EQ(nspmem->records[next].ainp[0], 0x8000);  // no route
}

TEST_F(Device, TheUpsamplingFiltersLockOnceAtTheThreeHundredThousandthRealTimeEvent) {
  StartSource(NSP_DEVICE_PLAYER, 0.0f);
  InitializeUpsampling();
  // A step of 30 us is shorter than the 33.3 us real-time period, so a pass adds at most one tick
  // and the loop stops at exactly 299,999, one event before the lock.
  while (g_params.realTimeTicks < 299999) {
    Advance(30000);
    DeviceOnIdle();
  }
  EXPECT_FALSE(UpsamplingLocked(0));
  while (g_params.realTimeTicks < 300000) {
    Advance(30000);
    DeviceOnIdle();
  }
  EXPECT_TRUE(UpsamplingLocked(0));
  EXPECT_TRUE(UpsamplingLocked(271));
  // Once: a new set opened later stays open for controllers until the next DeviceInit.
  InitializeUpsampling();
  // At 34 us a pass, each one brings a real-time event, so 40,000 more go by after the lock point
  // without closing the new set.
  for (int pass = 0; pass < 40000; ++pass) {
    Advance(34000);
    DeviceOnIdle();
  }
  EXPECT_FALSE(UpsamplingLocked(0));
}

TEST_F(Device, SleepingPassesCountThirtyPerMillisecondTowardsTheLockAndStandbyAloneNothing) {
  SetSleepTime(3);
  StartSource(NSP_DEVICE_PLAYER, 1.0f);
  InitializeUpsampling();
  // Each pass counts 3 ms x 30 = 90: 3,333 passes give 299,970 and the next one 300,060. The bound
  // of 4,000 ends the loop if the lock never comes.
  while (!UpsamplingLocked(0) && g_params.realTimeTicks < 4000) {
    Advance(40000);
    DeviceOnIdle();
  }
  EXPECT_EQ(g_params.realTimeTicks, 3334u);  // 3,334 x 90 is the first count past 300,000

  // A playing source in standby, the loop waiting a millisecond between passes: without
  // --sleep that counts 0.
  SetSleepTime(0);
  StartSource(NSP_DEVICE_PLAYER, 1.0f);
  InitializeUpsampling();
  DeviceSetRunning(true);
  nspmem->sysinfo.runlevel = 30;
  for (int pass = 0; pass < 350000; ++pass) {
    Advance(hosttest::kNsPerMs);
    DeviceOnIdle();
  }
  // A millisecond spans thirty periods, yet each pass adds one tick, and StartSource has kept the
  // earlier 3,334. The ticks are well past 300,000 with the filters still open, so the lock does
  // not go by the ticks alone.
  EXPECT_EQ(g_params.realTimeTicks, 3334u + 350000u);
  EXPECT_FALSE(UpsamplingLocked(0));
}

TEST_F(Device, KindsWithoutASourceHereSayWhyAndEndTheLoopAtTheirFirstSampleEvent) {
  for (const uint16_t kind : {NSP_DEVICE_EMULATOR, NSP_DEVICE_LSL}) {
    StartSource(kind, 1.0f);
    EXPECT_TRUE(DeviceIsRunning());
    EXPECT_EQ(Printed([] { EXPECT_EQ(DeviceOnIdle(), 0); }), "");  // no event yet
    EXPECT_EQ(nspmem->sysinfo.runlevel, uint32_t(qzRUNLEVEL_RUNNING));
    // 40 us is just past the first sample's 33.3 us, so this pass meets the first event.
    Advance(40000);
    const std::string printed = Printed([] { EXPECT_EQ(DeviceOnIdle(), 1); });
    EXPECT_NE(printed.find(kind == NSP_DEVICE_EMULATOR ? "The Emulator device is not available here"
                                                       : "The LSL device is not available here"),
              std::string::npos)
        << printed;
    EXPECT_EQ(nspmem->sysinfo.runlevel, 80u);
  }
}

TEST_F(Device, ALinkThatCannotConnectFailsTheOpeningWithItsText) {
  ftd::FtdiSimReset();  // no device attached
  ftd::FtdiUseBackend(ftd::FtdiSimulatorBackend());
  struct Case {
    uint16_t kind;
    const char* printed;
  };
  for (const Case c : {Case{NSP_DEVICE_HALVIX, "FTDI Halvix Direct device not found\n"},
                       Case{NSP_DEVICE_SKYVO, "Skyvo device not found\n"}}) {
    // DeviceInit is called directly because StartSource asserts that the opening succeeds.
    g_params.deviceType = c.kind;
    int result = -1;
    ::testing::internal::CaptureStderr();
    const std::string printed = Printed([&] { result = DeviceInit(nullptr); });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    EXPECT_NE(errors.find(c.kind == NSP_DEVICE_HALVIX ? "Halvix: " : "Skyvo: "), std::string::npos) << errors;
  }
  // The backend is global too, so the simulator is taken out again for the tests that follow.
  ftd::FtdiUseBackend(nullptr);
}

TEST_F(Device, ARestartOfAnotherKindSetsTheClockBackAndAShutdownStopsTheSource) {
  StartSource(NSP_DEVICE_EMULATOR, 1.0f);
  nspmem->clock = 12345;
  DeviceRestart(true);
  EXPECT_EQ(nspmem->clock, 0u);
  DeviceShutdown();
  EXPECT_FALSE(DeviceIsRunning());
  // A millisecond would make thirty samples due at speed 1, so a 0 from the pass shows that the
  // source has really stopped.
  Advance(1000000);
  EXPECT_EQ(DeviceOnIdle(), 0);
}

}  // namespace
