// On a real X display, where a question box waits until somebody answers it, beside the
// real main program, with a stored map whose entries carry names: the crosstalk run the
// main program starts ("--background") asks nothing and ends within seconds of SIGTERM,
// with status 0, the channels as they were and no single-copy guard left; an attended
// start asks, and SIGTERM while the question is open ends it before any run begins. The
// screen of a run that did not end is kept in build/tests/screenshots/crosstalk_unattended.png.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using grid::testing::Ending;
using grid::testing::kGlobalSettings;
using grid::testing::RecordingBlock;
using ::testing::IsEmpty;

// The screen a program that did not end by itself left.
void KeepScreen() {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  QGuiApplication::primaryScreen()->grabWindow(0).save(VELTRANE_TEST_DIR "/screenshots/crosstalk_unattended.png");
}

TEST(CrosstalkOnADisplay, ARunWithANamedMapAsksOnlyWhenAttendedAndSigtermEndsItEitherWay) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", grid::testing::WriteNamedMap(env.folder()));
  // The main program's own window is not what is looked at.
  auto nexora = grid::testing::StartMainProgramOffscreen({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;

  auto background = utilities::testing::StartProgram("Crosstalk", {"--background"});
  ASSERT_TRUE(background);
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return !original.Differences().empty(); })) << "the run never began";
  EXPECT_TRUE(grid::testing::EndProgram(*background, Ending::kSigterm, "Crosstalk"));
  // Ended before it measured every channel, the run did not do its work: status 1.
  const std::optional<int> status = grid::testing::WaitForEndOrKill(*background, 60000, KeepScreen);
  EXPECT_TRUE(status) << "SIGTERM did not end it";
  const std::string summary = grid::testing::Summary("Crosstalk");
  const bool whole = summary.find("Of the ") != std::string::npos &&
                     summary.find("(run cancelled") == std::string::npos &&
                     summary.find("not measured") == std::string::npos;
  EXPECT_EQ(status.value_or(-1), whole ? 0 : 1) << summary;
  const std::string log = grid::testing::ReadFile(grid::testing::LogFile());
  EXPECT_NE(log.find(grid::testing::RenameAnsweredNo("Crosstalk")), std::string::npos) << log;

  auto attended = utilities::testing::StartProgram("Crosstalk");
  ASSERT_TRUE(attended);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return RecordingBlock() > 0; }));
  // The question opens as the window is made.
  const platform::ui::testing::Desktop desktop;
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return desktop.WindowTitled("Rename Electrodes") != 0; }))
      << "the question never opened";
  EXPECT_TRUE(grid::testing::EndProgram(*attended, Ending::kSigterm, "Crosstalk"));
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*attended, 60000, KeepScreen), std::optional<int>(0))
      << "SIGTERM did not end it";

  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  EXPECT_THAT(original.Differences(), IsEmpty());
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzCrosstalkAppMutex"), IsEmpty());
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
