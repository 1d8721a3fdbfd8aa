#include "NexoraSim/services/DiagnosticsChain.h"
#include "NexoraSim/services/SystemSummaryText.h"
#include "NexoraSim/services/tests/ProgramFolder.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzLauncher.h"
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
  std::unique_ptr<platform::ChildProcess> LaunchTest(int program, int mode) override {
    auto child = LaunchProgramFrom(folder_, program, qzLAUNCH_NO_NUMBER, mode, profile_.GetInstance());
    if (child) pids.push_back(child->Pid());
    return child;
  }
  void SetTimer(unsigned id, unsigned periodMs) override {
    EXPECT_EQ(periodMs, kPollPeriodMs);
    timers.insert(id);
  }
  void KillTimer(unsigned id) override { timers.erase(id); }
  void UpdateSystemSummary() override {
    summary = SystemSummaryText(chain->State(), chain->SnrSeconds(), ReadSummaryResults(profile_));
  }
  void ImpedanceTestRunning(bool running) override { impedanceRunning.push_back(running); }

  DiagnosticsChain* chain = nullptr;
  std::vector<pid_t> pids;
  std::vector<bool> impedanceRunning;  // what the chain told, in order
  std::set<unsigned> timers;
  std::string summary;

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
            "\r\n\r\nThere was an error starting Crosstalk\r\n\r\n"
            "There was an error starting Signal to Noise Ratio\r\n\r\n"
            "There was an error starting Impedance Tester\r\n\r\n");

  programs.Install("Ohmsweep");
  chain.CheckImpedanceSwitches();
  ASSERT_EQ(window.pids.size(), 1u);  // its handle was dropped: the reaper takes it
  EXPECT_EQ(programs.AwaitLaunched(1), std::vector<std::string>{"Ohmsweep --special --instance 2"});
  EXPECT_TRUE(chain.State() & kDiagImpedanceFailed);  // the check is no test of the chain
}

TEST(SystemSummary, TextFollowsTheChainState) {
  const SummaryResults results{"S", "C", "N", "I"};
  struct Case {
    uint32_t state;
    unsigned snrSeconds;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, "Spike Sorting has not yet been configured.\r\n\r\n"},
      {kDiagSnrRunning, 75, "Signal to Noise calculation is in process, approximately -5 seconds remain\r\n\r\n"},
      {kDiagSortingDone | kDiagCrosstalkDone | kDiagSnrDone | kDiagImpedanceDone, 0,
       "S\r\n\r\nC\r\n\r\nN\r\n\r\nI\r\n\r\n"},
      {kDiagSnrDone, 0, "N\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemSummaryText(c.state, c.snrSeconds, results), c.text) << c.state;
  EXPECT_EQ(SystemSummaryText(kDiagImpedanceDone, 0, {}), "\r\n\r\n");  // an empty result: its blank lines only
}

}  // namespace
}  // namespace nexora
