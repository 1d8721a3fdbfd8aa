#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/services/SystemSummaryText.h"
#include "NexoraSim/services/tests/ProgramFolder.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzLauncher.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace nexora {
namespace {

// The main window's side of the chain, with the launcher pointed at the test's folder.
class Window : public IDiagnosticsHost {
 public:
  Window(const std::string& folder, const COvoProfile& profile) : folder_(folder), profile_(profile) {}
  std::unique_ptr<platform::ChildProcess> LaunchTest(int program, int mode, int standardError,
                                                     std::string& whyNot) override {
    auto child =
        LaunchProgramFrom(folder_, program, qzLAUNCH_NO_NUMBER, mode, profile_.GetInstance(), {}, standardError);
    if (child) pids.push_back(child->Pid());
    else whyNot = "not installed";
    return child;
  }
  std::string TestTurnHolder() override { return turnHolder; }
  void SetTimer(unsigned id, unsigned periodMs) override {
    EXPECT_EQ(periodMs, kPollPeriodMs);
    timers.insert(id);
  }
  void KillTimer(unsigned id) override { timers.erase(id); }
  void UpdateSystemSummary() override { summary = SystemSummaryText(chain->Status(), ReadSummaryResults(profile_)); }
  void ImpedanceTestRunning(bool running) override { impedanceRunning.push_back(running); }

  DiagnosticsChain* chain = nullptr;
  std::vector<pid_t> pids;
  std::vector<bool> impedanceRunning;  // what the chain told, in order
  std::set<unsigned> timers;
  std::string summary;
  std::string turnHolder;  // the electrode test that has the instance's turn

 private:
  std::string folder_;
  const COvoProfile& profile_;
};

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override { window.chain = &chain; }
  platform::testing::TestEnvironment env;
  testing::ProgramFolder programs{env};
  COvoProfile profile{"Nexora", 2};
  Window window{programs.folder(), profile};
  DiagnosticsChain chain{window};
};

struct ChainTest {
  const char* program;
  std::function<void(DiagnosticsChain&)> start;
  unsigned timer;
  uint32_t running, done;
  const char* waiting;  // the summary while it runs
};

TEST_F(Diagnostics, EachTestRunsInTheBackgroundIsPolledAndItsResultShown) {
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Summary\\Instance2",
                                                  "SpikeSort", "Sorting summary");
  const ChainTest tests[] = {
      {"Clarimeter", [](DiagnosticsChain& c) { c.StartDiagnostics(); }, kTimerSnrPoll, kDiagSnrRunning, kDiagSnrDone,
       "Signal to Noise calculation is in process, approximately 69 seconds remain\r\n\r\n"},
      {"Crosstalk",
       [](DiagnosticsChain& c) {
         c.StartCrosstalkTest();  // nothing is pending yet
         c.SetCrosstalkPending(true);
         c.StartCrosstalkTest();
       },
       kTimerCrosstalkPoll, kDiagCrosstalkRunning, kDiagCrosstalkDone,
       "Crosstalk calculation is in process, please wait...\r\n\r\n"},
      {"Ohmsweep", [](DiagnosticsChain& c) { c.StartImpedanceTest(); }, kTimerImpedancePoll, kDiagImpedanceRunning,
       kDiagImpedanceDone, "Impedance calculation is in process, please wait...\r\n\r\n"},
  };
  for (const ChainTest& test : tests) {
    SCOPED_TRACE(test.program);
    programs.Install(test.program);
    programs.CloseGate();
    const size_t started = window.pids.size();
    test.start(chain);
    ASSERT_EQ(window.pids.size(), started + 1);
    EXPECT_TRUE(chain.State() & test.running);
    EXPECT_TRUE(window.timers.count(test.timer));

    EXPECT_TRUE(chain.OnPollTimer(test.timer));  // still running
    EXPECT_TRUE(chain.State() & test.running);
    EXPECT_NE(window.summary.find(test.waiting), std::string::npos) << window.summary;

    programs.OpenGate();
    testing::AwaitEnd(window.pids.back());
    ASSERT_EQ(programs.Launched().size(), started + 1);
    EXPECT_EQ(programs.Launched().back(), std::string(test.program) + " --background --instance 2");
    EXPECT_TRUE(chain.OnPollTimer(test.timer));
    EXPECT_FALSE(chain.State() & test.running);
    EXPECT_TRUE(chain.State() & test.done);
    EXPECT_FALSE(window.timers.count(test.timer));
    EXPECT_NE(window.summary.find(std::string(test.program) + " result\r\n\r\n"), std::string::npos)
        << window.summary;
    EXPECT_EQ(waitpid(window.pids.back(), nullptr, WNOHANG), -1);  // reaped
    unlink((env.folder() + "/gate").c_str());
  }
  EXPECT_EQ(window.summary,
            "Sorting summary\r\n\r\nCrosstalk result\r\n\r\nClarimeter result\r\n\r\nOhmsweep result\r\n\r\n");
  // Only the impedance test guards the instrument's start requests: from its start to its end.
  EXPECT_EQ(window.impedanceRunning, (std::vector<bool>{true, false}));
  EXPECT_FALSE(chain.SummaryDismissed());
  EXPECT_FALSE(chain.OnPollTimer(kTimerSwitchCheck));
}

TEST_F(Diagnostics, TestsThatCannotStartAreReportedAndTheSwitchCheckRunsSpecial) {
  chain.StartDiagnostics();
  chain.SetCrosstalkPending(true);
  chain.StartCrosstalkTest();
  chain.StartImpedanceTest();
  EXPECT_EQ(chain.State(), kDiagSortingDone | kDiagSnrFailed | kDiagCrosstalkFailed | kDiagImpedanceFailed);
  EXPECT_EQ(window.impedanceRunning, std::vector<bool>{false});  // a test that did not start does not guard
  EXPECT_TRUE(window.timers.empty());
  window.UpdateSystemSummary();
  EXPECT_EQ(window.summary,
            "\r\n\r\nThere was an error starting Crosstalk\r\nnot installed\r\n\r\n"
            "There was an error starting Signal to Noise Ratio\r\nnot installed\r\n\r\n"
            "There was an error starting Impedance Tester\r\nnot installed\r\n\r\n");

  programs.Install("Ohmsweep");
  chain.CheckImpedanceSwitches();
  ASSERT_EQ(window.pids.size(), 1u);  // its handle was dropped: the reaper takes it
  EXPECT_EQ(programs.AwaitLaunched(1), std::vector<std::string>{"Ohmsweep --special --instance 2"});
  EXPECT_TRUE(chain.State() & kDiagImpedanceFailed);  // the check is no test of the chain
}

// A test whose start was refused says why in the one line it printed: the chain passes
// the line on to the main program's standard error and the summary shows it below the
// sentence that the test could not start. A test that ran is shown by its result alone.
TEST_F(Diagnostics, ATestWhoseStartWasRefusedShowsTheLineItPrinted) {
  std::vector<std::string> passedOn;
  const platform::LogSink before =
      platform::SetLogSink([&](platform::LogLevel, const std::string& line) { passedOn.push_back(line); });
  struct SinkBack {
    platform::LogSink sink;
    ~SinkBack() { platform::SetLogSink(sink); }
  } sinkBack{before};
  const std::string line = "Ohmsweep: No impedances were measured: Crosstalk is testing the electrodes of this instance.";
  setenv("STANDIN_REFUSE_Ohmsweep", line.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("STANDIN_REFUSE_Ohmsweep"); }
  } unset;
  programs.Install("Ohmsweep");
  chain.StartImpedanceTest();
  ASSERT_EQ(window.pids.size(), 1u);
  testing::AwaitEnd(window.pids.back());
  EXPECT_TRUE(chain.OnPollTimer(kTimerImpedancePoll));
  EXPECT_EQ(chain.State(), kDiagImpedanceFailed);
  EXPECT_EQ(window.summary, "There was an error starting Impedance Tester\r\n" + line + "\r\n\r\n");
  EXPECT_EQ(passedOn, std::vector<std::string>{line});

  // Started again, it runs: what it said before is gone with the failure.
  unsetenv("STANDIN_REFUSE_Ohmsweep");
  chain.StartImpedanceTest();
  ASSERT_EQ(window.pids.size(), 2u);
  testing::AwaitEnd(window.pids.back());
  EXPECT_TRUE(chain.OnPollTimer(kTimerImpedancePoll));
  EXPECT_EQ(chain.State(), kDiagImpedanceDone);
  EXPECT_EQ(window.summary, "Ohmsweep result\r\n\r\n");
}

// While an electrode test has the channels, the signal-to-noise test waits for them and
// its countdown with it: the summary names the test it waits for, and counts from the
// expected time once the channels are its own. It never counts below zero.
TEST_F(Diagnostics, TheSignalToNoiseCountdownWaitsWithTheTestAndNeverGoesBelowZero) {
  programs.Install("Clarimeter");
  programs.CloseGate();
  window.turnHolder = "Crosstalk";
  chain.StartSignalToNoise();
  ASSERT_EQ(window.pids.size(), 1u);
  for (int second = 0; second < 100; ++second) chain.OnPollTimer(kTimerSnrPoll);
  EXPECT_EQ(chain.Status().snrWaitsFor, "Crosstalk");
  EXPECT_EQ(window.summary,
            "Signal to Noise calculation waits: Crosstalk is testing the electrodes of this instance\r\n\r\n");
  window.turnHolder = "Clarimeter";  // its own turn: it measures
  chain.OnPollTimer(kTimerSnrPoll);
  EXPECT_EQ(window.summary, "Signal to Noise calculation is in process, approximately 69 seconds remain\r\n\r\n");
  for (int second = 0; second < 100; ++second) chain.OnPollTimer(kTimerSnrPoll);
  EXPECT_EQ(window.summary,
            "Signal to Noise calculation is in process and takes longer than expected, please wait...\r\n\r\n");
  programs.OpenGate();
  testing::AwaitEnd(window.pids.back());
  chain.OnPollTimer(kTimerSnrPoll);
  EXPECT_EQ(window.summary, "Clarimeter result\r\n\r\n");
}

TEST(SystemSummary, TextFollowsTheChainState) {
  const SummaryResults results{"S", "C", "N", "I"};
  struct Case {
    ChainStatus chain;
    std::string text;
  };
  const Case cases[] = {
      {{0}, "Spike Sorting has not yet been configured.\r\n\r\n"},
      {{kDiagSnrRunning, 69}, "Signal to Noise calculation is in process, approximately 1 seconds remain\r\n\r\n"},
      // The countdown never goes below zero: past the expected time the test takes longer.
      {{kDiagSnrRunning, 70},
       "Signal to Noise calculation is in process and takes longer than expected, please wait...\r\n\r\n"},
      {{kDiagSnrRunning, 75},
       "Signal to Noise calculation is in process and takes longer than expected, please wait...\r\n\r\n"},
      {{kDiagSnrRunning, 0, "Ohmsweep"},
       "Signal to Noise calculation waits: Ohmsweep is testing the electrodes of this instance\r\n\r\n"},
      {{kDiagSnrFailed | kDiagCrosstalkFailed, 0, "", "Clarimeter: why", "Crosstalk: why not"},
       "There was an error starting Crosstalk\r\nCrosstalk: why not\r\n\r\n"
       "There was an error starting Signal to Noise Ratio\r\nClarimeter: why\r\n\r\n"},
      {{kDiagImpedanceFailed}, "There was an error starting Impedance Tester\r\n\r\n"},  // it said nothing
      {{kDiagSortingDone | kDiagCrosstalkDone | kDiagSnrDone | kDiagImpedanceDone, 0},
       "S\r\n\r\nC\r\n\r\nN\r\n\r\nI\r\n\r\n"},
      {{kDiagSnrDone, 0}, "N\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemSummaryText(c.chain, results), c.text) << c.chain.state;
  EXPECT_EQ(SystemSummaryText({kDiagImpedanceDone}, {}), "\r\n\r\n");  // an empty result: its blank lines only
}

}  // namespace
}  // namespace nexora
