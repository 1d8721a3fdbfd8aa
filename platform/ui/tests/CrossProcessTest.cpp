/*
 * Runs a second program, window_peer, beside the test process and checks that a window of one
 * process can be found, raised and sent messages from the other. The peer gets two file paths: the
 * tests wait until the handle file has content, read the window handle from it, and look at the
 * log file once the peer has exited. The last test turns the direction round, with a spawned
 * sender posting to a window of this process.
 */
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Ui.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using platform::ui::testing::PumpUntil;

// A file that does not exist yet reads as an empty string, so a caller can poll with this until
// the peer has written something.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrossProcess, AnotherProcessWindowIsFoundRaisedAndReceivesMessage1124) {
  platform::ui::testing::TestApplication();
  platform::testing::TestEnvironment env;
  const std::string handleFile = env.folder() + "/handle", logFile = env.folder() + "/log";
  auto peer = platform::SpawnProgram(VELTRANE_TEST_DIR "/window_peer", {"window_peer", "Peer Window", handleFile, logFile});
  ASSERT_TRUE(peer);
  // The wait also ends when the peer has exited, so one that fails early is not waited for in
  // vain; the handle then stays 0 and the check below stops the test.
  ASSERT_TRUE(PumpUntil([&] { return !ReadFile(handleFile).empty() || !peer->IsRunning(); }));
  HWND handle = 0;
  std::istringstream(ReadFile(handleFile)) >> handle;
  ASSERT_NE(handle, 0u);

  // The title searched for differs in case from the window's own, so the match has to ignore case.
  EXPECT_EQ(FindWindow(nullptr, "peer window"), handle);
  CString title;
  GetWindowText(handle, title);
  EXPECT_EQ(title, "Peer Window");
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_TRUE(SetForegroundWindow(handle));

  // The float crosses the process boundary as its bit pattern in wParam: 3.25f is 0x40500000,
  // which the log shows as 1078984704.
  const float multiplier = 3.25f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &multiplier, sizeof bits);
  EXPECT_TRUE(PostMessage(handle, WM_USER + 100, bits, 0));
  EXPECT_EQ(peer->Wait(), 0);

  // One line per message, as number, wParam and lParam, in the order sent: raising the window
  // comes before the posted message.
  std::ostringstream expected;
  expected << kBringToFrontMessage << " 0 0\n" << (WM_USER + 100) << " " << bits << " 0\n";
  EXPECT_EQ(ReadFile(logFile), expected.str());
  // Gone with its process.
  EXPECT_EQ(FindWindow(nullptr, "Peer Window"), 0u);
  EXPECT_FALSE(PostMessage(handle, WM_USER + 100, bits, 0));
}

// A window's system menu goes with the program, however the program's loop ended: with the
// window (its close), or before it (the window then goes after the loop, with the program).
TEST(CrossProcess, AWindowsSystemMenuIsDeletedByTheEndOfTheProgram) {
  platform::ui::testing::TestApplication();
  struct Ending {
    const char* how;
    UINT message;
  };
  for (const Ending& ending : {Ending{"closed", WM_CLOSE}, Ending{"loop ended first", WM_USER + 100}}) {
    SCOPED_TRACE(ending.how);
    platform::testing::TestEnvironment env;
    const std::string handleFile = env.folder() + "/handle", logFile = env.folder() + "/log";
    auto peer = platform::SpawnProgram(VELTRANE_TEST_DIR "/window_peer",
                                       {"window_peer", "Menu Window", handleFile, logFile, "system-menu"});
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(handleFile).empty() || !peer->IsRunning(); }));
    HWND handle = 0;
    std::istringstream(ReadFile(handleFile)) >> handle;
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(PostMessage(handle, ending.message, 0, 0));
    EXPECT_EQ(peer->Wait(), 0);
    EXPECT_NE(ReadFile(logFile).find("system menu gone\n"), std::string::npos) << ReadFile(logFile);
  }
}

// A test process goes through several test worlds (namespaces and runtime folders): a
// window made in a later one still hears from other processes, although the process
// began listening in an earlier one that is gone.
TEST(CrossProcess, AWindowOfALaterTestWorldReceivesAnotherProcessMessage) {
  platform::ui::testing::TestApplication();
  {
    platform::testing::TestEnvironment earlier;
    CWnd first;
    ASSERT_TRUE(first.CreateEx(0, "First", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0));
  }
  platform::testing::TestEnvironment env;
  class CListeningWnd : public CWnd {
   public:
    int heard = 0;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_USER + 7) ++heard;
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } window;
  ASSERT_TRUE(window.CreateEx(0, "Later", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0));
  auto sender =
      platform::SpawnProgram(VELTRANE_TEST_DIR "/window_peer",
                             {"window_peer", "--post", std::to_string(window.m_hWnd), std::to_string(WM_USER + 7)});
  ASSERT_TRUE(sender);
  int code = -1;
  // The sender is polled rather than waited for with Wait, so that this process goes on handling
  // its events meanwhile; -1 stands for still running.
  ASSERT_TRUE(PumpUntil([&] {
    if (auto exited = sender->ExitCode()) code = *exited;
    return code != -1;
  }));
  EXPECT_EQ(code, 0) << "the window's process was not listening";
  // The sender's exit shows only that it has posted; the window may still have to be given the
  // message, hence a second wait.
  EXPECT_TRUE(PumpUntil([&] { return window.heard == 1; }));
}

}  // namespace
