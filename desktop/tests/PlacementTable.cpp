#include "desktop/tests/PlacementTable.h"

#include "instlib/app/OvoProfile.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/ProgramLayouts.h"
#include "tavrelgui/core/tests/PlaybackTesting.h"
#include "utilities/testing/MainProgram.h"
#include "utilities/testing/Stacks.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace desktop::testing {

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::ScreenRect;
using platform::ui::testing::ToString;
using platform::ui::testing::XWindow;

// Only keeps a broken run from hanging: every wait ends as soon as its condition holds.
constexpr int kLimitMs = 120000;
// A window whose frame has not changed for this long has done what it does when it opens.
constexpr auto kSettled = std::chrono::milliseconds(600);
// A program may take long to close on a loaded machine: its close box is clicked again only
// after this long.
constexpr int kCloseAgainMs = 10000;
// Enough of a title bar across to take hold of it.
constexpr int kTitleHold = 100;
// How long a program is given to answer once before it is asked again.
constexpr int kAnswerMs = 2000;

bool WaitFor(const std::function<bool()>& condition) { return platform::ui::testing::WaitFor(condition, kLimitMs); }

bool IsMainProgram(const ProgramRow& row) { return row.program == "Nexora"; }

// One row's program in one start.
struct Run {
  const ProgramRow* row = nullptr;
  platform::ChildProcess* process = nullptr;
  std::unique_ptr<platform::ChildProcess> owned;
  XWindow window = 0;
};

// Every frame the windows that keep their size show while a step runs, looked at every few
// milliseconds from a connection of its own from the moment the watch starts (a frame shown
// for a moment is a frame the user saw): those that did not fit.
class FramesShown {
 public:
  // Whether a frame fits, shown so, maximised or not.
  using Fits = std::function<bool(const ScreenRect& frame, const ScreenRect& screen, bool maximised)>;
  FramesShown(const std::vector<Run>& runs, Fits fits) : fits_(std::move(fits)) {
    for (const Run& run : runs)
      if (run.row->keeps == Keeps::PlaceAndSize)
        windows_.push_back(Watched{run.row->program, Keeps::PlaceAndSize, 0, run.window});
    watch_ = std::thread([this] { Watch(); });
    // Nothing is done to the windows before the watch has taken each in: a program ended at
    // once must have its frame at the end known, however late the watch's thread starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!EachSeen() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Watches the windows of programs not started yet, each from the first frame the window
  // manager shows it with (Add): those that keep their size by `fits`, those of fixed size
  // whole on the screen where they fit on it.
  explicit FramesShown(Fits fits) : fits_(std::move(fits)) {
    watch_ = std::thread([this] { Watch(); });
  }
  // The program of process `pid` has started: its window is watched once it shows.
  void Add(const std::string& program, Keeps keeps, pid_t pid) {
    if (keeps == Keeps::Nothing) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    windows_.push_back(Watched{program, keeps, pid, 0});
  }
  ~FramesShown() { Stop(); }

  FramesShown(const FramesShown&) = delete;
  FramesShown& operator=(const FramesShown&) = delete;

  // The frames seen not whole, one line each, the first few of each window.
  std::string Unfitted() {
    Stop();
    std::string lines;
    for (const auto& [program, frames] : unfitted_) {
      for (const std::string& frame : frames) lines += "\n  " + program + ": " + frame;
    }
    return lines;
  }

  // Whether the window has shown a frame not maximised, for a glimpse, since the watch started.
  bool ShownNormally(const std::string& program) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return shownNormally_.count(program) > 0;
  }
  // Whether the window has shown a frame, for a glimpse, since the watch started.
  bool Shown(const std::string& program) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return shown_.count(program) > 0;
  }
  // The program is being ended now.
  void Ending(const std::string& program) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_[program] = std::chrono::steady_clock::now();
  }
  // Empty when `saved`, the normal frame the program saved as it ended, is one the user saw:
  // the frame shown as it was ended or, the end racing the window manager, one shown after; a
  // window shown maximised then saves the frame its restore shows, `restored`. Else the frames
  // shown, each as it was first seen.
  std::string SavedUnseen(const std::string& program, const ScreenRect& saved, const ScreenRect& restored) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<Seen>& seen = seen_[program];
    const auto end = ended_.find(program);
    if (end == ended_.end()) return "it was not ended while watched";
    const auto after = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.at > end->second; });
    const auto first = after == seen.begin() ? after : std::prev(after);
    const bool shown =
        std::any_of(first, seen.end(), [&](const Seen& s) { return (s.maximised ? restored : s.frame) == saved; });
    if (shown) return "";
    std::string lines;
    for (auto s = seen.begin(); s != seen.end(); ++s) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s->at - end->second);
      lines += "\n  " + ToString(s->frame) + (s->maximised ? " maximised" : "") + " at " + std::to_string(ms.count()) +
               " ms" + (s == first ? " (shown as it was ended)" : "");
    }
    return ToString(saved) + " saved, the frames shown:" + lines;
  }

 private:
  struct Watched {
    std::string program;
    Keeps keeps = Keeps::PlaceAndSize;
    pid_t pid = 0;  // the window is the program's main window, found once it shows
    XWindow window = 0;
  };
  bool EachSeen() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::all_of(windows_.begin(), windows_.end(),
                       [&](const Watched& window) { return !seen_[window.program].empty(); });
  }
  // What the watch looks at next: the windows it knows, each program's found once it shows.
  std::vector<Watched> Windows(const Desktop& desktop) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Watched& watched : windows_)
      if (watched.pid != 0 && (watched.window == 0 || !desktop.Viewable(watched.window)))
        if (const XWindow window = desktop.MainWindowOf(watched.pid)) watched.window = window;
    return windows_;
  }
  // A window of fixed size is held whole on the screen where its frame fits it with the margins
  // a program takes a frame to have before the window manager has said what they are (10
  // pixels round it, 40 above): one that fits only with the real margins is placed with margins
  // guessed until it is framed, and whole once it is.
  bool Fit(const Watched& watched, const ScreenRect& frame, const platform::ui::testing::FrameExtents& margins,
           const ScreenRect& screen, bool maximised) const {
    if (watched.keeps == Keeps::PlaceAndSize) return fits_(frame, screen, maximised);
    const int guessedWidth = frame.width - margins.left - margins.right + 20;
    const int guessedHeight = frame.height - margins.top - margins.bottom + 50;
    const bool larger = guessedWidth > screen.width || guessedHeight > screen.height;
    return larger || platform::ui::testing::Inside(frame, screen);
  }
  void Stop() {
    stop_ = true;
    if (watch_.joinable()) watch_.join();
  }
  void Watch() {
    Desktop desktop;
    const auto start = std::chrono::steady_clock::now();
    while (!stop_) {
      const ScreenRect screen = desktop.Screen();
      for (const Watched& watched : Windows(desktop)) {
        const std::string& program = watched.program;
        const XWindow window = watched.window;
        if (window == 0 || !desktop.Viewable(window)) continue;
        const bool maximised = desktop.Maximized(window);
        const ScreenRect frame = desktop.ShownFrame(window);
        if (frame.width <= 0) continue;
        // The window manager builds a frame in steps (its border, then its size): a frame
        // counts as shown once it has stood a glimpse.
        const auto now = std::chrono::steady_clock::now();
        Standing& standing = standing_[program];
        if (!standing.frame || *standing.frame != frame || standing.maximised != maximised) {
          standing = Standing{frame, maximised, now, false};
          const std::lock_guard<std::mutex> lock(mutex_);
          seen_[program].push_back(Seen{frame, maximised, now});
        }
        if (now - standing.since >= kGlimpse) {
          const std::lock_guard<std::mutex> lock(mutex_);
          shown_.insert(program);
          if (!maximised) shownNormally_.insert(program);
        }
        std::vector<std::string>& seen = unfitted_[program];
        if (standing.named || now - standing.since < kGlimpse ||
            Fit(watched, frame, desktop.Extents(window), screen, maximised) || seen.size() >= kNamed)
          continue;
        standing.named = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(standing.since - start);
        seen.push_back(ToString(frame) + " from " + std::to_string(ms.count()) + " ms");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    for (auto found = unfitted_.begin(); found != unfitted_.end();)
      found = found->second.empty() ? unfitted_.erase(found) : std::next(found);
  }

  struct Standing {
    std::optional<ScreenRect> frame;
    bool maximised = false;
    std::chrono::steady_clock::time_point since;
    bool named = false;
  };
  // A frame as the watch first saw it (shown from a moment before at most).
  struct Seen {
    ScreenRect frame;
    bool maximised = false;
    std::chrono::steady_clock::time_point at;
  };
  static constexpr size_t kNamed = 3;
  static constexpr auto kGlimpse = std::chrono::milliseconds(100);
  Fits fits_;
  std::map<std::string, Standing> standing_;
  std::map<std::string, std::vector<std::string>> unfitted_;
  std::mutex mutex_;  // guards what follows, asked of the watch while it runs
  std::vector<Watched> windows_;
  std::map<std::string, std::vector<Seen>> seen_;
  std::set<std::string> shown_;
  std::set<std::string> shownNormally_;
  std::map<std::string, std::chrono::steady_clock::time_point> ended_;
  std::atomic<bool> stop_{false};
  std::thread watch_;
};

class Placements {
 public:
  explicit Placements(const std::vector<ProgramRow>& rows) : rows_(rows) {}
  // What a failed step left running ends with the test.
  ~Placements() {
    for (Run& run : runs_)
      if (run.owned && run.owned->IsRunning()) kill(run.owned->Pid(), SIGKILL);
    if (nexora_ && nexora_->IsRunning()) kill(nexora_->Pid(), SIGKILL);
  }

  // Starts the main program and every program of the table (with the arguments `extra`
  // gives each), and waits until each has its window framed and settled.
  void Start(const std::string& step, const std::function<std::vector<std::string>(const ProgramRow&)>& extra = {}) {
    step_ = step;
    std::optional<platform::ui::testing::WindowManagerHeld> held;
    FramesShown* const firstShown = std::exchange(firstShown_, nullptr);
    // Held from before the main program starts, whose window may be one of the table's.
    if (firstShown) {
      EXPECT_NE(desktop_.WindowManagerPid(), 0) << "the window manager names no process";
      held.emplace(desktop_.WindowManagerPid());
    }
    nexora_ = utilities::testing::StartMainProgram();
    ASSERT_TRUE(nexora_) << step_ << ": the main program did not start";
    if (holdWindowManager_) {
      EXPECT_NE(desktop_.WindowManagerPid(), 0) << "the window manager names no process";
      held.emplace(desktop_.WindowManagerPid());
    }
    runs_.clear();
    for (const ProgramRow& row : rows_)
      if (row.prepare) row.prepare();
    for (const ProgramRow& row : rows_) {
      Run run;
      run.row = &row;
      if (IsMainProgram(row)) {
        run.process = nexora_.get();
      } else {
        std::vector<std::string> arguments = row.arguments;
        if (extra) {
          const std::vector<std::string> more = extra(row);
          arguments.insert(arguments.end(), more.begin(), more.end());
        }
        run.owned = utilities::testing::StartProgram(row.program, arguments);
        ASSERT_TRUE(run.owned) << step_ << ": " << row.program << " did not start";
        run.process = run.owned.get();
      }
      runs_.push_back(std::move(run));
    }
    if (firstShown) {
      ShowFirstFramesAsAsked(*firstShown, held);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (held) {
      const bool asked = WaitFor(
          [&] { return std::all_of(runs_.begin(), runs_.end(), [&](const Run& run) { return AskedMaximised(run); }); });
      held.reset();
      holdWindowManager_ = false;
      ASSERT_TRUE(asked) << step_ << ": a window that keeps its size never asked to be shown maximised";
    }
    for (Run& run : runs_) {
      const bool shown = WaitFor([&] {
        run.window = desktop_.MainWindowOf(run.process->Pid());
        return run.window != 0 || !run.process->IsRunning();
      });
      ASSERT_TRUE(shown && run.window != 0) << step_ << ": " << run.row->program << " showed no window"
                                            << utilities::testing::Stacks(run.process->Pid(), run.row->program);
    }
    for (Run& run : runs_)
      ASSERT_TRUE(Settled(run)) << step_ << ": " << run.row->program << " never came to rest, its frame at "
                                << ToString(desktop_.OuterRect(run.window)) << " (\"" << desktop_.Title(run.window)
                                << "\")";
  }

  // The next start holds the window manager still until every window that keeps its size
  // has asked to be shown maximised, as a loaded desktop does: each program has waited for the
  // manager's word on the frame it will put round the window, and shown it without.
  void HoldWindowManagerAtNextStart() { holdWindowManager_ = true; }

  // The next start shows each window first with the frame its program asked for before the
  // window manager framed it, for as long as a loaded desktop takes to get round to it: the
  // manager is held still until each program has shown its window, and each program then
  // until the manager has shown its window, framed, to `shown` for a glimpse. `shown` watches
  // each window from its first frame.
  void ShowFirstFramesAsAskedAtNextStart(FramesShown& shown) { firstShown_ = &shown; }

  // Every window opened with its title bar where the user can take hold of it.
  void ExpectTitleBarsOnScreen() const {
    EachComesTo([&](const Run& run) { return TitleBarOnScreen(run.window); });
    for (const Run& run : runs_)
      EXPECT_TRUE(TitleBarOnScreen(run.window))
          << step_ << ": " << run.row->program << "'s title bar is off the screen, frame at "
          << ToString(desktop_.OuterRect(run.window));
  }

  // Every window opened with its whole frame on the screen (one of fixed size where it fits
  // there).
  void ExpectWholeFramesOnScreen() const {
    EachComesTo([&](const Run& run) { return WholeOnScreen(run); });
    for (const Run& run : runs_)
      EXPECT_TRUE(WholeOnScreen(run)) << step_ << ": " << run.row->program << "'s frame is not whole on the screen: "
                                      << ToString(desktop_.OuterRect(run.window));
  }

  // Every window that keeps its size is maximised, or not.
  void ExpectMaximised(bool maximised) const {
    EachComesTo([&](const Run& run) {
      return run.row->keeps != Keeps::PlaceAndSize || desktop_.Maximized(run.window) == maximised;
    });
    for (const Run& run : runs_) {
      if (run.row->keeps != Keeps::PlaceAndSize) continue;
      EXPECT_EQ(desktop_.Maximized(run.window), maximised)
          << step_ << ": " << run.row->program << " at " << ToString(desktop_.OuterRect(run.window));
    }
  }

  // Maximises every window that keeps its size, or restores it, as its title bar's button
  // does, and waits until each has come to rest so.
  void Maximize(bool maximise) {
    const auto done = [&](const Run& run) {
      return run.row->keeps != Keeps::PlaceAndSize || desktop_.Maximized(run.window) == maximise;
    };
    AskEachUntil([&](const Run& run) { desktop_.Maximize(run.window, maximise); }, done);
    for (Run& run : runs_) {
      if (run.row->keeps != Keeps::PlaceAndSize) continue;
      ASSERT_TRUE(done(run)) << step_ << ": " << run.row->program
                             << (maximise ? " was not maximised" : " was not restored");
      ASSERT_TRUE(Settled(run)) << step_ << ": " << run.row->program << " never came to rest, its frame at "
                                << ToString(desktop_.OuterRect(run.window));
    }
  }

  // Gives every maximised window that keeps its size its normal frame back in two steps,
  // across and then down, as the maximise button's other mouse buttons do: the program hears
  // that its window is no longer maximised with its frame as wide as it was and as high as
  // the screen, places it, and then meets the height the window manager gives back. With
  // `down` false, only across.
  void RestoreAcrossThenDown(bool down = true) {
    using Direction = Desktop::Direction;
    for (const Direction direction : {Direction::Across, Direction::Down}) {
      if (direction == Direction::Down && !down) break;
      const auto done = [&](const Run& run) {
        return run.row->keeps != Keeps::PlaceAndSize || !desktop_.Maximized(run.window, direction);
      };
      AskEachUntil([&](const Run& run) { desktop_.Maximize(run.window, false, direction); }, done);
      for (Run& run : runs_) {
        if (run.row->keeps != Keeps::PlaceAndSize) continue;
        ASSERT_TRUE(done(run)) << step_ << ": " << run.row->program << " was not restored";
        ASSERT_TRUE(Settled(run)) << step_ << ": " << run.row->program << " never came to rest, its frame at "
                                  << ToString(desktop_.OuterRect(run.window));
      }
    }
  }

  // The screen shown as the monitors `monitors`, side by side.
  void SplitScreen(const std::vector<ScreenRect>& monitors) {
    step_ = "the screen split into monitors";
    ASSERT_TRUE(desktop_.SetMonitors(monitors)) << step_ << ": the X server did not take them";
  }

  // Every window that keeps its place has exactly the frame `expected` gives it.
  void ExpectFrames(const std::function<std::optional<ScreenRect>(const Run&)>& expected) const {
    EachComesTo([&](const Run& run) {
      const std::optional<ScreenRect> frame = expected(run);
      return !frame || desktop_.OuterRect(run.window) == *frame;
    });
    for (const Run& run : runs_) {
      const std::optional<ScreenRect> frame = expected(run);
      if (!frame) continue;
      EXPECT_EQ(desktop_.OuterRect(run.window), *frame)
          << step_ << ": " << run.row->program << " opened at " << ToString(desktop_.OuterRect(run.window))
          << ", not at " << ToString(*frame) << " (\"" << desktop_.Title(run.window) << "\")";
    }
  }

  // Drags every window that keeps its place to `place` (each its frame's outer rectangle),
  // as a user's drag of the title bar and an edge would, and waits until each is there.
  void Drag(const std::function<ScreenRect(const Run&)>& place) {
    std::map<const Run*, ScreenRect> targets;
    for (const Run& run : runs_) targets[&run] = place(run);
    const auto there = [&](const Run& run) {
      return run.row->keeps == Keeps::Nothing || desktop_.OuterRect(run.window) == targets[&run];
    };
    AskEachUntil([&](const Run& run) { desktop_.MoveOuter(run.window, targets[&run]); }, there, kSettled);
    for (const Run& run : runs_) {
      if (run.row->keeps == Keeps::Nothing) continue;
      const ScreenRect target = targets[&run];
      ASSERT_TRUE(there(run)) << step_ << ": " << run.row->program << " could not be dragged to " << ToString(target)
                              << ", it is at " << ToString(desktop_.OuterRect(run.window)) << WindowsShown(run);
      // As a user lets a window go before ending its program: the program has seen the drag.
      ASSERT_TRUE(desktop_.Answers(run.window, kLimitMs)) << step_ << ": " << run.row->program << " hangs";
      dragged_[run.row->program] = target;
    }
  }

  // Ends every program (by SIGTERM, or as its close boxes do: first those of the boxes it
  // has open, then its window's), then the main program, and expects each to end cleanly.
  void End(bool closeBox) {
    if (closeBox) CloseOwnedBoxes();
    if (::testing::Test::HasFatalFailure()) return;
    const auto ended = [](const Run& run) { return IsMainProgram(*run.row) || !run.process->IsRunning(); };
    if (closeBox)
      AskEachUntil([&](const Run& run) { desktop_.Close(run.window); }, ended, {}, kCloseAgainMs);
    else
      for (Run& run : runs_)
        if (!IsMainProgram(*run.row) && !terminated_.count(run.process->Pid())) kill(run.process->Pid(), SIGTERM);
    for (Run& run : runs_) {
      if (IsMainProgram(*run.row)) continue;
      ASSERT_TRUE(WaitFor([&] { return !run.process->IsRunning(); }))
          << step_ << ": " << run.row->program << " did not end"
          << utilities::testing::Stacks(run.process->Pid(), run.row->program);
      EXPECT_EQ(run.process->ExitCode(), 0) << step_ << ": " << run.row->program;
    }
    const Run* main = MainRun();
    if (closeBox && main) {
      ASSERT_TRUE(platform::ui::testing::AskUntil([&] { desktop_.Close(main->window); },
                                                  [&] { return !nexora_->IsRunning(); }, kLimitMs, {}, kCloseAgainMs))
          << step_ << ": the main program did not end";
      EXPECT_EQ(nexora_->ExitCode(), 0) << step_ << ": the main program";
      qzClose(0, 0);
    } else {
      utilities::testing::EndMainProgram(*nexora_);
    }
    runs_.clear();
    terminated_.clear();
    nexora_.reset();
  }

  // Asks the window manager once to give the window its normal frame back, as its title bar's
  // button does.
  void AskRestore(const Run& run) { desktop_.Maximize(run.window, false); }
  // Ends each program whose window keeps its size, maximised either way, by SIGTERM once the
  // window manager's word that the window is no longer maximised has reached it, before the
  // manager's frame for the window shown normally has: with the manager held still, its word
  // is said here (with the margins `normal` gives the program's window shown normally), and
  // the program ends once it has answered on its window after it. Then ends the rest as End
  // does.
  void EndBetweenRestoreAndItsFrame(const std::map<std::string, platform::ui::testing::FrameExtents>& normal) {
    {
      const platform::ui::testing::WindowManagerHeld held(desktop_.WindowManagerPid());
      for (const Run& run : runs_) {
        if (run.row->keeps != Keeps::PlaceAndSize) continue;
        ASSERT_TRUE(normal.count(run.row->program)) << step_ << ": " << run.row->program << "'s margins are unknown";
        desktop_.SayNoLongerMaximised(run.window, normal.at(run.row->program));
        // The second answer comes once the program has done with what it heard before the first.
        for (int answer = 0; answer < 2; ++answer)
          ASSERT_TRUE(WaitFor([&] { return desktop_.Answers(run.window, kAnswerMs); }))
              << step_ << ": " << run.row->program << " hangs"
              << utilities::testing::Stacks(run.process->Pid(), run.row->program);
        Terminate(run);
        ASSERT_TRUE(WaitFor([&] { return !run.process->IsRunning(); }))
            << step_ << ": " << run.row->program << " did not end"
            << utilities::testing::Stacks(run.process->Pid(), run.row->program);
      }
    }
    End(false);
  }
  // Ends the program by SIGTERM now, ahead of the others; End waits for it with them.
  void Terminate(const Run& run) {
    kill(run.process->Pid(), SIGTERM);
    terminated_.insert(run.process->Pid());
  }
  bool Terminated(const Run& run) const { return terminated_.count(run.process->Pid()) > 0; }

  const std::vector<Run>& Runs() const { return runs_; }
  std::optional<ScreenRect> Dragged(const Run& run) const {
    const auto found = dragged_.find(run.row->program);
    if (run.row->keeps == Keeps::Nothing || found == dragged_.end()) return std::nullopt;
    return found->second;
  }
  ScreenRect Frame(const Run& run) const { return desktop_.OuterRect(run.window); }
  platform::ui::testing::FrameExtents Margins(const Run& run) const { return desktop_.Extents(run.window); }

  // Another program (a pager, wmctrl) moves the window by its frame's corner to `place`,
  // asked again until the frame rests there.
  void MoveByAnotherProgram(const Run& run, const ScreenRect& place) {
    ASSERT_TRUE(desktop_.MoveOuterUntilThere(run.window, place, kLimitMs))
        << step_ << ": " << run.row->program << " was not moved to " << ToString(place) << ", it is at "
        << ToString(desktop_.OuterRect(run.window));
    ASSERT_TRUE(desktop_.Answers(run.window, kLimitMs)) << step_ << ": " << run.row->program << " hangs";
  }

  // The main program's window in the screen's bottom-right corner.
  void ParkMainProgramWindow() {
    const XWindow window = desktop_.MainWindowOf(nexora_->Pid());
    ASSERT_NE(window, 0u) << step_ << ": the main program shows no window";
    const ScreenRect now = desktop_.OuterRect(window);
    const ScreenRect screen = desktop_.Screen();
    const ScreenRect corner{screen.width - now.width, screen.height - now.height, now.width, now.height};
    ASSERT_TRUE(desktop_.MoveOuterUntilThere(window, corner, kLimitMs))
        << step_ << ": the main program's window stays at " << ToString(desktop_.OuterRect(window));
  }

  // The user brings the window to the front and drags it by its title bar by (dx, dy): it
  // comes to rest exactly that far from where it was.
  void ExpectDraggedBy(const Run& run, int dx, int dy) {
    ASSERT_TRUE(desktop_.ActivateUntilActive(run.window, kLimitMs))
        << step_ << ": " << run.row->program << " was not brought to the front";
    const ScreenRect was = desktop_.OuterRect(run.window);
    ASSERT_TRUE(desktop_.DragTitleBar(run.window, dx, dy, kLimitMs))
        << step_ << ": " << run.row->program << " did not come with the pointer";
    const ScreenRect dropped{was.left + dx, was.top + dy, was.width, was.height};
    ExpectRestsAt(run, dropped, "dragged");
    dragged_[run.row->program] = dropped;
  }

  // Maximised and restored as the title bar's button does: back exactly at the frame it had.
  void ExpectRestoredWhereItWas(const Run& run) {
    const ScreenRect was = desktop_.OuterRect(run.window);
    ASSERT_TRUE(desktop_.MaximizeUntilDone(run.window, true, kLimitMs))
        << step_ << ": " << run.row->program << " was not maximised";
    ASSERT_TRUE(desktop_.MaximizeUntilDone(run.window, false, kLimitMs))
        << step_ << ": " << run.row->program << " was not restored";
    ExpectRestsAt(run, was, "restored");
  }
  ScreenRect Screen() const { return desktop_.Screen(); }
  bool DesktopReady() const { return desktop_.WindowManagerRunning(); }
  // The screen made `width` x `height` while the programs run.
  void ChangeScreen(int width, int height) {
    step_ = "the screen made " + std::to_string(width) + "x" + std::to_string(height);
    ASSERT_TRUE(desktop_.SetScreenSize(width, height)) << step_ << ": the X server did not take the size";
  }
  // Gives every window that is maximised its normal frame back, as its title bar's button does.
  void RestoreMaximised() {
    for (const Run& run : runs_) {
      if (!desktop_.Maximized(run.window)) continue;
      ASSERT_TRUE(desktop_.MaximizeUntilDone(run.window, false, kLimitMs))
          << step_ << ": " << run.row->program << " was not restored";
    }
    step_ += ", maximised windows restored";
  }

  // Maximises every window that can change its size, or restores it, and waits until each
  // has come to rest so.
  void MaximizeSizable(bool maximise) {
    const auto done = [&](const Run& run) { return !Sizable(run) || desktop_.Maximized(run.window) == maximise; };
    AskEachUntil([&](const Run& run) { desktop_.Maximize(run.window, maximise); }, done);
    for (Run& run : runs_) {
      ASSERT_TRUE(done(run)) << step_ << ": " << run.row->program
                             << (maximise ? " was not maximised" : " was not restored");
      ASSERT_TRUE(Settled(run)) << step_ << ": " << run.row->program << " never came to rest";
    }
  }

  // Drags every window that can change its size as small as the window manager lets it go,
  // asked again until a request changes nothing (one may go by unseen on a loaded desktop).
  void ShrinkSizable() {
    for (Run& run : runs_) {
      if (!Sizable(run)) continue;
      bool smallest = false;
      for (int asked = 0; asked < 10 && !smallest; ++asked) {
        const ScreenRect was = desktop_.OuterRect(run.window);
        desktop_.MoveOuter(run.window, {was.left, was.top, 1, 1});
        ASSERT_TRUE(Settled(run)) << step_ << ": " << run.row->program << " never came to rest";
        smallest = asked > 0 && desktop_.OuterRect(run.window) == was;
      }
      ASSERT_TRUE(smallest) << step_ << ": " << run.row->program << " never came to rest at its smallest";
    }
  }

  // Every shown window of every program: no control over another, each in reach. The
  // windows are kept as pictures named for the program and `state`.
  void ExpectControlsClear(platform::ui::testing::ProgramLayouts& layouts, const std::string& state) const {
    const ScreenRect screen = desktop_.Screen();
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    for (const Run& run : runs_) {
      const auto windows = layouts.Ask(run.process->Pid());
      ASSERT_TRUE(windows) << step_ << ": " << run.row->program << " did not tell its layout";
      for (size_t k = 0; k < windows->size(); ++k) {
        const platform::ui::testing::LaidOutWindow& window = (*windows)[k];
        std::string faults;
        for (const std::string& fault : platform::ui::testing::LayoutFaults(window, screen)) faults += "\n  " + fault;
        EXPECT_TRUE(faults.empty()) << run.row->program << " " << state << ", \"" << window.title << "\" at "
                                    << ToString(desktop_.OuterRect(run.window)) << ":" << faults;
        // A program may run in two tables (in another layout there): the table names the picture too.
        const std::string picture = "layouts-" + size + "-" + Table() + "-" + run.row->program + "-" + state +
                                    (k ? "-" + std::to_string(k) : "") + ".png";
        EXPECT_TRUE(layouts.KeepPicture(run.process->Pid(), k, VELTRANE_TEST_DIR "/screenshots/" + picture));
      }
    }
  }

 private:
  // With the window manager held (`held`): waits until each program that keeps its place has
  // shown its window (it answers on the window, which it shows before it takes requests),
  // holds each still, lets the manager go on, and lets each program go on once `shown` has
  // seen its window framed.
  void ShowFirstFramesAsAsked(FramesShown& shown, std::optional<platform::ui::testing::WindowManagerHeld>& held) {
    std::vector<const Run*> placed;
    for (const Run& run : runs_) {
      if (run.row->keeps == Keeps::Nothing) continue;
      shown.Add(run.row->program, run.row->keeps, run.process->Pid());
      placed.push_back(&run);
    }
    std::vector<std::unique_ptr<ProgramHeld>> programs;
    for (const Run* run : placed) {
      ASSERT_TRUE(WaitFor([&] { return ShowsWindowUnframed(*run); }))
          << step_ << ": " << run->row->program << " showed no window" << UnframedWindows(*run);
      programs.push_back(std::make_unique<ProgramHeld>(run->process->Pid()));
      ASSERT_TRUE(programs.back()->Held()) << step_ << ": " << run->row->program << " was not held still";
    }
    held.reset();
    for (const Run* run : placed)
      ASSERT_TRUE(WaitFor([&] { return shown.Shown(run->row->program); }))
          << step_ << ": the window manager never showed " << run->row->program << "'s window" << UnframedWindows(*run)
          << utilities::testing::Stacks(run->process->Pid(), run->row->program)
          << utilities::testing::Stacks(desktop_.WindowManagerPid(), "the window manager");
  }

  // A program's window the window manager has not taken in yet (held still), and the program
  // answers on it: it has shown it, as the programs show their windows before they answer.
  bool ShowsWindowUnframed(const Run& run) const {
    for (const XWindow window : desktop_.UnmanagedWindowsOf(run.process->Pid()))
      if (!desktop_.Title(window).empty() && desktop_.Answers(window, kAnswerMs)) return true;
    return false;
  }

  // The program's windows the window manager has not taken in, for a program that showed none.
  std::string UnframedWindows(const Run& run) const {
    std::string shown = run.process->IsRunning() ? "" : " (it has ended)";
    for (const XWindow window : desktop_.UnmanagedWindowsOf(run.process->Pid()))
      shown += std::string("; \"") + desktop_.Title(window) + "\"" +
               (desktop_.Viewable(window) ? "" : ", not viewable") +
               (desktop_.Answers(window, kAnswerMs) ? "" : ", not answering");
    return shown;
  }

  // A program held still while this lives, and let go on however the test goes on.
  class ProgramHeld {
   public:
    explicit ProgramHeld(pid_t pid)
        : pid_(pid),
          held_(platform::ui::testing::HoldClientStill(pid, [](pid_t p) { return utilities::testing::HoldStill(p); })) {
    }
    ~ProgramHeld() { kill(pid_, SIGCONT); }
    ProgramHeld(const ProgramHeld&) = delete;
    ProgramHeld& operator=(const ProgramHeld&) = delete;
    bool Held() const { return held_; }

   private:
    pid_t pid_;
    bool held_;
  };

  // Waits until `holds` holds for every run's window and stays so a moment, for as long as a
  // loaded machine may take. A window the window manager has answered last may not be where
  // its program puts it yet: the program places it once that answer has reached it, and its
  // request then waits on the window manager in turn.
  void EachComesTo(const std::function<bool(const Run&)>& holds) const {
    WaitFor(platform::ui::testing::HeldFor([&] { return std::all_of(runs_.begin(), runs_.end(), holds); },
                                           int(kSettled.count())));
  }

  // The running table's test.
  static std::string Table() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // A window the user can size: the window manager offers to maximise it.
  bool Sizable(const Run& run) const { return desktop_.Allows(run.window, "_NET_WM_ACTION_MAXIMIZE_HORZ"); }

  bool WholeOnScreen(const Run& run) const {
    const ScreenRect screen = desktop_.Screen();
    const ScreenRect frame = desktop_.OuterRect(run.window);
    const bool larger = frame.width > screen.width || frame.height > screen.height;
    if (run.row->keeps == Keeps::Place && larger) return true;
    return frame.left >= screen.left && frame.top >= screen.top &&
           frame.left + frame.width <= screen.left + screen.width &&
           frame.top + frame.height <= screen.top + screen.height;
  }

  void CloseOwnedBoxes() {
    for (Run& run : runs_) {
      ASSERT_TRUE(platform::ui::testing::AskUntil(
          [&] {
            for (XWindow box : OwnedBoxes(run)) desktop_.Close(box);
          },
          [&] { return OwnedBoxes(run).empty(); }, kLimitMs, {}, kCloseAgainMs))
          << step_ << ": " << run.row->program << " kept a box open";
    }
  }

  // Asks `ask` of every run's window for which `done` does not hold yet, again until it
  // holds for every run (and has held for `rest` on end): the window manager may let a
  // request go by on a loaded desktop, and a program still placing its window may undo a
  // drag. The callers say which run it did not come to.
  void AskEachUntil(const std::function<void(const Run&)>& ask, const std::function<bool(const Run&)>& done,
                    std::chrono::milliseconds rest = {}, int againMs = 2000) {
    const auto all = [&] { return std::all_of(runs_.begin(), runs_.end(), done); };
    platform::ui::testing::AskUntil(
        [&] {
          for (const Run& run : runs_)
            if (!done(run)) ask(run);
        },
        platform::ui::testing::HeldFor(all, int(rest.count())), kLimitMs, {}, againMs);
  }

  // The frame comes to rest at `frame`: there, and still there a while later.
  void ExpectRestsAt(const Run& run, const ScreenRect& frame, const char* what) const {
    const bool rests = platform::ui::testing::WaitFor(
        platform::ui::testing::HeldFor([&] { return desktop_.OuterRect(run.window) == frame; }, int(kSettled.count())),
        kLimitMs);
    EXPECT_TRUE(rests) << step_ << ": " << run.row->program << " " << what << " to "
                       << ToString(desktop_.OuterRect(run.window)) << ", not to " << ToString(frame);
  }

  // What the window manager holds of the program's windows, for a window that did not do as
  // asked: the one dragged first.
  std::string WindowsShown(const Run& run) const {
    std::vector<XWindow> windows = desktop_.WindowsOf(run.process->Pid());
    std::stable_partition(windows.begin(), windows.end(), [&](XWindow window) { return window == run.window; });
    std::string shown;
    for (const XWindow window : windows)
      shown += std::string("; \"") + desktop_.Title(window) + "\" at " + ToString(desktop_.OuterRect(window)) +
               (desktop_.Viewable(window) ? "" : ", not viewable") + (desktop_.Framed(window) ? "" : ", unframed") +
               (desktop_.Maximized(window) ? ", maximised" : "") + (desktop_.TransientFor(window) ? ", a box" : "");
    return shown;
  }

  std::vector<XWindow> OwnedBoxes(const Run& run) const {
    std::vector<XWindow> boxes;
    for (XWindow window : desktop_.WindowsOf(run.process->Pid()))
      if (desktop_.TransientFor(window) == run.window && desktop_.Viewable(window)) boxes.push_back(window);
    return boxes;
  }

  const Run* MainRun() const {
    for (const Run& run : runs_)
      if (IsMainProgram(*run.row)) return &run;
    return nullptr;
  }

  // A window a program shows only while it starts (a box of its own, gone again) is not its
  // main window: the one that stays is looked for again. A program busy with its start may
  // take in its frame late, and place the window again then: the window has settled once the
  // program answered a ping sent after the frame stood still, and the frame stands still after.
  bool Settled(Run& run) const {
    ScreenRect last = desktop_.OuterRect(run.window);
    std::optional<ScreenRect> answeredAt;
    auto since = std::chrono::steady_clock::now();
    return WaitFor([&] {
      if (!desktop_.Viewable(run.window)) {
        if (const XWindow other = desktop_.MainWindowOf(run.process->Pid())) run.window = other;
      }
      const ScreenRect now = desktop_.OuterRect(run.window);
      if (!(now == last) || !desktop_.Framed(run.window)) {
        last = now;
        since = std::chrono::steady_clock::now();
        return false;
      }
      if (std::chrono::steady_clock::now() - since < kSettled) return false;
      // Asked twice, the frame still between and after: a loaded program answers once it has
      // handled what came before the question, and then does what it queued meanwhile (a
      // request for its frame, say), done before it answers the second.
      const bool answered = desktop_.Answers(run.window, kLimitMs) && desktop_.OuterRect(run.window) == now;
      if (answered && answeredAt && *answeredAt == now) return true;
      answeredAt = answered ? std::optional<ScreenRect>(now) : std::nullopt;
      since = std::chrono::steady_clock::now();
      return false;
    });
  }

  bool TitleBarOnScreen(XWindow window) const {
    const ScreenRect frame = desktop_.OuterRect(window);
    const ScreenRect screen = desktop_.Screen();
    const int title = desktop_.Extents(window).top;
    const int across =
        std::min(frame.left + frame.width, screen.left + screen.width) - std::max(frame.left, screen.left);
    return title > 0 && frame.top >= screen.top && frame.top + title <= screen.top + screen.height &&
           across >= std::min(frame.width, kTitleHold);
  }

  const std::vector<ProgramRow>& rows_;
  Desktop desktop_;
  // A program's window not taken in by the window manager yet is asked to be shown
  // maximised: its program has shown it so.
  bool AskedMaximised(const Run& run) const {
    if (run.row->keeps != Keeps::PlaceAndSize) return true;
    const std::vector<XWindow> windows = desktop_.UnmanagedWindowsOf(run.process->Pid());
    return std::any_of(windows.begin(), windows.end(), [&](XWindow window) { return desktop_.Maximized(window); });
  }

  std::string step_;
  bool holdWindowManager_ = false;
  FramesShown* firstShown_ = nullptr;
  std::unique_ptr<platform::ChildProcess> nexora_;
  std::vector<Run> runs_;
  std::set<pid_t> terminated_;
  std::map<std::string, ScreenRect> dragged_;
};

// A frame `width` x `height` with its corner as near (left, top) as the screen holds it whole.
ScreenRect OnScreen(int left, int top, int width, int height, const ScreenRect& screen) {
  return {std::max(0, std::min(left, screen.width - width)), std::max(0, std::min(top, screen.height - height)), width,
          height};
}

}  // namespace

// A player's processor record and playback state, looped back and stored by the main
// program, as a file player announces itself.
void AnnounceAPlayer() {
  const qzPKT_PROCINFO stored = qzGetCfgBuffer(0)->procinfo[0];
  qzPKT_PROCINFO processor = tavrelgui::testing::MakeProcessorRecord("Tavrel file player", &stored);
  ASSERT_EQ(qzSendLocalPacket(&processor.header, 0), 0);
  qzPKT_TAVREL state = tavrelgui::testing::MakeReport({.mode = 3,
                                                       .flags = 3,
                                                       .value = 0x0302,
                                                       .name = "Rec01.nev",
                                                       .length = 30000 * 600,
                                                       .start = 0,
                                                       .end = 30000 * 600});
  ASSERT_EQ(qzSendLocalPacket(&state.header, 0), 0);
  ASSERT_TRUE(platform::ui::testing::WaitFor([] {
    uint32_t flags = 0;
    qzGetInstrumentType(1, &flags, 0);
    return (flags & qzINSTTYPE_PLAYER) &&
           qzGetTavrelConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0) == qzRESULT_OK;
  }));
}

void ExpectPlacesKept(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";

  placements.Start("first start");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectTitleBarsOnScreen();
  placements.ExpectWholeFramesOnScreen();
  // In the middle, and larger where the window can be sized.
  placements.Drag([&](const Run& run) {
    const ScreenRect now = placements.Frame(run);
    const int grow = run.row->keeps == Keeps::PlaceAndSize ? 1 : 0;
    return OnScreen(300, 150, now.width + 40 * grow, now.height + 30 * grow, placements.Screen());
  });
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("after SIGTERM");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectTitleBarsOnScreen();
  placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
  placements.Drag([&](const Run& run) {
    const ScreenRect now = placements.Frame(run);
    return ScreenRect{0, 0, now.width, now.height};
  });
  placements.End(true);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("after the close box");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectTitleBarsOnScreen();
  placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
  // A workspace entry of its own for each program one places: elsewhere, and smaller, whole on
  // the screen (a frame reaching past it opens moved onto it).
  std::vector<ProgramRow> placedByWorkspace;
  std::map<std::string, ScreenRect> entries;
  for (const Run& run : placements.Runs()) {
    if (!run.row->workspace) continue;
    placedByWorkspace.push_back(*run.row);
    const ScreenRect now = placements.Frame(run);
    const int number = int(placedByWorkspace.size());
    entries[run.row->program] =
        OnScreen(180 + 20 * number, 90 + 10 * number, now.width - 30, now.height - 20, placements.Screen());
  }
  placements.End(false);
  if (::testing::Test::HasFatalFailure() || placedByWorkspace.empty()) return;

  // The main program itself restores no workspace here: the programs start as its restore
  // would start them.
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Nexora\\Settings", "WorkspaceRule", 2);
  const COvoProfile shared("Nexora", 0);
  for (size_t i = 0; i < placedByWorkspace.size(); ++i) {
    const ScreenRect& entry = entries[placedByWorkspace[i].program];
    char section[32];
    std::snprintf(section, sizeof section, "Workspace\\Workspace%2.2d", int(i) + 1);
    shared.WriteGlobalProfileInt(section, "Valid", 1);
    shared.WriteGlobalProfileInt(section, "Left", entry.left);
    shared.WriteGlobalProfileInt(section, "Top", entry.top);
    shared.WriteGlobalProfileInt(section, "Right", entry.left + entry.width);
    shared.WriteGlobalProfileInt(section, "Bottom", entry.top + entry.height);
  }
  Placements byWorkspace(placedByWorkspace);
  byWorkspace.Start("started for a workspace entry", [&](const ProgramRow& row) {
    size_t number = 1;
    while (placedByWorkspace[number - 1].program != row.program) ++number;
    return std::vector<std::string>{"--workspace=" + std::to_string(number)};
  });
  if (::testing::Test::HasFatalFailure()) return;
  byWorkspace.ExpectTitleBarsOnScreen();
  byWorkspace.ExpectFrames([&](const Run& run) { return std::optional<ScreenRect>(entries[run.row->program]); });
  byWorkspace.End(false);
}

void ExpectNoCreep(const std::vector<ProgramRow>& rows, int restarts) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  for (int start = 0; start < restarts; ++start) {
    placements.Start("start " + std::to_string(start + 1));
    if (::testing::Test::HasFatalFailure()) return;
    placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
    placements.Drag([&](const Run& run) {
      const ScreenRect now = placements.Frame(run);
      return OnScreen(420 + start, 180 + 20 * start, now.width, now.height, placements.Screen());
    });
    placements.End(start % 3 == 2);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void ExpectOutsideMovesKept(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  placements.Start("moved by another program");
  if (::testing::Test::HasFatalFailure()) return;
  // openbox holds a dragged window a while where one of its edges meets the opposite edge of
  // another window: every window lies in the top-left corner, the main program's in the
  // bottom-right one, so that no such edge lies in the way of a drag from near that corner.
  const ScreenRect screen = placements.Screen();
  placements.ParkMainProgramWindow();
  for (const Run& run : placements.Runs()) {
    const ScreenRect now = placements.Frame(run);
    placements.MoveByAnotherProgram(run, {0, 0, now.width, now.height});
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const Run& run : placements.Runs()) {
    if (run.row->keeps == Keeps::Nothing) continue;
    const ScreenRect now = placements.Frame(run);
    placements.MoveByAnotherProgram(run, OnScreen(20, 20, now.width, now.height, screen));
    if (::testing::Test::HasFatalFailure()) return;
    placements.ExpectDraggedBy(run, 60, 40);
    if (::testing::Test::HasFatalFailure()) return;
    if (run.row->keeps == Keeps::PlaceAndSize) placements.ExpectRestoredWhereItWas(run);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Ended now, each comes back where the user dragged it.
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;
  placements.Start("started again");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
  placements.End(false);
}

namespace {

// The show commands a program saves with its frame.
constexpr uint32_t kShownNormally = 1, kShownMaximised = 3;

// Where a program keeps its window's place.
std::string WindowSection(const ProgramRow& row) {
  return "Software\\Veltrane\\" + (row.settings.empty() ? row.program : row.settings) + "\\Window";
}

// Leaves in each program's settings the frame `frame` gives it (none for nothing), as a
// larger screen saved it, shown normally or maximised.
void SaveFrames(const std::vector<ProgramRow>& rows,
                const std::function<std::optional<ScreenRect>(const ProgramRow&)>& frameOf, uint32_t show) {
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  for (const ProgramRow& row : rows) {
    const std::optional<ScreenRect> frame = frameOf(row);
    if (!frame) continue;
    const std::string section = WindowSection(row);
    user.SetDword(section.c_str(), "Show", show);
    user.SetDword(section.c_str(), "Left", uint32_t(frame->left));
    user.SetDword(section.c_str(), "Right", uint32_t(frame->left + frame->width));
    user.SetDword(section.c_str(), "Top", uint32_t(frame->top));
    user.SetDword(section.c_str(), "Bottom", uint32_t(frame->top + frame->height));
  }
}

// The frame a program saved as it ended (nothing when it saved none), and its show command.
std::optional<ScreenRect> SavedFrame(const ProgramRow& row, uint32_t* show = nullptr) {
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string section = WindowSection(row);
  const auto value = [&](const char* name) { return user.QueryDword(section, name); };
  const auto left = value("Left"), top = value("Top"), right = value("Right"), bottom = value("Bottom");
  if (!left || !top || !right || !bottom) return std::nullopt;
  if (show) *show = value("Show").value_or(0);
  return ScreenRect{int(*left), int(*top), int(*right - *left), int(*bottom - *top)};
}

// The same frame for each program whose window the user sizes.
void SaveFrame(const std::vector<ProgramRow>& rows, const ScreenRect& frame, uint32_t show) {
  SaveFrames(
      rows,
      [&](const ProgramRow& row) {
        return row.keeps == Keeps::PlaceAndSize ? std::optional<ScreenRect>(frame) : std::nullopt;
      },
      show);
}

// Gives every maximised window that keeps its size its normal frame back and ends its program
// by SIGTERM while `shown` watches: at once after the restore is asked (which may not have
// reached the window manager yet), or as soon as the window has shown a frame not maximised.
// Then ends the rest as End does.
void EndWhileRestored(Placements& placements, FramesShown& shown, bool atOnce) {
  const auto restorable = [](const Run& run) { return run.row->keeps == Keeps::PlaceAndSize; };
  const auto end = [&](const Run& run) {
    shown.Ending(run.row->program);
    placements.Terminate(run);
  };
  if (atOnce) {
    for (const Run& run : placements.Runs()) {
      if (!restorable(run)) continue;
      placements.AskRestore(run);
      end(run);
    }
  } else {
    const auto allEnded = [&] {
      bool all = true;
      for (const Run& run : placements.Runs()) {
        if (!restorable(run) || placements.Terminated(run)) continue;
        if (shown.ShownNormally(run.row->program))
          end(run);
        else
          all = false;
      }
      return all;
    };
    const bool ended = platform::ui::testing::AskUntil(
        [&] {
          for (const Run& run : placements.Runs())
            if (restorable(run) && !placements.Terminated(run)) placements.AskRestore(run);
        },
        allEnded, kLimitMs);
    EXPECT_TRUE(ended) << "a window was never shown restored";
  }
  placements.End(false);
}

}  // namespace

void ExpectFramesFitTheScreen(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  const ScreenRect screen = placements.Screen();
  const auto whole = [&](const Run& run) {
    return run.row->keeps == Keeps::PlaceAndSize ? std::optional<ScreenRect>(screen) : std::nullopt;
  };
  const FramesShown::Fits wholeUnlessMaximised = [](const ScreenRect& frame, const ScreenRect& screen, bool maximised) {
    return maximised || platform::ui::testing::Inside(frame, screen);
  };
  // Started with each window shown first as its program asked for it before the window
  // manager framed it, for as long as a loaded desktop takes to get round to it: none shows a
  // frame not whole on the screen, from the first.
  const auto startWatched = [&](const std::string& step, const std::function<void()>& expect) {
    FramesShown shown(wholeUnlessMaximised);
    placements.ShowFirstFramesAsAskedAtNextStart(shown);
    placements.Start(step);
    if (::testing::Test::HasFatalFailure()) return;
    expect();
    EXPECT_EQ(shown.Unfitted(), "") << step << ", frames shown not whole on the screen from the first";
  };

  startWatched("first start", [&] {
    placements.ExpectTitleBarsOnScreen();
    placements.ExpectWholeFramesOnScreen();
  });
  if (::testing::Test::HasFatalFailure()) return;
  // Each at the size it has here, as a larger screen or another monitor left it: past this
  // screen's right and bottom edges, past its left edge, past its top edge, wholly below it.
  std::map<std::string, ScreenRect> sizes;
  for (const Run& run : placements.Runs())
    if (run.row->keeps != Keeps::Nothing) sizes[run.row->program] = placements.Frame(run);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;
  struct Off {
    const char* step;
    std::function<ScreenRect(const ScreenRect& size)> frame;
  };
  const Off offs[] = {
      {"saved partly off the screen",
       [&](const ScreenRect& size) {
         return ScreenRect{screen.width - size.width / 2, screen.height - size.height / 3, size.width, size.height};
       }},
      {"saved past the left edge",
       [&](const ScreenRect& size) {
         return ScreenRect{-200, 30, size.width, size.height};
       }},
      {"saved past the top edge",
       [&](const ScreenRect& size) {
         return ScreenRect{30, -150, size.width, size.height};
       }},
      {"saved wholly below the screen",
       [&](const ScreenRect& size) {
         return ScreenRect{30, screen.height + 40, size.width, size.height};
       }},
  };
  for (const Off& off : offs) {
    std::map<std::string, ScreenRect> saved;
    for (const auto& [program, size] : sizes) saved[program] = off.frame(size);
    SaveFrames(
        rows,
        [&](const ProgramRow& row) {
          const auto frame = saved.find(row.program);
          return frame == saved.end() ? std::nullopt : std::optional<ScreenRect>(frame->second);
        },
        kShownNormally);
    startWatched(off.step, [&] {
      placements.ExpectWholeFramesOnScreen();
      // Moved onto the screen no further than it must.
      placements.ExpectFrames([&](const Run& run) -> std::optional<ScreenRect> {
        const auto frame = saved.find(run.row->program);
        if (frame == saved.end()) return std::nullopt;
        return OnScreen(frame->second.left, frame->second.top, frame->second.width, frame->second.height, screen);
      });
    });
    if (::testing::Test::HasFatalFailure()) return;
    placements.End(false);
    if (::testing::Test::HasFatalFailure()) return;
  }
  const bool sizable =
      std::any_of(rows.begin(), rows.end(), [](const ProgramRow& row) { return row.keeps == Keeps::PlaceAndSize; });
  if (::testing::Test::HasFatalFailure() || !sizable) return;

  // As a 1600x1000 screen left them.
  const ScreenRect larger{60, 40, 1480, 900};
  SaveFrame(rows, larger, kShownNormally);
  startWatched("saved on a larger screen", [&] { placements.ExpectFrames(whole); });
  if (::testing::Test::HasFatalFailure()) return;
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  SaveFrame(rows, larger, kShownMaximised);
  placements.Start("saved maximised on a larger screen");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  placements.ExpectWholeFramesOnScreen();
  // From the first frame the window manager shows on, none made for the larger screen shows.
  {
    FramesShown shown(placements.Runs(), wholeUnlessMaximised);
    placements.Maximize(false);
    EXPECT_EQ(shown.Unfitted(), "") << "restored, frames shown not whole on the screen";
  }
  placements.ExpectFrames(whole);
  placements.ExpectWholeFramesOnScreen();
  // Ended now, each saves the frame the user saw last, shown normally, and comes back there.
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;
  for (const ProgramRow& row : rows) {
    if (row.keeps != Keeps::PlaceAndSize) continue;
    uint32_t show = 0;
    EXPECT_EQ(SavedFrame(row, &show), std::optional<ScreenRect>(screen)) << "restored, then ended: " << row.program;
    EXPECT_EQ(show, kShownNormally) << "restored, then ended: " << row.program;
  }
  placements.Start("restored on this screen, then ended");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(false);
  placements.ExpectFrames(whole);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  // Ended by SIGTERM while it is restored, before it could come to rest: each saves a frame the
  // user saw, never the larger screen's nor one still to come.
  for (const bool atOnce : {true, false}) {
    SaveFrame(rows, larger, kShownMaximised);
    placements.Start(atOnce ? "saved maximised on a larger screen, ended as its restore is asked"
                            : "saved maximised on a larger screen, ended as its restored frame shows");
    if (::testing::Test::HasFatalFailure()) return;
    placements.ExpectMaximised(true);
    FramesShown shown(placements.Runs(), wholeUnlessMaximised);
    EndWhileRestored(placements, shown, atOnce);
    EXPECT_EQ(shown.Unfitted(), "") << "ended while restored, frames shown not whole on the screen";
    for (const ProgramRow& row : rows) {
      if (row.keeps != Keeps::PlaceAndSize) continue;
      const std::optional<ScreenRect> saved = SavedFrame(row);
      ASSERT_TRUE(saved) << row.program << " saved no frame";
      EXPECT_EQ(shown.SavedUnseen(row.program, *saved, screen), "")
          << row.program << (atOnce ? ", ended as its restore was asked" : ", ended as its restored frame showed");
    }
  }

  // Restored in two steps, whatever the program hears first.
  SaveFrame(rows, larger, kShownMaximised);
  placements.Start("saved maximised on a larger screen, restored across and then down");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  {
    FramesShown shown(placements.Runs(), wholeUnlessMaximised);
    placements.RestoreAcrossThenDown();
    EXPECT_EQ(shown.Unfitted(), "") << "restored across and then down, frames shown not whole on the screen";
  }
  placements.ExpectFrames(whole);
  placements.ExpectWholeFramesOnScreen();
  // Ended maximised here, each comes back maximised whole on this screen.
  placements.Maximize(true);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;
  placements.Start("ended maximised on this screen");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  placements.ExpectWholeFramesOnScreen();
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  // As a loaded desktop frames them: each window is shown maximised before the window manager
  // has said what frame it will put round it, and is given back its normal frame in two steps.
  SaveFrame(rows, larger, kShownMaximised);
  placements.HoldWindowManagerAtNextStart();
  placements.Start("saved maximised on a larger screen, framed late, restored across and then down");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  {
    FramesShown shown(placements.Runs(), wholeUnlessMaximised);
    placements.RestoreAcrossThenDown();
    EXPECT_EQ(shown.Unfitted(), "") << "framed late, restored across and then down, frames shown not whole";
  }
  placements.ExpectFrames(whole);
  placements.ExpectWholeFramesOnScreen();
  placements.End(false);
}

void ExpectSavedFramesSeen(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  const ScreenRect screen = placements.Screen();
  // As a 1600x1000 screen left them.
  const ScreenRect larger{60, 40, 1480, 900};
  // The margins of the frame round each window shown normally, as the window manager says
  // them when it gives a maximised window its normal frame back.
  std::map<std::string, platform::ui::testing::FrameExtents> normalMargins;

  // Ended by SIGTERM once the window manager has said that the window is no longer maximised
  // and before its frame for the window shown normally has come (a loaded manager sends them
  // apart): each saves the frame it goes back to, never the maximised window's client area in
  // the frame to come. Shown maximised at the start, that is the fitted frame; maximised by the
  // user, the frame it had before.
  const struct {
    const char* step;
    bool shownMaximised;
  } betweens[] = {{"maximised by the user, ended between its restore and its frame", false},
                  {"saved maximised on a larger screen, ended between its restore and its frame", true}};
  for (const auto& between : betweens) {
    SaveFrame(rows, larger, between.shownMaximised ? kShownMaximised : kShownNormally);
    placements.Start(between.step);
    if (::testing::Test::HasFatalFailure()) return;
    std::map<std::string, ScreenRect> normal;
    if (between.shownMaximised) {
      for (const Run& run : placements.Runs()) normal[run.row->program] = screen;
    } else {
      for (const Run& run : placements.Runs()) {
        normal[run.row->program] = placements.Frame(run);
        normalMargins[run.row->program] = placements.Margins(run);
      }
      placements.Maximize(true);
      if (::testing::Test::HasFatalFailure()) return;
    }
    placements.ExpectMaximised(true);
    placements.EndBetweenRestoreAndItsFrame(normalMargins);
    if (::testing::Test::HasFatalFailure()) return;
    for (const ProgramRow& row : rows) {
      if (row.keeps != Keeps::PlaceAndSize) continue;
      EXPECT_EQ(SavedFrame(row), std::optional<ScreenRect>(normal[row.program])) << between.step << ": " << row.program;
    }
  }

  // Restored across, and then ended by SIGTERM once the window manager has said that it is no
  // longer maximised down either, before its frame given back down has come: it saves that
  // frame, the one it goes back to, never the one as wide as it and as high as the screen.
  // Saved lower on a wider screen, the frame is fitted across and lies below the screen's top.
  SaveFrame(rows, ScreenRect{60, 100, 1480, screen.height - 100}, kShownMaximised);
  placements.Start("saved maximised lower on a wider screen, restored across, ended as it is restored down");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  // Restored across and then down, it comes to rest at the frame a restore in one step gives
  // back (fitted, below the screen's top, unless its smallest size takes it higher), never at
  // the frame as high as the screen it had restored across only.
  placements.Maximize(false);
  if (::testing::Test::HasFatalFailure()) return;
  std::map<std::string, ScreenRect> restored;
  for (const Run& run : placements.Runs()) restored[run.row->program] = placements.Frame(run);
  placements.Maximize(true);
  placements.RestoreAcrossThenDown();
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectFrames([&](const Run& run) {
    return run.row->keeps == Keeps::PlaceAndSize ? std::optional<ScreenRect>(restored[run.row->program]) : std::nullopt;
  });
  placements.Maximize(true);
  placements.RestoreAcrossThenDown(false);
  placements.EndBetweenRestoreAndItsFrame(normalMargins);
  if (::testing::Test::HasFatalFailure()) return;
  for (const ProgramRow& row : rows) {
    if (row.keeps != Keeps::PlaceAndSize) continue;
    uint32_t show = 0;
    EXPECT_EQ(SavedFrame(row, &show), std::optional<ScreenRect>(restored[row.program]))
        << "restored across, ended as it is restored down: " << row.program;
    EXPECT_EQ(show, kShownNormally) << "restored across, ended as it is restored down: " << row.program;
  }
}

namespace {

// A frame `frame` is on `screen` as near as it can be: no larger than the screen where it can
// be sized, and moved no further than it must.
ScreenRect FittedOnScreen(const ScreenRect& frame, Keeps keeps, const ScreenRect& screen) {
  const bool sizable = keeps == Keeps::PlaceAndSize;
  const int width = sizable ? std::min(frame.width, screen.width) : frame.width;
  const int height = sizable ? std::min(frame.height, screen.height) : frame.height;
  return OnScreen(frame.left, frame.top, width, height, screen);
}

}  // namespace

void ExpectFramesFollowTheScreen(const std::vector<ProgramRow>& rows, const std::vector<std::string>& maximised) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  const ScreenRect large = placements.Screen();
  const auto isMaximised = [&](const ProgramRow& row) {
    return std::find(maximised.begin(), maximised.end(), row.program) != maximised.end();
  };

  // The frames its sizes left at a first start, each then saved in the screen's lower right,
  // partly outside every smaller screen; those of `maximised` saved maximised.
  placements.Start("first start");
  if (::testing::Test::HasFatalFailure()) return;
  std::map<std::string, ScreenRect> saved;
  for (const Run& run : placements.Runs()) {
    if (run.row->keeps == Keeps::Nothing) continue;
    const ScreenRect now = placements.Frame(run);
    const int grow = run.row->keeps == Keeps::PlaceAndSize ? 1 : 0;
    const int width = std::max(now.width, grow * 900), height = std::max(now.height, grow * 640);
    saved[run.row->program] = {large.width - width - 40, large.height - height - 30, width, height};
  }
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;
  for (const bool asMaximised : {false, true}) {
    SaveFrames(
        rows,
        [&](const ProgramRow& row) -> std::optional<ScreenRect> {
          const auto frame = saved.find(row.program);
          if (frame == saved.end() || isMaximised(row) != asMaximised) return std::nullopt;
          return frame->second;
        },
        asMaximised ? kShownMaximised : kShownNormally);
  }
  placements.Start("started on the large screen");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectFrames([&](const Run& run) -> std::optional<ScreenRect> {
    if (isMaximised(*run.row)) return large;
    const auto frame = saved.find(run.row->program);
    return frame == saved.end() ? std::nullopt : std::optional<ScreenRect>(frame->second);
  });
  if (::testing::Test::HasFatalFailure()) return;

  // Made smaller twice: each frame lies whole on the screen, moved no further than it must
  // from where it was and, larger than the screen, fitted to it; a maximised one covers the
  // screen. Restored then, a maximised window's frame lies whole on the screen too.
  std::map<std::string, ScreenRect> before = saved;
  for (const ScreenRect smaller : {ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 800, 600}}) {
    placements.ChangeScreen(smaller.width, smaller.height);
    if (::testing::Test::HasFatalFailure()) return;
    const auto expected = [&](const Run& run) -> std::optional<ScreenRect> {
      if (isMaximised(*run.row)) return smaller;
      const auto frame = before.find(run.row->program);
      if (frame == before.end()) return std::nullopt;
      return FittedOnScreen(frame->second, run.row->keeps, smaller);
    };
    placements.ExpectWholeFramesOnScreen();
    placements.ExpectFrames(expected);
    for (const Run& run : placements.Runs())
      if (const std::optional<ScreenRect> frame = expected(run); frame && !isMaximised(*run.row))
        before[run.row->program] = *frame;
  }
  placements.RestoreMaximised();
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectWholeFramesOnScreen();

  // Made larger again: every frame stays where it is.
  std::map<std::string, ScreenRect> small;
  for (const Run& run : placements.Runs())
    if (run.row->keeps != Keeps::Nothing) small[run.row->program] = placements.Frame(run);
  placements.ChangeScreen(large.width, large.height);
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectFrames([&](const Run& run) -> std::optional<ScreenRect> {
    const auto frame = small.find(run.row->program);
    return frame == small.end() ? std::nullopt : std::optional<ScreenRect>(frame->second);
  });
  placements.End(false);
}

void ExpectMaximisedComeBack(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";

  placements.Start("first start");
  if (::testing::Test::HasFatalFailure()) return;
  placements.Drag([&](const Run& run) {
    const ScreenRect now = placements.Frame(run);
    return OnScreen(260, 130, now.width + 40, now.height + 30, placements.Screen());
  });
  placements.Maximize(true);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("ended maximised");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("ended maximised again");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  placements.Maximize(false);
  placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
  placements.End(true);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("restored, then closed");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(false);
  placements.ExpectFrames([&](const Run& run) { return placements.Dragged(run); });
  placements.End(false);
}

void ExpectControlsClear(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  // Before the programs start: they load the probe that tells their layouts.
  platform::ui::testing::ProgramLayouts layouts;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  placements.Start("first start");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectControlsClear(layouts, "opened");
  placements.MaximizeSizable(true);
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectControlsClear(layouts, "maximised");
  placements.MaximizeSizable(false);
  if (::testing::Test::HasFatalFailure()) return;
  placements.ShrinkSizable();
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectControlsClear(layouts, "smallest");
  placements.End(false);
}

void SetCartType(const char* cartType) {
  platform::RegistryTree(platform::RegistryTree::LocalMachine().Folder(), false)
      .SetString("Software\\Veltrane\\GlobalSettings", "CartType", cartType);
}

std::vector<ProgramRow> ViewPrograms() {
  return {
      {"Single", {"1"}, Keeps::PlaceAndSize},
      {"NTrode", {"1"}, Keeps::PlaceAndSize},
      {"Plugrunner", {}, Keeps::PlaceAndSize},
      {"Oscilloscope", {}, Keeps::PlaceAndSize},
      {"Raster", {}, Keeps::PlaceAndSize},
      {"Panel", {}, Keeps::PlaceAndSize},
  };
}

std::vector<ProgramRow> MeasuringPrograms() {
  return {
      {"Rigtree", {}, Keeps::PlaceAndSize},
      {"Clarimeter", {}, Keeps::PlaceAndSize},
      {"Modulation", {}, Keeps::PlaceAndSize},
  };
}

std::vector<ProgramRow> FixedSizePrograms() {
  return {
      {"Nexora", {}, Keeps::Place},
      {"File", {}, Keeps::Place},
      {"Levelgate", {}, Keeps::Place},
      {"Pinwriter", {}, Keeps::Place, false, {}, "Pinwritr"},
      {"Linewarden", {}, Keeps::Place},
      {"Pinwarden", {}, Keeps::Place},
      {"TavrelGUI", {}, Keeps::Place, false, AnnounceAPlayer},
      {"Heatgrid", {}, Keeps::Nothing},
  };
}

std::vector<ProgramRow> ElectrodeTestPrograms() {
  return {
      {"Ohmsweep", {}, Keeps::PlaceAndSize},
      {"Crosstalk", {}, Keeps::PlaceAndSize},
  };
}

void ExpectMaximisedOnTheSmallerMonitor(const std::vector<ProgramRow>& rows) {
  platform::testing::TestEnvironment env;
  Placements placements(rows);
  ASSERT_TRUE(placements.DesktopReady()) << "no window manager runs";
  const ScreenRect larger{0, 0, 1600, 1000}, smaller{1600, 0, 1024, 768};
  placements.SplitScreen({larger, smaller});
  if (::testing::Test::HasFatalFailure()) return;
  const auto onSmaller = [&](const Run& run) {
    return run.row->keeps == Keeps::PlaceAndSize ? std::optional<ScreenRect>(smaller) : std::nullopt;
  };
  // No frame shown maximised reaches past the smaller monitor, from the first.
  const FramesShown::Fits within = [&](const ScreenRect& frame, const ScreenRect&, bool maximised) {
    return !maximised || frame.left < larger.width || platform::ui::testing::Inside(frame, smaller);
  };

  placements.Start("first start");
  if (::testing::Test::HasFatalFailure()) return;
  placements.Drag([&](const Run& run) {
    const ScreenRect frame = placements.Frame(run);
    return ScreenRect{smaller.left + 20, smaller.top + 20, frame.width, frame.height};
  });
  if (::testing::Test::HasFatalFailure()) return;
  {
    FramesShown shown(placements.Runs(), within);
    placements.Maximize(true);
    EXPECT_EQ(shown.Unfitted(), "") << "maximised on the smaller monitor, frames past it";
  }
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectFrames(onSmaller);
  placements.End(false);
  if (::testing::Test::HasFatalFailure()) return;

  placements.Start("ended maximised on the smaller monitor");
  if (::testing::Test::HasFatalFailure()) return;
  placements.ExpectMaximised(true);
  placements.ExpectFrames(onSmaller);
  placements.End(false);
}

}  // namespace desktop::testing
