// A background impedance run of a head-stage whose first page, "Click Next when you
// switch head-stage to impedance mode", nobody answers, beside the real main program on
// its simulated instrument. The page waits for its operator as long as every unattended
// page does (ten minutes), then the run ends by itself at once: it asks nothing more (its
// closing page, "switch head-stage to normal mode", waited as long again for nobody), puts
// the channels back, says in one line of its summary, of the log and of standard error
// that no impedances were measured because the page timed out, and ends with status 1.
// This test takes those ten minutes.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

constexpr int kRunFailed = 1;
constexpr int kOperatorWaitMs = 600000;  // what an unattended page gives its operator

TEST(OhmsweepUnansweredPage, ABackgroundRunWhoseHeadstagePageNobodyAnswersEndsByItselfNonZero) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(grid::testing::kGlobalSettings, "ImpedanceType", "Halvix");
  // On its default cart the main program starts a switch check of its own every five
  // minutes; within these ten minutes one would meet the run or follow it at once.
  platform::RegistryTree(env.machineConfigFolder(), false)
      .SetString(grid::testing::kGlobalSettings, "CartType", "research");
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "32"});
  ASSERT_TRUE(nexora);
  utilities::testing::MainProgramEnds ends{*nexora};
  ASSERT_TRUE(grid::testing::ChooseUserSettings());
  const grid::testing::ConfigImageCopy original;
  const std::size_t logBefore = grid::testing::ReadFile(grid::testing::LogFile()).size();

  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(program);
  // The page has set the channels up for the measurement and waits for its operator.
  ASSERT_TRUE(grid::testing::PollUntil([&] { return !original.Differences().empty(); }, 120000))
      << "the run never began";
  const auto waiting = std::chrono::steady_clock::now();
  const std::optional<int> status = grid::testing::WaitForEndOrKill(*program, kOperatorWaitMs + 120000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting).count();
  EXPECT_EQ(status, std::optional<int>(kRunFailed)) << "after " << seconds << " s";
  EXPECT_GE(seconds, kOperatorWaitMs / 1000.0 - 30) << "the page did not wait for its operator";

  const std::string why =
      "No impedances were measured: the test failed, the page \"Click Next when you switch head-stage to impedance "
      "mode.\" timed out.";
  const std::string summary = grid::testing::Summary("Impedance");
  EXPECT_EQ(summary.substr(summary.rfind("\r\n  ") + 4), why) << summary;
  EXPECT_EQ(grid::testing::ReadFile(errors), "Ohmsweep: " + why + "\n");
  const std::string log = grid::testing::ReadFile(grid::testing::LogFile()).substr(logBefore);
  EXPECT_EQ(grid::testing::CountOf(log, "Ohmsweep: "), 1u) << log;
  EXPECT_NE(log.find("Ohmsweep: " + why + "\r\n"), std::string::npos) << log;
  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, 0, "qzOhmsweepAppMutex"));
}

}  // namespace
