// The emulator's side against the scripted stand-in container: the policy, the set-up of
// all eight rings, each feed at its divisor, each output, the remote requests, the
// relaunch, every violation disabling exactly once, and no container left at the end.

#include "tavrelserver/capsulet/tests/PluginTestSupport.h"

namespace {

using plugintest::ProcessGone;

// Runs the emulator's side against fake_capsulet. The scenario goes to the child through the
// environment, and what the child received comes back through a log file that the tests search.
// The rings are worked from this process, which takes the plug-in's part through the emulator's
// own mappings.
class FakeContainer : public plugintest::PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    fakeLog_ = env.folder() + "/fake.log";
    setenv("FAKE_CAPSULET_LOG", fakeLog_.c_str(), 1);
    PluginUseContainerImage(VELTRANE_TEST_DIR "/fake_capsulet");
  }
  // The variables belong to the whole test process; left set, they would carry a scenario over
  // into a later test.
  void TearDown() override {
    PluginHost::TearDown();
    unsetenv("FAKE_CAPSULET_LOG");
    unsetenv("FAKE_CAPSULET_SCENARIO");
  }
  void Start(const char* scenario, const char* policy = "nspext_fake") {
    // Set before the launch, because the child reads its scenario once, at its start, from the
    // environment it inherits.
    setenv("FAKE_CAPSULET_SCENARIO", scenario, 1);
    ASSERT_EQ(SetPluginPolicy(policy), 0);
    ASSERT_EQ(InitPluginContainer(), 0);
    ASSERT_TRUE(PluginHostEnabled());
  }
  // Starts the full scenario and waits until its rings are ready.
  void StartFull() {
    Start("full");
    // The fake notes each control text as "text <code> <text>", so this waits until a text with
    // code 5 has been read at the far end of the downlink.
    ASSERT_TRUE(CheckUntil([&] { return FakeSaw("text 5 "); }));
  }
  // Read afresh at each call, since the fake goes on appending and flushes after every line. A
  // file that does not exist yet gives an empty string, so callers can simply poll.
  std::string FakeLog() {
    std::ifstream in(fakeLog_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Matches anywhere in the log, not whole lines; this is why callers end a code with a space, as
  // in "text 5 ", which "text 50" would not match.
  bool FakeSaw(const std::string& line) { return FakeLog().find(line) != std::string::npos; }
  int FakeCount(const std::string& line) {
    const std::string log = FakeLog();
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
  // A missing ring is recorded as a failure but does not stop the test, so a caller that goes on
  // to use the pointer gets null.
  uint8_t* Ring(int id, uint32_t* size) {
    uint8_t* ring = PluginRing(id, size);
    EXPECT_NE(ring, nullptr) << PluginRingSuffix(id);
    return ring;
  }
  // Everything waiting in a ring to the plug-in, read as the plug-in would.
  template <typename Element>
  std::vector<Element> Drain(int id) {
    // Taking the elements out moves the ring on, so a second call finds only what was queued
    // since. Without a ring the result is empty, with the failure already recorded by Ring().
    uint32_t size = 0;
    uint8_t* ring = Ring(id, &size);
    std::vector<Element> found;
    Element element;
    while (ring && GetElementFromBuffer(&element, sizeof element, ring, size) == 0) found.push_back(element);
    return found;
  }
  std::string fakeLog_;
};

TEST(PluginPolicy, ValuesOfPluginsOption) {
  const struct {
    const char* value;
    int result;
    int policy;
    const char* printed;
  } cases[] = {
      {"NOPLUGINS", 0, 2, ""},
      {"nocontainer", 0, 0, ""},
      {"nspext_echo", 0, 1, ""},
      {"nspext_", -1, -1, "Invalid plugin name (name should be in the form of nspext_<name>\n"},
      {"plugin", -1, -1, "Invalid plugin name (name should be in the form of nspext_<name>\n"},
      {"nspext_../../x", -1, -1, "Invalid plugin name (only letters, digits and _ may follow nspext_)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A value no policy has, so that a refused option can be seen to leave the policy untouched.
    g_nPluginPolicy = -1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(SetPluginPolicy(c.value), c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(g_nPluginPolicy, c.policy);
  }
  // 7 characters of prefix and 94 letters make 101, one over the limit; the first 100 of them are
  // accepted below.
  const std::string longName = "nspext_" + std::string(94, 'a');  // 101 characters
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SetPluginPolicy(longName.c_str()), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Invalid plugin name (maximum 100 characters)\n");
  EXPECT_EQ(SetPluginPolicy(longName.substr(0, 100).c_str()), 0);
  // Policy 0: the start-up succeeds but leaves plug-ins off, so a return of 0 alone does not mean
  // that a container runs.
  SetPluginPolicy("nocontainer");
  EXPECT_EQ(InitPluginContainer(), 0);
  EXPECT_FALSE(PluginHostEnabled());
  // The policy is global and outlives this test, so it is not left at nocontainer.
  SetPluginPolicy("nspext_default");
}

TEST_F(FakeContainer, SetsUpAllEightRingsWithTheirControlWords) {
  StartFull();
  // The words of the four feed rings are the settings the fake sent: divisors 3, 2 and 1, and 1
  // for spikes.
  const uint32_t expected[PLUGIN_RING_COUNT][2] = {
      // element count 16 in every ring; the control word after set-up
      {PLUGIN_RING_COMMENT, 0}, {PLUGIN_RING_LOG, 1},        {PLUGIN_RING_TRIGGER, 1},    {PLUGIN_RING_ANALOG_OUT, 0},
      {PLUGIN_RING_FRONT_END, 3}, {PLUGIN_RING_ANALOG_IN, 2}, {PLUGIN_RING_DIGITAL_IN, 1}, {PLUGIN_RING_SPIKES, 1}};
  for (const auto& e : expected) {
    uint32_t size = 0;
    uint8_t* ring = Ring(int(e[0]), &size);
    ASSERT_NE(ring, nullptr);
    // 20 bytes of ring control come before the elements. A front-end element has 1,028 bytes, so
    // that ring takes 16 x 1,028 + 20 = 16,468.
    EXPECT_EQ(size, 16 * PluginRingElementBytes(int(e[0])) + 20);
    EXPECT_EQ(PluginRingControlWord(ring), e[1]) << PluginRingSuffix(int(e[0]));
  }
  // The latency follows from the spike length: a spikelen of 48, for example, would give 2 x 48 +
  // 16 = 112.
  EXPECT_TRUE(FakeSaw("latency " + std::to_string(2 * nspmem->sysinfo.spikelen + 16)));
  EXPECT_FALSE(g_bPluginRestarted);
  // The status text without a terminator is logged bounded, the plug-in name made printable.
  ASSERT_TRUE(Logged("xxxxxxxx"));
  for (const auto& log : Logs()) {
    if (log.second.rfind("xxxx", 0) != 0) continue;
    EXPECT_LE(log.second.size(), 127u);
    // The fake put an escape character (0x1b) into its name; it is shown as '?', so that a
    // terminal showing the log does not obey it.
    EXPECT_EQ(log.first, "nspext_fake?[2J");
  }
}

TEST_F(FakeContainer, NoSpikeRingWithoutTheFrontEndFeed) {
  // The fake still creates and announces all eight rings and asks for spikes; the divisor of 0
  // alone keeps both rings from being offered. The analog-input ring shows that the rest of the
  // set-up went through.
  Start("no-front-end");
  ASSERT_TRUE(CheckUntil([&] { return FakeSaw("text 5 "); }));
  EXPECT_EQ(PluginRing(PLUGIN_RING_FRONT_END, nullptr), nullptr);
  EXPECT_EQ(PluginRing(PLUGIN_RING_SPIKES, nullptr), nullptr) << "spikes were asked for, but not the front end";
  EXPECT_NE(PluginRing(PLUGIN_RING_ANALOG_IN, nullptr), nullptr);
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(FakeContainer, SampleFeedsRunAtTheirDivisors) {
  StartFull();
  // One raw sample holds the front-end values first, 512 of them, so index 512 is the first
  // analog-input value. The bases 100, 200 and 300 keep the three feeds apart.
  int16_t raw[PLUGIN_RAW_VALUES] = {};
  for (uint64_t clock = 0; clock < 9; ++clock) {
    nspmem->clock = clock;
    raw[0] = int16_t(100 + clock);
    raw[512] = int16_t(200 + clock);
    PluginProcessAinp(raw);
    PluginProcessDinp(uint16_t(300 + clock));
  }
  // An element is queued when the clock is a multiple of the divisor, and it carries that clock as
  // its time.
  const auto frontEnd = Drain<PluginFrontEndElement>(PLUGIN_RING_FRONT_END);
  ASSERT_EQ(frontEnd.size(), 3u);  // divisor 3: clocks 0, 3, 6
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(frontEnd[k].time, 3 * k);
    EXPECT_EQ(frontEnd[k].values[0], int16_t(100 + 3 * k));
  }
  const auto analogIn = Drain<PluginAnalogInElement>(PLUGIN_RING_ANALOG_IN);
  // Clocks 0, 2, 4, 6 and 8 pass, so the last element holds 200 + 8 = 208.
  ASSERT_EQ(analogIn.size(), 5u);  // divisor 2
  EXPECT_EQ(analogIn[4].values[0], 208);
  const auto digitalIn = Drain<PluginDigitalInElement>(PLUGIN_RING_DIGITAL_IN);
  ASSERT_EQ(digitalIn.size(), 9u);
  EXPECT_EQ(digitalIn[8].word, 308);
  // A full ring drops what does not fit, silently.
  for (int k = 0; k < 40; ++k) PluginProcessDinp(1);
  // A ring made for 16 elements holds 15 when full, so 15 of the 40 words are kept and 25 are
  // lost, without plug-ins being disabled.
  EXPECT_EQ(Drain<PluginDigitalInElement>(PLUGIN_RING_DIGITAL_IN).size(), 15u);
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(FakeContainer, SpikesAndCommentsReachThePlugin) {
  StartFull();
  // The packet's own time stays 0, so the 1234 expected below can only come from this clock.
  nspmem->clock = 1234;
  qzPKT_SPIKE spike{};
  spike.header.chid = 17;
  spike.header.type = 2;
  spike.header.dlen = 12;  // 16 samples: the packet ends at byte 64
  // Fills the array beyond the 16 samples that dlen covers, so a copy that ignored the packet's
  // length would show. Both bytes of a sample are 0x5A, which makes the byte-wise check
  // independent of byte order.
  for (uint32_t k = 0; k < qzMAX_SPIKE_LENGTH; ++k) spike.wave[k] = int16_t(0x5A5A);
  PluginProcessSpike(&spike.header);
  const auto spikes = Drain<PluginSpikeElement>(PLUGIN_RING_SPIKES);
  ASSERT_EQ(spikes.size(), 1u);
  EXPECT_EQ(spikes[0].time, 1234u);
  EXPECT_EQ(spikes[0].channel, 17);
  EXPECT_EQ(spikes[0].unit, 2);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(spikes[0].wave[k], 0x5A) << k;
  for (int k = 32; k < 128; ++k) EXPECT_EQ(spikes[0].wave[k], 0) << k;  // past the packet's end

  // Flags: character set 255 by its own bit, set 0 not wanted, mask 0x0C.
  const struct {
    uint8_t charset;
    bool passed;
  } comments[] = {{0, false}, {255, true}, {4, true}, {12, true}, {1, false}, {5, false}};
  // 4 and 12 have no bit outside the mask 0x0C and pass. 5 shares a bit with it (5 & 0x0C is 4)
  // but also has bit 0, so a mere overlap must not be enough.
  for (const auto& c : comments) {
    qzPKT_COMMENT comment{};
    comment.header.dlen = (sizeof comment - 16) / 4;
    comment.charset = c.charset;
    // Needs more than 32 bits, to show that just the low half travels: 0x1000000FF arrives as 255.
    comment.timeStarted = 0x100000000ull + c.charset;
    memset(comment.comment, 'c', sizeof comment.comment);  // 128 characters, no terminator
    PluginProcessComment(&comment.header);
  }
  uint32_t size = 0;
  uint8_t* ring = Ring(PLUGIN_RING_COMMENT, &size);
  std::vector<uint8_t> got;
  PluginStringElement header;
  char text[PLUGIN_TEXT_BYTES];
  while (GetStringElementFromBuffer(&header, text, ring, size) == 0) {
    got.push_back(header.charset);
    EXPECT_EQ(header.value, header.charset);  // the low 32 bits of the comment's value
    // The 128 characters have no terminator; the text is cut to 127 to make room for one.
    EXPECT_EQ(std::string(text), std::string(127, 'c'));
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{255, 4, 12}));
}

TEST_F(FakeContainer, LogsTriggersAndOutputValuesFromThePluginReachTheCore) {
  StartFull();
  uint32_t logSize = 0, aoSize = 0, trigSize = 0;
  uint8_t* log = Ring(PLUGIN_RING_LOG, &logSize);
  uint8_t* ao = Ring(PLUGIN_RING_ANALOG_OUT, &aoSize);
  uint8_t* trig = Ring(PLUGIN_RING_TRIGGER, &trigSize);
  PluginStringElement header{};
  ASSERT_EQ(AddStringElementToBuffer(&header, "hello from the plug-in", log, logSize), 0);
  const PluginTriggerElement trigger{1, PLUGIN_TRIGGER_DIGITAL, 0};
  ASSERT_EQ(AddElementToBuffer(&trigger, sizeof trigger, trig, trigSize), 0);
  // The control word of this ring is still 0, so the time of 0 is ignored and the values go to the
  // record being processed.
  const PluginAnalogOutElement now{0, {1, 2, 3, 4, 5, 6}};
  ASSERT_EQ(AddElementToBuffer(&now, sizeof now, ao, aoSize), 0);
  nspmem->ring.filter = 100;
  NspStoreWriteIndex(120);
  nspmem->clock = 5000;
  ProcessPluginEvents();
  EXPECT_TRUE(Logged("hello from the plug-in"));
  const NspSampleRecord& record = nspmem->records[100];
  EXPECT_EQ(std::vector<uint16_t>(record.aout, record.aout + 4), (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(record.audout[1], 6);
  uint32_t free = 0;
  ASSERT_EQ(GetFreeBufferSize(trig, trigSize, &free), 0);
  // All space but the 20 control bytes is free again, which means the ring is empty.
  EXPECT_EQ(free, trigSize - 20);  // the trigger was taken
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(FakeContainer, TimedOutputValuesWaitForTheRecordOfTheirTime) {
  StartFull();
  uint32_t aoSize = 0;
  uint8_t* ao = Ring(PLUGIN_RING_ANALOG_OUT, &aoSize);
  // Switches the ring to timed output, as a plug-in with analogOutTimed would have it. This comes
  // before the first element, so that all of them are placed by their time.
  PluginRingSetControl(ao, 1);
  nspmem->ring.filter = 100;
  NspStoreWriteIndex(120);  // records up to 119 filled: later ones must wait for their turn too
  nspmem->clock = 5000;
  // |now - time| records after the one being processed; more than one ring round ahead
  // would land on the wrong round and is dropped.
  const struct {
    uint32_t time;
    // Counted from record 100, which stands for time 5000: 4997 is 3 away and gives 103. 5000 +
    // 8191 wraps round the ring to 99, the last record before 100 comes up again.
    int record;  // -1: dropped
  } timed[] = {{5007, 107},  {4997, 103},       {5019, 119},       {5020, 120},
               {5900, 1000}, {5000 + 8191, 99}, {5000 + 8192, -1}, {5000 + 0x80000000u, -1},
               {5000, 100}};
  // Indexed by record; 0 means that no value is due there, and the values used start at 70, so the
  // two cannot be confused.
  uint16_t expected[NSP_RING_RECORDS] = {};
  for (uint16_t k = 0; k < std::size(timed); ++k) {
    const uint16_t value = uint16_t(70 + k);
    const PluginAnalogOutElement element{timed[k].time, {value, 0, 0, 0, 0, value}};
    ASSERT_EQ(AddElementToBuffer(&element, sizeof element, ao, aoSize), 0);
    ProcessPluginEvents();  // one element per record; they all arrive while 100 is processed
    if (timed[k].record >= 0) expected[timed[k].record] = value;
  }
  EXPECT_EQ(nspmem->records[100].aout[0], expected[100]);
  // Walks once through all the other records while the clock stays at 5000, so each value has to
  // come out by its record's turn alone. The mask takes the walk from the last record back to 0.
  for (uint32_t step = 1; step < NSP_RING_RECORDS; ++step) {
    nspmem->ring.filter = (100 + step) & NSP_RING_MASK;
    const NspSampleRecord& record = nspmem->records[nspmem->ring.filter];
    ProcessPluginEvents();
    // Checked for every record, so a value given too early, too late or to a neighbour fails as
    // surely as one that is lost.
    ASSERT_EQ(record.aout[0], expected[nspmem->ring.filter]) << "record " << nspmem->ring.filter;
    ASSERT_EQ(record.audout[1], expected[nspmem->ring.filter]) << "record " << nspmem->ring.filter;
  }
  // Each value was given once: a round later the records are back to 0.
  for (int record : {107, 1000, 99}) {
    nspmem->ring.filter = uint32_t(record);
    ProcessPluginEvents();
    EXPECT_EQ(nspmem->records[record].aout[0], 0) << record;
  }
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(FakeContainer, EachViolationDisablesPlugInsExactlyOnce) {
  const struct {
    const char* scenario;
    const char* message;
  } cases[] = {
      {"unknown-type", "Error: Plugin disabled: unknown control packet (9)"},
      {"short-message", "Error: Plugin disabled: unsupported packet size (100)"},
      {"double-setup", "Error: Plugin disabled: comment IPC already set up"},
      {"size-mismatch", "Error: Plugin disabled: analog output IPC memory size mismatch"},
      {"missing-ring", "Error: Plugin disabled: Cannot set up trigger IPC"},
      {"short-object", "Error: Plugin disabled: Cannot set up frontend IPC"},
      {"wrapping-count", "Error: Plugin disabled: Cannot set up frontend IPC"},
  };
  // In wrapping-count, 4,178,023 elements of 1,028 bytes plus 20 come to 40,368 in 32 bits, and
  // the object really has that size. Only a size worked out in more than 32 bits shows that the
  // elements cannot fit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The fake appends to its log, so lines from the previous case would otherwise satisfy the
    // searches below.
    unlink(fakeLog_.c_str());
    Start(c.scenario);
    const pid_t pid = PluginContainerPid();
    ASSERT_TRUE(CheckUntil([] { return !PluginHostEnabled(); }));
    // Further rounds after the disabling, to show that the message is not logged again.
    for (int k = 0; k < 5; ++k) CheckPluginContainer();
    EXPECT_EQ(CountLogs("Error: Plugin disabled"), 1);
    EXPECT_EQ(CountLogs(c.message), 1);
    // The container is told to drop its plug-in (the text is only logged there) but lives
    // on until the emulator ends.
    EXPECT_TRUE(CheckUntil([&] { return FakeSaw("text 0 rm lib/nspext_default.so"); }));
    EXPECT_EQ(FakeCount("text 0 "), 1);
    EXPECT_FALSE(ProcessGone(pid));
    // Ends this case's container, so that the next Start() launches a new one with its own
    // scenario.
    PluginShutdown();
    EXPECT_TRUE(ProcessGone(pid));
    ForgetLogs();
  }
}

TEST_F(FakeContainer, CorruptRingIndexDisablesOnce) {
  StartFull();
  uint32_t size = 0;
  uint8_t* log = Ring(PLUGIN_RING_LOG, &size);
  // Added to a length in 32 bits this comes out small again, 0xFFFFFFF0 + 0x20 being 0x10, so the
  // index has to be compared with the ring size by itself.
  reinterpret_cast<PluginRingControl*>(log)->head = 0xFFFFFFF0u;  // would wrap past a sum test
  ProcessPluginEvents();
  ProcessPluginEvents();
  EXPECT_FALSE(PluginHostEnabled());
  EXPECT_EQ(CountLogs("Error: Plugin disabled"), 1);
  EXPECT_EQ(CountLogs("Error: Plugin disabled: Log buffer mishandling"), 1);
  EXPECT_EQ(PluginRing(PLUGIN_RING_LOG, nullptr), log) << "the rings stay mapped until the end";
}

TEST_F(FakeContainer, FailedDownlinkWriteDisablesOnce) {
  // Not StartFull(): this fake never reads its downlink, so it would never note the text that
  // StartFull() waits for.
  Start("deaf");
  qzPKT_LOG request{};
  request.header.dlen = qzLOG_DLEN;
  request.mode = 7;
  strcpy(request.desc, "status please");
  // With nobody reading, the requests pile up until the pipe takes no more. The bound of 500 keeps
  // the test from running on if plug-ins are never disabled.
  for (int k = 0; k < 500 && PluginHostEnabled(); ++k) PluginProcessRpcLog(&request.header);
  EXPECT_FALSE(PluginHostEnabled());
  EXPECT_TRUE(Logged("Warning: RPC pipe busy, retry later"));
  EXPECT_EQ(CountLogs("Error: Plugin disabled"), 1);
  EXPECT_EQ(CountLogs("Error: Plugin disabled: Invalid RPC pipe"), 1);
}

TEST_F(FakeContainer, RemoteRequestsGoToTheContainerAndRebootIsRefused) {
  StartFull();
  qzPKT_LOG request{};
  request.header.dlen = qzLOG_DLEN;
  const struct {
    uint16_t mode;
    const char* text;
    const char* seen;  // in the container; null: nothing sent
  } cases[] = {{2, "unload", "text 0 unload"},     {7, "ask", "text 2 ask"},  {10, "reload", "text 1 reload"},
               {3, "info", "text 0 info"},         {11, "shutdown -r now", nullptr}};
  for (const auto& c : cases) {
    // The mode is not passed on as it is: 2 and 3 arrive with text code 0, 7 with code 2 and 10
    // with code 1, while the text itself is unchanged.
    request.mode = c.mode;
    snprintf(request.desc, sizeof request.desc, "%s", c.text);
    PluginProcessRpcLog(&request.header);
    if (c.seen) {
      EXPECT_TRUE(CheckUntil([&] { return FakeSaw(c.seen); })) << c.seen;
    }
  }
  EXPECT_EQ(g_nPluginPolicy, 3);
  // Built from the info message the fake sent: number 42, intent 2, library version 7, and
  // interface version 0x0100 printed in hexadecimal.
  EXPECT_TRUE(Logged("Plugin: nspext_fake?[2J(42) Intent:2 Lib:7 API:100"));
  EXPECT_TRUE(Logged("Warning: Reboot request ignored"));
  // The fake looks at its downlink about every 5 ms, so 100 ms is ample for a text passed on by
  // mistake to show up in its log.
  usleep(100000);
  CheckPluginContainer();
  EXPECT_FALSE(FakeSaw("shutdown")) << "a reboot request is never passed on";
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(FakeContainer, EndedContainerIsRelaunchedWithoutPluginsThenWithItAfterRequest10) {
  // Launched with a plug-in name, the fake ends at once with status 5; launched with noplugins, it
  // reports ready and stays. The relaunch therefore settles only if it drops the plug-in.
  Start("exit-with-plugin");
  ASSERT_TRUE(CheckUntil([&] { return FakeSaw("args --lockfile plugHost --plugins noplugins"); }));
  EXPECT_EQ(FakeCount("args --lockfile plugHost --plugins nspext_fake"), 1);
  EXPECT_TRUE(Logged("Error: Relaunch terminated (5) container process ..."));
  ASSERT_TRUE(CheckUntil([] { return PluginHostEnabled() && !g_bPluginRestarted; }));
  // A container that ends is not a violation, so it must not count as a disabling.
  EXPECT_EQ(CountLogs("Error: Plugin disabled"), 0);

  qzPKT_LOG request{};
  request.header.dlen = qzLOG_DLEN;
  request.mode = 10;
  PluginProcessRpcLog(&request.header);
  // The request has to have arrived before the kill below. The fake merely notes it and runs on,
  // so the test ends the process itself.
  ASSERT_TRUE(CheckUntil([&] { return FakeSaw("text 1 "); }));
  const uint32_t launches = PluginLaunchCount();
  const pid_t pid = PluginContainerPid();
  kill(pid, SIGKILL);
  // The log covers the whole test, so 2 means one launch at the start and one after the request.
  ASSERT_TRUE(CheckUntil([&] { return FakeCount("args --lockfile plugHost --plugins nspext_fake") == 2; }));
  EXPECT_GT(PluginLaunchCount(), launches);
  EXPECT_TRUE(ProcessGone(pid));
  // That one ends at once again, and the next relaunch is without the plug-in.
  ASSERT_TRUE(CheckUntil([&] { return FakeCount("args --lockfile plugHost --plugins noplugins") == 2; }));
  const pid_t last = PluginContainerPid();
  PluginShutdown();
  EXPECT_TRUE(ProcessGone(last));
}

TEST_F(FakeContainer, ContainerThatCannotStartIsTriedAgainAfterTheBackOff) {
  const std::string missing = env.folder() + "/no-such-container";
  const struct {
    const char* what;
    uint32_t delayMs;
    bool startsLater;  // within the checks below
  } cases[] = {{"short back-off", 1, true}, {"back-off of an hour", 3600 * 1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PluginSetRelaunchDelay(c.delayMs);
    // The path names no file, so the launch itself fails and InitPluginContainer() reports it.
    PluginUseContainerImage(missing.c_str());
    setenv("FAKE_CAPSULET_SCENARIO", "full", 1);
    ASSERT_NE(InitPluginContainer(), 0);
    EXPECT_FALSE(PluginHostEnabled());
    // From here on a start would succeed, so whether plug-ins come on depends only on whether a
    // new attempt is made.
    PluginUseContainerImage(VELTRANE_TEST_DIR "/fake_capsulet");
    if (c.startsLater) {
      EXPECT_TRUE(CheckUntil([] { return PluginHostEnabled(); })) << "never tried again";
    } else {
      for (int k = 0; k < 20; ++k) CheckPluginContainer();
      EXPECT_FALSE(PluginHostEnabled()) << "tried again before the back-off";
    }
    // Ends the container or the pending wait, so the next case begins with a first start of its
    // own.
    PluginShutdown();
  }
}

TEST_F(FakeContainer, RelaunchThatCannotStartWaitsForTheBackOffAfterAHealthyRun) {
  PluginSetSteadyRun(0);  // every container counts as having run long enough to be healthy
  PluginSetRelaunchDelay(3600 * 1000);
  StartFull();
  const pid_t pid = PluginContainerPid();
  const std::string missing = env.folder() + "/no-such-container";
  // The running container is not affected; the new path counts from the next launch.
  PluginUseContainerImage(missing.c_str());
  // SIGKILL is signal 9, and an end by signal is logged as 128 + 9 = 137.
  kill(pid, SIGKILL);
  // A healthy container's end is relaunched at once; that start fails.
  ASSERT_TRUE(CheckUntil([&] { return Logged("Error: Relaunch terminated (137) container process ..."); }));
  EXPECT_FALSE(PluginHostEnabled());
  PluginUseContainerImage(VELTRANE_TEST_DIR "/fake_capsulet");
  for (int k = 0; k < 20; ++k) CheckPluginContainer();
  EXPECT_FALSE(PluginHostEnabled()) << "a failed start was tried again at once";
  // Only the first launch ran the fake: the failed one had no program to run, and no other was
  // tried.
  EXPECT_EQ(FakeCount("args "), 1);
}

}  // namespace
