// The electrode-test programs ended while their start-up question is open, on a real desktop
// beside the real main program: the stored electrode map names the electrodes otherwise, so
// each program asks "Rename Electrodes" while it makes its window. SIGTERM or SIGINT then
// answers No (the electrodes keep their names), and the program ends as its close box ends
// it: the recording block lowered, its workspace entry gone, exit code 0.

#include "instlib/qzLib.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/Desktop.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using platform::ui::testing::Desktop;
using platform::ui::testing::WaitFor;
using platform::ui::testing::XWindow;

struct EndingCase {
  const char* program;
  uint32_t kind;  // launcher id, as its workspace entry has it
  int signal;
};

std::string Label(uint32_t chan) {
  char label[16] = {};
  qzGetChanLabel(chan, label, nullptr, nullptr);
  return std::string(label, strnlen(label, sizeof label));
}

// The main program runs headless; the programs show their windows on the test's desktop.
std::unique_ptr<platform::ChildProcess> StartMainProgramHeadless() {
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto nexora = utilities::testing::StartMainProgram();
  setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  return nexora;
}

class GridProgramEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(GridProgramEnding, ASignalWhileTheRenameQuestionIsOpenAnswersNoAndEndsTheProgram) {
  const EndingCase& c = GetParam();
  platform::testing::TestEnvironment env;
  Desktop desktop;
  ASSERT_TRUE(desktop.WindowManagerRunning());
  auto nexora = StartMainProgramHeadless();
  ASSERT_TRUE(nexora);
  const std::string before = Label(1);
  const std::string map = env.folder() + "/renamed.cmp";
  std::ofstream(map) << "// electrodes with names of their own\nTest array\n0 0 A 1 renamed1\n1 0 A 2 renamed2\n";
  platform::RegistryTree::CurrentUser().SetString("Software\\Veltrane\\GlobalSettings\\Mapfile", "Path", map);

  auto program = utilities::testing::StartProgram(c.program);
  ASSERT_TRUE(program);
  XWindow question = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (XWindow window : desktop.WindowsOf(program->Pid()))
      if (desktop.Title(window) == "Rename Electrodes" && desktop.Framed(window)) question = window;
    return question != 0 || !program->IsRunning();
  }));
  ASSERT_NE(question, 0u) << c.program << " ended before it asked";
  EXPECT_EQ(qzGetRecordingBlock(qzGetStatusBuffer(0)), 1);

  ASSERT_EQ(kill(program->Pid(), c.signal), 0);
  const bool ended = WaitFor([&] { return !program->IsRunning(); });
  if (!ended) kill(program->Pid(), SIGKILL);
  ASSERT_TRUE(ended) << c.program << " is still running";
  EXPECT_EQ(program->ExitCode(), 0);
  EXPECT_EQ(Label(1), before) << "the electrodes keep their names";
  EXPECT_EQ(qzGetRecordingBlock(qzGetStatusBuffer(0)), 0);
  EXPECT_TRUE(utilities::testing::WorkspaceEntriesOf(c.kind).empty());
  utilities::testing::EndMainProgram(*nexora);
}

INSTANTIATE_TEST_SUITE_P(ElectrodeTests, GridProgramEnding,
                         ::testing::Values(EndingCase{"Ohmsweep", 10, SIGTERM}, EndingCase{"Ohmsweep", 10, SIGINT},
                                           EndingCase{"Crosstalk", 11, SIGTERM}, EndingCase{"Crosstalk", 11, SIGINT}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.program) +
                                  (info.param.signal == SIGTERM ? "Sigterm" : "Sigint");
                         });

}  // namespace
