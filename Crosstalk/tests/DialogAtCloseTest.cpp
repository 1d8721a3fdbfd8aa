// On a real X display beside the real main program: the Save Values dialog is open while the
// program closes itself (asked to close while its run goes on, it ends the run as cancelled,
// puts the channels back and closes its window, all inside the dialog's loop). The dialog
// goes with the window, and the program ends with status 0, the channels as they were.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "Crosstalk/CrosstalkResource.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "platform/ui/testing/UiTest.h"
#include "utilities/testing/MainProgram.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

namespace {

using grid::testing::RecordingBlock;
using utilities::testing::WaitFor;

void KeepScreen() {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  QGuiApplication::primaryScreen()->grabWindow(0).save(VELTRANE_TEST_DIR "/screenshots/crosstalk_dialog_at_close.png");
}

// The program's main window: the first top-level window it made with its title.
std::optional<platform::WindowHandle> MainWindowOf(pid_t pid) {
  std::optional<platform::WindowHandle> main;
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (platform::ProcessOfWindow(window.handle) == pid && window.title == crosstalk::kTitle &&
        (!main || platform::NumberOfWindow(window.handle) < platform::NumberOfWindow(*main)))
      main = window.handle;
  return main;
}

TEST(CrosstalkOnADisplay, TheSaveDialogOpenWhileTheProgramClosesItselfGoesWithTheWindow) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  auto nexora = grid::testing::StartMainProgramOffscreen({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;
  const int32_t blockBefore = RecordingBlock();

  auto program = utilities::testing::StartProgram("Crosstalk");
  ASSERT_TRUE(program);
  const pid_t pid = program->Pid();
  const platform::ui::testing::Desktop desktop;
  // The window and the run's page.
  std::optional<platform::WindowHandle> main;
  ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(pid)) && desktop.WindowsOf(pid).size() >= 2; }));
  const size_t shown = desktop.WindowsOf(pid).size();
  ASSERT_TRUE(platform::PostWindowMessage(*main, WM_COMMAND, crosstalk::ID_SAVE_VALUES, 0));
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowsOf(pid).size() > shown; })) << "the dialog never opened";
  ASSERT_TRUE(platform::PostWindowMessage(*main, WM_CLOSE, 0, 0));
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*program, 120000, KeepScreen), std::optional<int>(0));

  grid::testing::ExpectLeftAsFound(env, original, blockBefore, "qzCrosstalkAppMutex");
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
