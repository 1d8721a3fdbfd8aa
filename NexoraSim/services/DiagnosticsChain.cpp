#include "NexoraSim/services/DiagnosticsChain.h"

#include "instlib/qzLauncher.h"
#include "platform/kernel/Log.h"

#include <optional>

namespace nexora {
namespace {

// The exit status of a program whose start was refused (it did nothing).
constexpr int kStartRefusedStatus = 2;

// The name a test takes the instance's turn under: its program file's, without ".exe".
std::string TurnName(int program) {
  const std::string file = qzGetProgramFileName(program) ? qzGetProgramFileName(program) : "";
  return file.size() > 4 ? file.substr(0, file.size() - 4) : file;
}

}  // namespace

void DiagnosticsChain::Run::PassOnErrors(bool ended) {
  if (!errors) return;
  for (const std::string& line : errors->TakeLines(ended)) {
    platform::LogInfo(nullptr, "%s", line.c_str());
    if (!line.empty()) lastLine = line;
  }
}

DiagnosticsChain::~DiagnosticsChain() {
  for (Test& test : tests_) test.run.PassOnErrors(true);
  for (Run& run : earlierRuns_) run.PassOnErrors(true);
}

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
  // Dropping the handle hands a running program to the reaper; its lines go straight to
  // standard error.
  std::string whyNot;
  host_.LaunchTest(kProgramImpedanceTest, qzLAUNCH_SPECIAL, -1, whyNot);
}

// A test started again while it runs gets a new process; the old one is left to finish
// on its own (and is reaped), its lines still passed on.
void DiagnosticsChain::Start(Test& test) {
  state_ &= ~(test.runningBit | test.doneBit | test.failedBit);
  if (test.run.process && test.run.process->IsRunning()) {
    earlierRuns_.push_back(std::move(test.run));
  } else {
    test.run.PassOnErrors(true);
  }
  test.run = Run{};
  test.why.clear();
  if (&test == &tests_[kSnr]) snrWaitsFor_.clear();
  test.run.errors = std::make_unique<platform::CapturedOutput>();
  test.run.process = host_.LaunchTest(test.program, qzLAUNCH_BACKGROUND, test.run.errors->Descriptor(), test.why);
  if (test.run.process) {
    test.seconds = 0;
    host_.SetTimer(test.timer, kPollPeriodMs);
    state_ |= test.runningBit;
  } else {
    test.run.errors.reset();
    state_ |= test.failedBit;
  }
  TellRunning(test, test.run.process != nullptr);
}

void DiagnosticsChain::TellRunning(const Test& test, bool running) {
  if (test.program == kProgramImpedanceTest) host_.ImpedanceTestRunning(running);
}

void DiagnosticsChain::PassOnErrorsOfEarlierRuns() {
  for (Run& run : earlierRuns_) run.PassOnErrors(!run.process->IsRunning());
  std::erase_if(earlierRuns_, [](Run& run) { return !run.process->IsRunning(); });
}

void DiagnosticsChain::Poll(Test& test) {
  PassOnErrorsOfEarlierRuns();
  const bool ended = !test.run.process || !test.run.process->IsRunning();
  test.run.PassOnErrors(ended);
  if (&test == &tests_[kSnr]) {
    // Its countdown starts once the channels are its to measure.
    const std::string holder = ended ? std::string() : host_.TestTurnHolder();
    snrWaitsFor_ = holder == TurnName(test.program) ? std::string() : holder;
  }
  test.seconds = snrWaitsFor_.empty() || &test != &tests_[kSnr] ? test.seconds + 1 : 0;
  if (!ended) return;
  host_.KillTimer(test.timer);
  // A test whose start was refused left no result: the summary still holds the last
  // run's that ran, which is not this one's. The line it printed says why.
  const bool refused = test.run.process && test.run.process->ExitCode() == std::optional<int>(kStartRefusedStatus);
  if (refused) test.why = test.run.lastLine;
  test.run = Run{};
  state_ = (state_ & ~test.runningBit) | (refused ? test.failedBit : test.doneBit);
  TellRunning(test, false);
}

bool DiagnosticsChain::OnPollTimer(unsigned id) {
  for (Test& test : tests_) {
    if (test.timer != id) continue;
    Poll(test);
    host_.UpdateSystemSummary();
    return true;
  }
  return false;
}

ChainStatus DiagnosticsChain::Status() const {
  return {state_, tests_[kSnr].seconds, snrWaitsFor_, tests_[kSnr].why, tests_[kCrosstalk].why,
          tests_[kImpedance].why};
}

}  // namespace nexora
