// Under load: the real Crosstalk in the background beside the real main program on its
// simulated instrument, whose channels carry independent signals, with the program held
// still again and again while it runs (SIGSTOP, SIGCONT), as a loaded machine holds it.
// It then reads the receive ring well behind the writer and many ticks at a time, so its
// collections start anywhere within the simulated instrument's ticks instead of at their
// first packets. The run must find what an idle machine finds, no crosstalk, or name the
// channels it could not measure and say why, and end as failed (when it could measure none,
// it says so).

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

constexpr uint32_t kChannels = 512;

// Holds `pid` still and lets it go in a rhythm of its own, until it has ended. The
// lengths differ, so that the moments the program goes on fall everywhere in the
// instrument's 10 ms ticks; each hold leaves it more packets behind than it reads at once.
bool HoldAgainAndAgain(platform::ChildProcess& program, int timeoutMs) {
  constexpr int kHoldMs[] = {230, 310, 170, 290, 250};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (std::size_t k = 0; program.IsRunning(); ++k) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    kill(program.Pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs[k % std::size(kHoldMs)]));
    kill(program.Pid(), SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs[(k + 2) % std::size(kHoldMs)]));
  }
  return true;
}

TEST(CrosstalkUnderLoad, ARunHeldStillAgainAndAgainFindsNoCrosstalkBetweenIndependentChannels) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram({"--chancount", std::to_string(kChannels)});
  ASSERT_TRUE(nexora);
  utilities::testing::MainProgramEnds ends{*nexora};
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());

  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Crosstalk", {"--background"}, errors);
  ASSERT_TRUE(program);
  const bool ended = HoldAgainAndAgain(*program, 600000);
  kill(program->Pid(), SIGCONT);
  const std::optional<int> status = grid::testing::WaitForEndOrKill(*program, ended ? 5000 : 0);
  ASSERT_TRUE(status) << "it did not end by itself";

  // No crosstalk, whatever the load. A load under which no pass could gather whole
  // records within its time is said so, and the run ends as failed.
  const std::string summary = grid::testing::Summary("Crosstalk");
  EXPECT_EQ(summary.find("The following channels have crosstalk"), std::string::npos) << summary;
  if (summary.find("The Crosstalk tool could not run: the instruments did not deliver") != std::string::npos) {
    EXPECT_NE(*status, 0) << summary;
    return;
  }

  // Every channel is tested or named as not measured (with the reason when its samples
  // came, but not whole); a run that left channels unmeasured has not done its work.
  std::smatch counted;
  ASSERT_TRUE(std::regex_search(summary, counted, std::regex("Of the ([0-9]+) channels tested, ([0-9]+) have")))
      << "status " << *status << ": " << summary << grid::testing::ReadFile(errors);
  std::smatch named;
  const bool anyNamed = std::regex_search(
      summary, named, std::regex("([0-9]+) channels? (was|were) not measured: [-0-9, ]+( \\(.+\\))?\\."));
  EXPECT_EQ(std::stoul(counted[1].str()) + (anyNamed ? std::stoul(named[1].str()) : 0), kChannels) << summary;
  EXPECT_EQ(counted[2].str(), "0") << "independent channels found crosstalking: " << summary;
  EXPECT_EQ(*status, anyNamed ? 1 : 0) << summary << grid::testing::ReadFile(errors);
}

}  // namespace
