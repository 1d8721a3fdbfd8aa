#include "NexoraSim/services/DiagnosticsChain.h"

#include "instlib/qzLauncher.h"

#include <optional>

namespace nexora {
namespace {

// The exit status of a program whose start was refused (it did nothing).
constexpr int kStartRefusedStatus = 2;

}  // namespace

void DiagnosticsChain::StartDiagnostics() {
  state_ |= kDiagSortingDone;
  summaryDismissed_ = false;
  StartSignalToNoise();
}

void DiagnosticsChain::StartSignalToNoise() {
  Start(tests_[kSnr]);
  host_.UpdateSystemSummary();
}

void DiagnosticsChain::StartCrosstalkTest() {
  if (!crosstalkPending_) return;
  crosstalkPending_ = false;
  Start(tests_[kCrosstalk]);
  host_.UpdateSystemSummary();
}

void DiagnosticsChain::StartImpedanceTest() { Start(tests_[kImpedance]); }

void DiagnosticsChain::CheckImpedanceSwitches() {
  // Dropping the handle hands a running program to the reaper.
  host_.LaunchTest(kProgramImpedanceTest, qzLAUNCH_SPECIAL);
}

// A test started again while it runs gets a new process; the old one is left to finish
// on its own (and is reaped).
void DiagnosticsChain::Start(Test& test) {
  state_ &= ~(test.runningBit | test.doneBit | test.failedBit);
  test.process = host_.LaunchTest(test.program, qzLAUNCH_BACKGROUND);
  if (test.process) {
    test.seconds = 0;
    host_.SetTimer(test.timer, kPollPeriodMs);
    state_ |= test.runningBit;
  } else {
    state_ |= test.failedBit;
  }
  TellRunning(test, test.process != nullptr);
}

void DiagnosticsChain::TellRunning(const Test& test, bool running) {
  if (test.program == kProgramImpedanceTest) host_.ImpedanceTestRunning(running);
}

bool DiagnosticsChain::OnPollTimer(unsigned id) {
  for (Test& test : tests_) {
    if (test.timer != id) continue;
    ++test.seconds;
    if (!test.process || !test.process->IsRunning()) {
      host_.KillTimer(test.timer);
      // A test whose start was refused left no result: the summary still holds the last
      // run's that ran, which is not this one's.
      const bool refused = test.process && test.process->ExitCode() == std::optional<int>(kStartRefusedStatus);
      test.process.reset();
      state_ = (state_ & ~test.runningBit) | (refused ? test.failedBit : test.doneBit);
      TellRunning(test, false);
    }
    host_.UpdateSystemSummary();
    return true;
  }
  return false;
}

}  // namespace nexora
