#include "platform/kernel/AbruptEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace platform {
namespace {

// Registered at start-up by the few libraries that hold something; plain words, so the end
// takes no lock another thread may hold.
constexpr int kMaxWork = 8;
std::atomic<void (*)()> work[kMaxWork];
std::atomic<int> workCount{0};
std::atomic<bool> ending{false};

// How long the work may take before the process ends without the rest of it.
constexpr auto kWorkLimit = std::chrono::seconds(5);
constexpr auto kLook = std::chrono::milliseconds(10);

void WriteWhole(const std::string& text) {
  for (size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += size_t(n);
  }
}

void RunWork() {
  const int count = std::min(workCount.load(), kMaxWork);
  for (int i = 0; i < count; ++i)
    if (void (*giveBack)() = work[i].load()) giveBack();
}

}  // namespace

void AtAbruptEnd(void (*giveBack)()) {
  const int index = workCount.fetch_add(1);
  if (index < kMaxWork) work[index].store(giveBack);
}

void EndAbruptly(int status, const std::string& line) {
  if (ending.exchange(true)) {
    for (;;) ::pause();  // the first caller ends the process
  }
  WriteWhole(line + "\n");
  // The line is the last: what the other threads say while the process ends (of calls that
  // fail now) goes nowhere.
  if (const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) {
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
  }
  // On a thread of its own: work that meets a lock a held thread keeps is left at the limit.
  static std::atomic<bool> done{false};
  try {
    std::thread([] {
      RunWork();
      done.store(true);
    }).detach();
  } catch (const std::system_error&) {
    RunWork();
    done.store(true);
  }
  const auto deadline = std::chrono::steady_clock::now() + kWorkLimit;
  while (!done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kLook);
  ::_exit(status);
}

bool EndingAbruptly() { return ending.load(); }

}  // namespace platform
