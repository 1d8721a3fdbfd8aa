// Beside the real main program: Nexora headless on its simulated instrument (its window
// in this test process, offscreen). Its impedance launch starts the real Ohmsweep with
// "--background", which measures the patient cable, writes the summary the main program
// reads and its log lines, puts the channels' settings back and ends by itself; a
// "--special" check ends by itself too; SIGTERM ends a waiting run with its recording
// block lowered. A headstage run on 512 channels, more than a sample group holds, with
// an operator who presses Next whenever a wizard offers it, measures every channel in
// passes; a run cancelled while it measures leaves no values in the run log; a
// background run that fails ends with a non-zero status; a background run keeps its
// values before the closing page nobody may answer, or says nothing was saved and ends
// with a non-zero status.

#include "ChannelGrid/core/ChannelRuns.h"
#include "ChannelGrid/impedance/ImpedanceMeasurement.h"
#include "ChannelGrid/testing/ProgramEnding.h"
#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/testing/MainWindowHere.h"
#include "Ohmsweep/OhmsweepResource.h"
#include "Ohmsweep/core/WizardFlow.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/ProcessLock.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Messages.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using platform::ui::testing::PumpUntil;

constexpr uint32_t kLauncherOhmsweep = 10;
constexpr int kRunFailed = 1;     // the status of an unattended run that failed
constexpr int kStartRefused = 2;  // the status of one that could not start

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

  // The log says once that the run was made.
  CString logName;
  main.app.GetGlobalProfileString(logName, "", "Log File Name", "");
  const std::string log = Read(platform::MapFixedFolder(std::string(logName)));
  EXPECT_EQ(grid::testing::CountOf(log, "Ohmsweep: Ohmsweep ran calculation group!\r\n"), 1u) << log;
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

  // A headstage run in the background waits for the operator on its first page. Ended
  // there, it measured nothing: it says so in one line and ends with a non-zero status.
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "Halvix");
  const std::string errors = env.folder() + "/errors";
  auto waiting = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return RecordingBlock() == 1; }));
  ASSERT_TRUE(utilities::testing::WaitFor([] { return platform::IsLockHeld("qzOhmsweepAppMutex"); }));
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(kLauncherOhmsweep).empty());
  ASSERT_EQ(::kill(waiting->Pid(), SIGTERM), 0);
  EXPECT_EQ(waiting->Wait(), kRunFailed);
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_NE(Summary().find("No impedances were measured: the test failed, the program was ended."), std::string::npos)
      << Summary();
  EXPECT_EQ(grid::testing::ReadFile(errors),
            "Ohmsweep: No impedances were measured: the test failed, the program was ended.\n");
  utilities::testing::EndMainProgram(*nexora);
}

// A run that could not start: its status says so to whoever started it, as every
// program's that cannot attach. It writes nothing: the summary is the last run's that ran.
TEST(OhmsweepProgram, ABackgroundStartWithoutTheMainProgramEndsAtOnceAndSaysSo) {
  platform::testing::TestEnvironment env;
  const std::string earlier = "Impedance Summary\r\n  of the run before";
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Summary", "Impedance", earlier);
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"}, env.folder() + "/errors");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Wait(), kStartRefused) << "the run could not start";
  EXPECT_EQ(Summary(), earlier);
  EXPECT_EQ(grid::testing::ReadFile(env.folder() + "/errors"),
            "Ohmsweep: Unable to open the Nexora Application! No impedances were measured: the main program's "
            "instance could not be opened.\n");
}

// The main program, ended however the test ends: a check that fails leaves nothing
// running (the program beside it ends with it).
struct MainProgram {
  explicit MainProgram(const std::vector<std::string>& arguments)
      : process(utilities::testing::StartMainProgram(arguments)) {}
  ~MainProgram() {
    if (process && process->IsRunning()) utilities::testing::EndMainProgram(*process);
  }
  explicit operator bool() const { return process != nullptr; }
  std::unique_ptr<platform::ChildProcess> process;
};

// A start the impedance setting does not fit (a patient cable on a system without its
// reference channel) is refused, attended (its box says why) or in the background (its
// one line on standard error says why): it ends with status 2 and writes nothing, neither
// the program's settings nor its window's place, the log or the summary.
TEST(OhmsweepProgram, AStartTheImpedanceSettingDoesNotFitSaysWhyAndWritesNothing) {
  platform::testing::TestEnvironment env;
  const auto user = platform::RegistryTree::CurrentUser();
  user.SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "PatientCable");
  const std::string general = "Software\\Veltrane\\Ohmsweep\\General";
  user.SetDword(general, "Selection", 0);
  user.SetDword(general, "PopupLabel", 0);
  user.SetDword(general, "Balloon", 1);
  const std::string earlier = "Impedance Summary\r\n  of the run before";
  user.SetString("Software\\Veltrane\\GlobalSettings\\Summary", "Impedance", earlier);
  MainProgram nexora({"--chancount", "32"});
  ASSERT_TRUE(nexora);
  const std::size_t logBefore = grid::testing::LogSize();
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "attended");
    const std::string errors = env.folder() + (background ? "/background" : "/attended");
    auto program = utilities::testing::StartProgram(
        "Ohmsweep", background ? std::vector<std::string>{"--background"} : std::vector<std::string>{}, errors);
    ASSERT_TRUE(program);
    EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, 60000), std::optional<int>(kStartRefused));
    const std::string said = grid::testing::ReadFile(errors);
    EXPECT_NE(said.find("does not have enough channels to calculate impedances using the patient cable"),
              std::string::npos)
        << said;
    if (background) {
      EXPECT_EQ(said.substr(said.find("No impedances")),
                "No impedances were measured: the impedance setting does not fit this system.\n");
    }
    EXPECT_EQ(user.QueryDword(general, "Selection"), std::optional<uint32_t>(0));
    EXPECT_EQ(user.QueryDword(general, "PopupLabel"), std::optional<uint32_t>(0));
    EXPECT_EQ(user.QueryDword(general, "Balloon"), std::optional<uint32_t>(1));
    EXPECT_FALSE(user.Query("Software\\Veltrane\\Ohmsweep\\Window", "Left")) << "its window's place was saved";
    EXPECT_EQ(Summary(), earlier);
    const std::string log = grid::testing::LogSince(logBefore);
    EXPECT_EQ(log.find("Ohmsweep: "), std::string::npos) << log;
  }
}

// The wizards the program shows: its top-level windows with the wizard's caption.
std::vector<platform::WindowHandle> WizardsOf(pid_t program) {
  std::vector<platform::WindowHandle> wizards;
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (platform::ProcessOfWindow(window.handle) == program && window.title == "Ohmsweep")
      wizards.push_back(window.handle);
  return wizards;
}

// The operator presses Next on every wizard shown; a page that does not offer Next
// ignores the press, so pressing again and again is what an operator may do.
void PressNext(pid_t program) {
  for (platform::WindowHandle wizard : WizardsOf(program))
    platform::PostWindowMessage(wizard, WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
}

// The fields of a CSV line (no field of these runs is quoted).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string RunLogCsv() { return platform::MapFixedFolder("C:\\Veltrane\\Log\\") + "QVImpedanceInfo.csv"; }

void HeadstageWithArrayPage() {
  const auto user = platform::RegistryTree::CurrentUser();
  user.SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "Halvix");
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 0);
}

// 512 front-end channels, more than the 272 a sample group lists: the run the main
// program starts, with the operator pressing Next on the array and head-stage pages,
// measures the channels in passes and ends by itself with a value for every channel (and
// status 0) or the channels without one named (and status 1); the run log gets the values
// it measured, and the instrument is left as it was.
TEST(OhmsweepProgram, ABackgroundHeadstageRunOn512ChannelsMeasuresEveryChannelInPasses) {
  platform::testing::TestEnvironment env;
  HeadstageWithArrayPage();
  MainProgram nexora({"--chancount", "512"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = RecordingBlock();

  const auto started = std::chrono::steady_clock::now();
  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(program);
  const bool ended = grid::testing::PollUntil(
      [&] {
        PressNext(program->Pid());
        return !program->IsRunning();
      },
      280000);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "the run on 512 channels took " << seconds << " s: " << Summary() << "\n";
  // Every channel is either among those tested or named as not measured.
  const std::string summary = Summary();
  unsigned tested = 0, notMeasured = 0;
  const std::size_t of = summary.find("Of the ");
  ASSERT_NE(of, std::string::npos) << summary;
  tested = unsigned(std::stoul(summary.substr(of + 7)));
  const std::size_t named = summary.find(" not measured: ");
  if (named != std::string::npos) notMeasured = unsigned(std::stoul(summary.substr(summary.rfind("\r\n  ") + 4)));
  EXPECT_EQ(tested + notMeasured, 512u) << summary;
  ASSERT_EQ(grid::testing::WaitForEndOrKill(*program, ended ? 5000 : 0),
            std::optional<int>(notMeasured == 0 ? 0 : kRunFailed))
      << "it did not end by itself: " << summary;

  const std::vector<std::string> csv = Lines(grid::testing::ReadFile(RunLogCsv()));
  ASSERT_EQ(csv.size(), 2u) << "the header and the run's record";
  const std::vector<std::string> fields = Fields(csv[1]);
  ASSERT_EQ(fields.size(), 5u + 512u);
  unsigned measured = 0, measuredBeyondTheFirstGroup = 0;
  for (std::size_t chan = 1; chan <= 512; ++chan) {
    if (fields[4 + chan] == "not measured") continue;
    ++measured;
    if (chan > qzMAX_GROUP_CHANS) ++measuredBeyondTheFirstGroup;
  }
  EXPECT_EQ(measured, tested);
  EXPECT_GT(measuredBeyondTheFirstGroup, 0u) << "the channels a group could not hold were measured in a further pass";

  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzOhmsweepAppMutex"));
  if (notMeasured == 0) {
    EXPECT_EQ(grid::testing::ReadFile(errors), "") << "nothing asked";
  }
}

// A background run that has written its result and waits at its last page for the
// operator to switch the head-stage back: a second copy started then is refused (status
// 2, its one line) and writes nothing, so the summary, the log and the run log keep the
// first's result. Switched back, the first ends by itself with that result.
TEST(OhmsweepProgram, ASecondCopyRefusedWhileTheFirstWaitsAtItsLastPageLeavesTheFirstsResult) {
  platform::testing::TestEnvironment env;
  HeadstageWithArrayPage();
  MainProgram nexora({"--chancount", "128"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = RecordingBlock();
  const std::size_t logBefore = grid::testing::LogSize();
  const auto log = [&] { return grid::testing::LogSince(logBefore); };

  auto first = utilities::testing::StartProgram("Ohmsweep", {"--background"}, env.folder() + "/first");
  ASSERT_TRUE(first);
  ASSERT_TRUE(grid::testing::PollUntil(
      [&] {
        PressNext(first->Pid());
        return Summary().find("Of the ") != std::string::npos;
      },
      280000))
      << Summary();
  const std::string result = Summary();
  const std::string record = grid::testing::ReadFile(RunLogCsv());
  EXPECT_NE(record, "");

  const std::string errors = env.folder() + "/second";
  auto second = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(second);
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*second, 120000), std::optional<int>(kStartRefused));
  EXPECT_EQ(grid::testing::ReadFile(errors), "Ohmsweep: No impedances were measured: another copy of it is running.\n");
  EXPECT_EQ(Summary(), result);
  EXPECT_EQ(grid::testing::ReadFile(RunLogCsv()), record);
  // The log has the first's line of its run (written just after its summary), and no other.
  EXPECT_TRUE(
      grid::testing::PollUntil([&] { return log().find("ran calculation group") != std::string::npos; }, 60000));
  EXPECT_EQ(grid::testing::CountOf(log(), "Ohmsweep: "), 1u) << log();
  ASSERT_TRUE(first->IsRunning()) << "it waits at its last page";

  const bool ended = grid::testing::PollUntil(
      [&] {
        PressNext(first->Pid());
        return !first->IsRunning();
      },
      120000);
  const bool whole = result.find("not measured") == std::string::npos;
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*first, ended ? 5000 : 0), std::optional<int>(whole ? 0 : kRunFailed));
  EXPECT_EQ(Summary(), result);
  EXPECT_EQ(grid::testing::CountOf(log(), "Ohmsweep: "), 1u) << log();
  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzOhmsweepAppMutex"));
}

// The main program held still (SIGSTOP) while this lives: no samples reach a measuring.
// Let go (SIGCONT) however the test ends, so that the main program can end.
class SamplesHeldBack {
 public:
  explicit SamplesHeldBack(const platform::ChildProcess& nexora)
      : nexora_(nexora), held_(utilities::testing::HoldStill(nexora)) {}
  ~SamplesHeldBack() { LetGo(); }
  SamplesHeldBack(const SamplesHeldBack&) = delete;
  SamplesHeldBack& operator=(const SamplesHeldBack&) = delete;
  bool Held() const { return held_; }
  void LetGo() {
    if (held_) ::kill(nexora_.Pid(), SIGCONT);
    held_ = false;
  }

 private:
  const platform::ChildProcess& nexora_;
  bool held_;
};

// The same run whose main program is held still (SIGSTOP) as the second pass begins, for
// longer than a pass waits for its channels: the channels of that pass get no samples
// and no value. The run ends by itself with what it measured and says it is incomplete:
// one line on standard error names the channels it did not measure, as its summary and
// its log line do; their CSV fields say "not measured"; it ends with status 1.
TEST(OhmsweepProgram, ABackgroundRunThatLeftChannelsUnmeasuredNamesThemAndEndsNonZero) {
  platform::testing::TestEnvironment env;
  HeadstageWithArrayPage();
  MainProgram nexora({"--chancount", "512"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = RecordingBlock();
  const std::size_t logBefore = grid::testing::LogSize();

  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(program);
  // The second pass samples the channels past the first group.
  const auto secondPass = [] {
    const qzPKT_CHANINFO& chan = qzGetCfgBuffer(0)->chaninfo[qzMAX_GROUP_CHANS];
    return chan.smpgroup == impedance::kSampleGroup;
  };
  ASSERT_TRUE(grid::testing::PollUntil(
      [&] {
        PressNext(program->Pid());
        return secondPass() || !program->IsRunning();
      },
      280000));
  ASSERT_TRUE(program->IsRunning()) << Summary();
  {
    SamplesHeldBack held(*nexora.process);
    ASSERT_TRUE(held.Held());
    const ohmsweep::PageLimits limits;
    EXPECT_FALSE(
        grid::testing::PollUntil([&] { return !program->IsRunning(); }, int(limits.headstageCollectMs) + 15000));
  }
  const bool ended = grid::testing::PollUntil(
      [&] {
        PressNext(program->Pid());
        return !program->IsRunning();
      },
      280000);
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, ended ? 5000 : 0), std::optional<int>(kRunFailed)) << Summary();

  const std::string summary = Summary();
  const std::size_t named = summary.rfind("\r\n  ");
  ASSERT_NE(summary.find(" not measured: ", named), std::string::npos) << summary;
  const std::string sentence = summary.substr(named + 4);  // "N channels were not measured: ..."
  EXPECT_EQ(grid::testing::ReadFile(errors), "Ohmsweep: The Impedance run is incomplete: " + sentence + "\n");
  const std::string log = grid::testing::LogSince(logBefore);
  EXPECT_NE(log.find("Ohmsweep: Ohmsweep ran calculation group!\t" + sentence + "\r\n"), std::string::npos) << log;

  const std::vector<std::string> csv = Lines(grid::testing::ReadFile(RunLogCsv()));
  ASSERT_EQ(csv.size(), 2u) << "the header and the run's record";
  const std::vector<std::string> fields = Fields(csv[1]);
  ASSERT_EQ(fields.size(), 5u + 512u);
  std::vector<uint32_t> notMeasured;
  for (uint32_t chan = 1; chan <= 512; ++chan) {
    EXPECT_FALSE(fields[4 + chan].empty()) << "channel " << chan;
    if (fields[4 + chan] == "not measured") notMeasured.push_back(chan);
  }
  ASSERT_FALSE(notMeasured.empty());
  EXPECT_EQ(sentence.substr(sentence.find(": ") + 2), grid::ChannelRuns(notMeasured) + ".");
  EXPECT_GT(notMeasured.back(), qzMAX_GROUP_CHANS) << "the held pass left channels without a value";
  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzOhmsweepAppMutex"));
}

// An operator cancels the run while it measures: the summary says nothing was measured,
// so the run log gets no record of values, neither measured nor empty. The run shows
// nothing of its measuring to another process, so the test holds the main program still
// before the measurement begins: no samples reach it, and it cannot end before the
// cancel, however late the cancel comes. The operator presses Next on every page until
// the head-stage page has set the channels up (the settings it keeps for the user stand
// beside the instance), then Next and Cancel: a press that reached the head-stage page
// earlier only began the collecting that the cancel ends.
TEST(OhmsweepProgram, AnAttendedRunCancelledWhileMeasuringWritesNoValuesToTheRunLog) {
  platform::testing::TestEnvironment env;
  HeadstageWithArrayPage();
  MainProgram nexora({"--chancount", "32"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = RecordingBlock();
  auto program = utilities::testing::StartProgram("Ohmsweep");
  ASSERT_TRUE(program);
  ASSERT_TRUE(utilities::testing::WaitFor([&] { return RecordingBlock() > blockBefore || !program->IsRunning(); }));

  SamplesHeldBack held(*nexora.process);
  ASSERT_TRUE(held.Held());
  const auto keeps = [&] { return !grid::testing::ObjectsNamed(env, "qzUserSettings").empty(); };
  // Its copy of the configuration waits for the held main program a while first.
  ASSERT_TRUE(grid::testing::PollUntil(
      [&] {
        if (keeps() || !program->IsRunning()) return true;
        PressNext(program->Pid());
        return false;
      },
      120000));
  ASSERT_TRUE(program->IsRunning());
  const std::vector<platform::WindowHandle> measuring = WizardsOf(program->Pid());
  ASSERT_EQ(measuring.size(), 1u);
  // A program takes the messages of one sender in the order they were posted: Next starts
  // the measuring (unless an earlier press did), and the cancel comes while it collects.
  ASSERT_TRUE(platform::PostWindowMessage(measuring[0], WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0));
  ASSERT_TRUE(grid::testing::PollUntil(
      [&] {
        platform::PostWindowMessage(measuring[0], WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        const std::vector<platform::WindowHandle> now = WizardsOf(program->Pid());
        return std::find(now.begin(), now.end(), measuring[0]) == now.end();
      },
      60000));
  held.LetGo();
  // The closing wizard: Next on its head-stage page, then the restore ends the program.
  EXPECT_TRUE(grid::testing::PollUntil(
      [&] {
        PressNext(program->Pid());
        return !program->IsRunning();
      },
      120000));
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, 5000), std::optional<int>(0));

  EXPECT_NE(Summary().find("No impedances were measured: the test was cancelled."), std::string::npos) << Summary();
  const std::string csv = grid::testing::ReadFile(RunLogCsv());
  EXPECT_LE(Lines(csv).size(), 1u) << "no record of a run that measured nothing:\n" << csv;
  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzOhmsweepAppMutex"));
}

// The main program goes while a background run waits on its head-stage page: the run
// has failed, says why, and ends with a non-zero status for whoever started it.
TEST(OhmsweepProgram, ABackgroundRunWhoseMainProgramGoesFailsWithANonZeroStatus) {
  platform::testing::TestEnvironment env;
  PatientCableWithoutArrayPage();
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "Halvix");
  MainProgram nexora({"--chancount", "32"});
  ASSERT_TRUE(nexora);
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"});
  ASSERT_TRUE(program);
  ASSERT_TRUE(utilities::testing::WaitFor([&] { return !WizardsOf(program->Pid()).empty() || !program->IsRunning(); }));
  utilities::testing::EndMainProgram(*nexora.process);
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, 60000), std::optional<int>(kRunFailed));
  EXPECT_NE(Summary().find("No impedances were measured: the test failed, the main program has gone."),
            std::string::npos)
      << Summary();
}

// When its measuring has ended, a background run waits on the closing wizard's page
// "Click Next when you switch head-stage to normal mode" for an operator who may never
// come. The values it measured are kept before that page: whether the page is never
// answered (the main program goes, or SIGTERM ends the run) or answered late, the run log
// holds the run's one record with every value measured. Where the run log cannot take
// them, nothing was saved: the summary says so and the run ends with a non-zero status,
// however it ends.
enum class LastPage { kMainProgramGoes, kSigterm, kNextPressed };

struct KeptValuesCase {
  const char* name;
  LastPage lastPage;
  bool runLogWritable;
  int status;
};

const KeptValuesCase kKeptValuesCases[] = {
    {"NeverAnsweredTheMainProgramGoes", LastPage::kMainProgramGoes, true, 0},
    {"NeverAnsweredSigterm", LastPage::kSigterm, true, 0},
    {"AnsweredLate", LastPage::kNextPressed, true, 0},
    {"RunLogUnwritableNeverAnsweredSigterm", LastPage::kSigterm, false, kRunFailed},
    {"RunLogUnwritableAnsweredLate", LastPage::kNextPressed, false, kRunFailed},
};

void PrintTo(const KeptValuesCase& c, std::ostream* out) { *out << c.name; }

class OhmsweepLastPage : public ::testing::TestWithParam<KeptValuesCase> {};

TEST_P(OhmsweepLastPage, ABackgroundRunKeepsItsValuesBeforeItOrSaysNothingWasSaved) {
  const KeptValuesCase& c = GetParam();
  platform::testing::TestEnvironment env;
  HeadstageWithArrayPage();
  if (!c.runLogWritable) std::filesystem::create_directories(RunLogCsv());  // a folder where the file would be
  MainProgram nexora({"--chancount", "32"});
  ASSERT_TRUE(nexora);
  const std::string errors = env.folder() + "/errors";
  auto program = utilities::testing::StartProgram("Ohmsweep", {"--background"}, errors);
  ASSERT_TRUE(program);

  // Next on the array and head-stage pages until the measuring has ended. The wizards are
  // listed before the summary is read: a wizard listed while the run had not yet written
  // its summary is not the closing one, which comes only after it.
  const auto measured = [] { return Summary().find(" channels tested, ") != std::string::npos; };
  ASSERT_TRUE(grid::testing::PollUntil(
      [&] {
        const std::vector<platform::WindowHandle> wizards = WizardsOf(program->Pid());
        if (measured() || !program->IsRunning()) return true;
        for (platform::WindowHandle wizard : wizards)
          platform::PostWindowMessage(wizard, WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
        return false;
      },
      180000));
  ASSERT_TRUE(measured()) << Summary();
  // The closing wizard's head-stage page waits for the operator, with the values kept.
  ASSERT_TRUE(utilities::testing::WaitFor([&] { return !WizardsOf(program->Pid()).empty(); })) << "no closing page";
  if (c.runLogWritable) {
    EXPECT_EQ(Lines(grid::testing::ReadFile(RunLogCsv())).size(), 2u) << "no record yet";
  }

  switch (c.lastPage) {
    case LastPage::kMainProgramGoes: utilities::testing::EndMainProgram(*nexora.process); break;
    case LastPage::kSigterm: ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0); break;
    case LastPage::kNextPressed:
      EXPECT_TRUE(grid::testing::PollUntil(
          [&] {
            PressNext(program->Pid());
            return !program->IsRunning();
          },
          120000));
      break;
  }
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, 60000), std::optional<int>(c.status)) << Summary();

  const std::string summary = Summary();
  const std::size_t of = summary.find("Of the ");
  ASSERT_NE(of, std::string::npos) << summary;
  const unsigned tested = unsigned(std::stoul(summary.substr(of + 7)));
  EXPECT_GT(tested, 0u) << summary;
  // Nothing asked; a run whose values were kept nowhere says so in one line.
  EXPECT_EQ(grid::testing::ReadFile(errors),
            c.runLogWritable ? "" : "Ohmsweep: Nothing was saved: the run log could not be written.\n");
  if (!c.runLogWritable) {
    EXPECT_NE(summary.find("\r\n  Nothing was saved: the run log could not be written."), std::string::npos)
        << summary;
    return;
  }
  EXPECT_EQ(summary.find("Nothing was saved"), std::string::npos) << summary;
  const std::vector<std::string> csv = Lines(grid::testing::ReadFile(RunLogCsv()));
  ASSERT_EQ(csv.size(), 2u) << "the header and the run's one record, written once";
  const std::vector<std::string> fields = Fields(csv[1]);
  ASSERT_EQ(fields.size(), 5u + 32u) << csv[1];
  const auto values =
      std::count_if(fields.begin() + 5, fields.end(), [](const std::string& f) { return !f.empty(); });
  EXPECT_EQ(unsigned(values), tested) << csv[1];
}

INSTANTIATE_TEST_SUITE_P(Endings, OhmsweepLastPage, ::testing::ValuesIn(kKeptValuesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
