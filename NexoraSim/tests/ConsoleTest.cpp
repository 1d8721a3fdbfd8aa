// The console of the main program run as the README's run command runs it without a display
// (on the offscreen platform), with programs started from its buttons: the toolkit tells it
// nothing there that only says the platform has no screen or window manager.

#include "NexoraSim/NexoraResource.h"
#include "instlib/qzLib.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/kernel/testing/WholeFile.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace nexora_console_test {
namespace {

// Only keeps a broken test from hanging.
bool WaitFor(const std::function<bool()>& condition) {
  for (int k = 0; k < 6000; ++k) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// What the toolkit prints goes out marked, in this process's children; the variable is as it
// was afterwards.
class ToolkitMessagesMarked {
 public:
  static constexpr const char* kMark = "toolkit says: ";
  ToolkitMessagesMarked() {
    if (const char* value = getenv(kVariable)) before_ = value;
    setenv(kVariable, (std::string(kMark) + "%{message}").c_str(), 1);
  }
  ~ToolkitMessagesMarked() {
    if (before_)
      setenv(kVariable, before_->c_str(), 1);
    else
      unsetenv(kVariable);
  }

 private:
  static constexpr const char* kVariable = "QT_MESSAGE_PATTERN";
  std::optional<std::string> before_;
};

// The main program with its standard output and error going to `console`.
std::unique_ptr<platform::ChildProcess> StartNexora(const std::string& console) {
  const int savedOut = dup(STDOUT_FILENO), savedError = dup(STDERR_FILENO);
  const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(file, STDOUT_FILENO);
  dup2(file, STDERR_FILENO);
  close(file);
  auto nexora = platform::SpawnProgram(VELTRANE_BIN_DIR "/Nexora", {"Nexora"});
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedError, STDERR_FILENO);
  close(savedOut);
  close(savedError);
  return nexora;
}

// The processes other than `except` with a top-level window.
std::set<pid_t> ProgramsWithWindows(pid_t except) {
  std::set<pid_t> programs;
  for (const platform::TopLevelWindow& window : platform::ListTopLevelWindows())
    if (pid_t(window.handle >> 32) != except) programs.insert(pid_t(window.handle >> 32));
  return programs;
}

TEST(NexoraConsole, TheMainProgramAndTheProgramsItStartsPrintNoToolkitNotices) {
  platform::testing::TestEnvironment env;
  const std::string console = env.folder() + "/console";
  std::set<pid_t> started;
  {
    const ToolkitMessagesMarked marked;
    auto nexora = StartNexora(console);
    ASSERT_TRUE(nexora);
    ASSERT_TRUE(WaitFor([] { return qzOpen(0, 0) == qzRESULT_OK; }));
    ASSERT_TRUE(WaitFor([] { return qzGetInstrumentState(1) == qzINSTRUMENT_RUNNING && qzGetMainWindow() != 0; }));
    // One program with a dialog for its window, one with a wizard, one with OpenGL displays.
    const int buttons[] = {nexora::IDC_SINGLE, nexora::IDC_CROSSTALK, nexora::IDC_OSCILLOSCOPE};
    for (int button : buttons)
      ASSERT_TRUE(PostMessage(qzGetCfgBuffer(0)->mainWindow, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0));
    EXPECT_TRUE(WaitFor([&] { return (started = ProgramsWithWindows(nexora->Pid())).size() >= std::size(buttons); }))
        << started.size() << " of the programs showed a window";
    kill(nexora->Pid(), SIGTERM);
    EXPECT_EQ(nexora->Wait(), 0);
    qzClose(0, 0);
  }
  // The programs end once the main program has gone; what they print until then counts.
  for (pid_t program : started)
    EXPECT_TRUE(WaitFor([&] { return kill(program, 0) != 0; })) << "program " << program << " did not end";
  std::istringstream lines(platform::testing::ReadWholeFile(console));
  std::string notices;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(ToolkitMessagesMarked::kMark, 0) == 0) notices += line + "\n";
  EXPECT_EQ(notices, "");
}

}  // namespace
}  // namespace nexora_console_test
