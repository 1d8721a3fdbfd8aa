// The ways a program of the suite ends while its threads run, each in a process of its own:
// a library's exit(), an error that reaches std::terminate, the toolkit's notice that the
// display has gone (it calls exit() next), a fatal toolkit error, and a window thread held
// after a request to end. Each says so in one line, gives back what the program holds (the
// registered work runs), ends with a status of its own, not a signal's, and destroys nothing
// a running thread still uses (no exit handler, no destructor runs). A program whose display
// has gone runs the window-free part of its close first, on its window thread, within bounds.

#include "platform/kernel/AbruptEnd.h"
#include "platform/kernel/ThreadProgress.h"
#include "platform/ui/EndingWithoutWindows.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/detail/DisplayAnswer.h"
#include "platform/ui/detail/EndingPaths.h"
#include "platform/ui/detail/ToolkitNotices.h"
#include "platform/ui/detail/WindowThreadWatch.h"
#include "platform/ui/detail/XConnection.h"
#include "platform/ui/testing/UiTest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace ending_paths_test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// What the ending process did after its line, which goes nowhere but this file. The test
// program names it for itself (other copies of it may run at once) and hands the name on to
// the processes of its cases.
constexpr char kAfterTheLineVariable[] = "ENDING_PATHS_AFTER_THE_LINE";

std::string AfterTheLineFile() {
  const char* name = std::getenv(kAfterTheLineVariable);
  return name ? name : "";
}

void Note(const char* text) {
  if (std::FILE* file = std::fopen(AfterTheLineFile().c_str(), "a")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

void SayGivenBack() { Note("given back\n"); }

// An object a running thread uses till the end, as a data thread its instance's mappings.
struct UsedTillTheEnd {
  ~UsedTillTheEnd() { Note("destroyed under a running thread\n"); }
};

// A program running: the work that gives back registered, a thread running, its name and
// display noted.
void RunningProgram() {
  static UsedTillTheEnd used;
  platform::AtAbruptEnd(SayGivenBack);
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }).detach();
  platform::ui::detail::EndingsWhileRunningAreCaught("Probe", ":42");
  platform::ui::detail::ToolkitStarted();
}

// The line, alone on standard error.
auto EndedSaying(const std::string& line) { return ::testing::Eq(line + "\n"); }

std::string AfterTheLine() {
  std::ifstream file(AfterTheLineFile());
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each case's process starts afresh (its own exit handlers, its own terminate handler) and
// leaves what it did after its line in the file, which the case then reads: the work given
// back, and no object destroyed under the running thread.
class EndingPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A case's process runs the test program again: it keeps the name its parent gave.
    if (AfterTheLineFile().empty()) {
      const std::string name = ::testing::TempDir() + "ending-paths-after-the-line-" + std::to_string(::getpid());
      ::setenv(kAfterTheLineVariable, name.c_str(), 1);
      named_ = true;
    }
    std::remove(AfterTheLineFile().c_str());
  }
  void TearDown() override {
    std::remove(AfterTheLineFile().c_str());
    if (named_) ::unsetenv(kAfterTheLineVariable);
  }
  void ExpectGivenBackOnly() {
    EXPECT_EQ(AfterTheLine(), "given back\n");
    std::remove(AfterTheLineFile().c_str());
  }

 private:
  bool named_ = false;
};

TEST_F(EndingPaths, ALibrarysExitWhileTheProgramRuns) {
  EXPECT_EXIT(
      {
        RunningProgram();
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), EndedSaying("Probe: a library ended it with status 3 before it could close"));
  ExpectGivenBackOnly();
  EXPECT_EXIT(
      {
        RunningProgram();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), EndedSaying("Probe: a library ended it with status 0 before it could close"));
  ExpectGivenBackOnly();
}

TEST_F(EndingPaths, TheProgramsOwnEndOnceItReturnsIsLeftAsItIs) {
  EXPECT_EXIT(
      {
        RunningProgram();
        platform::ui::detail::ProgramReturns();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), Not(HasSubstr("Probe")));
  EXPECT_THAT(AfterTheLine(), Not(HasSubstr("given back")));
}

TEST_F(EndingPaths, AnErrorNothingCatches) {
  EXPECT_EXIT(
      {
        RunningProgram();
        std::thread([] { throw std::runtime_error("a table ran out"); }).join();
      },
      ::testing::ExitedWithCode(1), EndedSaying("Probe: ended by an error it could not handle (a table ran out)"));
  ExpectGivenBackOnly();
}

TEST_F(EndingPaths, TheToolkitFindsTheDisplayGoneOrMeetsAFatalError) {
  // As the toolkit words it on the window thread, and on a thread whose call met the loss.
  EXPECT_EXIT(
      {
        RunningProgram();
        platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
      },
      ::testing::ExitedWithCode(1),
      EndedSaying("Probe: the display \":42\" has gone; it ends without closing its windows"));
  ExpectGivenBackOnly();
  EXPECT_EXIT(
      {
        RunningProgram();
        platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
        std::thread([] { qWarning("The X11 connection broke: I/O error (code 1)"); }).join();
      },
      ::testing::ExitedWithCode(1),
      EndedSaying("Probe: the display \":42\" has gone; it ends without closing its windows"));
  ExpectGivenBackOnly();
  EXPECT_EXIT(
      {
        RunningProgram();
        platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
        qFatal("Could not initialize GLX");
      },
      ::testing::ExitedWithCode(1), EndedSaying("Probe: Could not initialize GLX"));
  ExpectGivenBackOnly();
  // A display that went away after the program found it answering, before the toolkit had
  // started on it: a start that could not be made, told in one line.
  EXPECT_EXIT(
      {
        platform::AtAbruptEnd(SayGivenBack);
        platform::ui::detail::EndingsWhileRunningAreCaught("Probe", ":42");
        platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
        qCWarning(QLoggingCategory("qt.qpa.xcb")) << "could not connect to display :42";
        qFatal(
            "This application failed to start because no Qt platform plugin could be initialized.\n\nAvailable "
            "platform plugins are: offscreen, xcb.");
      },
      ::testing::ExitedWithCode(2),
      EndedSaying("Probe: could not open the display \":42\"; QT_QPA_PLATFORM=offscreen runs it without one"));
  ExpectGivenBackOnly();
}

using platform::ui::detail::DisplayAnswer;

// What the window thread's watch finds when it asks the display, in place of the program's
// own connection to one.
std::atomic<DisplayAnswer> displayFound{DisplayAnswer::kNone};
DisplayAnswer DisplayFound() { return displayFound.load(); }

// A program watched over as CWinApp::Main watches it, its display answering as `display`.
void WatchedProgram(DisplayAnswer display) {
  platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
  platform::ui::testing::TestApplication();
  RunningProgram();
  displayFound.store(display);
  platform::ui::detail::testing::LookAtTheDisplayWith(&DisplayFound);
  CloseOnTerminationSignals(CloseMainWindow);
  platform::ui::detail::WatchTheWindowThread();
}

// Its start is over once its window thread has waited for events.
void StartOver() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

// A program that has started, asked to end.
void RunningProgramAskedToEnd(DisplayAnswer display) {
  WatchedProgram(display);
  StartOver();
  std::raise(SIGTERM);
}

// A window thread that never takes the request to end, held in a call to a display that
// does not answer, ends the program without its windows, saying so.
TEST_F(EndingPaths, AWindowThreadHeldByADisplayThatDoesNotAnswerAfterARequestToEnd) {
  EXPECT_EXIT(
      {
        RunningProgramAskedToEnd(DisplayAnswer::kDoesNotAnswer);
        std::this_thread::sleep_for(std::chrono::minutes(3));
      },
      ::testing::ExitedWithCode(1),
      EndedSaying("Probe: its window thread is held by the display \":42\", which does not answer; it ends without "
                  "closing its windows"));
  ExpectGivenBackOnly();
}

// A close that keeps the window thread in one call for long after a request to end (a close
// waiting for a display that answers slowly, or a loaded machine running it a moment a second)
// is never cut by a time alone: with a display that answers, or none, it runs to its end and
// the program ends as it chooses.
TEST_F(EndingPaths, AWindowThreadLongInACallAfterARequestToEndIsNotCutWhileItsDisplayAnswers) {
  for (const DisplayAnswer display : {DisplayAnswer::kAnswers, DisplayAnswer::kNone}) {
    SCOPED_TRACE(int(display));
    EXPECT_EXIT(
        {
          RunningProgramAskedToEnd(display);
          // Longer than the bound that once cut it.
          std::this_thread::sleep_for(std::chrono::seconds(40));
          std::fputs("closed\n", stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), EndedSaying("closed"));
    EXPECT_EQ(AfterTheLine(), "");
  }
}

// A close that keeps the window thread from its loop but goes forward step by step (the
// user's settings sent back, request by request, to a main program that takes them slowly) is
// busy, not held, even with a display that does not answer: it runs to its end and the program
// ends as it chooses.
TEST_F(EndingPaths, AWindowThreadBusyGoingForwardAfterARequestToEnd) {
  EXPECT_EXIT(
      {
        RunningProgramAskedToEnd(DisplayAnswer::kDoesNotAnswer);
        EndBoxesThen([] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
          while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            platform::NoteProgress();
          }
          std::fputs("closed\n", stderr);
          std::_Exit(0);
        });
        // The program's loop, as CWinApp::Run runs it.
        platform::ui::detail::ProgramLoopRuns(true);
        QCoreApplication::exec();
      },
      ::testing::ExitedWithCode(0), EndedSaying("closed"));
  EXPECT_EQ(AfterTheLine(), "");
}

// While the program starts (its window thread has not waited for events yet), a window thread
// held while its display does not answer ends it as a start that could not be made; and asked
// to end meanwhile, a window thread held (on a display slow to answer, say) ends it so too,
// saying it was asked to.
TEST_F(EndingPaths, AStartHeldEndsAsAStartThatCouldNotBeMade) {
  EXPECT_EXIT(
      {
        WatchedProgram(DisplayAnswer::kDoesNotAnswer);
        std::this_thread::sleep_for(std::chrono::minutes(3));
      },
      ::testing::ExitedWithCode(2),
      EndedSaying("Probe: could not open the display \":42\"; QT_QPA_PLATFORM=offscreen runs it without one"));
  ExpectGivenBackOnly();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          WatchedProgram(DisplayAnswer::kWaiting);
          std::raise(signal);
          std::this_thread::sleep_for(std::chrono::minutes(3));
        },
        ::testing::ExitedWithCode(2), EndedSaying("Probe: asked to end as it started; it ends without opening its windows"));
    ExpectGivenBackOnly();
  }
}

// A connection to an X server that takes the connection and then every request, and answers
// none: a display that stopped once the program had looked at it.
xcb_connection_t* ConnectionNeverAnswered() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  std::thread([server = ends[1]] {
    char request[12];  // the client's set-up, without authority
    if (::read(server, request, sizeof request) != ssize_t(sizeof request)) return;
    // Accepted, protocol 11.0, then what follows the header in words: no vendor, no screens.
    unsigned char setUp[40] = {1, 0, 11, 0, 0, 0, 8, 0};
    setUp[8 + 12] = 0xff;  // resource-id mask
    setUp[8 + 13] = 0xff;
    setUp[8 + 18] = 0xff;  // longest request
    setUp[8 + 19] = 0xff;
    if (::write(server, setUp, sizeof setUp) != ssize_t(sizeof setUp)) return;
    for (char taken[4096]; ::read(server, taken, sizeof taken) > 0;) {
    }
  }).detach();
  xcb_connection_t* connection = xcb_connect_to_fd(ends[0], nullptr);
  return xcb_connection_has_error(connection) == 0 ? connection : nullptr;
}

// The start is not over until the display has shown the program's window: a display that
// stops before, while the window thread waits for events and turns its timers, ends the
// program as a start that could not be made.
TEST_F(EndingPaths, ADisplayThatStopsBeforeItShowsTheWindowEndsTheStart) {
  EXPECT_EXIT(
      {
        WatchedProgram(DisplayAnswer::kDoesNotAnswer);
        platform::ui::detail::KeepOwnConnection(ConnectionNeverAnswered());
        if (!platform::ui::detail::OwnConnectionKept()) std::exit(3);
        QWindow shown;
        shown.show();
        QTimer turning;
        turning.start(20);
        QEventLoop loop;
        QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
        loop.exec();
        std::exit(0);
      },
      ::testing::ExitedWithCode(2),
      EndedSaying("Probe: could not open the display \":42\"; QT_QPA_PLATFORM=offscreen runs it without one"));
  ExpectGivenBackOnly();
}

// A program whose display has gone, with the window-free part of its close registered: the
// close notes on which thread it ran.
void RunningProgramWithAClose(std::function<void()> close = {}) {
  platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
  platform::ui::testing::TestApplication();
  RunningProgram();
  WhenEndingWithoutWindows([close] {
    Note(QThread::currentThread() == QCoreApplication::instance()->thread() ? "closed on the window thread\n"
                                                                            : "closed on another thread\n");
    if (close) close();
  });
}

const char* const kGoneLine = "Probe: the display \":42\" has gone; it ends without closing its windows";

// The news as the toolkit gives it on the window thread when it next looks for events.
void TheWindowThreadFindsTheDisplayGone() { qWarning("The X11 connection broke (error 1). Did the X11 server die?"); }

// As a thread whose call to the display failed gives it.
void AnotherThreadFindsTheDisplayGone() {
  std::thread([] { qWarning("The X11 connection broke: I/O error (code 1)"); }).detach();
}

TEST_F(EndingPaths, ADisplayGoneRunsTheCloseWithoutWindowsOnTheWindowThreadFirst) {
  // Found on the window thread.
  EXPECT_EXIT(
      {
        RunningProgramWithAClose();
        TheWindowThreadFindsTheDisplayGone();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "closed on the window thread\ngiven back\n");
  std::remove(AfterTheLineFile().c_str());
  // Found first on another thread: the window thread finds it as it next looks for events
  // (here a look of its own after the other thread's news), and closes.
  EXPECT_EXIT(
      {
        RunningProgramWithAClose();
        static std::atomic<bool> told{false};
        std::thread([] {
          told.store(true);
          qWarning("The X11 connection broke: I/O error (code 1)");
        }).detach();
        QTimer looks;
        QObject::connect(&looks, &QTimer::timeout, [] {
          if (told.load()) TheWindowThreadFindsTheDisplayGone();
        });
        looks.start(10);
        QCoreApplication::exec();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "closed on the window thread\ngiven back\n");
  std::remove(AfterTheLineFile().c_str());
}

// A window thread that does not come (held, or waiting for the thread that found the news)
// leaves the program to end without the close; a close held (in a wait that does not end) is
// cut. Either way what the program holds is given back.
TEST_F(EndingPaths, ADisplayGoneEndsTheProgramWithinBoundsWhateverTheClose) {
  EXPECT_EXIT(
      {
        RunningProgramWithAClose();
        AnotherThreadFindsTheDisplayGone();
        std::this_thread::sleep_for(std::chrono::minutes(3));
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "given back\n");
  std::remove(AfterTheLineFile().c_str());
  EXPECT_EXIT(
      {
        RunningProgramWithAClose([] { std::this_thread::sleep_for(std::chrono::minutes(3)); });
        TheWindowThreadFindsTheDisplayGone();
      },
      ::testing::ExitedWithCode(1), EndedSaying(std::string(kGoneLine) + "; its close was held, and did not finish"));
  EXPECT_EQ(AfterTheLine(), "closed on the window thread\ngiven back\n");
  std::remove(AfterTheLineFile().c_str());
}

// A close that waits for work of its own that goes forward (a recording's configuration file
// written by a pool thread to a slow disk) runs to its end, however long it takes.
TEST_F(EndingPaths, AWindowFreeCloseWaitingForWorkThatGoesForwardRunsToItsEnd) {
  EXPECT_EXIT(
      {
        RunningProgramWithAClose([] {
          std::thread([] {
            const platform::AwaitedWork awaited;
            // Longer than the bound that once cut the close.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
            while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Note("written\n");
          }).join();
        });
        TheWindowThreadFindsTheDisplayGone();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "closed on the window thread\nwritten\ngiven back\n");
}

// Another thread finds the display gone while the window thread is long in a call that goes
// forward: the window thread finds it once the call is over, and closes.
TEST_F(EndingPaths, AnotherThreadFindingTheDisplayGoneWaitsForAWindowThreadGoingForward) {
  EXPECT_EXIT(
      {
        RunningProgramWithAClose();
        AnotherThreadFindsTheDisplayGone();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          platform::NoteProgress();
        }
        TheWindowThreadFindsTheDisplayGone();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "closed on the window thread\ngiven back\n");
}

void Crash() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// A program on the X display whose connection has broken, or not.
void OnADisplay(bool gone) {
  RunningProgram();
  platform::ui::detail::KeepXConnection(gone ? xcb_connect(":987654", nullptr) : nullptr);
  platform::ui::detail::CatchCrashesInCallsToAGoneDisplayForTesting();
}

// A library that finds the display gone and calls exit() (the X library's own end of a broken
// connection): the line names the display, not the library.
TEST_F(EndingPaths, ALibrarysExitOnceTheDisplayHasGone) {
  EXPECT_EXIT(
      {
        OnADisplay(true);
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  ExpectGivenBackOnly();
}

// A call to the display that crashes once its connection has broken (a library making an
// OpenGL context on a display that has just gone): on another thread, the program ends as
// with the display gone, once the window thread has come or 10 s later; on the window thread
// at once. Nothing runs after the line (what the program held goes back as when it is
// killed). Any other crash is the crash it was.
TEST_F(EndingPaths, ACallThatCrashesOnADisplayGone) {
  EXPECT_EXIT(
      {
        OnADisplay(true);
        std::thread(Crash).join();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EQ(AfterTheLine(), "");
  EXPECT_EXIT(
      {
        OnADisplay(true);
        Crash();
      },
      ::testing::ExitedWithCode(1), EndedSaying(kGoneLine));
  EXPECT_EXIT(
      {
        OnADisplay(false);
        std::thread(Crash).join();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(AfterTheLine(), "");
}

}  // namespace
}  // namespace ending_paths_test
