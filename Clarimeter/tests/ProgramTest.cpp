// The whole chain: the main program Nexora headless on its simulated instrument (its
// window in this test process, offscreen), its signal-to-noise launch starting the real
// Clarimeter program with "--background" on live spikes of units sorted by hoops; the
// program measures for 60 seconds, leaves its report, log line and summary and ends by
// itself, and the summary text reaches the main program's system summary.

#include "NexoraSim/DlgSystemSummary.h"
#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::ui::testing::PumpUntil;

constexpr uint32_t kSortedChannels = 8;
constexpr uint32_t kLauncherClarimeter = 9;

// Every spike of the channel passes unit 1's hoop; unit 1 is defined.
void SortIntoUnitOne(uint32_t channel) {
  qzHOOP hoops[qzMAX_UNITS][qzMAX_HOOPS] = {};
  hoops[0][0] = {1, 0, -32768, 32767};
  qzSetAinpSpikeHoops(channel, hoops, 0);
  qzMANUALUNITMAPPING mapping[qzMAX_UNITS] = {};
  mapping[0].nOverride = 0;
  mapping[0].valid = 1;
  qzSetChanUnitMapping(channel, mapping, 0);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Summary() {
  const auto text =
      platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings\\Summary", "Signal To Noise");
  return text ? *text : "";
}

TEST(ClarimeterProgram, TheMainProgramsSignalToNoiseRunEndsByItselfAndItsSummaryReachesTheMainProgram) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;

  for (uint32_t channel = 1; channel <= kSortedChannels; ++channel) SortIntoUnitOne(channel);
  ASSERT_TRUE(PumpUntil([] {
    for (uint32_t channel = 1; channel <= kSortedChannels; ++channel)
      if (!qzIsUnitDefined(channel, 1)) return false;
    return true;
  }, 30000)) << "the simulated instrument reports the units back";

  window->StartDiagnostics();
  EXPECT_TRUE(window->Diagnostics().State() & nexora::kDiagSnrRunning);
  // A second background start while the first runs (it holds the program's guard) ends at
  // once, saying so. A background run is no window of the operator's workspace.
  ASSERT_TRUE(PumpUntil([] { return platform::IsLockHeld("qzClarimeterAppMutex"); }, 60000));
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherClarimeter).empty());
  auto second = utilities::testing::StartProgram("Clarimeter", {"--background"});
  ASSERT_TRUE(second);
  ASSERT_TRUE(PumpUntil([&] { return !second->IsRunning(); }, 60000));
  EXPECT_NE(Summary().find("could not run"), std::string::npos) << Summary();

  // One minute of the instrument's heartbeats, then the program ends by itself.
  ASSERT_TRUE(PumpUntil([&] { return window->Diagnostics().State() & nexora::kDiagSnrDone; }, 240000));
  const std::string summary = Summary();
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool was last run on  ", 0), 0u) << summary;
  EXPECT_NE(summary.find("Highest SNR = "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Highest SNR = 0.000 "), std::string::npos) << "live spikes were measured: " << summary;
  auto* shown = window->SummaryDialog();
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->GetDlgItem(nexora::IDC_SUMMARY_TEXT)->GetWindowText().find(summary), std::string::npos);

  // The diagnostics report lists the sorted units with their counts, and the main
  // program's log file got the run's one line.
  const std::string folder = env.rootFolder() + "/Diagnostics";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::string report;
  for (const auto& file : std::filesystem::directory_iterator(folder)) report = Read(file.path());
  EXPECT_EQ(report.rfind("* Signal to Noise Measurements\n", 0), 0u) << report;
  EXPECT_NE(report.find("* Highest SNR = "), std::string::npos) << report;
  CString logName;
  main.app.GetGlobalProfileString(logName, "", "Log File Name", "");
  const std::string log = Read(platform::MapFixedFolder(std::string(logName)));
  EXPECT_NE(log.find("SNR: SNR ran a calculation group!\tHighest SNR = "), std::string::npos) << log;

  window->DestroyWindow();
}

TEST(ClarimeterProgram, ABackgroundStartWithoutTheMainProgramEndsAtOnceAndSaysSo) {
  platform::testing::TestEnvironment env;
  auto program = utilities::testing::StartProgram("Clarimeter", {"--background"});
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_NE(Summary().find("could not run"), std::string::npos) << Summary();
}

}  // namespace
