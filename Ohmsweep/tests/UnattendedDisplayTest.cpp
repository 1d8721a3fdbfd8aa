// On a real X display, where a question box waits until somebody answers it, beside the
// real main program: the runs the main program starts, with a stored map whose entries
// carry names, ask nothing. The periodic "--special" check ends by itself, and a
// "--background" run waiting for its operator ends within seconds of SIGTERM, with the
// channels as they were and no single-copy guard left, and with status 1: it measured
// nothing. An attended start
// asks, and SIGTERM while the question is open ends it all the same. Attended runs with
// the pointer on their wizards make no X error. The screen of a run that did not end is
// kept in build/tests/screenshots/ohmsweep_unattended.png.

#include "ChannelGrid/testing/ProgramEnding.h"
#include "Ohmsweep/OhmsweepResource.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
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

#include <optional>
#include <set>
#include <string>

namespace {

using grid::testing::Ending;
using grid::testing::kGlobalSettings;
using grid::testing::RecordingBlock;
using ::testing::IsEmpty;

// The screen a program that did not end by itself left.
void KeepScreen() {
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  QGuiApplication::primaryScreen()->grabWindow(0).save(VELTRANE_TEST_DIR "/screenshots/ohmsweep_unattended.png");
}

TEST(OhmsweepOnADisplay, TheMainProgramsRunsWithANamedMapNeverWaitForAnAnswer) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "Halvix");
  user.SetString(std::string(kGlobalSettings) + "\\Mapfile", "Path", grid::testing::WriteNamedMap(env.folder()));
  // The main program's own window is not what is looked at.
  auto nexora = grid::testing::StartMainProgramOffscreen({"--chancount", "96"});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;

  auto special = utilities::testing::StartProgram("Ohmsweep", {"--special"});
  ASSERT_TRUE(special);
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*special, 60000, KeepScreen), std::optional<int>(0))
      << "the check did not end by itself";

  auto background = utilities::testing::StartProgram("Ohmsweep", {"--background"});
  ASSERT_TRUE(background);
  // Its first page has switched the channels for the measurement and waits for the operator.
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return !original.Differences().empty(); })) << "the run never began";
  EXPECT_TRUE(grid::testing::EndProgram(*background, Ending::kSigterm, "Ohmsweep"));
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*background, 60000, KeepScreen), std::optional<int>(1))
      << "SIGTERM did not end it";

  // Attended, the question is asked; SIGTERM while it is open ends the program (the
  // names stay) before any run begins.
  auto attended = utilities::testing::StartProgram("Ohmsweep");
  ASSERT_TRUE(attended);
  ASSERT_TRUE(utilities::testing::WaitFor([] { return RecordingBlock() > 0; }));
  // The question opens as the window is made.
  const platform::ui::testing::Desktop desktop;
  EXPECT_TRUE(utilities::testing::WaitFor([&] { return desktop.WindowTitled("Rename Electrodes") != 0; }))
      << "the question never opened";
  EXPECT_TRUE(grid::testing::EndProgram(*attended, Ending::kSigterm, "Ohmsweep"));
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*attended, 60000, KeepScreen), std::optional<int>(0))
      << "SIGTERM did not end it";

  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  EXPECT_THAT(original.Differences(), IsEmpty());
  EXPECT_EQ(RecordingBlock(), 0);
  EXPECT_THAT(grid::testing::ObjectsNamed(env, "qzOhmsweepAppMutex"), IsEmpty());
  const std::string log = grid::testing::ReadFile(grid::testing::LogFile());
  EXPECT_EQ(grid::testing::CountOf(log, grid::testing::RenameAnsweredNo("Ohmsweep")), 2u) << log;
  utilities::testing::EndMainProgram(*nexora);
}

// The pointer rests on each wizard the operator clicked in, as it does after a click on
// Next, while the wizard ends by itself; the window manager takes its frame down as it goes.
class WizardPointer {
 public:
  explicit WizardPointer(pid_t program) : program_(program) {}
  // Clicks once into the text of every wizard of the program shown since the last look.
  void RestOnNewWizards() {
    for (const XWindow window : desktop_.WindowsOf(program_)) {
      if (rested_.count(window) || desktop_.Title(window) != "Ohmsweep" || !desktop_.Framed(window)) continue;
      const platform::ui::testing::ScreenRect client = desktop_.ClientRect(window);
      desktop_.Click(client.left + 20, client.top + 40);
      rested_.insert(window);
    }
  }
  std::size_t Rested() const { return rested_.size(); }

 private:
  using XWindow = platform::ui::testing::XWindow;
  pid_t program_;
  platform::ui::testing::Desktop desktop_;
  std::set<XWindow> rested_;
};

// An attended run on the display beside the headless main program: the start-up wizard,
// measurements run again and again (command "Run"), each wizard with the pointer on it,
// then the close box and its closing wizard. No X request touches a window that is gone
// (the program says nothing on its standard error), and the channels are as they were.
TEST(OhmsweepOnADisplay, WizardsAndMeasurementsMakeNoXError) {
  platform::testing::TestEnvironment env;
  platform::ui::testing::TestApplication();
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  user.SetDword("Software\\Veltrane\\Ohmsweep\\General", "ArrayInfoOptOut", 1);
  user.SetString(kGlobalSettings, "ImpedanceType", "PatientCable");
  auto nexora = grid::testing::StartMainProgramOffscreen({});
  ASSERT_TRUE(nexora);
  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  const grid::testing::ConfigImageCopy original;

  const std::string errors = env.folder() + "/ohmsweep.err";
  auto run = utilities::testing::StartProgram("Ohmsweep", {}, errors);
  ASSERT_TRUE(run);
  WizardPointer pointer(run->Pid());
  // Each measurement writes its one line to the log.
  const auto measured = [] {
    return grid::testing::CountOf(grid::testing::ReadFile(grid::testing::LogFile()), "ran calculation group");
  };
  constexpr std::size_t kMeasurements = 4;
  for (std::size_t done = 1; done <= kMeasurements; ++done) {
    ASSERT_TRUE(utilities::testing::WaitFor([&] {
      pointer.RestOnNewWizards();
      return measured() >= done || !run->IsRunning();
    })) << "measurement "
        << done << " did not end";
    ASSERT_TRUE(run->IsRunning());
    if (done < kMeasurements) {
      const std::optional<platform::WindowHandle> main = platform::FindTopLevelWindow("Ohmsweep - Patient Cable");
      ASSERT_TRUE(main);
      ASSERT_TRUE(platform::PostWindowMessage(*main, WM_COMMAND, ID_RUN, 0));
    }
  }
  EXPECT_TRUE(grid::testing::EndProgram(*run, Ending::kCloseBox, "Ohmsweep - Patient Cable"));
  EXPECT_TRUE(utilities::testing::WaitFor([&] {
    pointer.RestOnNewWizards();
    return !run->IsRunning();
  })) << "the closing wizard did not end";
  EXPECT_EQ(grid::testing::WaitForEndOrKill(*run, 60000, KeepScreen), std::optional<int>(0));
  EXPECT_GE(pointer.Rested(), kMeasurements) << "the pointer rested on too few wizards";
  EXPECT_EQ(grid::testing::ReadFile(errors), "");

  ASSERT_TRUE(grid::testing::WaitUntilRequestsTaken());
  EXPECT_THAT(original.Differences(), IsEmpty());
  EXPECT_EQ(RecordingBlock(), 0);
  utilities::testing::EndMainProgram(*nexora);
}

}  // namespace
