// The whole chain: the main program Nexora headless on its simulated instrument (its
// window in this test process, offscreen), its crosstalk launch starting the real
// Crosstalk program with "--background"; the program collects the instrument's
// sample-group packets, calculates every channel, leaves its report, log line and
// summary, restores the channels and ends by itself; the summary reaches the main
// program's system summary, and the channels it names are switched off there. On 512
// channels, more than a sample group lists, the run measures every channel in passes.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "Crosstalk/core/CrosstalkOutputs.h"
#include "Crosstalk/core/CrosstalkReports.h"
#include "NexoraSim/DlgSystemSummary.h"
#include "NexoraSim/services/CrosstalkChannels.h"
#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/testing/MainWindowHere.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzKeptSettings.h"
#include "instlib/qzLib.h"
#include "instlib/qzMessageRecords.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace {

using platform::ui::testing::PumpUntil;

std::string Summary() {
  const auto text =
      platform::RegistryTree::CurrentUser().QueryString("Software\\Veltrane\\GlobalSettings\\Summary", "Crosstalk");
  return text ? *text : "";
}

bool ExtractionOn(uint32_t channel) {
  uint32_t options = 0, filter = 0;
  return qzGetAinpSpikeOptions(channel, &options, &filter) == 0 && (options & qzSPKOPT_EXTRACT) != 0;
}

// Spike extraction of every measured channel, in channel order.
std::vector<bool> Extraction() {
  std::vector<bool> on;
  for (uint32_t channel = 1; channel <= grid::testing::MeasuredChannels(); ++channel)
    on.push_back(ExtractionOn(channel));
  return on;
}

// The channel-selection packets that reach this process's receive ring, as the selected
// channels of instrument 1.
struct SelectionWatch : instlib::client::IPacketSink {
  std::vector<std::vector<uint32_t>> selections;
  instlib::client::ReceiveRingReader reader;
  void Drain() { reader.Drain(*this); }
  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (packet.chid != qzCHID_CONFIG ||
        (packet.type != qzTYPE_CHAN_SELECTION && packet.type != qzTYPE_CHAN_SELECTION_REPORT))
      return true;
    if (qzPacketBytes(packet) < sizeof(qzPKT_CHAN_SELECTION) || packet.instrument != 0) return true;
    const auto& selection = reinterpret_cast<const qzPKT_CHAN_SELECTION&>(packet);
    std::vector<uint32_t> selected;
    for (uint32_t k = 0; k < qzMAX_SELECTION_CHANS; ++k)
      if (selection.selected[k] != 0) selected.push_back(k + 1);
    selections.push_back(selected);
    return true;
  }
};

TEST(CrosstalkProgram, TheMainProgramsCrosstalkRunEndsByItselfAndItsChannelsAreSwitchedOff) {
  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;
  const std::vector<bool> extracting = Extraction();

  window->SetCrosstalkPending(true);
  window->StartCrosstalkTest();
  ASSERT_TRUE(window->Diagnostics().State() & nexora::kDiagCrosstalkRunning);
  // While it runs no recording may start.
  ASSERT_TRUE(PumpUntil([] { return qzGetRecordingBlock(qzGetStatusBuffer(0)) > 0; }, 60000));
  ASSERT_TRUE(PumpUntil([&] { return window->Diagnostics().State() & nexora::kDiagCrosstalkDone; }, 240000));
  EXPECT_EQ(qzGetRecordingBlock(qzGetStatusBuffer(0)), 0);

  const std::string summary = Summary();
  EXPECT_EQ(summary.rfind("Crosstalk Summary\r\n  The Crosstalk tool was last run ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" channels tested, "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Of the 0 channels tested"), std::string::npos) << "channels were measured: " << summary;
  window->Diagnostics().SetSummaryDismissed(false);  // the operator opens the system summary
  window->UpdateSystemSummary();
  auto* shown = window->SummaryDialog();
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->GetDlgItem(nexora::IDC_SUMMARY_TEXT)->GetWindowText().find(summary), std::string::npos);

  // The diagnostics report and the run's one log line.
  const std::string folder = env.rootFolder() + "/Diagnostics";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::string report;
  for (const auto& file : std::filesystem::directory_iterator(folder))
    report = platform::testing::ReadWholeFile(file.path());
  EXPECT_EQ(report.rfind("* Crosstalk measurement\n", 0), 0u) << report;
  CString logName;
  main.app.GetGlobalProfileString(logName, "", "Log File Name", "");
  const std::string log = platform::testing::ReadWholeFile(platform::MapFixedFolder(std::string(logName)));
  EXPECT_NE(log.find("Crosstalk: Crosstalk ran calculation group!\t"), std::string::npos) << log;

  // The run put the channels' settings back: extraction is as it was before. The
  // instrument takes a few of the queued requests at each tick, so the last channel comes
  // back a while after the first.
  ASSERT_TRUE(PumpUntil([&] { return Extraction() == extracting; }, 60000));

  // The channels the summary names are as many as it counts: none, as the simulated
  // channels are independent. (The simulated instrument repeats one sample of each channel
  // for a whole 10 ms tick; a record takes the samples of one tick, never the moment at
  // which every channel changes at once.)
  std::smatch counted;
  ASSERT_TRUE(std::regex_search(summary, counted, std::regex("channels tested, ([0-9]+) have crosstalk"))) << summary;
  EXPECT_EQ(nexora::ParseCrosstalkChannels(summary).size(), std::stoul(counted[1].str())) << summary;
  EXPECT_EQ(counted[1].str(), "0") << summary;

  // "Disable Crosstalking Channels" on the summary this program leaves after a run with
  // crosstalk: the channels it names lose their spike extraction, selected by one
  // selection packet on the local ring.
  crosstalk::RunCounts counts;
  counts.tested = 96;
  counts.withCrosstalk = 3;
  counts.channels = {3, 17, 42};
  crosstalk::CrosstalkOutputs(main.app).WriteSummary(crosstalk::SummaryText(std::tm{}, counts));
  SelectionWatch watch;
  watch.Drain();  // what came before
  for (uint32_t channel : counts.channels) ASSERT_TRUE(ExtractionOn(channel)) << channel;
  window->DisableCrosstalkChannels();
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (uint32_t channel : counts.channels)
          if (ExtractionOn(channel)) return false;
        return true;
      },
      30000));
  EXPECT_TRUE(ExtractionOn(4));
  ASSERT_TRUE(PumpUntil(
      [&] {
        watch.Drain();
        return !watch.selections.empty();
      },
      30000));
  PumpUntil([] { return false; }, 500);  // a second packet would have come by now
  watch.Drain();
  ASSERT_EQ(watch.selections.size(), 1u);
  EXPECT_EQ(watch.selections[0], counts.channels);

  window->DestroyWindow();
}

// The main program's crosstalk test while an impedance test runs: the crosstalk run does
// not start beside it and ends with status 2, writing nothing (the summary stays the last
// run's that ran). The main program reads that status and shows that the test could not
// start, and why in the line the test printed, not the earlier run's result.
TEST(CrosstalkProgram, TheMainProgramShowsThatItsCrosstalkRunCouldNotStartBesideAnotherTest) {
  platform::testing::TestEnvironment env;
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString("Software\\Veltrane\\GlobalSettings", "ImpedanceType", "Halvix");
  nexora::testing::MainWindowHere main;
  ASSERT_TRUE(main.Start());
  auto& window = main.window;
  // A head-stage run waits for its operator on its first page, with the channels set up
  // for its measurement: it has the instance's turn to change them.
  auto impedance = utilities::testing::StartProgram("Ohmsweep", {"--background"}, env.folder() + "/ohmsweep");
  ASSERT_TRUE(impedance);
  ASSERT_TRUE(PumpUntil([] { return qzTestTurnHolder(0) == "Ohmsweep"; }, 60000));
  const std::string earlier = "Crosstalk Summary\r\n  of the run before";
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Summary", "Crosstalk", earlier);

  window->SetCrosstalkPending(true);
  window->StartCrosstalkTest();
  ASSERT_TRUE(window->Diagnostics().State() & nexora::kDiagCrosstalkRunning);
  ASSERT_TRUE(PumpUntil([&] { return !(window->Diagnostics().State() & nexora::kDiagCrosstalkRunning); }, 60000));
  EXPECT_TRUE(window->Diagnostics().State() & nexora::kDiagCrosstalkFailed);
  EXPECT_FALSE(window->Diagnostics().State() & nexora::kDiagCrosstalkDone);
  EXPECT_EQ(Summary(), earlier);
  window->Diagnostics().SetSummaryDismissed(false);
  window->UpdateSystemSummary();
  ASSERT_TRUE(window->SummaryDialog());
  const std::string shown = window->SummaryDialog()->GetDlgItem(nexora::IDC_SUMMARY_TEXT)->GetWindowText();
  EXPECT_NE(shown.find("There was an error starting Crosstalk\r\nCrosstalk: The Crosstalk tool could not run: Ohmsweep "
                       "is testing the electrodes of this instance.\r\n\r\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find(earlier), std::string::npos) << shown;

  ASSERT_EQ(::kill(impedance->Pid(), SIGTERM), 0);
  EXPECT_TRUE(PumpUntil([&] { return !impedance->IsRunning(); }, 60000));
  impedance->Wait();
  window->DestroyWindow();
}

// The report's channel lines: every line but the header's and a further partner's.
std::vector<std::string> ChannelLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '*' && line.substr(0, 18) != std::string(18, ' ') &&
        line.find("*****************") == std::string::npos)
      lines.push_back(line);
  return lines;
}

// 512 front-end channels, more than the 272 a sample group lists: the background run
// puts every channel into sample group 5 in its turn, never more than the group holds,
// and its summary, log line and report count all 512 as tested (or name those it could
// not measure); it ends by itself and leaves the instrument as it found it.
TEST(CrosstalkProgram, ABackgroundRunOn512ChannelsMeasuresEveryChannelInPasses) {
  platform::testing::TestEnvironment env;
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "512"});
  ASSERT_TRUE(nexora);
  utilities::testing::MainProgramEnds ends{*nexora};
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = grid::testing::RecordingBlock();
  const qzCFGBUFF* image = qzGetCfgBuffer(0);
  constexpr uint32_t kChannels = 512;
  constexpr uint32_t kGroup = 5;

  // A channel counts as sampled once it has been seen out of group 5 during the run (the
  // run first takes every channel out) and in it afterwards.
  std::vector<bool> seenOut(kChannels, false), sampled(kChannels, false);
  uint32_t mostListed = 0;
  const auto look = [&] {
    for (uint32_t index = 0; index < kChannels; ++index) {
      const bool in = image->chaninfo[index].smpgroup == kGroup;
      if (!in) seenOut[index] = true;
      if (in && seenOut[index]) sampled[index] = true;
    }
    mostListed = std::max(mostListed, image->groupinfo[0][kGroup - 1].length);
  };

  const std::string errors = env.folder() + "/errors";
  const auto started = std::chrono::steady_clock::now();
  auto program = utilities::testing::StartProgram("Crosstalk", {"--background"}, errors);
  ASSERT_TRUE(program);
  const bool ended = grid::testing::PollUntil(
      [&] {
        look();
        return !program->IsRunning();
      },
      600000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string summary = Summary();
  std::cout << "the background run on 512 channels took " << seconds << " s: " << summary << "\n";
  ASSERT_EQ(grid::testing::WaitForEndOrKill(*program, ended ? 5000 : 0), std::optional<int>(0))
      << "it did not end by itself: " << summary;

  uint32_t neverSampled = 0;
  for (uint32_t index = 0; index < kChannels; ++index) neverSampled += !sampled[index];
  EXPECT_EQ(neverSampled, 0u) << "channels never put into the sample group";
  EXPECT_LE(mostListed, qzMAX_GROUP_CHANS);

  // Every channel is counted as tested or named as not measured; on this idle machine
  // all of them are tested.
  std::smatch counted;
  ASSERT_TRUE(std::regex_search(summary, counted, std::regex("Of the ([0-9]+) channels tested"))) << summary;
  std::smatch named;
  const bool anyNamed = std::regex_search(summary, named, std::regex("([0-9]+) channels? (was|were) not measured"));
  EXPECT_EQ(std::stoul(counted[1].str()) + (anyNamed ? std::stoul(named[1].str()) : 0), kChannels) << summary;
  EXPECT_FALSE(anyNamed) << summary;

  const std::string log = grid::testing::ReadFile(grid::testing::LogFile());
  EXPECT_NE(log.find("Crosstalk: Crosstalk ran calculation group!\t512 channels tested\t"), std::string::npos) << log;
  std::string report;
  for (const auto& file : std::filesystem::directory_iterator(env.rootFolder() + "/Diagnostics"))
    report = platform::testing::ReadWholeFile(file.path());
  const std::vector<std::string> lines = ChannelLines(report);
  EXPECT_EQ(lines.size(), kChannels) << report;
  EXPECT_EQ(report.find("Not measured"), std::string::npos) << report;

  ASSERT_NO_FATAL_FAILURE(grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzCrosstalkAppMutex"));
  EXPECT_EQ(grid::testing::ReadFile(errors), "") << "nothing asked";
}

// The channels a run could not measure are named before the list of those with
// crosstalk: the main program switches off only the latter.
TEST(CrosstalkProgram, TheMainProgramReadsOnlyTheCrosstalkingChannelsOfASummaryThatNamesOthers) {
  crosstalk::RunCounts counts;
  counts.tested = 40;
  counts.withCrosstalk = 2;
  counts.channels = {3, 17};
  counts.notMeasured = {5, 41, 42, 43};
  EXPECT_EQ(nexora::ParseCrosstalkChannels(crosstalk::SummaryText(std::tm{}, counts)),
            (std::vector<uint32_t>{3, 17}));
}

// A run that could not start: its status says so to whoever started it, as every
// program's that cannot attach.
TEST(CrosstalkProgram, ABackgroundStartWithoutTheMainProgramEndsAtOnceAndSaysSo) {
  platform::testing::TestEnvironment env;
  const std::string earlier = "Crosstalk Summary\r\n  of the run before";
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Summary", "Crosstalk", earlier);
  auto program = utilities::testing::StartProgram("Crosstalk", {"--background"}, env.folder() + "/errors");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->Wait(), 2);
  EXPECT_EQ(Summary(), earlier) << "a start that was refused writes nothing";
  EXPECT_EQ(grid::testing::ReadFile(env.folder() + "/errors"),
            "Crosstalk: Unable to open the Nexora Application! The Crosstalk tool could not run: the main program's "
            "instance could not be opened.\n");
}

}  // namespace
