// Whether a display that has not answered yet does not answer at all, told from its server's
// process, never from a clock: a server held still (stopped, and not run since the last look)
// is given up after a while, one that has ended at once, one that works (runs, or ran since the
// last look, as a server a loaded machine or a stop-and-go runs now and then) never; one quiet
// or out of sight after a generous while. The looks at real server processes, and the judge
// over sequences of them.

#include "platform/ui/detail/DisplayAnswer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace display_answer_test {
namespace {

using platform::ui::detail::AnswerJudge;
using platform::ui::detail::ServerLooks;
using platform::ui::detail::ServerSeen;

constexpr auto kSettle = std::chrono::milliseconds(2);

// A process standing in for a server: asleep (as one with nothing to do, or one whose answer
// waits on a grab), or working.
class Server {
 public:
  explicit Server(bool works) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (works)
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
      for (;;) ::pause();
    }
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  // SIGSTOP, and SIGCONT, each once taken effect.
  void Stop() {
    ::kill(pid_, SIGSTOP);
    WaitForState([](char state) { return state == 'T'; });
  }
  void Continue() {
    ::kill(pid_, SIGCONT);
    WaitForState([](char state) { return state != 'T'; });
  }
  // Continued until it has run a moment, then stopped again: a stop-and-go server.
  void RunAMoment() {
    const unsigned long long before = RunTime();
    Continue();
    while (RunTime() == before) std::this_thread::sleep_for(kSettle);
    Stop();
  }
  // Ended (killed), reaped or not.
  void End(bool reap) {
    ::kill(pid_, SIGKILL);
    if (reap) {
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    } else {
      WaitForState([](char state) { return state == 'Z'; });
    }
  }

 private:
  std::string Stat() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat;
    std::getline(in, stat);
    return stat;
  }
  template <typename Condition>
  void WaitForState(Condition condition) const {
    for (;;) {
      const std::string stat = Stat();
      const size_t name = stat.rfind(')');
      if (name != std::string::npos && name + 2 < stat.size() && condition(stat[name + 2])) return;
      std::this_thread::sleep_for(kSettle);
    }
  }
  unsigned long long RunTime() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return ns;
  }
  pid_t pid_ = -1;
};

TEST(ServerLooks, TellAServerHeldStillFromOneThatWorksOrHasEnded) {
  {
    SCOPED_TRACE("asleep");
    Server server(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past its start
    ServerLooks looks(server.Pid());
    looks.Look();
    EXPECT_EQ(looks.Look(), ServerSeen::kQuiet);
  }
  {
    SCOPED_TRACE("working");
    Server server(true);
    ServerLooks looks(server.Pid());
    for (int look = 0; look < 3; ++look) EXPECT_EQ(looks.Look(), ServerSeen::kWorking);
  }
  {
    SCOPED_TRACE("held still, then stop-and-go, then held still again");
    Server server(true);
    server.Stop();
    ServerLooks looks(server.Pid());
    EXPECT_EQ(looks.Look(), ServerSeen::kStoppedStill);
    EXPECT_EQ(looks.Look(), ServerSeen::kStoppedStill);
    for (int moment = 0; moment < 3; ++moment) {
      server.RunAMoment();
      EXPECT_EQ(looks.Look(), ServerSeen::kWorking);
    }
    EXPECT_EQ(looks.Look(), ServerSeen::kStoppedStill);
  }
  for (const bool reaped : {false, true}) {
    SCOPED_TRACE(reaped ? "ended and reaped" : "ended, not yet reaped");
    Server server(false);
    ServerLooks looks(server.Pid());
    looks.Look();
    server.End(reaped);
    EXPECT_EQ(looks.Look(), ServerSeen::kGone);
  }
  EXPECT_EQ(ServerLooks(std::nullopt).Look(), ServerSeen::kUnseen);
}

TEST(AnswerJudge, GivesUpOnlyOnADisplayThatDoesNotAnswerAtAll) {
  const ServerSeen still = ServerSeen::kStoppedStill;
  const ServerSeen working = ServerSeen::kWorking;
  const ServerSeen quiet = ServerSeen::kQuiet;
  const ServerSeen unseen = ServerSeen::kUnseen;
  const auto repeated = [](ServerSeen seen, int times) { return std::vector<ServerSeen>(size_t(times), seen); };
  const auto then = [](std::vector<ServerSeen> first, const std::vector<ServerSeen>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  struct Case {
    const char* what;
    std::vector<ServerSeen> looks;
    bool doesNotAnswer;
    bool slow;
  };
  std::vector<ServerSeen> stopAndGo;
  for (int moment = 0; moment < 200; ++moment) stopAndGo.push_back(moment % 10 == 9 ? working : still);
  const Case cases[] = {
      {"held still a while", repeated(still, AnswerJudge::kStillLooks - 1), false, false},
      {"held still long", repeated(still, AnswerJudge::kStillLooks), true, false},
      {"held still, run a moment, held still", then(then(repeated(still, 15), {working}), repeated(still, 15)), false,
       false},
      {"stop and go, long", stopAndGo, false, true},
      {"working, long", repeated(working, 1000), false, true},
      {"quiet a while", repeated(quiet, AnswerJudge::kQuietLooks - 1), false, true},
      {"quiet long", repeated(quiet, AnswerJudge::kQuietLooks), true, false},
      {"out of sight long", repeated(unseen, AnswerJudge::kQuietLooks), true, false},
      {"gone", then(repeated(working, 3), {ServerSeen::kGone}), true, false},
      {"a few looks", repeated(working, AnswerJudge::kSlowLooks - 1), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerJudge judge;
    for (const ServerSeen seen : c.looks) judge.Seen(seen);
    EXPECT_EQ(judge.DoesNotAnswer(), c.doesNotAnswer);
    EXPECT_EQ(judge.Slow(), c.slow);
    judge.Answered();
    EXPECT_FALSE(judge.DoesNotAnswer()) << "an answer starts the looks again";
  }
}

}  // namespace
}  // namespace display_answer_test
