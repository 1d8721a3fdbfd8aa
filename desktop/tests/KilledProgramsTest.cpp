// Programs killed with SIGKILL beside the real main program (headless, on its simulated
// instrument), as a crash or the desktop's "force quit" ends them: what each held of the
// instance goes with it. An electrode test killed while it measures holds recording back
// no longer (File then records) and keeps no workspace entry, and a background run never
// had one; every channel it changed goes back as the user had it. Killed display programs leave the workspace the main program saves at its end;
// their message sockets, single-copy guards and window records, which nothing of theirs
// removed, are gone once the main program has started again.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "instlib/testing/Requests.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/SharedMemory.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace killed_programs_test {
namespace {

using grid::testing::kGlobalSettings;
using grid::testing::PollUntil;
using grid::testing::RecordingBlock;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kLauncherRaster = 2;
constexpr uint32_t kLauncherSingle = 3;
constexpr uint32_t kLauncherOhmsweep = 10;
constexpr uint32_t kLauncherCrosstalk = 11;
constexpr int kDeadlineMs = 60000;

void Kill(platform::ChildProcess& program) {
  ::kill(program.Pid(), SIGKILL);
  program.Wait();
}

uint32_t RecordingOption() {
  qzPKT_FILECFG info{};
  return qzGetFileCfg(&info, 0) == 0 ? info.options : UINT32_MAX;
}

// Asks until it holds (a request sent while File still starts may go by unseen).
bool AskUntil(uint32_t options, uint32_t recording, const std::string& name, const std::function<bool()>& reached) {
  for (int ask = 0; ask < 3; ++ask) {
    if (instlib::testing::SendFileConfig(options, recording, name, name.empty() ? "" : "after a killed program") != 0)
      continue;
    if (PollUntil(reached, 20000)) return true;
  }
  return false;
}

// A recording through the main program's request, as its Record button makes one; File is
// closed again afterwards.
bool FileRecords(const std::string& base) {
  const bool recorded = AskUntil(qzFILECFG_COMMAND, 1, base, [] { return qzIsRecording(0); });
  EXPECT_TRUE(AskUntil(qzFILECFG_COMMAND, 0, "", [] { return RecordingOption() == qzFILECFG_STOPPED; }));
  EXPECT_TRUE(AskUntil(qzFILECFG_CLOSE, 0, "", [] { return !platform::IsLockHeld("qzFileAppMutex"); }));
  return recorded && std::filesystem::exists(base + "001.nev");
}

struct ElectrodeTest {
  const char* program;
  std::vector<std::string> arguments;
  uint32_t launcherId;
  const char* summaryEntry;
  bool inWorkspace;  // an attended run keeps a workspace entry while it runs
};

const ElectrodeTest kElectrodeTests[] = {
    {"Crosstalk", {"--background"}, kLauncherCrosstalk, "Crosstalk", false},
    {"Ohmsweep", {}, kLauncherOhmsweep, "Impedance", true},
};

TEST(KilledPrograms, AnElectrodeTestKilledWhileMeasuringHoldsNothingBackAndFileRecords) {
  platform::testing::TestEnvironment env;
  // A research cart records plain files.
  platform::RegistryTree(env.machineConfigFolder(), false).SetString(kGlobalSettings, "CartType", "research");
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  // Ohmsweep on a patient cable measures without a question; channel 125 is its reference.
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "PatientCable");
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "128"});
  ASSERT_TRUE(nexora);
  const uint32_t measured = grid::testing::MeasuredChannels();
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;

  for (const ElectrodeTest& test : kElectrodeTests) {
    SCOPED_TRACE(test.program);
    ASSERT_EQ(RecordingBlock(), 0);
    auto program = utilities::testing::StartProgram(test.program, test.arguments, env.folder() + "/errors");
    ASSERT_TRUE(program);
    ASSERT_TRUE(grid::testing::ReachMoment(grid::testing::Moment::kMeasuring, original, measured, test.summaryEntry))
        << "it never measured";
    EXPECT_GT(RecordingBlock(), 0);
    EXPECT_EQ(WorkspaceEntriesOf(test.launcherId).size(), test.inWorkspace ? 1u : 0u);

    Kill(*program);
    // At once: the main program's sweep or File itself, whichever looks first, finds it gone.
    EXPECT_TRUE(FileRecords(env.folder() + "/after" + test.program)) << "File did not record";
    EXPECT_EQ(RecordingBlock(), 0);
    EXPECT_THAT(WorkspaceEntriesOf(test.launcherId), ::testing::IsEmpty());

    // What the killed run had changed goes back by itself (a case that failed leaves the
    // configuration and the block to the next as the first found them).
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectPutBackAfterItWasKilled(env, original, 0));
  }
  utilities::testing::EndMainProgram(*nexora);
}

// The channel records of the image that differ from `original`.
std::size_t ChannelsChanged(const grid::testing::ConfigImageCopy& original) {
  std::size_t changed = 0;
  for (const std::string& difference : original.Differences())
    if (difference.starts_with("chaninfo[")) ++changed;
  return changed;
}

// On an instrument with the most channels an instance shows, a test killed once it has
// changed every channel (spike extraction off on all of them): each one goes back as the
// user had it.
TEST(KilledPrograms, AnElectrodeTestKilledOnceItChangedAll512ChannelsLeavesEachAsTheUserHadIt) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "PatientCable");
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "512"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::ChooseUserSettings());
  const grid::testing::ConfigImageCopy original;

  for (const char* program : {"Crosstalk", "Ohmsweep"}) {
    SCOPED_TRACE(program);
    auto test = utilities::testing::StartProgram(program, {"--background"}, env.folder() + "/errors");
    ASSERT_TRUE(test);
    EXPECT_TRUE(PollUntil([&] { return ChannelsChanged(original) >= 512; }, kDeadlineMs))
        << "it changed " << ChannelsChanged(original) << " channels";
    Kill(*test);
    ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectPutBackAfterItWasKilled(env, original, 0));
  }
  utilities::testing::EndMainProgram(*nexora);
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// What a killed program left in the runtime folder and in /dev/shm.
std::vector<std::string> LeftBy(pid_t pid, const char* guard) {
  std::vector<std::string> left;
  if (Exists(platform::WindowEndpointPath(pid))) left.push_back("socket of " + std::to_string(pid));
  if (guard && Exists(platform::LockFilePath(guard))) left.push_back(std::string("lock file ") + guard);
  if (guard && platform::SharedMemoryExists(std::string(guard) + ".window"))
    left.push_back(std::string("window record ") + guard);
  return left;
}

// The launcher ids of the workspace the main program saved.
std::vector<uint32_t> SavedWorkspace() {
  std::vector<uint32_t> programs;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  for (int n = 1; n <= 10; ++n) {
    char section[64];
    std::snprintf(section, sizeof section, "%s\\Workspace\\Workspace%02d", kGlobalSettings, n);
    if (user.QueryDword(section, "Valid").value_or(0) != 0)
      programs.push_back(user.QueryDword(section, "Application").value_or(UINT32_MAX));
  }
  return programs;
}

TEST(KilledPrograms, KilledDisplayProgramsLeaveTheWorkspaceAndTheNextStartRemovesWhatTheyLeft) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  auto raster = utilities::testing::StartProgram("Raster", {}, env.folder() + "/errors");
  auto single = utilities::testing::StartProgram("Single", {"5"}, env.folder() + "/errors");
  ASSERT_TRUE(raster && single);
  ASSERT_TRUE(PollUntil(
      [] { return WorkspaceEntriesOf(kLauncherRaster).size() == 1 && WorkspaceEntriesOf(kLauncherSingle).size() == 1; },
      kDeadlineMs));
  const pid_t rasterPid = raster->Pid(), singlePid = single->Pid();
  ASSERT_TRUE(PollUntil([&] { return LeftBy(rasterPid, "qzRasterAppMutex").size() == 3; }, kDeadlineMs));

  Kill(*raster);
  Kill(*single);
  EXPECT_TRUE(PollUntil([] { return WorkspaceEntriesOf(kLauncherRaster).empty(); }, kDeadlineMs));
  EXPECT_TRUE(PollUntil([] { return WorkspaceEntriesOf(kLauncherSingle).empty(); }, kDeadlineMs));
  utilities::testing::EndMainProgram(*nexora);
  // Nothing to reopen, so the next start does not even ask.
  EXPECT_THAT(SavedWorkspace(), ::testing::IsEmpty());
  EXPECT_THAT(platform::SharedObjectNames(".window"), ::testing::ElementsAre("qzRasterAppMutex"));
  ASSERT_EQ(LeftBy(rasterPid, "qzRasterAppMutex").size(), 3u);  // nothing of theirs removed it

  nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  EXPECT_THAT(LeftBy(rasterPid, "qzRasterAppMutex"), ::testing::IsEmpty());
  EXPECT_THAT(LeftBy(singlePid, nullptr), ::testing::IsEmpty());
  EXPECT_THAT(platform::RuntimeEntries(".held"), ::testing::IsEmpty());
  utilities::testing::EndMainProgram(*nexora);
  EXPECT_THAT(platform::SharedObjectNames(""), ::testing::IsEmpty());
  EXPECT_THAT(platform::RuntimeEntries(""), ::testing::IsEmpty());
}

}  // namespace
}  // namespace killed_programs_test
