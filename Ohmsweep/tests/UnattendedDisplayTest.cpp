// On a real X display, where a question box waits until somebody answers it, beside the
// real main program: the runs the main program starts, with a stored map whose entries
// carry names, ask nothing. The periodic "--special" check ends by itself, and a
// "--background" run waiting for its operator ends within seconds of SIGTERM, with
// status 0, the channels as they were and no single-copy guard left. An attended start
// asks, and SIGTERM while the question is open ends it all the same. The screen of a run
// that did not end is kept in build/tests/screenshots/ohmsweep_unattended.png.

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

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void KeepScreen() {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  QGuiApplication::primaryScreen()->grabWindow(0).save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_unattended.png");
}

// Ends a program that did not end by itself, keeping the screen it left.
void Kill(platform::ChildProcess& program) {
  KeepScreen();
  ::kill(program.Pid(), SIGKILL);
  program.Wait();
}

TEST(OhmsweepOnADisplay, TheMainProgramsRunsWithANamedMapNeverWaitForAnAnswer) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobal, "ImpedanceType", "Halvix");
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

  auto special = utilities::testing::StartProgram("Ohmsweep", {"--special"});
  ASSERT_TRUE(special);
  const std::optional<int> checked = grid::testing::WaitForEnd(*special, 60000);
  EXPECT_EQ(checked, std::optional<int>(0)) << "the check did not end by itself";
  if (!checked) Kill(*special);

  auto background = utilities::testing::StartProgram("Ohmsweep", {"--background"});
  ASSERT_TRUE(background);
  // Its first page has switched the channels for the measurement and waits for the operator.
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return !original.Differences().empty(); })) << "the run never began";
  ::kill(background->Pid(), SIGTERM);
  const std::optional<int> ended = grid::testing::WaitForEnd(*background, 20000);
  EXPECT_EQ(ended, std::optional<int>(0)) << "SIGTERM did not end it";
  if (!ended) Kill(*background);

  // Attended, the question is asked; SIGTERM while it is open ends the program (the
  // names stay) before any run begins.
  auto attended = utilities::testing::StartProgram("Ohmsweep");
  ASSERT_TRUE(attended);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return qzGetRecordingBlock(qzGetStatusBuffer(0)) > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the question opens as the window is made
  ::kill(attended->Pid(), SIGTERM);
  const std::optional<int> answered = grid::testing::WaitForEnd(*attended, 20000);
  EXPECT_EQ(answered, std::optional<int>(0)) << "SIGTERM did not end it";
  if (!answered) Kill(*attended);

  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  EXPECT_THAT(original.Differences(), IsEmpty());
  EXPECT_EQ(qzGetRecordingBlock(qzGetStatusBuffer(0)), 0);
  EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzOhmsweepAppMutex"), IsEmpty());
  const std::string log = Read(platform::MapFixedFolder(user.QueryString(kGlobal, "Log File Name").value_or("")));
  EXPECT_EQ(Count(log,
                  "Ohmsweep: Rename Electrodes: \"This mapfile contains electrode names.  Would you like to "
                  "rename the electrodes using data from this file?\" answered No"),
            2u)
      << log;
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
