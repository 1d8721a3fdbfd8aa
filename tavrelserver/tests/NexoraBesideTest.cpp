// The emulator beside the main program: the main program's library sees the server's
// single-instance lock while it runs, and both end cleanly.

#include "tavrelserver/tests/TavrelTestSupport.h"

#include "instlib/qzLib.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Starts Nexora as a child process, attaches to it through the library, then probes one named
// mutex before, during and after a server's run beside it.
TEST(TavrelServerBesideNexora, TheMainProgramSeesTheServerRunAndStop) {
  platform::testing::TestEnvironment env;
  auto nexora = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
  ASSERT_TRUE(nexora);
  bool attached = false;
  // Attaching fails until the child is ready, so it is retried up to 3000 times, 10 ms apart:
  // about 30 seconds of sleeping.
  for (int k = 0; k < 3000 && !attached; ++k) {
    attached = qzOpen(0, 0) == 0;
    if (!attached) tavreltest::SleepMs(10);
  }
  ASSERT_TRUE(attached);
  // Nonzero means the mutex is not held, 0 that it is.
  EXPECT_NE(qzCheckMutex("qzTavrelMutex"), 0);  // no server yet

  tavreltest::Client client;
  std::vector<std::string> arguments = client.NetworkOptions();
  arguments.insert(arguments.end(), {"-n", "--audio", "none"});
  tavreltest::Program server(env.folder(), arguments);
  ASSERT_TRUE(server.WaitForOutput("TAVREL Startup")) << server.Output();
  EXPECT_EQ(qzCheckMutex("qzTavrelMutex"), 0);
  client.SendHeader(qzTYPE_CONFIG_ALL_REQUEST);
  EXPECT_TRUE(client.WaitFor(qzCHID_CONFIG, qzTYPE_SYSINFO_REPORT));

  server.Signal(SIGTERM);
  // SIGTERM ends the server with status 1, but Nexora with 0; waiting first keeps the next probe
  // from racing the server's exit.
  EXPECT_EQ(server.Wait(), 1);
  EXPECT_NE(qzCheckMutex("qzTavrelMutex"), 0);
  EXPECT_TRUE(nexora->IsRunning());
  kill(nexora->Pid(), SIGTERM);
  EXPECT_EQ(nexora->Wait(), 0);
  qzClose(0, 0);
}

}  // namespace
