// Ohmsweep ended from outside in the middle of its work, beside the real main program on
// its simulated instrument (a process of its own, as on the desktop): whatever the moment
// (starting, while the instrument takes the measurement's settings, while it measures)
// and whatever the ending (SIGTERM, SIGINT, the close box), the program ends by itself
// and leaves every record of the instance's configuration as it was before it started,
// labels byte for byte, with no recording block and no single-copy guard left. Its status
// is 0, but for a background run ended before it measured: that one did not do its work,
// says so and ends with status 1. The runs the main program starts ("--background",
// "--special") never ask anything: with a map whose entries carry names the instrument's
// names stay, and the log says so. Killed, it leaves the channels to whoever finds it
// gone, who puts them back.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>

namespace ending_test {
namespace {

using grid::testing::ConfigImageCopy;
using grid::testing::Ending;
using grid::testing::kGlobalSettings;
using grid::testing::Moment;
using grid::testing::ReadFile;
using grid::testing::RecordingBlock;

constexpr const char* kNotMeasured = "No impedances were measured";

struct Case {
  const char* word;   // "", "--background" or "--special"
  bool patientCable;  // else a headstage, whose first page waits for the operator
  std::optional<Ending> ending;
  Moment moment;
  bool namedMap = false;  // the stored map names its electrodes otherwise than the instrument does
  // The instrument is held still while the program ends and a background run starts at
  // once, so that what the program sent back is still queued when that run copies the
  // configuration; the run then goes to its end by itself.
  bool anotherRunAtOnce = false;
};

const Case kCases[] = {
    {"--background", true, Ending::kSigterm, Moment::kStartUp},
    {"--background", true, Ending::kSigterm, Moment::kPreparing},
    {"--background", true, Ending::kSigterm, Moment::kMeasuring},
    {"--background", true, Ending::kSigint, Moment::kStartUp},
    {"--background", true, Ending::kSigint, Moment::kPreparing},
    {"--background", true, Ending::kSigint, Moment::kMeasuring},
    {"--background", true, Ending::kCloseBox, Moment::kPreparing},
    {"--background", true, Ending::kCloseBox, Moment::kMeasuring},
    {"", true, Ending::kSigterm, Moment::kMeasuring},
    {"", true, Ending::kSigint, Moment::kPreparing},
    {"--background", false, Ending::kSigterm, Moment::kPreparing, true},
    {"--background", false, Ending::kSigint, Moment::kPreparing},
    {"--special", false, std::nullopt, Moment::kItsEnd, true},
    {"--background", true, Ending::kSigterm, Moment::kMeasuring, false, true},
};

std::string Summary() { return grid::testing::Summary("Impedance"); }

TEST(OhmsweepProgram, EndedAtAnyMomentItEndsAndLeavesEveryChannelAsItFoundIt) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  // 128 channels, the fewest with a patient cable's reference channel 125: the instrument
  // takes four requests every 10 ms, and a run sends a few for each channel.
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "128"});
  ASSERT_TRUE(nexora);
  const std::string logFile = grid::testing::LogFile();
  const uint32_t measured = grid::testing::MeasuredChannels();
  ASSERT_GT(measured, 0u);
  const std::string namedMap = grid::testing::WriteNamedMap(env.folder());
  // Labels that fill their field, without a terminator, on a front-end channel and an
  // analog input: they must come back whole.
  for (uint32_t chan : {3u, measured + 1}) ASSERT_EQ(qzSetChanLabel(chan, "sixteen-chars-xx", 0, nullptr, 0), 0);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const ConfigImageCopy original;

  for (const Case& c : kCases) {
    const std::string name =
        std::string(*c.word ? c.word : "attended") + (c.patientCable ? ", patient cable, " : ", headstage, ") +
        (c.ending ? grid::testing::NameOf(*c.ending) : "") + " " + grid::testing::NameOf(c.moment) +
        (c.namedMap ? ", named map" : "") + (c.anotherRunAtOnce ? ", another run at once" : "");
    SCOPED_TRACE(name);
    user.SetString(kGlobalSettings, "ImpedanceType", c.patientCable ? "PatientCable" : "Halvix");
    user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", c.namedMap ? namedMap : "Standard mapping file");
    user.Delete(std::string(kGlobalSettings) + "\\Summary", "Impedance");
    const std::size_t logBefore = ReadFile(logFile).size();
    const int32_t blockBefore = RecordingBlock();
    const std::string errors = env.folder() + "/errors";

    std::vector<std::string> arguments;
    if (*c.word) arguments.push_back(c.word);
    auto program = utilities::testing::StartProgram("Ohmsweep", arguments, errors);
    ASSERT_TRUE(program);
    EXPECT_TRUE(grid::testing::ReachMoment(c.moment, original, measured, "Impedance")) << "the run never got there";
    if (c.anotherRunAtOnce) {
      ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
    }
    if (c.ending) {
      EXPECT_TRUE(grid::testing::EndProgram(*program, *c.ending,
                                            c.patientCable ? "Ohmsweep - Patient Cable" : "Ohmsweep - Halvix Family"));
    }
    const bool background = std::string(c.word) == "--background";
    // A background run that measured (the ending came too late, the test held up on a
    // loaded machine) did its work; any other did not.
    const std::optional<int> status = grid::testing::WaitForEndOrKill(*program, c.ending ? 60000 : 120000);
    EXPECT_EQ(status.value_or(-1), background && Summary().find("Of the ") == std::string::npos ? 1 : 0)
        << "it did not end by itself, or not with its status: " << Summary();
    if (background && c.moment != Moment::kStartUp) {
      EXPECT_NE(Summary().find(kNotMeasured), std::string::npos) << "it ended by itself: " << Summary();
    }
    if (c.anotherRunAtOnce) {
      EXPECT_EQ(grid::testing::RunAgainWhileHeld(*nexora, "Ohmsweep", errors, blockBefore), std::optional<int>(0))
          << "the next run did not end by itself";
    }

    // A case that failed starts the next one as the first started.
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzOhmsweepAppMutex"));
    // Only unattended runs use a named map.
    if (*c.word) grid::testing::ExpectAskedNothing("Ohmsweep", errors, logBefore, c.namedMap);
  }
  user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", "Standard mapping file");
  utilities::testing::EndMainProgram(*nexora);
}

struct KilledCase {
  bool patientCable;  // else a headstage, whose first page waits for the operator
  grid::testing::KilledRun run;
};

const KilledCase kKilledCases[] = {
    {true, {"Ohmsweep", {"--background"}, Moment::kPreparing, "Impedance"}},
    {true, {"Ohmsweep", {"--background"}, Moment::kMeasuring, "Impedance"}},
    {true, {"Ohmsweep", {}, Moment::kMeasuring, "Impedance"}},
    {false, {"Ohmsweep", {"--background"}, Moment::kPreparing, "Impedance"}},
    {true, {"Ohmsweep", {"--background"}, Moment::kMeasuring, "Impedance", true}},
};

// Killed with SIGKILL while it tests, nothing of the program puts back what it changed:
// whoever finds it gone does, to the settings the user had, and a run that starts before
// anybody has looked takes the user's settings for its copy, not the killed run's.
TEST(OhmsweepProgram, KilledWhileItTestsEveryChannelGoesBackAsTheUserHadIt) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "128"});
  ASSERT_TRUE(nexora);
  const uint32_t measured = grid::testing::MeasuredChannels();
  ASSERT_GT(measured, 0u);
  ASSERT_EQ(qzSetChanLabel(3, "sixteen-chars-xx", 0, nullptr, 0), 0);
  ASSERT_TRUE(grid::testing::ChooseUserSettings());
  const ConfigImageCopy original;

  for (const KilledCase& c : kKilledCases) {
    SCOPED_TRACE(std::string(c.run.arguments.empty() ? "attended" : "--background") +
                 (c.patientCable ? ", patient cable" : ", headstage") + ", killed " + grid::testing::NameOf(c.run.moment) +
                 (c.run.anotherRunAtOnce ? ", another run at once" : ""));
    user.SetString(kGlobalSettings, "ImpedanceType", c.patientCable ? "PatientCable" : "Halvix");
    ASSERT_NO_FATAL_FAILURE(grid::testing::KillAndExpectPutBack(*nexora, env, c.run, original, measured));
  }
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
}  // namespace ending_test
