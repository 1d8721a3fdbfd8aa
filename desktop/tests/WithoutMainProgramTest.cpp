// Every program that attaches to the main program's instance, started with no main
// program running and no display, on the offscreen platform, as a script or a user on a
// remote shell may start it.
// Nobody can answer its "Unable to open the Nexora Application!" box: the box takes
// Cancel, the program says so once on standard error and ends by itself with the status of
// a start that was refused. Taking Retry, it tried again at once, without end, writing the
// line a quarter of a million times a second and hearing no SIGTERM. The tests the main
// program starts unattended ("--background", "--special": its signal-to-noise, crosstalk
// and impedance tests) ask nothing: they say the same once on standard error, without a
// box, and end with the same status.

#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace without_main_program_test {
namespace {

// The exit status of a program whose start was refused (COvoApp::kExitStartRefused).
constexpr int kStartRefused = 2;
constexpr char kAttachLineEnd[] = "Unable to open the Nexora Application! (not asked, no display: Cancel)";

struct Program {
  const char* name;
  std::vector<std::string> arguments;
};

// Every program with a window but the main program (which makes the instance) and
// Plugrunner (which reaches an instrument through the network only).
const Program kPrograms[] = {
    {"File", {}},        {"Single", {"5"}},    {"NTrode", {"1"}},    {"Oscilloscope", {}}, {"Raster", {}},
    {"Panel", {}},       {"Heatgrid", {}},     {"Ohmsweep", {}},     {"Crosstalk", {}},    {"Clarimeter", {}},
    {"Modulation", {}},  {"Rigtree", {}},      {"Levelgate", {}},    {"Pinwriter", {}},    {"Linewarden", {}},
    {"Pinwarden", {}},   {"TavrelGUI", {}},
};

// The first lines a program wrote (a program that repeats itself writes megabytes a second).
std::vector<std::string> FirstLines(const std::string& path, size_t most = 50) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < most && std::getline(file, line);) lines.push_back(line);
  return lines;
}

size_t AttachLines(const std::vector<std::string>& lines) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.find("Unable to open the Nexora Application!") != std::string::npos;
  return count;
}

struct Started {
  const Program& program;
  std::string errors;
  std::unique_ptr<platform::ChildProcess> process;
  bool repeated = false;  // it tried again without being asked to, and was killed
};

TEST(ProgramsWithoutTheMainProgram, EachSaysOnceThatItCouldNotAttachAndEndsByItself) {
  platform::testing::TestEnvironment env;
  // All at once, as a script starts them; each has its own single-copy guard.
  std::vector<Started> started;
  const platform::testing::VariablesChanged noDisplay(
      {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  for (const Program& program : kPrograms) {
    const std::string errors = env.folder() + "/" + program.name + ".errors";
    started.push_back({program, errors, utilities::testing::StartProgram(program.name, program.arguments, errors)});
    ASSERT_TRUE(started.back().process) << program.name;
  }
  utilities::testing::WaitFor([&] {
    bool anyRuns = false;
    for (Started& s : started) {
      if (!s.process->IsRunning()) continue;
      // The second try is enough to know: it would go on without end.
      if (AttachLines(FirstLines(s.errors)) > 1) {
        ::kill(s.process->Pid(), SIGKILL);
        s.repeated = true;
      }
      anyRuns = true;
    }
    return !anyRuns;
  });

  for (Started& s : started) {
    SCOPED_TRACE(s.program.name);
    if (s.process->IsRunning()) {
      ::kill(s.process->Pid(), SIGKILL);
      ADD_FAILURE() << "still runs after a minute";
    }
    EXPECT_FALSE(s.repeated) << "it tried to attach again with nobody asked";
    EXPECT_EQ(s.process->Wait(), kStartRefused);
    const std::vector<std::string> lines = FirstLines(s.errors);
    std::string said;
    for (const std::string& line : lines) said += line + "\n";
    ASSERT_EQ(lines.size(), 1u) << "said:\n" << said;
    EXPECT_EQ(lines[0].rfind("[message box] ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(kAttachLineEnd)) << lines[0];
  }
}

// One after the other: the runs of one program share its single-copy guard.
TEST(ProgramsWithoutTheMainProgram, UnattendedTestsSayOnceThatTheyCouldNotAttachAndEndNonZero) {
  platform::testing::TestEnvironment env;
  const Program unattended[] = {{"Clarimeter", {"--background"}},
                                {"Crosstalk", {"--background"}},
                                {"Ohmsweep", {"--background"}},
                                {"Ohmsweep", {"--special"}}};
  for (const Program& program : unattended) {
    const std::string name = std::string(program.name) + " " + program.arguments[0];
    SCOPED_TRACE(name);
    const std::string errors = env.folder() + "/" + program.name + program.arguments[0] + ".errors";
    auto process = utilities::testing::StartProgram(program.name, program.arguments, errors);
    ASSERT_TRUE(process);
    if (!utilities::testing::WaitFor([&] { return !process->IsRunning(); })) {
      ::kill(process->Pid(), SIGKILL);
      ADD_FAILURE() << "still runs after a minute";
    }
    EXPECT_EQ(process->Wait(), kStartRefused);
    const std::vector<std::string> lines = FirstLines(errors);
    ASSERT_EQ(lines.size(), 1u) << name << " said " << lines.size() << " lines";
    EXPECT_EQ(lines[0].rfind(std::string(program.name) + ": Unable to open the Nexora Application! ", 0), 0u)
        << lines[0];
  }
}

}  // namespace
}  // namespace without_main_program_test
