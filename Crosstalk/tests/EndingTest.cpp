// Crosstalk ended from outside in the middle of its work, beside the real main program on
// its simulated instrument (a process of its own, as on the desktop): whatever the moment
// (starting, while the instrument takes the measurement's settings, while it measures,
// while the settings go back) and whatever the ending (SIGTERM, SIGINT, the close box),
// the program ends by itself and leaves every record of the instance's configuration as
// it was before it started, labels byte for byte, with no recording block and no
// single-copy guard left. Its status is 0, but for a background run that had not measured
// every channel yet: that one did not do its work, says so and ends with status 1. A background run never asks anything
// (a map whose entries carry names keeps the instrument's names, and the log says so), and one that starts while the
// instrument is still taking what the last run sent back leaves that in place. Killed, it leaves the channels to
// whoever finds it gone, who puts them back.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

namespace ending_test {
namespace {

using grid::testing::ConfigImageCopy;
using grid::testing::Ending;
using grid::testing::kGlobalSettings;
using grid::testing::Moment;
using grid::testing::ReadFile;
using grid::testing::RecordingBlock;

struct Case {
  bool background;
  Ending ending;
  Moment moment;
  bool namedMap = false;  // the stored map names its electrodes otherwise than the instrument does
  // The instrument is held still while the program ends and a background run starts at
  // once, so that what the program sent back is still queued when that run copies the
  // configuration; the run then goes to its end by itself.
  bool anotherRunAtOnce = false;
};

const Case kCases[] = {
    {false, Ending::kSigterm, Moment::kStartUp},    {false, Ending::kSigterm, Moment::kPreparing},
    {false, Ending::kSigterm, Moment::kMeasuring},  {false, Ending::kSigint, Moment::kStartUp},
    {false, Ending::kSigint, Moment::kPreparing},   {false, Ending::kSigint, Moment::kMeasuring},
    {false, Ending::kCloseBox, Moment::kStartUp},   {false, Ending::kCloseBox, Moment::kPreparing},
    {false, Ending::kCloseBox, Moment::kMeasuring}, {true, Ending::kSigterm, Moment::kPreparing, true},
    {true, Ending::kSigint, Moment::kMeasuring},    {true, Ending::kSigterm, Moment::kRestoring},
    {true, Ending::kCloseBox, Moment::kPreparing},  {false, Ending::kSigterm, Moment::kMeasuring, false, true},
};

std::string Summary() { return grid::testing::Summary("Crosstalk"); }

TEST(CrosstalkProgram, EndedAtAnyMomentItEndsAndLeavesEveryChannelAsItFoundIt) {
  platform::testing::TestEnvironment env;
  // 96 channels: the instrument takes four requests every 10 ms, and a run sends a few
  // for each channel.
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string logFile = grid::testing::LogFile();
  const uint32_t measured = grid::testing::MeasuredChannels();
  ASSERT_GT(measured, 0u);
  const std::string namedMap = grid::testing::WriteNamedMap(env.folder());
  // Labels that fill their field, without a terminator, on a front-end channel and an
  // analog input: they must come back whole.
  for (uint32_t chan : {3u, measured + 1}) ASSERT_EQ(qzSetChanLabel(chan, "sixteen-chars-xx", 0, nullptr, 0), 0);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const ConfigImageCopy original;
  ASSERT_EQ(std::string(original.Image().chaninfo[2].label, 16), "sixteen-chars-xx");

  for (const Case& c : kCases) {
    const std::string name = std::string(c.background ? "background" : "attended") + ", " +
                             grid::testing::NameOf(c.ending) + " " + grid::testing::NameOf(c.moment) +
                             (c.namedMap ? ", named map" : "") + (c.anotherRunAtOnce ? ", another run at once" : "");
    SCOPED_TRACE(name);
    user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", c.namedMap ? namedMap : "Standard mapping file");
    user.Delete(std::string(kGlobalSettings) + "\\Summary", "Crosstalk");
    const std::size_t logBefore = ReadFile(logFile).size();
    const int32_t blockBefore = RecordingBlock();
    const std::string errors = env.folder() + "/errors";

    std::vector<std::string> arguments;
    if (c.background) arguments.push_back("--background");
    auto program = utilities::testing::StartProgram("Crosstalk", arguments, errors);
    ASSERT_TRUE(program);
    EXPECT_TRUE(grid::testing::ReachMoment(c.moment, original, measured, "Crosstalk")) << "the run never got there";
    if (c.anotherRunAtOnce) {
      ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
    }
    EXPECT_TRUE(grid::testing::EndProgram(*program, c.ending, "Crosstalk"));
    const std::optional<int> status = grid::testing::WaitForEndOrKill(*program, 60000);
    EXPECT_TRUE(status) << "it did not end by itself: " << Summary();
    // A run the ending came too late for (the test may be held up on a loaded machine)
    // measured every channel; any other background run did not do its work.
    const std::string summary = Summary();
    const bool whole = summary.find("Of the ") != std::string::npos &&
                       summary.find("(run cancelled") == std::string::npos &&
                       summary.find("not measured") == std::string::npos;
    EXPECT_EQ(status.value_or(-1), c.background && !whole ? 1 : 0) << summary;
    if (c.background && c.moment != Moment::kRestoring) {
      EXPECT_TRUE(whole || summary.find("could not run: the program was ended.") != std::string::npos ||
                  summary.find("(run cancelled") != std::string::npos)
          << "it ended by itself: " << summary;
    }
    if (c.moment == Moment::kRestoring) {
      EXPECT_TRUE(whole) << summary;
    }
    if (c.anotherRunAtOnce) {
      EXPECT_EQ(grid::testing::RunAgainWhileHeld(*nexora, "Crosstalk", errors, blockBefore), std::optional<int>(0))
          << "the next run did not end by itself";
    }

    // A case that failed starts the next one as the first started.
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzCrosstalkAppMutex"));
    // Only unattended runs use a named map.
    if (c.background) grid::testing::ExpectAskedNothing("Crosstalk", errors, logBefore, c.namedMap);
  }
  user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", "Standard mapping file");
  utilities::testing::EndMainProgram(*nexora);
}

const grid::testing::KilledRun kKilledRuns[] = {
    {"Crosstalk", {"--background"}, Moment::kPreparing, "Crosstalk"},
    {"Crosstalk", {"--background"}, Moment::kMeasuring, "Crosstalk"},
    {"Crosstalk", {}, Moment::kPreparing, "Crosstalk"},
    {"Crosstalk", {}, Moment::kMeasuring, "Crosstalk"},
    {"Crosstalk", {"--background"}, Moment::kMeasuring, "Crosstalk", true},
};

// Killed with SIGKILL while it tests, nothing of the program puts back what it changed:
// whoever finds it gone does, to the settings the user had, and a run that starts before
// anybody has looked takes the user's settings for its copy, not the killed run's.
TEST(CrosstalkProgram, KilledWhileItTestsEveryChannelGoesBackAsTheUserHadIt) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  const uint32_t measured = grid::testing::MeasuredChannels();
  ASSERT_GT(measured, 0u);
  ASSERT_EQ(qzSetChanLabel(3, "sixteen-chars-xx", 0, nullptr, 0), 0);
  ASSERT_TRUE(grid::testing::ChooseUserSettings());
  const ConfigImageCopy original;

  for (const grid::testing::KilledRun& run : kKilledRuns) {
    SCOPED_TRACE(std::string(run.arguments.empty() ? "attended" : "background") + ", killed " +
                 grid::testing::NameOf(run.moment) + (run.anotherRunAtOnce ? ", another run at once" : ""));
    ASSERT_NO_FATAL_FAILURE(grid::testing::KillAndExpectPutBack(*nexora, env, run, original, measured));
  }
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
}  // namespace ending_test
