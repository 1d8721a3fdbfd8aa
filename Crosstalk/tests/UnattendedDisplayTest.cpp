// On a real X display, where a question box waits until somebody answers it, beside the
// real main program, with a stored map whose entries carry names: the crosstalk run the
// main program starts ("--background") asks nothing and ends within seconds of SIGTERM,
// with status 0, the channels as they were and no single-copy guard left; an attended
// start asks, and SIGTERM while the question is open ends it before any run begins. The
// screen of a run that did not end is kept in build/tests/screenshots/crosstalk_unattended.png.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using ::testing::IsEmpty;

constexpr const char* kGlobal = "Software\\Veltrane\\GlobalSettings";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int32_t RecordingBlock() { return qzGetRecordingBlock(qzGetStatusBuffer(0)); }

// Ends a program that did not end by itself, keeping the screen it left.
void Kill(platform::ChildProcess& program) {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  QGuiApplication::primaryScreen()->grabWindow(0).save(VELTRANE_TEST_DIR "/screenshots/crosstalk_unattended.png");
  ::kill(program.Pid(), SIGKILL);
  program.Wait();
}

TEST(CrosstalkOnADisplay, ARunWithANamedMapAsksOnlyWhenAttendedAndSigtermEndsItEitherWay) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string map = env.folder() + "/named.cmp";
  std::ofstream(map) << "Named electrodes\n0 0 A 1 first\n1 0 A 2 second\n";
  user.SetString(std::string(kGlobal) + "\\Mapfile", "Path", map);
  // The main program's own window is not what is looked at.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto nexora = utilities::testing::StartMainProgram({"--chancount", "96"});
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;

  auto background = utilities::testing::StartProgram("Crosstalk", {"--background"});
  ASSERT_TRUE(background);
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return !original.Differences().empty(); })) << "the run never began";
  ::kill(background->Pid(), SIGTERM);
  const std::optional<int> ended = grid::testing::WaitForEnd(*background, 20000);
  EXPECT_EQ(ended, std::optional<int>(0)) << "SIGTERM did not end it";
  if (!ended) Kill(*background);
  const std::string log = Read(platform::MapFixedFolder(user.QueryString(kGlobal, "Log File Name").value_or("")));
  EXPECT_NE(log.find("Crosstalk: Rename Electrodes: \"This mapfile contains electrode names.  Would you like to "
                     "rename the electrodes using data from this file?\" answered No"),
            std::string::npos)
      << log;

  auto attended = utilities::testing::StartProgram("Crosstalk");
  ASSERT_TRUE(attended);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return RecordingBlock() > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the question opens as the window is made
  ::kill(attended->Pid(), SIGTERM);
  const std::optional<int> answered = grid::testing::WaitForEnd(*attended, 20000);
  EXPECT_EQ(answered, std::optional<int>(0)) << "SIGTERM did not end it";
  if (!answered) Kill(*attended);

  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  EXPECT_THAT(original.Differences(), IsEmpty());
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzCrosstalkAppMutex"), IsEmpty());
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
