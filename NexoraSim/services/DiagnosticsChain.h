#pragma once
// The unattended test chain of the main window: signal-to-noise, crosstalk and impedance
// tests started in the background, their processes polled once a second, and the
// periodic check of the impedance switches. The window supplies the launcher, the timers
// and the system summary; everything here runs on the window's thread.
//
// A test's standard error comes to the chain, which passes each line on to the main
// program's own at the next poll and keeps the last: a test that could not start says
// why in one line, and the system summary shows that line. While the signal-to-noise
// test waits for an electrode test to give the channels back, its countdown waits too.

#include "platform/kernel/CapturedOutput.h"
#include "platform/kernel/Process.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nexora {

// Bits of the chain's state.
enum DiagnosticsBit : uint32_t {
  kDiagSortingDone = 0x2,  // the sorting summary is to be shown
  kDiagCrosstalkRunning = 0x4,
  kDiagCrosstalkDone = 0x8,
  kDiagCrosstalkFailed = 0x10,
  kDiagSnrRunning = 0x20,
  kDiagSnrDone = 0x40,
  kDiagSnrFailed = 0x80,
  kDiagImpedanceRunning = 0x100,
  kDiagImpedanceDone = 0x200,
  kDiagImpedanceFailed = 0x400,
};

// Timer ids of the main window used by the chain.
enum DiagnosticsTimer : unsigned {
  kTimerSnrPoll = 1,
  kTimerCrosstalkPoll = 2,
  kTimerImpedancePoll = 3,
  kTimerSwitchCheck = 4,
};
constexpr unsigned kPollPeriodMs = 1000;
constexpr unsigned kSwitchCheckPeriodMs = 300000;

// Launcher program numbers of the tests.
constexpr int kProgramSignalToNoise = 9;
constexpr int kProgramImpedanceTest = 10;
constexpr int kProgramCrosstalkTest = 11;

class IDiagnosticsHost {
 public:
  virtual ~IDiagnosticsHost() = default;
  // The main window's launch with no number, the program's standard error on
  // `standardError` (the window's own when negative): null when it refused or the program
  // did not start, and then why in `whyNot`.
  virtual std::unique_ptr<platform::ChildProcess> LaunchTest(int program, int mode, int standardError,
                                                             std::string& whyNot) = 0;
  // The electrode test that has the instance's turn to change the channels now (empty:
  // none): the signal-to-noise test waits while another test has it.
  virtual std::string TestTurnHolder() = 0;
  virtual void SetTimer(unsigned id, unsigned periodMs) = 0;
  virtual void KillTimer(unsigned id) = 0;
  virtual void UpdateSystemSummary() = 0;
  // The background impedance test started (true) or ended or could not start (false):
  // while it runs, the instrument's own start requests are ignored.
  virtual void ImpedanceTestRunning(bool running) = 0;
};

// What the system summary shows of the chain.
struct ChainStatus {
  uint32_t state = 0;       // DiagnosticsBit
  unsigned snrSeconds = 0;  // the seconds the signal-to-noise test has measured
  // The test whose turn the signal-to-noise test waits for; empty when it does not wait.
  std::string snrWaitsFor;
  // Why a test could not start (the line it printed); empty when it does not say.
  std::string snrWhy, crosstalkWhy, impedanceWhy;
};

class DiagnosticsChain {
 public:
  explicit DiagnosticsChain(IDiagnosticsHost& host) : host_(host) {}
  // What the tests still running have written goes on to standard error.
  ~DiagnosticsChain();
  DiagnosticsChain(const DiagnosticsChain&) = delete;
  DiagnosticsChain& operator=(const DiagnosticsChain&) = delete;

  // After a sorting phase: its summary is due, the summary shows again, and the
  // signal-to-noise test starts.
  void StartDiagnostics();
  void StartSignalToNoise();
  // Only while a crosstalk test is pending.
  void StartCrosstalkTest();
  // Leaves the summary alone: the callers that want it updated do so.
  void StartImpedanceTest();
  // The periodic " --special" run of the impedance test; its result is not awaited.
  void CheckImpedanceSwitches();
  // The sorting's rebuild stops the signal-to-noise and impedance polls: their seconds
  // start again.
  void ResetTestSeconds() {
    tests_[kSnr].seconds = 0;
    tests_[kImpedance].seconds = 0;
  }
  // One second of a poll timer (1 to 3): false for any other timer.
  bool OnPollTimer(unsigned id);

  uint32_t State() const { return state_; }
  ChainStatus Status() const;
  unsigned SnrSeconds() const { return tests_[kSnr].seconds; }
  unsigned CrosstalkSeconds() const { return tests_[kCrosstalk].seconds; }
  unsigned ImpedanceSeconds() const { return tests_[kImpedance].seconds; }

  bool CrosstalkPending() const { return crosstalkPending_; }
  void SetCrosstalkPending(bool pending) { crosstalkPending_ = pending; }
  bool SummaryDismissed() const { return summaryDismissed_; }
  void SetSummaryDismissed(bool dismissed) { summaryDismissed_ = dismissed; }

 private:
  enum TestIndex { kSnr, kCrosstalk, kImpedance };
  // A started test's process and its standard error.
  struct Run {
    std::unique_ptr<platform::ChildProcess> process;
    std::unique_ptr<platform::CapturedOutput> errors;
    std::string lastLine;
    // Passes on what it wrote since the last look, keeping the last line.
    void PassOnErrors(bool ended);
  };
  struct Test {
    int program;
    unsigned timer;
    uint32_t runningBit, doneBit, failedBit;
    unsigned seconds = 0;
    Run run;
    std::string why;  // why it could not start
  };
  void Start(Test& test);
  void TellRunning(const Test& test, bool running);
  void Poll(Test& test);
  void PassOnErrorsOfEarlierRuns();

  IDiagnosticsHost& host_;
  uint32_t state_ = 0;
  std::string snrWaitsFor_;
  // Runs a new start of their test replaced, until they end.
  std::vector<Run> earlierRuns_;
  bool crosstalkPending_ = false;
  bool summaryDismissed_ = true;
  std::array<Test, 3> tests_{{
      {kProgramSignalToNoise, kTimerSnrPoll, kDiagSnrRunning, kDiagSnrDone, kDiagSnrFailed},
      {kProgramCrosstalkTest, kTimerCrosstalkPoll, kDiagCrosstalkRunning, kDiagCrosstalkDone, kDiagCrosstalkFailed},
      {kProgramImpedanceTest, kTimerImpedancePoll, kDiagImpedanceRunning, kDiagImpedanceDone, kDiagImpedanceFailed},
  }};
};

}  // namespace nexora
