// The main program on a desktop, ended while its start-up question "reload your previous
// workspace?" is open: SIGTERM or SIGINT answers No (no program of the workspace starts)
// and the program ends as its close ends it, leaving no shared object behind.

#include "instlib/qzLib.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "platform/ui/testing/Desktop.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

namespace nexora_ending_test {
namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::WaitFor;
using platform::ui::testing::XWindow;

// Processes of this test's namespace started with `argument`.
int ProcessesWith(const std::string& argument) {
  const std::string ours = "VELTRANE_NAMESPACE=" + platform::ObjectNamespace() + std::string(1, '\0');
  int count = 0;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const std::string folder = std::string("/proc/") + entry->d_name;
      if (std::atoi(entry->d_name) <= 0) continue;
      if (platform::testing::ReadWholeFile(folder + "/cmdline").find(argument) == std::string::npos) continue;
      if (platform::testing::ReadWholeFile(folder + "/environ").find(ours) != std::string::npos) ++count;
    }
    closedir(proc);
  }
  return count;
}

class NexoraEnding : public ::testing::TestWithParam<int> {};

TEST_P(NexoraEnding, ASignalWhileTheWorkspaceQuestionIsOpenAnswersNoAndEndsTheProgram) {
  platform::testing::TestEnvironment env;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  // A workspace of one program (the threshold utility), and the rule that asks.
  const platform::RegistryTree user = platform::RegistryTree::CurrentUser();
  const std::string entry = "Software\\Veltrane\\GlobalSettings\\Workspace\\Workspace01";
  user.SetDword(entry, "Valid", 1);
  user.SetDword(entry, "Application", 6);
  user.SetDword(entry, "Channel", 0);

  auto nexora = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
  ASSERT_TRUE(nexora);
  XWindow question = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (XWindow window : desktop.WindowsOf(nexora->Pid()))
      if (desktop.Title(window) == "Nexora" && desktop.Framed(window)) question = window;
    return question != 0 || !nexora->IsRunning();
  }));
  ASSERT_NE(question, 0u) << "Nexora ended before it asked";

  ASSERT_EQ(kill(nexora->Pid(), GetParam()), 0);
  const bool ended = WaitFor([&] { return !nexora->IsRunning(); });
  if (!ended) kill(nexora->Pid(), SIGKILL);
  ASSERT_TRUE(ended) << "Nexora is still running";
  EXPECT_EQ(nexora->ExitCode(), 0);
  EXPECT_EQ(ProcessesWith("--workspace=1"), 0) << "the workspace was not restored";
  EXPECT_TRUE(env.SharedObjects().empty());
  EXPECT_EQ(qzOpen(0, 0), qzRESULT_NO_MAIN_PROGRAM);
}

INSTANTIATE_TEST_SUITE_P(SigtermAndSigint, NexoraEnding, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace nexora_ending_test
