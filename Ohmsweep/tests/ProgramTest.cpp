// Beside the real main program: Nexora headless on its simulated instrument (its window
// in this test process, offscreen). Its impedance launch starts the real Ohmsweep with
// "--background", which measures the patient cable, writes the summary the main program
// reads and its log lines, puts the channels' settings back and ends by itself; a
// "--special" check ends by itself too; SIGTERM ends a waiting run with its recording
// block lowered.

#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

using platform::ui::testing::PumpUntil;

constexpr uint32_t kLauncherOhmsweep = 10;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Summary() {
  const auto text =
      platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings\\Summary", "Impedance");
  return text ? *text : "";
}

void PatientCableWithoutArrayPage() {
  const auto user = platform::RegistryTree::CurrentUser();
  user.SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "PatientCable");
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
}

int32_t RecordingBlock() { return qzGetRecordingBlock(qzGetStatusBuffer(0)); }

using MainWindow = nexora::testing::MainWindowHere;

TEST(OhmsweepProgram, TheMainProgramsImpedanceRunMeasuresWritesItsSummaryAndEndsByItself) {
  platform::testing::TestEnvironment env;
  PatientCableWithoutArrayPage();
  MainWindow main;
  ASSERT_TRUE(main.Start());
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  const uint32_t groupBefore = image->chaninfo[0].smpgroup;

  main.window->StartImpedanceTest();
  EXPECT_TRUE(main.window->Diagnostics().State() & nexora::kDiagImpedanceRunning);
  ASSERT_TRUE(PumpUntil([] { return RecordingBlock() == 1; }, 60000)) << "no recording may start while the test runs";
  // The main program's run is no window of the operator's workspace.
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherOhmsweep).empty());
  ASSERT_TRUE(PumpUntil([&] { return main.window->Diagnostics().State() & nexora::kDiagImpedanceDone; }, 240000));

  const std::string summary = Summary();
  EXPECT_EQ(summary.rfind("Impedance Summary\r\n  The Impedance tool was last run ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" channels tested, "), std::string::npos) << summary;
  EXPECT_NE(summary.find("% out of range."), std::string::npos) << summary;
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherOhmsweep).empty());
  // The channels' sampling is back as it was before the test changed it.
  EXPECT_TRUE(PumpUntil([&] { return image->chaninfo[0].smpgroup == groupBefore; }, 30000));

  CString logName;
  main.app.GetGlobalProfileString(logName, "", "Log File Name", "");
  const std::string log = Read(platform::MapFixedFolder(std::string(logName)));
  EXPECT_NE(log.find("Ohmsweep: Ohmsweep ran calculation group!\r\n"), std::string::npos) << log;
}

TEST(OhmsweepProgram, ASpecialCheckEndsByItselfAndATerminatedRunLowersItsBlock) {
  platform::testing::TestEnvironment env;
  PatientCableWithoutArrayPage();
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);

  // The check measures the reference channel once; with a threshold below the
  // simulated reference it warns, in the log, as an unattended run tells everything.
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\Ohmsweep\\Calculations", "RMSReference",
                                                  "1.0");
  auto special = utilities::testing::StartProgram("Ohmsweep", {"--special"});
  ASSERT_TRUE(special);
  EXPECT_EQ(special->Wait(), 0);
  EXPECT_EQ(RecordingBlock(), 0);
  const auto logName =
      platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings", "Log File Name");
  ASSERT_TRUE(logName);
  EXPECT_NE(Read(platform::MapFixedFolder(*logName)).find("Ohmsweep: WARNING!! Patient Cable Switch is in Impedance Mode"),
            std::string::npos);

  // A headstage run in the background waits for the operator on its first page.
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "Halvix");
  auto waiting = utilities::testing::StartProgram("Ohmsweep", {"--background"});
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return RecordingBlock() == 1; }));
  ASSERT_TRUE(utilities::testing::WaitFor([] { return platform::IsLockHeld("qzOhmsweepAppMutex"); }));
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherOhmsweep).empty());
  ASSERT_EQ(::kill(waiting->Pid(), SIGTERM), 0);
  EXPECT_EQ(waiting->Wait(), 0);
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_NE(Summary().find("No impedances were measured: the test failed, the program was ended."), std::string::npos)
      << Summary();
  utilities::testing::EndMainProgram(*nexora);
}

TEST(OhmsweepProgram, ABackgroundStartWithoutTheMainProgramEndsAtOnceAndSaysSo) {
  platform::testing::TestEnvironment env;
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"});
  ASSERT_TRUE(program);
  program->Wait();
  EXPECT_NE(Summary().find("could not be opened"), std::string::npos) << Summary();
}

}  // namespace
