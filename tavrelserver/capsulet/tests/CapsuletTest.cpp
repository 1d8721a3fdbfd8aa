// The real container with the test plug-in nspext_echo: a front-end element goes to the
// plug-in and comes back as analog-output values of the record being processed; comments
// come back as log texts. Plug-in names that could reach outside lib/ are refused, and a
// plug-in that is not there leaves the container running without one.

#include "tavrelserver/capsulet/tests/PluginTestSupport.h"
#include "tavrelserver/tests/TavrelTestSupport.h"

namespace {

using plugintest::ProcessGone;

class RealContainer : public plugintest::PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    PluginUseContainerImage(VELTRANE_BIN_DIR "/capsulet");
  }
  // The wait ends when g_bPluginRestarted is cleared by the container's ready report. A failed
  // ASSERT here leaves only Start(), so the test body still goes on after it.
  void Start(const char* policy) {
    ASSERT_EQ(SetPluginPolicy(policy), 0);
    ASSERT_EQ(InitPluginContainer(), 0);
    ASSERT_TRUE(CheckUntil([] { return !g_bPluginRestarted; })) << "the container reports it is ready";
  }
};

TEST_F(RealContainer, EchoPluginReturnsAFrontEndElementAsAnalogOutputValues) {
  Start("nspext_echo");
  ASSERT_TRUE(CheckUntil([] { return PluginRing(PLUGIN_RING_FRONT_END, nullptr) && PluginRing(PLUGIN_RING_ANALOG_OUT, nullptr); }));
  EXPECT_NE(PluginCurrentInfo().active, 0u);
  EXPECT_EQ(PluginCurrentFeeds().frontEndDivisor, 1);
  EXPECT_EQ(PluginRing(PLUGIN_RING_SPIKES, nullptr), nullptr) << "the plug-in asked for no spikes";

  // Record 10 is the one being processed and stays so, since nothing below moves ring.filter; the
  // untimed echo must therefore land there, however late it arrives.
  nspmem->ring.filter = 10;
  NspStoreWriteIndex(20);
  nspmem->clock = 777;
  // The echo casts each value to uint16_t, so -2 comes back as 65534. Values 1 to 4 go to aout, 5
  // and 6 to audout.
  int16_t raw[PLUGIN_RAW_VALUES] = {1234, -2, 3, 4, 5, 6};
  PluginProcessAinp(raw);
  const NspSampleRecord& record = nspmem->records[10];
  // The container is another process, so the answer takes a while: up to 2000 rounds of 5 ms,
  // about 10 s, each one emptying the output rings.
  for (int k = 0; k < 2000 && record.aout[0] != 1234; ++k) {
    usleep(5000);
    ProcessPluginEvents();
  }
  EXPECT_EQ(std::vector<uint16_t>(record.aout, record.aout + 4), (std::vector<uint16_t>{1234, 65534, 3, 4}));
  EXPECT_EQ(std::vector<uint16_t>(record.audout, record.audout + 2), (std::vector<uint16_t>{5, 6}));

  qzPKT_COMMENT comment{};
  // dlen counts 32-bit words after the 16-byte packet header.
  comment.header.dlen = (sizeof comment - 16) / 4;
  strcpy(comment.comment, "trial 7 starts");
  PluginProcessComment(&comment.header);
  for (int k = 0; k < 2000 && !Logged("echo: trial 7 starts"); ++k) {
    usleep(5000);
    ProcessPluginEvents();
  }
  EXPECT_TRUE(Logged("echo: trial 7 starts"));
  for (const auto& log : Logs())
    if (log.second == "echo: trial 7 starts") {
      EXPECT_EQ(log.first, "nspext_echo");
    }
  EXPECT_TRUE(PluginHostEnabled());

  // Taken before the shutdown, so that the end of this very process can be checked afterwards.
  const pid_t pid = PluginContainerPid();
  PluginShutdown();
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_TRUE(env.SharedObjects().empty()) << "the rings are gone with the container";
}

TEST_F(RealContainer, MissingPluginLeavesTheContainerWithoutOne) {
  Start("nspext_absent");
  ASSERT_TRUE(CheckUntil(
      [&] { return Logged("No plug-in nspext_absent installed (lib/nspext_absent.so): running without one"); }));
  EXPECT_EQ(PluginCurrentInfo().active, 0u);
  EXPECT_TRUE(PluginHostEnabled());
  ForgetLogs();
  // Mode 3 asks for the plug-in's description; with none active the answer is a plain log text.
  qzPKT_LOG request{};
  request.header.dlen = qzLOG_DLEN;
  request.mode = 3;
  PluginProcessRpcLog(&request.header);
  EXPECT_TRUE(Logged("Plugin: Not loaded"));
}

TEST_F(RealContainer, ReloadRequestEndsTheContainerAndItIsRelaunchedWithThePlugin) {
  ASSERT_EQ(SetPluginPolicy("nspext_echo"), 0);
  // Overwrites the 1 that SetPluginPolicy set, so the first launch goes without the plug-in while
  // its name stays stored for the reload.
  g_nPluginPolicy = 2;  // running without its plug-in, as after a relaunch
  ASSERT_EQ(InitPluginContainer(), 0);
  // Waits for the info message itself: active is 0 before it arrives too, so checking active alone
  // would prove nothing.
  ASSERT_TRUE(CheckUntil([] { return PluginCurrentInfo().header.type == PLUGIN_MSG_INFO; }));
  EXPECT_EQ(PluginCurrentInfo().active, 0u);
  const pid_t first = PluginContainerPid();

  qzPKT_LOG request{};
  request.header.dlen = qzLOG_DLEN;
  request.mode = 10;
  PluginProcessRpcLog(&request.header);
  ASSERT_TRUE(CheckUntil([&] { return PluginContainerPid() != first && PluginCurrentInfo().active != 0; }))
      << "the container went on running after the reload request";
  // The number is the exit status: 0, as the container ended by itself on the request.
  EXPECT_TRUE(Logged("Error: Relaunch terminated (0) container process ..."));
  EXPECT_TRUE(ProcessGone(first));
  EXPECT_TRUE(CheckUntil([] { return PluginRing(PLUGIN_RING_FRONT_END, nullptr) != nullptr; }));
  EXPECT_TRUE(PluginHostEnabled());
}

TEST_F(RealContainer, PluginNamesThatCouldLeaveTheFolderAreRefused) {
  for (const char* name : {"nspext_../x", "nspext_/tmp/x", "nspext_a.so", "../nspext_echo", "nspext_"}) {
    SCOPED_TRACE(name);
    // Runs the container directly, past SetPluginPolicy, to show that it checks the name on its
    // own.
    tavreltest::Program container(env.folder(), {"--lockfile", "plugHost", "--plugins", name}, VELTRANE_BIN_DIR "/capsulet");
    EXPECT_EQ(container.Wait(), 2);
    EXPECT_NE(container.Output().find("capsulet: plug-in name refused"), std::string::npos) << container.Output();
  }
  // Paired with noplugins, so that only the lock name can be the cause of exit status 2.
  tavreltest::Program badLock(env.folder(), {"--lockfile", "../x", "--plugins", "noplugins"}, VELTRANE_BIN_DIR "/capsulet");
  EXPECT_EQ(badLock.Wait(), 2);
}

}  // namespace
