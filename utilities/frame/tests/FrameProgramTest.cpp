// The probe started as a program of its own against an instance this test creates: the
// attach box repeats while there is no instance and Retry is chosen, Cancel ends the
// program without a window and with a status that says it did not start, a second copy
// for the same instance ends at once, and the end of the main program closes the dialog,
// which saves its place and frees its entry.

#include "instlib/qzLib.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Messages.h"
#include "utilities/testing/MainProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using utilities::testing::WaitFor;
using utilities::testing::WorkspaceEntriesOf;

constexpr uint32_t kProbeKind = 12;
const std::string kBox = "Probe Error|Unable to open the Nexora Application!|";
// The exit status of a program whose start was given up (COvoApp::kExitStartRefused).
constexpr int kStartRefused = 2;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::unique_ptr<platform::ChildProcess> StartProbe(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"frame_probe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return platform::SpawnProgram(VELTRANE_TEST_DIR "/frame_probe", argv);
}

std::optional<platform::WindowHandle> ProbeWindow() { return platform::FindTopLevelWindow("Frame Probe"); }

TEST(FrameProgram, CancelInTheAttachBoxEndsTheProgramWithoutAWindow) {
  platform::testing::TestEnvironment env;
  const std::string boxes = env.folder() + "/boxes";
  auto probe = StartProbe({"--boxes", boxes, "--cancel-after", "3"});
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Wait(), kStartRefused) << "whoever started it learns that it did not run";
  const std::string expected = kBox + std::to_string(MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  EXPECT_THAT(Lines(boxes), ElementsAre(expected, expected, expected));
}

// An operator who answers Retry again and again while nothing is there: SIGTERM still
// ends the program, between two boxes as well as in one.
TEST(FrameProgram, SigtermEndsTheAttachThatIsTriedAgainAndAgain) {
  platform::testing::TestEnvironment env;
  const std::string boxes = env.folder() + "/boxes";
  auto probe = StartProbe({"--boxes", boxes, "--cancel-after", "1000000"});  // never, here
  ASSERT_TRUE(probe);
  ASSERT_TRUE(WaitFor([&] { return Lines(boxes).size() >= 2; })) << "Retry asks again while nothing is there";
  ASSERT_TRUE(probe->Terminate());
  if (!WaitFor([&] { return !probe->IsRunning(); })) {
    ::kill(probe->Pid(), SIGKILL);
    FAIL() << "SIGTERM did not end the attach";
  }
  EXPECT_EQ(probe->Wait(), kStartRefused);
}

TEST(FrameProgram, RetryAttachesOnceTheMainProgramIsThereAndItsEndClosesTheDialog) {
  platform::testing::TestEnvironment env;
  const std::string boxes = env.folder() + "/boxes";
  auto probe = StartProbe({"--boxes", boxes});
  ASSERT_TRUE(probe);
  ASSERT_TRUE(WaitFor([&] { return Lines(boxes).size() >= 2; })) << "Retry asks again while nothing is there";

  // The main program creates the instance (in this test's namespace, where the probe looks).
  ASSERT_EQ(qzOpen(1, 0), qzRESULT_OK);
  ASSERT_TRUE(WaitFor([] { return WorkspaceEntriesOf(kProbeKind).size() == 1; }));
  ASSERT_TRUE(ProbeWindow());
  const size_t asked = Lines(boxes).size();

  // A second copy for the same instance brings the first forward and ends at once.
  auto second = StartProbe({"--boxes", boxes});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(Lines(boxes).size(), asked) << "it never tried to attach";
  EXPECT_THAT(WorkspaceEntriesOf(kProbeKind), SizeIs(1));
  EXPECT_TRUE(probe->IsRunning());

  // The main program ends: the dialog closes by itself and keeps its place.
  qzClose(1, 0);
  EXPECT_EQ(probe->Wait(), 0);
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_EQ(user.QueryDword("Software\\Veltrane\\FrameProbe\\Window", "Show"), uint32_t(SW_SHOWNORMAL));
}

TEST(FrameProgram, ClosingTheWindowFreesItsEntryAndEndsTheProgram) {
  instlib::testing::TestInstance instance(2);
  auto probe = StartProbe({"--instance", "2"});
  ASSERT_TRUE(probe);
  ASSERT_TRUE(WaitFor([] { return WorkspaceEntriesOf(kProbeKind).size() == 1; }));
  // Another instance has its own copy: it tries to attach (and is cancelled here).
  const std::string boxes = instance.environment().folder() + "/boxes";
  auto other = StartProbe({"--instance", "1", "--boxes", boxes, "--cancel-after", "1"});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Wait(), kStartRefused);
  EXPECT_THAT(Lines(boxes), SizeIs(1));
  ASSERT_TRUE(probe->IsRunning());

  ASSERT_TRUE(WaitFor([] { return ProbeWindow().has_value(); }));
  ASSERT_TRUE(platform::PostWindowMessage(*ProbeWindow(), WM_CLOSE, 0, 0));
  EXPECT_EQ(probe->Wait(), 0);
  EXPECT_THAT(WorkspaceEntriesOf(kProbeKind), IsEmpty());
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  EXPECT_TRUE(user.QueryDword("Software\\Veltrane\\FrameProbe\\Window\\Instance2", "Show"));
}

}  // namespace
