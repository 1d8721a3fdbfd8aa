// Crosstalk ended from outside in the middle of its work, beside the real main program on
// its simulated instrument (a process of its own, as on the desktop): whatever the moment
// (starting, while the instrument takes the measurement's settings, while it measures,
// while the settings go back) and whatever the ending (SIGTERM, SIGINT, the close box),
// the program ends by itself with status 0 and leaves every record of the instance's
// configuration as it was before it started, labels byte for byte, with no recording
// block and no single-copy guard left. A background run never asks anything (a map whose
// entries carry names keeps the instrument's names, and the log says so), and one that
// starts while the instrument is still taking what the last run sent back leaves that in
// place.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace ending_test {
namespace {

using grid::testing::ConfigImageCopy;
using grid::testing::Ending;
using ::testing::IsEmpty;

constexpr const char* kGlobal = "Software\\Veltrane\\GlobalSettings";

enum class Moment { kStartUp, kPreparing, kMeasuring, kRestoring };

const char* NameOf(Moment moment) {
  switch (moment) {
    case Moment::kStartUp:
      return "starting";
    case Moment::kPreparing:
      return "preparing";
    case Moment::kMeasuring:
      return "measuring";
    case Moment::kRestoring:
      return "restoring";
  }
  return "";
}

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

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int32_t RecordingBlock() { return qzGetRecordingBlock(qzGetStatusBuffer(0)); }

std::string Summary() {
  const auto text = platform::RegistryTree::CurrentUser().QueryString(std::string(kGlobal) + "\\Summary", "Crosstalk");
  return text ? *text : "";
}

// The channels a run puts into sample group 5: the first instrument's front-end channels,
// at most as many as a group lists.
uint32_t MeasuredChannels() {
  uint32_t count = 0;
  for (const qzPKT_CHANINFO& chan : qzGetCfgBuffer(0)->chaninfo)
    if (chan.chan != 0 && chan.header.instrument == 0 && (chan.chancaps & qzCHAN_FRONTEND)) ++count;
  return std::min<uint32_t>(count, qzMAX_GROUP_CHANS);
}

bool ReachMoment(Moment moment, const ConfigImageCopy& original, uint32_t measured) {
  switch (moment) {
    case Moment::kStartUp:
      return PollUntil([] { return RecordingBlock() > 0; }, 60000);
    case Moment::kPreparing:
      return PollUntil([&] { return !original.Differences().empty(); }, 60000);
    case Moment::kMeasuring:
      return PollUntil([&] { return grid::testing::GroupLength(5) == measured; }, 60000);
    case Moment::kRestoring:
      return PollUntil([] { return !Summary().empty(); }, 120000);
  }
  return false;
}

// A map of the first 16 channels whose names the instrument does not have.
std::string WriteNamedMap(const std::string& folder) {
  const std::string path = folder + "/named.cmp";
  std::ofstream map(path);
  map << "Named electrodes of a 4 x 4 array\n";
  for (int pin = 1; pin <= 16; ++pin)
    map << (pin - 1) % 4 << " " << (pin - 1) / 4 << " A " << pin << " elec" << pin << "\n";
  return path;
}

void Kill(platform::ChildProcess& program) {
  ::kill(program.Pid(), SIGKILL);
  program.Wait();
}

TEST(CrosstalkProgram, EndedAtAnyMomentItEndsAndLeavesEveryChannelAsItFoundIt) {
  platform::testing::TestEnvironment env;
  // 96 channels: the instrument takes four requests every 10 ms, and a run sends a few
  // for each channel.
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string logFile = platform::MapFixedFolder(user.QueryString(kGlobal, "Log File Name").value_or(""));
  const uint32_t measured = MeasuredChannels();
  ASSERT_GT(measured, 0u);
  const std::string namedMap = WriteNamedMap(env.folder());
  // Labels that fill their field, without a terminator, on a front-end channel and an
  // analog input: they must come back whole.
  for (uint32_t chan : {3u, measured + 1}) ASSERT_EQ(qzSetChanLabel(chan, "sixteen-chars-xx", 0, nullptr, 0), 0);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const ConfigImageCopy original;
  ASSERT_EQ(std::string(original.Image().chaninfo[2].label, 16), "sixteen-chars-xx");

  for (const Case& c : kCases) {
    const std::string name = std::string(c.background ? "background" : "attended") + ", " +
                             grid::testing::NameOf(c.ending) + " while " + NameOf(c.moment) +
                             (c.namedMap ? ", named map" : "") + (c.anotherRunAtOnce ? ", another run at once" : "");
    SCOPED_TRACE(name);
    user.SetString(std::string(kGlobal) + "\\Mapfile", "Path", c.namedMap ? namedMap : "Standard mapping file");
    user.Delete(std::string(kGlobal) + "\\Summary", "Crosstalk");
    const std::size_t logBefore = Read(logFile).size();
    const int32_t blockBefore = RecordingBlock();
    const std::string errors = env.folder() + "/errors";

    std::vector<std::string> arguments;
    if (c.background) arguments.push_back("--background");
    auto program = utilities::testing::StartProgram("Crosstalk", arguments, errors);
    ASSERT_TRUE(program);
    EXPECT_TRUE(ReachMoment(c.moment, original, measured)) << "the run never got there";
    if (c.anotherRunAtOnce) ::kill(nexora->Pid(), SIGSTOP);
    EXPECT_TRUE(grid::testing::EndProgram(*program, c.ending, "Crosstalk"));
    std::optional<int> status = grid::testing::WaitForEnd(*program, 20000);
    EXPECT_EQ(status, std::optional<int>(0)) << "it did not end by itself";
    if (!status) Kill(*program);
    if (c.background && c.moment != Moment::kRestoring) {
      EXPECT_NE(Summary().find("(run cancelled"), std::string::npos) << "it ended by itself: " << Summary();
    }
    if (c.anotherRunAtOnce) {
      auto next = utilities::testing::StartProgram("Crosstalk", {"--background"}, errors);
      // Until the run has started and a while beyond (it copies the configuration at once,
      // unless it waits for the instrument), the instrument takes nothing.
      if (next) PollUntil([&] { return RecordingBlock() > blockBefore; }, 30000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ::kill(nexora->Pid(), SIGCONT);
      ASSERT_TRUE(next);
      status = grid::testing::WaitForEnd(*next, 120000);
      EXPECT_EQ(status, std::optional<int>(0)) << "the next run did not end by itself";
      if (!status) Kill(*next);
    }

    ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
    const std::vector<std::string> differences = original.Differences();
    EXPECT_THAT(differences, IsEmpty());
    EXPECT_EQ(RecordingBlock(), blockBefore);
    EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzCrosstalkAppMutex"), IsEmpty());
    if (c.background) {
      EXPECT_EQ(Read(errors).find("[message box]"), std::string::npos) << "it asked:\n" << Read(errors);
    }
    if (c.namedMap) {
      const std::string log = Read(logFile).substr(std::min(logBefore, Read(logFile).size()));
      EXPECT_NE(log.find("Crosstalk: Rename Electrodes: \"This mapfile contains electrode names.  Would you like "
                         "to rename the electrodes using data from this file?\" answered No"),
                std::string::npos)
          << log;
    }
    // A case that failed starts the next one as the first started.
    if (!differences.empty()) original.PutBack();
    while (RecordingBlock() > blockBefore) qzLowerRecordingBlock(qzGetStatusBuffer(0));
  }
  user.SetString(std::string(kGlobal) + "\\Mapfile", "Path", "Standard mapping file");
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
}  // namespace ending_test
