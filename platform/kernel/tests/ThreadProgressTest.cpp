// Whether a thread goes forward, look after look, without a clock: one asleep in a wait that
// never ends never does; one that runs, however briefly between looks, one that notes steps,
// and one waiting for work that goes forward do, at every look, on an idle machine and on a
// loaded one alike.

#include "platform/kernel/ThreadProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace thread_progress_test {
namespace {

using namespace std::chrono_literals;

// A thread running `body` until told to end; its id and its steps are known once it runs.
class Watched {
 public:
  explicit Watched(std::function<void(Watched& self, const std::atomic<bool>& ending)> body)
      : thread_([this, body = std::move(body)] {
          steps_.store(&platform::ProgressOfThisThread());
          id_.store(platform::ThisThreadId());
          body(*this, ending_);
        }) {
    while (id_.load() == 0) std::this_thread::sleep_for(1ms);
  }
  ~Watched() {
    ending_.store(true);
    wake_.notify_all();
    thread_.join();
  }
  platform::ForwardLooks Looks() const { return platform::ForwardLooks(id_.load(), steps_.load()); }
  // Waits on a condition nothing signals but the end.
  void Sleep(const std::atomic<bool>& ending) {
    std::unique_lock lock(lock_);
    wake_.wait(lock, [&] { return ending.load(); });
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<bool> ending_{false};
  std::atomic<pid_t> id_{0};
  std::atomic<const std::atomic<unsigned>*> steps_{nullptr};
  std::thread thread_;
};

// Looks at `watched` a few times, far enough apart for a thread that goes forward to show it
// whatever the load: how many looks after the first found it going forward.
int ForwardLooksOf(platform::ForwardLooks looks) {
  looks.Look();
  int forward = 0;
  for (int look = 0; look < 5; ++look) {
    std::this_thread::sleep_for(100ms);
    forward += looks.Look() ? 1 : 0;
  }
  return forward;
}

void Spin(const std::atomic<bool>& ending) {
  while (!ending.load()) {
  }
}

void NapInSteps(const std::atomic<bool>& ending, bool noteSteps) {
  while (!ending.load()) {
    std::this_thread::sleep_for(noteSteps ? 30ms : 5ms);
    if (noteSteps) platform::NoteProgress();
  }
}

TEST(ForwardLooks, AThreadGoesForwardAtEveryLookOnlyWhileItRunsNotesStepsOrAwaitsWorkThatDoes) {
  struct Case {
    const char* what;
    std::function<void(Watched&, const std::atomic<bool>&)> body;
    bool forward;
  };
  const Case cases[] = {
      {"asleep in a wait that does not end", [](Watched& self, const std::atomic<bool>& ending) { self.Sleep(ending); },
       false},
      {"running", [](Watched&, const std::atomic<bool>& ending) { Spin(ending); }, true},
      {"running a moment now and then", [](Watched&, const std::atomic<bool>& ending) { NapInSteps(ending, false); },
       true},
      {"noting steps", [](Watched&, const std::atomic<bool>& ending) { NapInSteps(ending, true); }, true},
      {"waiting for awaited work that runs",
       [](Watched& self, const std::atomic<bool>& ending) {
         std::thread work([&] {
           const platform::AwaitedWork awaited;
           NapInSteps(ending, false);
         });
         self.Sleep(ending);
         work.join();
       },
       true},
      {"waiting for awaited work held in a wait",
       [](Watched& self, const std::atomic<bool>& ending) {
         std::thread work([&] {
           const platform::AwaitedWork awaited;
           self.Sleep(ending);
         });
         self.Sleep(ending);
         work.join();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watched watched(c.body);
    // Work that began since the previous look counts once: let it begin first.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ForwardLooksOf(watched.Looks()), c.forward ? 5 : 0);
  }
}

TEST(ForwardLooks, AThreadThatHasEndedDoesNotGoForward) {
  std::atomic<pid_t> id{0};
  std::thread([&] { id.store(platform::ThisThreadId()); }).join();
  platform::ForwardLooks looks(id.load(), nullptr);
  EXPECT_FALSE(looks.Look());
  EXPECT_FALSE(looks.Look());
}

}  // namespace
}  // namespace thread_progress_test
