#include "platform/kernel/AbruptEnd.h"

#include "platform/kernel/ThreadProgress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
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

// The work runs as long as it goes forward, however slow the machine; held (it met a lock a
// held thread keeps) for this many looks in a row, the process ends without the rest of it.
constexpr int kHeldLooks = 50;
constexpr auto kLook = std::chrono::milliseconds(100);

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
  if (!line.empty()) WriteWhole(line + "\n");
  // The line is the last: what the other threads say while the process ends (of calls that
  // fail now) goes nowhere.
  if (const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) {
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
  }
  // On a thread of its own: work that meets a lock a held thread keeps is left once it is held.
  static std::atomic<bool> done{false};
  static std::atomic<pid_t> worker{0};
  try {
    std::thread([] {
      worker.store(ThisThreadId());
      RunWork();
      done.store(true);
    }).detach();
  } catch (const std::system_error&) {
    RunWork();
    done.store(true);
  }
  std::optional<ForwardLooks> work;
  for (int held = 0; !done.load() && held < kHeldLooks;) {
    std::this_thread::sleep_for(kLook);
    if (!work && worker.load() != 0) work.emplace(worker.load(), nullptr);
    held = !work || work->Look() ? 0 : held + 1;
  }
  ::_exit(status);
}

bool EndingAbruptly() { return ending.load(); }

}  // namespace platform
