/*
 * Runs a relay process in front of a private display and steers it from the test. Orders go to the
 * relay as signals, and its reports come back as lines in an events file, which is read afresh at
 * each question. Start counts as done when the file says "listening"; holding and releasing
 * answers likewise wait for their own line. The events file lies in the private display's folder,
 * which that display removes at its end, so the display has to outlive this object.
 */
#include "desktop/tests/RelayedDisplay.h"

#include "platform/kernel/RunState.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace desktop::testing {

namespace relayed_display {

constexpr auto kStartLimit = std::chrono::minutes(2);
constexpr int kTries = 10;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  // A file that does not exist yet reads as empty text, so polling may begin before the relay has
  // written anything.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

size_t Count(const std::string& text, const std::string& line) {
  size_t count = 0;
  std::istringstream lines(text);
  // Whole lines are compared, so a longer line containing the word does not count: "holding",
  // "released", "holding" gives 2 for "holding".
  for (std::string read; std::getline(lines, read);) count += read == line;
  return count;
}

bool PollUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // The condition comes before the deadline, so one that already holds returns without sleeping.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace relayed_display

// A number of its own above the private displays' (300-899); one taken makes the relay end at
// once, and the next is tried.
RelayedDisplay::RelayedDisplay(const PrivateDisplay& server, Plan plan) {
  if (server.Name().empty()) return;
  std::random_device seed;
  std::uniform_int_distribution<int> numbers(900, 999);
  for (int attempt = 0; attempt < relayed_display::kTries && name_.empty(); ++attempt) {
    const int number = numbers(seed);
    // Made anew for each number, since the file names the display it is for. It must be set before
    // Start, which derives the events path from it: 950 gives Xauthority.950 and
    // Xauthority.950.events.
    authority_ = server.AuthorityFor(number);
    if (!authority_.empty() && Start(number, server, plan)) name_ = ":" + std::to_string(number);
  }
}

bool RelayedDisplay::Start(int number, const PrivateDisplay& server, Plan plan) {
  events_ = authority_ + ".events";
  // An earlier relay of the same server may have had this number, and its old "listening" line
  // would pass for the new one's.
  std::filesystem::remove(events_);
  std::vector<std::string> argv{"display_relay", std::to_string(number), server.SocketPath(), events_};
  // Without a planned moment the relay gets no further arguments; a plan adds three, such as
  // "hold", "2", "5".
  if (plan.moment != Moment::kNone) {
    argv.push_back(plan.moment == Moment::kStop         ? "stop"
                   : plan.moment == Moment::kHold       ? "hold"
                   : plan.moment == Moment::kStopAtShow ? "stop-at-show"
                                                        : "end");
    argv.push_back(std::to_string(plan.connection));
    argv.push_back(std::to_string(plan.answers));
  }
  relay_ = platform::SpawnProgram(DISPLAY_RELAY, argv);
  if (!relay_) return false;
  // The wait also ends when the relay does, so "listening" is asked for again to tell the two
  // apart.
  if (relayed_display::PollUntil([&] { return Said("listening") || !relay_->IsRunning(); }) && Said("listening")) return true;
  if (relay_->IsRunning()) ::kill(relay_->Pid(), SIGKILL);
  relay_->Wait();
  // Leaves relay_ null after a failed try, which Process() and Account() take as no relay.
  relay_.reset();
  return false;
}

void RelayedDisplay::End() {
  if (!relay_ || !relay_->IsRunning()) return;
  ::kill(relay_->Pid(), SIGKILL);
  // SIGKILL ends a stopped process too, so no SIGCONT is needed. relay_ is kept, so its process id
  // can still be asked for.
  relay_->Wait();
}

RelayedDisplay::~RelayedDisplay() {
  End();
  // A killed relay cannot remove its socket itself. With an empty name the number was never this
  // relay's, and nothing is removed; ":950" gives X950.
  if (!name_.empty()) std::filesystem::remove("/tmp/.X11-unix/X" + name_.substr(1));
}

bool RelayedDisplay::Said(const std::string& event) const { return relayed_display::Count(relayed_display::ReadAll(events_), event) > 0; }

bool RelayedDisplay::Reached() const { return Said("moment"); }

void RelayedDisplay::HoldAnswers() {
  // Counted before the signal, as lines of earlier holds stay in the file: a second hold starts
  // from 1 and waits for 2. Counting afterwards could include the new line and wait for one more.
  const size_t before = relayed_display::Count(relayed_display::ReadAll(events_), "holding");
  ::kill(relay_->Pid(), SIGUSR1);
  relayed_display::PollUntil([&] { return relayed_display::Count(relayed_display::ReadAll(events_), "holding") > before; });
}

void RelayedDisplay::LetAnswersThrough() {
  // Counted first for the same reason as in HoldAnswers, here with the "released" lines.
  const size_t before = relayed_display::Count(relayed_display::ReadAll(events_), "released");
  ::kill(relay_->Pid(), SIGUSR2);
  relayed_display::PollUntil([&] { return relayed_display::Count(relayed_display::ReadAll(events_), "released") > before; });
}

namespace relayed_display {

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A file that cannot be read gives an empty line, so Account can still be put together.
  std::getline(in, line);
  return line;
}

// The state letter of the process, 0 when it cannot be seen.
char State(pid_t pid) {
  platform::RunState state;
  return platform::ReadProcessRunState(pid, state) ? state.state : 0;
}

}  // namespace relayed_display

// 'T' is the state Linux gives a process stopped by a signal; one that has ended does not count as
// stopped.
bool RelayedDisplay::Stopped() const { return relayed_display::State(relay_->Pid()) == 'T'; }

std::string RelayedDisplay::Account() const {
  if (!relay_) return "the relay did not start\n";
  const std::string proc = "/proc/" + std::to_string(relay_->Pid());
  return "the relay's events:\n" + relayed_display::ReadAll(events_) +
         "its state: " + std::string(1, relayed_display::State(relay_->Pid())) + ", waiting in " +
         relayed_display::FirstLine(proc + "/wchan") + " (" + relayed_display::FirstLine(proc + "/syscall") + ")\n";
}

}  // namespace desktop::testing
