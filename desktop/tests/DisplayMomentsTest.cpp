// Every way its display can fail a program, from the first line of its start to the last of
// its close, beside the real main program (headless): the display is a relay in front of a
// private X server, which answers slowly, stops (a server held still) or goes away at a moment
// chosen by the answers it has passed on.
// - A display slow to answer is waited for, however long: at the start (the program says once
//   that it waits, then runs) and through a close asked for (the close runs to its end).
// - A display that stops at any moment of the start ends the program by itself, in one line
//   naming the display, with the status of a start that could not be made; one that goes away
//   at any moment says so in one line; neither ends it by a signal.
// - A signal at any moment of the start (SIGTERM, SIGINT, SIGHUP) ends it in one line, with
//   the status of a start that was not made, not by the signal.
// - A program running slowly (a small share of a processor), its window answering, closes as
//   asked, however long its close takes.
// - A recording ended while File runs slowly (a small share of a processor) writes its
//   configuration file whole before File ends, whether its display went or it was asked to end.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "desktop/tests/PrivateDisplay.h"
#include "desktop/tests/RelayedDisplay.h"
#include "instlib/qzChannels.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/Stacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace display_moments_test {
namespace {

using desktop::testing::PrivateDisplay;
using desktop::testing::RelayedDisplay;
using grid::testing::PollUntil;
using Moment = RelayedDisplay::Moment;

constexpr int kDeadlineMs = 120000;
// CWinApp::kExitStartRefused; what a program that could not close as asked ends with; 128 +
// a signal's number is a program killed by it.
constexpr int kStartRefused = 2;
constexpr int kEndedUnclosed = 1;
constexpr int kKilledBySignal = 128;
// Longer than the bounds that once gave up on a display slow to answer (10 s at the start,
// 30 s in a close).
constexpr auto kLongerThanTheStartBound = std::chrono::seconds(15);
constexpr auto kLongerThanTheCloseBound = std::chrono::seconds(40);

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < 50 && std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string Said(const std::vector<std::string>& lines) {
  std::string said;
  for (const std::string& line : lines) said += line + "\n";
  return said;
}

struct Started {
  std::string program;
  std::string errors;
  std::unique_ptr<platform::ChildProcess> process;
  std::unique_ptr<RelayedDisplay> display;
};

// Starts `program` on `server` itself (the X platform, whatever the test's own is).
Started StartDirectlyOn(const PrivateDisplay& server, const platform::testing::TestEnvironment& env,
                        const std::string& program, const std::string& run) {
  Started started{program, env.folder() + "/" + program + "." + run + ".errors", nullptr, nullptr};
  const platform::testing::VariablesChanged environment({{"DISPLAY", server.Name()},
                                                         {"XAUTHORITY", server.Authority()},
                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                         {"WAYLAND_DISPLAY", std::nullopt}});
  // Single shows a channel: the first.
  const std::vector<std::string> arguments = program == "Single" ? std::vector<std::string>{"1"} : std::vector<std::string>{};
  started.process = utilities::testing::StartProgram(program, arguments, started.errors);
  return started;
}

// Starts `program` on a relay of its own in front of `server` (the X platform, whatever the
// test's own is). The program sees the relay's process as its display's server: a relay that
// waits on a loaded server sleeps, where the server itself would be seen working.
Started StartOn(const PrivateDisplay& server, RelayedDisplay::Plan plan,
                const platform::testing::TestEnvironment& env, const std::string& program,
                const std::string& run) {
  Started started{program, env.folder() + "/" + program + "." + run + ".errors", nullptr,
                  std::make_unique<RelayedDisplay>(server, plan)};
  if (started.display->Name().empty()) return started;
  const platform::testing::VariablesChanged environment({{"DISPLAY", started.display->Name()},
                                                         {"XAUTHORITY", started.display->Authority()},
                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                         {"WAYLAND_DISPLAY", std::nullopt}});
  // Single shows a channel: the first.
  const std::vector<std::string> arguments = program == "Single" ? std::vector<std::string>{"1"} : std::vector<std::string>{};
  started.process = utilities::testing::StartProgram(program, arguments, started.errors);
  return started;
}

// The program's end within the deadline: its exit code, or nothing (it is killed then).
std::optional<int> EndOf(Started& started) {
  return utilities::testing::WaitForEndOrKill(*started.process, kDeadlineMs);
}

// Watches the programs together for `span`: the status of each that ended meanwhile (nothing
// for one that ran through it). Together, each display is held back for the same span.
std::vector<std::optional<int>> EndsWithin(std::vector<Started>& started, std::chrono::seconds span) {
  std::vector<std::optional<int>> ends(started.size());
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    for (size_t i = 0; i < started.size(); ++i)
      if (!ends[i] && !started[i].process->IsRunning()) ends[i] = started[i].process->ExitCode().value_or(-1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ends;
}

std::string NotOpenedLine(const Started& started) {
  return started.program + ": could not open the display \"" + started.display->Name() +
         "\"; QT_QPA_PLATFORM=offscreen runs it without one";
}

// What the walk saw of a program: whether it showed a window (and was then asked to end), and
// how it ended.
struct Watched {
  bool shown = false;
  std::optional<int> status;
  std::string account;  // its relay's, until the relay went
};

// Watches the programs together until each has ended: one that shows its window is asked to
// end. The relay of one that has ended goes at once: a relay stopped while its program had
// the server to itself (a grab) holds every client of the server, the others' and the
// test's looks among them, for as long as it is there.
void WatchTogether(std::vector<Started>& started, std::vector<Watched>& watched, PrivateDisplay& server) {
  const auto allEnded = [&] {
    bool all = true;
    for (size_t i = 0; i < started.size(); ++i) {
      Watched& w = watched[i];
      if (w.status) continue;
      Started& s = started[i];
      if (!s.process->IsRunning()) {
        w.status = s.process->ExitCode().value_or(-1);
        w.account = s.display->Account();
        s.display->End();
        continue;
      }
      all = false;
      if (!w.shown && server.ShowsAWindow(s.process->Pid())) {
        w.shown = true;
        ::kill(s.process->Pid(), SIGTERM);
      }
    }
    return all;
  };
  if (PollUntil(allEnded, 2 * kDeadlineMs)) return;
  for (size_t i = 0; i < started.size(); ++i) {
    Started& s = started[i];
    if (watched[i].status) continue;
    ADD_FAILURE() << s.program
                  << (watched[i].shown ? ": asked to end as its window showed, it still runs"
                                       : ": it neither ended nor showed a window")
                  << "; it said:\n"
                  << Said(Lines(s.errors)) << utilities::testing::Stacks(s.process->Pid(), s.program)
                  << s.display->Account();
    watched[i].status = utilities::testing::WaitForEndOrKill(*s.process, 1000);
  }
}

// A program's end in the walk: by itself, not by a signal, in one line naming the display; a
// display stopped or gone before the window showed is a start that could not be made; one
// that showed its window ran on and ended as asked.
void ExpectAnEndInOneLine(const Started& s, const Watched& w, bool stops) {
  ASSERT_TRUE(w.status) << "still runs; it said:\n" << Said(Lines(s.errors));
  const int status = *w.status;
  EXPECT_LT(status, kKilledBySignal) << "killed by signal " << status - kKilledBySignal;
  std::vector<std::string> lines = Lines(s.errors);
  const std::string display = "\"" + s.display->Name() + "\"";
  // A loaded machine may keep the display from answering for a few seconds of the start
  // before the moment: the program has said once, first, that it waits for it.
  if (!lines.empty() && lines.front() == s.program + ": the display " + display + " is slow to answer; waiting for it")
    lines.erase(lines.begin());
  if (status == kStartRefused) {
    // One asked to end as its window showed, its window thread held before it first
    // waited for events, was still starting.
    const std::string askedLine = s.program + ": asked to end as it started; it ends without opening its windows";
    if (w.shown)
      EXPECT_THAT(lines, ::testing::ElementsAre(::testing::AnyOf(NotOpenedLine(s), askedLine)));
    else
      EXPECT_THAT(lines, ::testing::ElementsAre(NotOpenedLine(s)));
  } else if (status == kEndedUnclosed) {
    EXPECT_THAT(lines, ::testing::ElementsAre(::testing::AnyOf(
                           s.program + ": the display " + display + " has gone; it ends without closing its windows",
                           s.program + ": its window thread is held by the display " + display +
                               ", which does not answer; it ends without closing its windows")));
  } else {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(w.shown) << "it ended without a window";
    EXPECT_THAT(lines, ::testing::IsEmpty());
  }
  if (!w.shown && stops) {
    EXPECT_EQ(status, kStartRefused) << Said(lines) << w.account;
  }
}

// The programs the moments of a start are walked with: a frame program with an OpenGL view,
// one with its data views in a dialog, and one without a main program's data.
const char* const kStartingPrograms[] = {"Raster", "Single", "Plugrunner"};

class DisplayMoments : public ::testing::Test {
 protected:
  void SetUp() override {
    nexora_ = grid::testing::StartMainProgramOffscreen({});
    ASSERT_TRUE(nexora_);
    ends_ = std::make_unique<utilities::testing::MainProgramEnds>(*nexora_);
    ASSERT_FALSE(server_.Name().empty()) << "no X server started";
    // The programs' connections come and go; the server never resets between them.
    ASSERT_TRUE(server_.KeepAClient()) << "the X server takes no client";
  }
  void TearDown() override { ends_.reset(); }

  // Single and Raster started on the private display, through a relay of each one's own when
  // the test holds the display's answers back, each once it shows its window.
  void StartShowingTheirWindows(std::vector<Started>& started, const char* moment, bool relayed) {
    for (const char* program : {"Single", "Raster"}) {
      started.push_back(relayed ? StartOn(server_, {}, env_, program, moment)
                                : StartDirectlyOn(server_, env_, program, moment));
      ASSERT_TRUE(started.back().process) << program;
    }
    for (Started& s : started) {
      SCOPED_TRACE(s.program);
      ASSERT_TRUE(PollUntil([&] { return server_.ShowsAWindow(s.process->Pid()); }, kDeadlineMs))
          << "no window; it said:\n"
          << Said(Lines(s.errors));
    }
  }

  platform::testing::TestEnvironment env_;
  PrivateDisplay server_;

 private:
  std::unique_ptr<platform::ChildProcess> nexora_;
  std::unique_ptr<utilities::testing::MainProgramEnds> ends_;
};

// A display that holds its answer to the program's first look longer than the start once
// waited: the program waits, says so once, and runs when the display answers.
TEST_F(DisplayMoments, ADisplaySlowToAnswerAtTheStartIsWaitedFor) {
  std::vector<Started> started;
  for (const char* program : {"Single", "Raster"}) {
    started.push_back(StartOn(server_, {Moment::kHold, 1, 0}, env_, program, "slow start"));
    ASSERT_TRUE(started.back().process) << program;
  }
  for (Started& s : started)
    ASSERT_TRUE(PollUntil([&] { return s.display->Reached(); }, kDeadlineMs))
        << s.program << (s.process->IsRunning() ? " runs" : " has ended") << "; it said:\n"
        << Said(Lines(s.errors));
  const std::vector<std::optional<int>> ends = EndsWithin(started, kLongerThanTheStartBound);
  for (size_t i = 0; i < started.size(); ++i) {
    SCOPED_TRACE(started[i].program);
    EXPECT_FALSE(ends[i]) << "it gave up; it said:\n" << Said(Lines(started[i].errors));
    started[i].display->LetAnswersThrough();
  }
  for (Started& s : started) {
    SCOPED_TRACE(s.program);
    EXPECT_TRUE(PollUntil([&] { return server_.ShowsAWindow(s.process->Pid()); }, kDeadlineMs))
        << "no window; it said:\n"
        << Said(Lines(s.errors));
    ::kill(s.process->Pid(), SIGTERM);
    EXPECT_EQ(EndOf(s), 0);
    EXPECT_THAT(Lines(s.errors), ::testing::ElementsAre(s.program + ": the display \"" + s.display->Name() +
                                                        "\" is slow to answer; waiting for it"));
  }
}

// A display that holds its answers back through a close asked for, longer than a close was
// once given: the close waits for it and runs to its end, and the program ends as asked.
TEST_F(DisplayMoments, ADisplaySlowToAnswerThroughACloseIsWaitedFor) {
  std::vector<Started> started;
  StartShowingTheirWindows(started, "slow close", true);
  if (HasFatalFailure()) return;
  std::vector<size_t> saidBefore;
  for (Started& s : started) {
    saidBefore.push_back(Lines(s.errors).size());
    s.display->HoldAnswers();
    ::kill(s.process->Pid(), SIGTERM);
  }
  const std::vector<std::optional<int>> ends = EndsWithin(started, kLongerThanTheCloseBound);
  for (size_t i = 0; i < started.size(); ++i) {
    SCOPED_TRACE(started[i].program);
    EXPECT_TRUE(!ends[i] || ends[i] == 0)
        << "it ended with " << ends[i].value_or(-1) << "; it said:\n" << Said(Lines(started[i].errors));
    started[i].display->LetAnswersThrough();
  }
  for (size_t i = 0; i < started.size(); ++i) {
    SCOPED_TRACE(started[i].program);
    EXPECT_EQ(EndOf(started[i]), 0) << started[i].display->Account();
    EXPECT_EQ(Lines(started[i].errors).size(), saidBefore[i]) << Said(Lines(started[i].errors));
  }
}

// The moments of a start walked: the display stops (its server held still) or goes away as the
// program's toolkit has had so many answers, from none (its connection never set up) to past
// the window shown; or it stops as the program asks for its windows to be shown, one request
// after another, the last never taken. Each program ends by itself, not by a signal, in one
// line naming the display; one that showed its window first runs on, and ends as asked.
TEST_F(DisplayMoments, ADisplayThatStopsOrGoesAtAnyMomentOfTheStartEndsItInOneLine) {
  std::vector<std::pair<RelayedDisplay::Plan, std::string>> moments;
  for (const Moment moment : {Moment::kStop, Moment::kEnd})
    for (const int passed : {0, 1, 2, 3, 4, 6, 8, 9, 13, 19, 28, 42, 63, 94, 141})
      moments.push_back(
          {{moment, 2, passed}, (moment == Moment::kStop ? "stops at " : "goes at ") + std::to_string(passed)});
  for (const int shows : {0, 1})
    moments.push_back({{Moment::kStopAtShow, 2, shows}, "stops at show " + std::to_string(shows)});
  for (const auto& [plan, run] : moments) {
    SCOPED_TRACE(run);
    std::vector<Started> started;
    for (const char* program : kStartingPrograms) {
      started.push_back(StartOn(server_, plan, env_, program, run));
      ASSERT_TRUE(started.back().process) << program;
    }
    std::vector<Watched> watched(started.size());
    WatchTogether(started, watched, server_);
    for (size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(started[i].program);
      ExpectAnEndInOneLine(started[i], watched[i], plan.moment != Moment::kEnd);
    }
  }
}

// A display that stops or goes away at the last moment of a close, once the program has
// returned: what is left (its toolkit's leave of the display, which waits for an answer) does
// not keep it from ending as its close did, saying nothing more.
TEST_F(DisplayMoments, ADisplayThatStopsOrGoesAtTheLastMomentOfACloseLetsTheProgramEnd) {
  for (const char* moment : {"stop", "end"}) {
    SCOPED_TRACE(moment);
    RelayedDisplay display(server_);
    ASSERT_FALSE(display.Name().empty());
    const std::string errors = env_.folder() + "/probe." + moment + ".errors";
    std::unique_ptr<platform::ChildProcess> probe;
    {
      const platform::testing::VariablesChanged environment({{"DISPLAY", display.Name()},
                                                             {"XAUTHORITY", display.Authority()},
                                                             {"QT_QPA_PLATFORM", "xcb"},
                                                             {"WAYLAND_DISPLAY", std::nullopt}});
      const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      probe = platform::SpawnProgram(LAST_MOMENT_PROBE,
                                     {"last_moment_probe", std::to_string(display.Process()), moment}, file);
      ::close(file);
    }
    ASSERT_TRUE(probe);
    ASSERT_TRUE(PollUntil([&] { return server_.ShowsAWindow(probe->Pid()); }, kDeadlineMs))
        << Said(Lines(errors)) << display.Account() << utilities::testing::Stacks(probe->Pid(), "the program")
        << utilities::testing::Stacks(display.Process(), "the relay");
    ::kill(probe->Pid(), SIGTERM);
    const std::optional<int> status = utilities::testing::WaitForEndOrKill(*probe, kDeadlineMs);
    ASSERT_TRUE(status) << "still runs; it said:\n" << Said(Lines(errors));
    EXPECT_EQ(*status, 0);
    EXPECT_THAT(Lines(errors), ::testing::IsEmpty());
  }
}

// A signal while the program looks at its display, and while its toolkit waits for the
// display's first answers: it ends, saying it was asked to, in one line, not by the signal.
TEST_F(DisplayMoments, ASignalAtAnyMomentOfTheStartEndsItInOneLine) {
  const RelayedDisplay::Plan moments[] = {{Moment::kHold, 1, 0}, {Moment::kHold, 2, 0}, {Moment::kHold, 2, 3}};
  const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const RelayedDisplay::Plan& plan : moments) {
    const std::string run = "held at " + std::to_string(plan.connection) + ":" + std::to_string(plan.answers);
    SCOPED_TRACE(run);
    std::vector<Started> started;
    for (const auto& [signal, name] : signals) {
      started.push_back(StartOn(server_, plan, env_, "Raster", run + " " + name));
      ASSERT_TRUE(started.back().process);
    }
    for (size_t i = 0; i < started.size(); ++i) {
      ASSERT_TRUE(PollUntil([&] { return started[i].display->Reached(); }, kDeadlineMs))
          << signals[i].second << ": the moment never came; Raster "
          << (started[i].process->IsRunning() ? "runs" : "has ended") << " and said:\n"
          << Said(Lines(started[i].errors)) << started[i].display->Account()
          << utilities::testing::Stacks(started[i].process->Pid(), "Raster");
      ::kill(started[i].process->Pid(), signals[i].first);
    }
    for (size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(signals[i].second);
      const std::optional<int> status = EndOf(started[i]);
      ASSERT_TRUE(status) << "still runs; it said:\n" << Said(Lines(started[i].errors));
      EXPECT_EQ(*status, kStartRefused);
      // A program that had waited a few seconds for its display before the signal came (the
      // others were signalled first) said so then.
      const std::string asked = "Raster: asked to end as it started; it ends without opening its windows";
      const std::string slow = "Raster: the display \"" + started[i].display->Name() + "\" is slow to answer; waiting for it";
      EXPECT_THAT(Lines(started[i].errors),
                  ::testing::AnyOf(::testing::ElementsAre(asked), ::testing::ElementsAre(slow, asked)));
    }
  }
}

// A program held to a small share of a processor, as a machine at a load of a hundred holds
// it: it runs a moment (`run`) in every `period` (stopped and let go on), while this lives.
class SmallShare {
 public:
  SmallShare(pid_t pid, std::chrono::milliseconds run, std::chrono::milliseconds period)
      : thread_([this, pid, run, period] {
          while (!ending_.load()) {
            ::kill(pid, SIGCONT);
            std::this_thread::sleep_for(run);
            ::kill(pid, SIGSTOP);
            std::this_thread::sleep_for(period - run);
          }
          ::kill(pid, SIGCONT);
        }) {}
  ~SmallShare() {
    ending_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// Programs held to a small share of a processor, their windows answering, asked to end: their
// closes go forward, however long they take, and they end as asked, never cut short.
TEST_F(DisplayMoments, AProgramRunningSlowlyClosesAsAskedHoweverLongItTakes) {
  std::vector<Started> started;
  StartShowingTheirWindows(started, "small share", false);
  if (HasFatalFailure()) return;
  std::vector<std::optional<int>> statuses;
  {
    std::vector<std::unique_ptr<SmallShare>> shares;
    for (Started& s : started) {
      // A quarter of a hundredth of a processor: a close of a tenth of a second's work then
      // lasts well over half a minute, longer than a close was once given.
      shares.push_back(std::make_unique<SmallShare>(s.process->Pid(), std::chrono::milliseconds(10),
                                                    std::chrono::milliseconds(4000)));
      ::kill(s.process->Pid(), SIGTERM);
    }
    for (Started& s : started) statuses.push_back(utilities::testing::WaitForEnd(*s.process, kDeadlineMs * 5));
  }
  for (size_t i = 0; i < started.size(); ++i) {
    SCOPED_TRACE(started[i].program);
    if (!statuses[i]) statuses[i] = EndOf(started[i]);
    EXPECT_EQ(statuses[i], 0) << "it said:\n" << Said(Lines(started[i].errors));
    EXPECT_THAT(Lines(started[i].errors), ::testing::IsEmpty());
  }
}

// A recording of many channels ended (its display gone, or SIGTERM) while File, held to a
// small share of a processor, still writes the recording's configuration file: its close waits
// for the file, however long that takes, and the file is there, whole.
TEST(ARecordingEndedWhileItsProgramRunsSlowly, WritesItsConfigurationFileWhole) {
  platform::testing::TestEnvironment env;
  // A research cart records plain files.
  platform::RegistryTree(env.machineConfigFolder(), false)
      .SetString(grid::testing::kGlobalSettings, "CartType", "research");
  auto nexora = grid::testing::StartMainProgramOffscreen({"--chancount", "512"});
  ASSERT_TRUE(nexora);
  const utilities::testing::MainProgramEnds ends{*nexora};
  for (const int end : {SIGTERM, SIGKILL}) {
    const bool displayEnds = end == SIGKILL;
    SCOPED_TRACE(displayEnds ? "its display killed" : "SIGTERM");
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server started";
    const std::string base = env.folder() + "/recordings/" + (displayEnds ? "display" : "signal");
    const std::string errors = base + ".errors";
    std::unique_ptr<platform::ChildProcess> file;
    {
      const platform::testing::VariablesChanged environment({{"DISPLAY", display.Name()},
                                                             {"XAUTHORITY", display.Authority()},
                                                             {"QT_QPA_PLATFORM", "xcb"},
                                                             {"WAYLAND_DISPLAY", std::nullopt}});
      std::filesystem::create_directories(env.folder() + "/recordings");
      file = utilities::testing::StartProgram("File", {"--start", "--filename", base, "--comment", "slow"}, errors);
    }
    ASSERT_TRUE(file);
    ASSERT_TRUE(PollUntil([&] { return display.ShowsAWindow(file->Pid()); }, kDeadlineMs)) << Said(Lines(errors));
    std::optional<int> status;
    {
      // From before the recording starts: its configuration file is written at a small share.
      const SmallShare share(file->Pid(), std::chrono::milliseconds(10), std::chrono::milliseconds(500));
      ASSERT_TRUE(PollUntil([] { return qzIsRecording(0); }, kDeadlineMs * 3)) << Said(Lines(errors));
      if (displayEnds)
        display.End(SIGKILL);
      else
        ::kill(file->Pid(), SIGTERM);
      status = utilities::testing::WaitForEndOrKill(*file, kDeadlineMs * 10);
    }
    ASSERT_TRUE(status) << "still runs; it said:\n" << Said(Lines(errors));
    if (displayEnds) {
      EXPECT_EQ(*status, kEndedUnclosed);
      EXPECT_THAT(Lines(errors), ::testing::ElementsAre(
                                     "File: the display \"" + display.Name() +
                                     "\" has gone; it ends without closing its windows"));
    } else {
      EXPECT_EQ(*status, 0) << Said(Lines(errors));
    }
    EXPECT_TRUE(PollUntil([] { return !qzIsRecording(0); }, kDeadlineMs)) << "the main program records on";
    // Written whole, or not at all: a file there ends its document.
    std::string configuration = grid::testing::ReadFile(base + "001.tcf");
    while (!configuration.empty() && std::isspace(static_cast<unsigned char>(configuration.back())))
      configuration.pop_back();
    EXPECT_TRUE(configuration.ends_with("</TCF>")) << "the configuration file is missing or cut short";
  }
}

}  // namespace
}  // namespace display_moments_test
