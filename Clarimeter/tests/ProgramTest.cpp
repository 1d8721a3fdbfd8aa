// The whole chain: the main program Nexora headless on its simulated instrument (its
// window in this test process, offscreen), its signal-to-noise launch starting the real
// Clarimeter program with "--background" on live spikes of units sorted by hoops; the
// program measures for 60 seconds, leaves its report, log line and summary and ends by
// itself, and the summary text reaches the main program's system summary. A background
// run that cannot finish its minute (the main program gone or held still, the program
// itself ended or killed) says why in its summary, its log line and one line on standard
// error, and ends with a non-zero status.

#include "NexoraSim/DlgSystemSummary.h"
#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// Sorts the first channels into unit 1 and waits for the instrument to report the units back.
bool SortTheFirstChannels() {
  for (uint32_t channel = 1; channel <= kSortedChannels; ++channel) SortIntoUnitOne(channel);
  return PumpUntil([] {
    for (uint32_t channel = 1; channel <= kSortedChannels; ++channel)
      if (!qzIsUnitDefined(channel, 1)) return false;
    return true;
  }, 30000);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kGlobalSettings = "Software\\Veltrane\\GlobalSettings";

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

  ASSERT_TRUE(SortTheFirstChannels()) << "the simulated instrument reports the units back";

  window->StartDiagnostics();
  EXPECT_TRUE(window->Diagnostics().State() & nexora::kDiagSnrRunning);
  // A second background start while the first runs (it holds the program's guard) ends at
  // once, saying so. A background run is no window of the operator's workspace.
  ASSERT_TRUE(PumpUntil([] { return platform::IsLockHeld("qzClarimeterAppMutex"); }, 60000));
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherClarimeter).empty());
  // It writes nothing over the running copy's summary.
  ASSERT_TRUE(PumpUntil([] { return Summary().find("did not finish") != std::string::npos; }, 60000)) << Summary();
  const std::string running = Summary();
  auto second = utilities::testing::StartProgram("Clarimeter", {"--background"}, env.folder() + "/second");
  ASSERT_TRUE(second);
  ASSERT_TRUE(PumpUntil([&] { return !second->IsRunning(); }, 60000));
  EXPECT_EQ(second->Wait(), 2) << "it could not start";
  EXPECT_EQ(Read(env.folder() + "/second"),
            "Clarimeter: The Signal to Noise tool could not run: another copy of it is running.\n");
  EXPECT_EQ(Summary(), running);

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

// The main program's signal-to-noise run started while an electrode test has the
// channels (a head-stage impedance run waiting for its operator on its first page): the
// run waits for them, and the main program's system summary says so, naming the test,
// however long it waits, never counting below zero; its countdown begins once the run has
// the channels.
TEST(ClarimeterProgram, TheMainProgramsSummarySaysTheRunWaitsWhileAnElectrodeTestHasTheChannels) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "Halvix");
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;
  ASSERT_TRUE(SortTheFirstChannels()) << "the simulated instrument reports the units back";
  auto impedance = utilities::testing::StartProgram("Ohmsweep", {"--background"}, env.folder() + "/ohmsweep");
  ASSERT_TRUE(impedance);
  ASSERT_TRUE(PumpUntil([] { return qzTestTurnHolder(0) == "Ohmsweep"; }, 60000));

  window->StartDiagnostics();
  ASSERT_TRUE(window->Diagnostics().State() & nexora::kDiagSnrRunning);
  ASSERT_TRUE(PumpUntil([] { return Summary().find("did not finish") != std::string::npos; }, 60000)) << Summary();
  const auto shown = [&] {
    return window->SummaryDialog() ? window->SummaryDialog()->GetDlgItem(nexora::IDC_SUMMARY_TEXT)->GetWindowText()
                                   : std::string();
  };
  // Longer than the run is expected to take, counted as the main program counts it.
  for (int second = 0; second < 100; ++second) window->Diagnostics().OnPollTimer(nexora::kTimerSnrPoll);
  EXPECT_NE(shown().find("Signal to Noise calculation waits: Ohmsweep is testing the electrodes of this instance\r\n"),
            std::string::npos)
      << shown();
  EXPECT_EQ(shown().find("remain"), std::string::npos) << shown();

  ASSERT_EQ(::kill(impedance->Pid(), SIGTERM), 0);
  EXPECT_TRUE(PumpUntil([&] { return !impedance->IsRunning(); }, 60000));
  impedance->Wait();
  EXPECT_TRUE(PumpUntil([&] { return shown().find("seconds remain") != std::string::npos; }, 120000)) << shown();
  const std::string counting = shown();
  const std::size_t at = counting.find("approximately ");
  ASSERT_NE(at, std::string::npos) << counting;
  const int remain = std::atoi(counting.c_str() + at + 14);
  EXPECT_GT(remain, 0) << counting;
  EXPECT_LE(remain, 70) << counting;

  // The main program gone, the run ends by itself.
  window.reset();
  EXPECT_TRUE(utilities::testing::WaitFor([] { return !platform::IsLockHeld("qzClarimeterAppMutex"); }));
}

TEST(ClarimeterProgram, ABackgroundStartWithoutTheMainProgramEndsAtOnceAndSaysSo) {
  platform::testing::TestEnvironment env;
  const std::string earlier = "Signal to Noise Summary\r\n  of the run before";
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Summary", "Signal To Noise",
                                                  earlier);
  auto program = utilities::testing::StartProgram("Clarimeter", {"--background"}, env.folder() + "/errors");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Wait(), 2) << "the run could not start";
  EXPECT_EQ(Summary(), earlier) << "a start that was refused writes nothing";
  EXPECT_EQ(Read(env.folder() + "/errors"),
            "Clarimeter: Unable to open the Nexora Application! The Signal to Noise tool could not run: the main "
            "program's instance could not be opened.\n");
}

// The ways a background run is cut short, and what it then says.
enum class Cut { kMainKilled, kMainEnded, kMainHeldStill, kItEnded, kItKilled };

struct CutCase {
  const char* name;
  Cut cut;
  const char* why;  // what its summary, log line and standard error say; "" for a run killed
  // Or this: a main program held still is most often still there to its clients, and only
  // its instrument falls silent; on a loaded machine its clients have also found it gone.
  const char* orWhy = nullptr;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

const CutCase kCuts[] = {
    {"MainProgramKilled", Cut::kMainKilled, "the main program has gone"},
    {"MainProgramEnded", Cut::kMainEnded, "the main program has gone"},
    {"MainProgramHeldStill", Cut::kMainHeldStill, "no data came from the instrument for 60 seconds",
     "the main program has gone"},
    {"ItWasEnded", Cut::kItEnded, "the program was ended"},
    {"ItWasKilled", Cut::kItKilled, ""},
};

class BackgroundRunCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(BackgroundRunCutShort, SaysWhyAndEndsNonZero) {
  const CutCase& c = GetParam();
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram();
  ASSERT_TRUE(nexora);
  struct MainProgramGoes {  // however the case ends
    platform::ChildProcess& nexora;
    ~MainProgramGoes() {
      if (!nexora.IsRunning()) return;
      ::kill(nexora.Pid(), SIGCONT);
      utilities::testing::EndMainProgram(nexora);
    }
  } goes{*nexora};
  for (uint32_t channel = 1; channel <= kSortedChannels; ++channel) SortIntoUnitOne(channel);
  ASSERT_TRUE(utilities::testing::WaitFor([] {
    for (uint32_t channel = 1; channel <= kSortedChannels; ++channel)
      if (!qzIsUnitDefined(channel, 1)) return false;
    return true;
  })) << "the simulated instrument reports the units back";
  const std::string logFile = platform::MapFixedFolder(
      platform::RegistryTree::CurrentUser().QueryString(kGlobalSettings, "Log File Name").value_or(""));
  const std::size_t logBefore = Read(logFile).size();

  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Clarimeter", {"--background"}, errors);
  ASSERT_TRUE(program);
  // Attached and measuring: until its run has ended its summary says it did not finish.
  ASSERT_TRUE(utilities::testing::WaitFor([] {
    return Summary().find("the test did not finish") != std::string::npos;
  })) << "it never began: "
      << Summary();

  switch (c.cut) {
    case Cut::kMainKilled:
      ::kill(nexora->Pid(), SIGKILL);
      nexora->Wait();
      qzClose(0, 0);
      break;
    case Cut::kMainEnded:
      utilities::testing::EndMainProgram(*nexora);
      break;
    case Cut::kMainHeldStill:
      ASSERT_TRUE(utilities::testing::HoldStill(*nexora));
      break;
    case Cut::kItEnded:
      ::kill(program->Pid(), SIGTERM);
      break;
    case Cut::kItKilled:
      ::kill(program->Pid(), SIGKILL);
      break;
  }
  const std::optional<int> status = utilities::testing::WaitForEndOrKill(*program, 120000);
  if (c.cut == Cut::kMainHeldStill) ::kill(nexora->Pid(), SIGCONT);
  const std::string summary = Summary();
  const std::string log = Read(logFile).substr(std::min(logBefore, Read(logFile).size()));
  EXPECT_EQ(summary.rfind("Signal to Noise Summary\r\n  Signal to Noise tool could not run on  ", 0), 0u) << summary;
  EXPECT_EQ(log.find("SNR ran a calculation group"), std::string::npos) << "no run was made:\n" << log;
  if (c.cut == Cut::kItKilled) {
    EXPECT_EQ(status, std::optional<int>(128 + SIGKILL));
    EXPECT_NE(summary.find("the test did not finish"), std::string::npos) << summary;
    return;
  }
  EXPECT_EQ(status, std::optional<int>(1)) << summary;
  const std::string said = Read(errors);
  const std::string why = c.orWhy && said.find(c.orWhy) != std::string::npos ? c.orWhy : c.why;
  EXPECT_EQ(said, "Clarimeter: The Signal to Noise tool could not run: " + why + ".\n");
  EXPECT_NE(summary.find(why), std::string::npos) << summary;
  EXPECT_NE(log.find("SNR: SNR could not run: " + why + "\r\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(BesideTheMainProgram, BackgroundRunCutShort, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
