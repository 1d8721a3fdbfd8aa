// Every program of the suite beside the real main program ends on SIGTERM and SIGINT as
// its close box ends it: exit status 0, the settings its close saves written, and no
// object of its own (single-instance guard, window socket, shared memory) left behind.

#include "instlib/qzLib.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/WindowMessages.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "utilities/testing/MainProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

namespace {

using utilities::testing::WaitFor;

struct ProgramCase {
  const char* program;
  int signal;
  // The profile the close saves into ("" when the close saves nothing).
  const char* savedProfile;
  bool needsMainProgram = true;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.program << " signal " << c.signal; }

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.insert(entry.path().filename());
  return names;
}

std::set<std::string> SharedObjects(const platform::testing::TestEnvironment& env) {
  const std::vector<std::string> objects = env.SharedObjects();
  return {objects.begin(), objects.end()};
}

bool HasWindowOf(pid_t pid) {
  const std::vector<platform::TopLevelWindow> windows = platform::ListTopLevelWindows();
  return std::any_of(windows.begin(), windows.end(),
                     [pid](const platform::TopLevelWindow& w) { return platform::ProcessOfWindow(w.handle) == pid; });
}

// The runtime folder's entries but the table of top-level windows, which stays while
// another program (the main program) has a window and holds no window of an ended one.
std::set<std::string> RuntimeEntries(const platform::testing::TestEnvironment& env) {
  std::set<std::string> names = Entries(env.runtimeFolder() + "/veltrane");
  names.erase(env.objectNamespace() + ".windows");
  return names;
}

// Whatever an assertion left running ends with the case.
struct Ending {
  std::unique_ptr<platform::ChildProcess> program;
  std::unique_ptr<platform::ChildProcess> nexora;
  ~Ending() {
    if (program && program->IsRunning()) program->Terminate();
    if (nexora) utilities::testing::EndMainProgram(*nexora);
  }
};

bool Saved(const char* profile) {
  const std::string key = std::string("Software\\Veltrane\\") + profile + "\\Window";
  return platform::RegistryTree::CurrentUser().QueryDword(key.c_str(), "Show").has_value();
}

class ProgramEnd : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramEnd, EndsAsItsCloseBoxAndLeavesNothingBehind) {
  const ProgramCase& c = GetParam();
  platform::testing::TestEnvironment env;
  Ending running;
  if (c.needsMainProgram) {
    running.nexora = utilities::testing::StartMainProgram();
    ASSERT_TRUE(running.nexora) << "the main program runs its simulated instrument";
  }
  const std::set<std::string> objectsBefore = SharedObjects(env);
  const std::set<std::string> runtimeBefore = RuntimeEntries(env);

  running.program = utilities::testing::StartProgram(c.program);
  platform::ChildProcess* program = running.program.get();
  ASSERT_TRUE(program);
  ASSERT_TRUE(WaitFor([&] { return HasWindowOf(program->Pid()); })) << c.program << " shows its window";

  ASSERT_EQ(::kill(program->Pid(), c.signal), 0);
  ASSERT_TRUE(WaitFor([&] { return !program->IsRunning(); })) << c.program << " ends";
  EXPECT_EQ(program->ExitCode(), 0) << c.program << " ends as its close box ends it";
  if (*c.savedProfile) {
    EXPECT_TRUE(Saved(c.savedProfile)) << c.program << " saves what its close saves";
  }
  EXPECT_EQ(SharedObjects(env), objectsBefore) << c.program << " leaves no shared object";
  EXPECT_EQ(RuntimeEntries(env), runtimeBefore) << c.program << " leaves no lock file or socket";
  EXPECT_FALSE(HasWindowOf(program->Pid())) << c.program << " leaves no window in the table";

  if (running.nexora) utilities::testing::EndMainProgram(*running.nexora);
  running.nexora.reset();
  EXPECT_TRUE(env.SharedObjects().empty());
  // The table of windows went with the last window.
  EXPECT_TRUE(Entries(env.runtimeFolder() + "/veltrane").empty());
}

INSTANTIATE_TEST_SUITE_P(
    FramePrograms, ProgramEnd,
    ::testing::Values(ProgramCase{"Raster", SIGTERM, "Raster"}, ProgramCase{"Panel", SIGTERM, "Panel"},
                      ProgramCase{"Heatgrid", SIGTERM, ""}, ProgramCase{"Clarimeter", SIGTERM, "Clarimeter"},
                      ProgramCase{"Modulation", SIGTERM, "Modulation"}, ProgramCase{"Rigtree", SIGTERM, "Rigtree"},
                      ProgramCase{"Oscilloscope", SIGTERM, "Oscilloscope"},
                      ProgramCase{"Crosstalk", SIGTERM, "Crosstalk"},
                      ProgramCase{"Plugrunner", SIGTERM, "Plugrunner", false}, ProgramCase{"Raster", SIGINT, "Raster"},
                      ProgramCase{"Heatgrid", SIGINT, ""}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) {
      return std::string(info.param.program) + (info.param.signal == SIGINT ? "_SIGINT" : "_SIGTERM");
    });

}  // namespace
