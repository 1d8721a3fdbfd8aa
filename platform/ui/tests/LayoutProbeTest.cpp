// The layout probe in a real program: a request asked again (the test asks again after a
// while without an answer) while a picture of its answer is copied leaves the picture whole.
#include "platform/kernel/Process.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/ProgramLayouts.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// A PNG's last chunk: a copy that ends with it is whole.
bool WholePng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  static const std::string end("IEND\xae\x42\x60\x82", 8);
  return bytes.size() > end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// The number of the request the program answered (its only one).
std::string AnsweredRequest(const std::string& folder, pid_t pid) {
  const std::string prefix = std::to_string(pid) + ".", suffix = ".layout";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(prefix) && name.ends_with(suffix))
      return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  }
  return "";
}

TEST(LayoutProbe, APictureIsWholeWhileItsRequestIsAskedAgain) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::ProgramLayouts layouts;
  const std::string folder = getenv("VELTRANE_LAYOUT_PROBE");
  auto peer = platform::SpawnProgram(VELTRANE_TEST_DIR "/window_peer",
                                     {"window_peer", "Probed", env.folder() + "/handle", env.folder() + "/log"});
  ASSERT_TRUE(peer);
  const auto windows = layouts.Ask(peer->Pid());
  ASSERT_TRUE(windows && windows->size() == 1);
  const std::string request = AnsweredRequest(folder, peer->Pid());
  ASSERT_FALSE(request.empty());

  // The same request again and again, as a test that heard nothing for a while asks it, while
  // the picture of the answer it has is copied.
  const std::string ask = folder + "/" + std::to_string(peer->Pid()) + ".ask", copy = env.folder() + "/copy.png";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  auto askedAt = std::chrono::steady_clock::time_point{};
  int copies = 0, broken = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (std::chrono::steady_clock::now() - askedAt > std::chrono::milliseconds(50)) {
      std::ofstream(ask + ".tmp") << request << '\n';
      std::filesystem::rename(ask + ".tmp", ask);
      askedAt = std::chrono::steady_clock::now();
    }
    ++copies;
    if (!layouts.KeepPicture(peer->Pid(), 0, copy) || !WholePng(copy)) ++broken;
  }
  EXPECT_EQ(broken, 0) << "of " << copies << " copies";
  // The program heard the requests asked again.
  for (int waited = 0; std::filesystem::exists(ask) && waited < 60000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists(ask));
  EXPECT_TRUE(peer->Terminate());
  peer->Wait();
}

}  // namespace
