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
  ASSERT_TRUE(PumpUntil([&] { return !ReadFile(handleFile).empty() || !peer->IsRunning(); }));
  HWND handle = 0;
  std::istringstream(ReadFile(handleFile)) >> handle;
  ASSERT_NE(handle, 0u);

  EXPECT_EQ(FindWindow(nullptr, "peer window"), handle);
  CString title;
  GetWindowText(handle, title);
  EXPECT_EQ(title, "Peer Window");
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_TRUE(SetForegroundWindow(handle));

  const float multiplier = 3.25f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &multiplier, sizeof bits);
  EXPECT_TRUE(PostMessage(handle, WM_USER + 100, bits, 0));
  EXPECT_EQ(peer->Wait(), 0);

  std::ostringstream expected;
  expected << kBringToFrontMessage << " 0 0\n" << (WM_USER + 100) << " " << bits << " 0\n";
  EXPECT_EQ(ReadFile(logFile), expected.str());
  // Gone with its process.
  EXPECT_EQ(FindWindow(nullptr, "Peer Window"), 0u);
  EXPECT_FALSE(PostMessage(handle, WM_USER + 100, bits, 0));
}

}  // namespace
